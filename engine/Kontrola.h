#pragma once
// The rules of the window's read-back of a task, in the one order in which
// they are applied: the text of the last failing rule is the one reported.
// A rule either checks a value of the task record, or stands for a field of
// the window that must parse as a number (a field that does not parse keeps
// its previous value and then meets the range rule after it). The window
// reports which of its fields did not parse; qxlog and the start of a run
// check the record alone.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "task/Uloha.h"

// The window's fields that are parsed into the task.
enum class PoleUlohy {
    COMxPort,
    Baze,
    IP,
    UdpPort,
    LanTimeout,
    TcpPort,
    Bus,
    Slot,
    RsTimeout,
    RsOpakovani,
    PocetKanalu,
    PocetMereni,
    JmenoSouboru,
    PocetSouboru,
    PocetZaznamuS,
};

struct TPravidloUlohy {
    PoleUlohy Pole;
    std::string_view Text; // the field text shown when the rule fails
    // The rule on the record's value; nullptr for "the field parses".
    bool (*Plati)(const TCFG& cfg);
};

// Every rule, in the window's order.
std::span<const TPravidloUlohy> PravidlaUlohy();

// The text of the last failing rule, empty when all hold. `nerozebrana` are
// the window's fields whose text did not parse.
std::string PosledniChyba(const TCFG& cfg, std::span<const PoleUlohy> nerozebrana = {});

// Texts of every failing rule on the record, in order.
std::vector<std::string> ChybnaPole(const TCFG& cfg);

// The text the start reports: that of the LAST failing rule on the record,
// empty when all rules hold.
std::string KontrolaUlohy(const TCFG& cfg);

// "Chyba zadaných parametrů (" + field + ")".
std::string TextChybyParametru(std::string_view pole);
