#pragma once
// The task document: one measuring task as the programs hold it between its
// file and the front ends that edit or run it. It owns the task record (with
// its archive code page, KodovaniArchivu), the channel table and the [MQTT]
// section, and moves them to and from one task file together: a save writes
// all three in one atomic replace, "differs" compares all three.

#include <string>

#include "task/Mqtt.h"
#include "task/Profil.h"
#include "task/Regional.h"
#include "task/Uloha.h"

// What a load found. A file that cannot be read or holds no task leaves the
// document as it was; a missing file gives the defaults under its name (a
// new task), the desktop's way of starting one; the messages are for the
// front end to phrase in its own way.
struct TNacteniUlohy {
    enum class Stav : uint8_t {
        Nactena,   // a task file, taken
        Chybi,     // no such file: the defaults under its name
        Necitelna, // the file exists but cannot be read: Chyba says why
        NeniUloha, // a file that holds no task (JeSouborUlohy): not taken
    };
    Stav Vysledek = Stav::Chybi;
    std::string Chyba;       // the reader's message when the file could not be read
    bool MaRozhrani = false; // "Rozhraní" in [Připojení]: the task record was read
    bool MaKanaly = false;   // "Adresa" in [Ch0]: the channels were read

    // The document now holds the file's task, or a new one under its name.
    bool Prevzato() const { return Vysledek == Stav::Nactena || Vysledek == Stav::Chybi; }
};

class TDokument {
  public:
    TDokument();

    TCFG Uloha;
    TPoleKanal Kanaly;
    TMqtt Mqtt;

    // A new task: every field at its default, "NovaUloha.qx" included, and
    // no file yet.
    void Novy();

    // Loads the task file at `cesta` over the defaults; the task's name
    // becomes the file's name.
    TNacteniUlohy Nacti(const std::string& cesta, const RegionalSettings& rs);
    // The task `jmeno` of the program folder (empty: "NovaUloha.qx"), the
    // desktop's way: the name is kept as given.
    TNacteniUlohy NactiZeSlozky(const std::string& slozka, const std::string& jmeno,
                                const RegionalSettings& rs);

    // What loading the task file `jmeno` of the program folder would find,
    // without taking anything: Prevzato() when it can be taken (a task, or
    // no file at all); else Necitelna with the reader's message, or
    // NeniUloha for the front end to phrase.
    static TNacteniUlohy Zkus(const std::string& slozka, const std::string& jmeno);

    // Writes the task record, the channels and [MQTT] into the file at
    // `cesta` in one atomic replace; every other line of an existing file
    // stays, and an existing file that cannot be read is not replaced. Empty
    // text on success, else a message for the user; on failure the file is
    // as it was.
    std::string Uloz(const std::string& cesta, const RegionalSettings& rs);
    // The same into the task's own file in the program folder.
    std::string UlozDoSlozky(const std::string& slozka, const RegionalSettings& rs);

    // True when a save would write something else than the file at `cesta`
    // holds (compared in the saved form, so live values and unknown lines of
    // the file play no part). A missing file holds the defaults.
    bool LisiSeOdSouboru(const std::string& cesta, const RegionalSettings& rs) const;
    bool LisiSeOdSouboruVeSlozce(const std::string& slozka, const RegionalSettings& rs) const;

    // The task file of the document in the program folder.
    std::string Cesta(const std::string& slozka) const;
    // The file the document was last loaded from or saved to; empty for a
    // task that never had one (the defaults of a new task).
    const std::string& Soubor() const { return m_soubor; }

  private:
    TNacteniUlohy NactiSoubor(const std::string& cesta, const std::string& jmeno,
                              const RegionalSettings& rs);
    std::string m_soubor;
};
