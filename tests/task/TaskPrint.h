#pragma once
// Readable failure output for the task records.

#include "task/Uloha.h"

#include <ostream>

inline void PrintTo(const TCFG& c, std::ostream* os) {
    *os << "{JmenoUlohy=" << c.JmenoUlohy << " Rozhrani=" << c.Rozhrani
        << " COMx_Port=" << c.COMx_Port << " PCI587_Baze=" << c.PCI587_Baze
        << " QX3870U_IP=" << c.QX3870U_IP << " QX3870U_Port=" << c.QX3870U_Port
        << " QX3870U_Timeout=" << c.QX3870U_Timeout << " PCI3890U_Vyber=" << c.PCI3890U_Vyber
        << " PCI3890U_BUS=" << c.PCI3890U_BUS << " PCI3890U_SLOT=" << c.PCI3890U_SLOT
        << " PCI3890U_EUART=" << c.PCI3890U_EUART << " RS485_Baud=" << c.RS485_Baud
        << " RS485_Timeout=" << c.RS485_Timeout << " RS485_Opakovani=" << c.RS485_Opakovani
        << " PeriodaMereni=" << c.PeriodaMereni << " PocetMereni=" << c.PocetMereni
        << " PocetKanalu=" << c.PocetKanalu << " ChybovaHodnota=" << c.ChybovaHodnota
        << " TypArchivu=" << c.TypArchivu << " AdresarArchivu=" << c.AdresarArchivu
        << " JmenoSouboru=" << c.JmenoSouboru << " PrefixSouboru=" << c.PrefixSouboru
        << " TypSouboru=" << c.TypSouboru << " PocetSouboru=" << c.PocetSouboru
        << " PocetZaznamuS=" << c.PocetZaznamuS << " Volby=" << c.Volby << "}";
}

inline void PrintTo(const TKanal& k, std::ostream* os) {
    *os << "{Nazev=" << k.Nazev << " Adresa=" << int(k.Adresa) << " Funkce=" << int(k.Funkce)
        << " Perif=" << int(k.Perif) << " Format=" << k.Format << " Desetiny=" << k.Desetiny
        << " KonstK=" << k.KonstK << " KonstQ=" << k.KonstQ << " Maska=" << k.Maska
        << " Posun=" << k.Posun << " HodnotaS=" << k.HodnotaS << "}";
}
