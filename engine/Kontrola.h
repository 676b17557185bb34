#pragma once
// The range rules of the window's read-back of a task, applied to a task
// record. The window also parses its edit fields (a field that does not parse
// keeps its previous value and then meets the range rule); here the record
// already holds numbers, so only the rules that look at values remain. Each
// rule carries its place in the window's order so the window can merge its
// own parse failures in between.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "task/Uloha.h"

struct TPravidloUlohy {
    int Poradi;              // place in the window's order of rules, 1..34
    std::string_view Text;   // the field text shown when the rule fails
    bool (*Plati)(const TCFG& cfg);
};

// The rules that a task record can fail, in order.
std::span<const TPravidloUlohy> PravidlaUlohy();

// Texts of every failing rule, in order.
std::vector<std::string> ChybnaPole(const TCFG& cfg);

// The text the start reports: that of the LAST failing rule (each failing
// rule replaces the text of the one before), empty when all rules hold.
std::string KontrolaUlohy(const TCFG& cfg);

// "Chyba zadaných parametrů (" + field + ")".
std::string TextChybyParametru(std::string_view pole);
