#pragma once
// The measuring task: the task record, the channel table, their defaults and
// the code tables that give the task's numeric codes their meaning.
// Texts are held as UTF-8.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TCFG {
    std::string JmenoUlohy = "NovaUloha.qx";
    std::string Rozhrani = "COMx";
    int32_t COMx_Port = 1;
    int32_t PCI587_Baze = 768;
    std::string QX3870U_IP = "192.168.0.99";
    int32_t QX3870U_Port = 5000;
    int32_t QX3870U_Timeout = 1000;
    int32_t PCI3890U_Vyber = 0;
    int32_t PCI3890U_BUS = 0;
    int32_t PCI3890U_SLOT = 0;
    int32_t PCI3890U_EUART = 0;
    int32_t RS485_Baud = 9600;
    int32_t RS485_Timeout = 100;
    int32_t RS485_Opakovani = 1;
    int32_t PeriodaMereni = 0;
    int32_t PocetMereni = 0;
    int32_t PocetKanalu = 1;
    int32_t ChybovaHodnota = 0;
    int32_t TypArchivu = 0;
    std::string AdresarArchivu;
    std::string JmenoSouboru = "QX_datalogger.txt";
    std::string PrefixSouboru = "QX_";
    int32_t TypSouboru = 0;
    int32_t PocetSouboru = 10;
    int32_t PocetZaznamuS = 100;
    int32_t Volby = 0;
    // Code page of the text and CSV archives (KodovaniArchivu...); DBF
    // tables are Windows-1250 whatever it says.
    int32_t KodovaniArchivu = 0;
    // Modbus RTU line: parity "E", "N" or "O" and 1 or 2 stop bits; Modbus
    // TCP: the device's port (its address and reply timeout are QX3870U_IP
    // and QX3870U_Timeout, as for the LAN converter).
    std::string Parita = "E";
    int32_t StopBity = 1;
    int32_t TCP_Port = 502;

    bool operator==(const TCFG&) const = default;
};

struct TKanal {
    // definition
    std::string Nazev;
    uint8_t Adresa = 1;
    uint8_t Funkce = 0;
    // The module's peripheral 0..255; on Modbus the register or coil 0..65535.
    uint16_t Perif = 0;
    std::string Format = "float32";
    int32_t Desetiny = 3;
    double KonstK = 1.0;
    double KonstQ = 0.0;
    uint32_t Maska = 0xFFFFFFFFu;
    int32_t Posun = 0;
    // Modbus 32-bit formats: "ABCD" high word first, or "CDAB".
    std::string PoradiSlov = "ABCD";
    // live value, written by the polling thread during a run
    uint32_t Hodnota_uint32 = 0;
    double Hodnota_float32 = 0.0;
    uint32_t Hodnota_bool32 = 0;
    std::string HodnotaS = "0";
    uint8_t Status = 0;
    // The full bus code of the last read; Status is its low 8 bits.
    uint32_t KodChyby = 0;

    bool operator==(const TKanal&) const = default;
};

// Entries 0..255 hold channels; entry 256 is the spare that the channel list's
// delete step shifts down from when the table is full.
constexpr int MaxKanalu = 256;
using TPoleKanal = std::array<TKanal, MaxKanalu + 1>;

TCFG VychoziCFG();
TPoleKanal VychoziKanaly();
// The default channel of entry k ("Kanál k").
TKanal VychoziKanal(int k);

// Interface names as the task keeps them, with the kind code of each.
// "PCI-587" is accepted from old task files but has no kind.
inline constexpr std::array<std::string_view, 9> JmenaRozhrani = {
    "COMx",    "USB-3870", "QX-3870U",   "PCI-3870",  "PCI-3890U",
    "QX-3870", "PCI-587",  "Modbus RTU", "Modbus TCP"};
// Kind code 0..6 for an interface name, nothing for "PCI-587" and unknown names.
std::optional<uint8_t> KodRozhraniPodleJmena(std::string_view rozhrani);
inline constexpr uint8_t KodModbusRTU = 5;
inline constexpr uint8_t KodModbusTCP = 6;
// The two Modbus kinds, by kind code and by interface name.
inline bool JeModbus(uint8_t kod_rozhrani) {
    return kod_rozhrani == KodModbusRTU || kod_rozhrani == KodModbusTCP;
}
bool JeModbus(std::string_view rozhrani);

// Archive period codes 0..12: label of the window's list and period in ms.
struct TPerioda {
    std::string_view Popis;
    int32_t Ms;
};
inline constexpr std::array<TPerioda, 13> PeriodyMereni = {{
    {"vše", 1},
    {"0.5 sek", 500},
    {"1 sek", 1000},
    {"2 sek", 2000},
    {"5 sek", 5000},
    {"10 sek", 10000},
    {"30 sek", 30000},
    {"1 min", 60000},
    {"2 min", 120000},
    {"5 min", 300000},
    {"10 min", 600000},
    {"30 min", 1800000},
    {"1 hod", 3600000},
}};
// The logging period of a PeriodaMereni code, ms (1 = every cycle). A code
// outside the table (a hand-edited file read past its repair, a record
// built in code) logs every second, as the run control, the line statistics
// and qxlog's warnings all take it.
inline constexpr int32_t PeriodaMsZKodu(int32_t periodaMereni) {
    if (periodaMereni < 0 || periodaMereni >= int32_t(PeriodyMereni.size())) return 1000;
    return PeriodyMereni[size_t(periodaMereni)].Ms;
}

inline constexpr std::array<std::string_view, 5> TypyArchivu = {
    "jeden soubor", "více souborů s cyklickým přepisováním", "hodinové soubory", "denní soubory",
    "měsíční soubory"};

inline constexpr std::array<std::string_view, 3> PriponySouboru = {".txt", ".csv", ".dbf"};

// Archive code pages (KodovaniArchivu), by the names the window's list and
// the task file use. A UTF-8 CSV file starts with a byte-order mark so that
// spreadsheets recognise it; a UTF-8 text file has none.
enum : int32_t {
    KodovaniArchivuCp1250 = 0,
    KodovaniArchivuUtf8 = 1,
};
inline constexpr std::array<std::string_view, 2> NazvyKodovani = {"Windows-1250", "UTF-8"};

inline constexpr std::array<std::string_view, 3> FormatyDat = {"uint32", "float32", "bool32"};
// The formats of a Modbus channel. Its "float32" is IEEE single precision;
// "bool" and "bool32" mask and shift a 16-bit and a 32-bit value.
inline constexpr std::array<std::string_view, 7> FormatyModbus = {
    "uint16", "int16", "uint32", "int32", "float32", "bool", "bool32"};
// Registers a Modbus format spans: 2 for the 32-bit formats, else 1.
inline int RegistruFormatu(std::string_view format) {
    return format == "uint32" || format == "int32" || format == "float32" || format == "bool32" ? 2
                                                                                                : 1;
}
inline constexpr std::array<std::string_view, 2> PoradiSlovModbus = {"ABCD", "CDAB"};
// Modbus functions a channel reads with, and the texts the dialogs list.
inline constexpr uint8_t FunkceCivky = 1, FunkceVstupy = 2, FunkceRegistry = 3,
                         FunkceVstupniRegistry = 4;
inline bool FunkceBitova(uint8_t funkce) {
    return funkce == FunkceCivky || funkce == FunkceVstupy;
}

// Archive contents bits (Volby).
enum : int32_t {
    VolbaZahlavi = 1,
    VolbaIndex = 2,
    VolbaDatum = 4,
    VolbaCas = 8,
    VolbaChyba = 16,
};
