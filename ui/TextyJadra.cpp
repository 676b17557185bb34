#include "ui/TextyJadra.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <iterator>

#include "ui/Texty.h"

namespace {

// Texts the core gives whole: list items, run states, fixed messages and the
// field names of the read-back rules.
const char* const Cele[] = {
    QT_TRANSLATE_NOOP("Jadro", "vše"),
    QT_TRANSLATE_NOOP("Jadro", "0.5 sek"),
    QT_TRANSLATE_NOOP("Jadro", "1 sek"),
    QT_TRANSLATE_NOOP("Jadro", "2 sek"),
    QT_TRANSLATE_NOOP("Jadro", "5 sek"),
    QT_TRANSLATE_NOOP("Jadro", "10 sek"),
    QT_TRANSLATE_NOOP("Jadro", "30 sek"),
    QT_TRANSLATE_NOOP("Jadro", "1 min"),
    QT_TRANSLATE_NOOP("Jadro", "2 min"),
    QT_TRANSLATE_NOOP("Jadro", "5 min"),
    QT_TRANSLATE_NOOP("Jadro", "10 min"),
    QT_TRANSLATE_NOOP("Jadro", "30 min"),
    QT_TRANSLATE_NOOP("Jadro", "1 hod"),
    QT_TRANSLATE_NOOP("Jadro", "jeden soubor"),
    QT_TRANSLATE_NOOP("Jadro", "více souborů s cyklickým přepisováním"),
    QT_TRANSLATE_NOOP("Jadro", "hodinové soubory"),
    QT_TRANSLATE_NOOP("Jadro", "denní soubory"),
    QT_TRANSLATE_NOOP("Jadro", "měsíční soubory"),
    QT_TRANSLATE_NOOP("Jadro", "Probíhá inicializace měření ..."),
    QT_TRANSLATE_NOOP("Jadro", "Probíhá měření ..."),
    QT_TRANSLATE_NOOP("Jadro", "Probíhá měření"),
    QT_TRANSLATE_NOOP("Jadro", "CHYBA"),
    QT_TRANSLATE_NOOP("Jadro", "Probíhá ukončení měření ..."),
    QT_TRANSLATE_NOOP("Jadro", "Probíhá ukončení programu ..."),
    QT_TRANSLATE_NOOP("Jadro", "Měření zastaveno"),
    QT_TRANSLATE_NOOP("Jadro", "Chyba zápisu do souboru"),
    QT_TRANSLATE_NOOP("Jadro", "Opravdu ho chcete přepsat?"),
    QT_TRANSLATE_NOOP("Jadro", "Číslo portu COMx"),
    QT_TRANSLATE_NOOP("Jadro", "Bázová adresa"),
    QT_TRANSLATE_NOOP("Jadro", "IP adresa"),
    QT_TRANSLATE_NOOP("Jadro", "UDP port"),
    QT_TRANSLATE_NOOP("Jadro", "UDP port - rozsah 1 až 65534"),
    QT_TRANSLATE_NOOP("Jadro", "LAN timeout"),
    QT_TRANSLATE_NOOP("Jadro", "LAN timeout - rozsah 1 až 65535"),
    QT_TRANSLATE_NOOP("Jadro", "TCP port"),
    QT_TRANSLATE_NOOP("Jadro", "TCP port - rozsah 1 až 65535"),
    QT_TRANSLATE_NOOP("Jadro", "BUS"),
    QT_TRANSLATE_NOOP("Jadro", "BUS - rozsah 0 až 255"),
    QT_TRANSLATE_NOOP("Jadro", "SLOT"),
    QT_TRANSLATE_NOOP("Jadro", "SLOT - rozsah 0 až 255"),
    QT_TRANSLATE_NOOP("Jadro", "RS-485 timeout"),
    QT_TRANSLATE_NOOP("Jadro", "RS-485 timeout - rozsah 1 až 65535"),
    QT_TRANSLATE_NOOP("Jadro", "RS-485 opakování"),
    QT_TRANSLATE_NOOP("Jadro", "RS-485 opakování - rozsah 0 až 15"),
    QT_TRANSLATE_NOOP("Jadro", "Počet definovaných kanálů"),
    QT_TRANSLATE_NOOP("Jadro", "Počet záznamů"),
    QT_TRANSLATE_NOOP("Jadro", "Počet záznamů - max. 1000000000"),
    QT_TRANSLATE_NOOP("Jadro", "Jméno souboru"),
    QT_TRANSLATE_NOOP("Jadro", "Počet souborů"),
    QT_TRANSLATE_NOOP("Jadro", "Počet souborů - rozsah 1 až 1000"),
    QT_TRANSLATE_NOOP("Jadro", "Počet záznamů na soubor"),
    QT_TRANSLATE_NOOP("Jadro", "Počet záznamů na soubor - rozsah 1 až 100000"),
};

// Texts the core builds around a name, a number or another text: the fixed
// parts are those of the template around its %1.
const char* const Vzory[] = {
    QT_TRANSLATE_NOOP("Jadro", "Nelze vytvořit adresář archivu %1"),
    QT_TRANSLATE_NOOP("Jadro", "Nelze vytvořit soubor %1"),
    QT_TRANSLATE_NOOP("Jadro", "Soubor %1 již existuje."),
    QT_TRANSLATE_NOOP("Jadro", "Čekání na dokončení přenosu ... %1 s"),
    // The bus part in parentheses keeps its English text, as on every system.
    QT_TRANSLATE_NOOP("Jadro", "Chyba komunikace (%1)"),
    QT_TRANSLATE_NOOP("Jadro", "Chyba zápisu do souboru (%1)"),
    // The end of a run whose archive did not take every sample.
    QT_TRANSLATE_NOOP("Jadro", "Měření zastaveno (nezapsáno vzorků: %1)"),
    // Hidden files a power cut left half made, found at a run's start.
    QT_TRANSLATE_NOOP("Jadro", "Soubor %1 obnoven z nedokončeného %2"),
    QT_TRANSLATE_NOOP("Jadro", "Nedokončený soubor %1 obsahuje vzorků: %2"),
    // A poll cycle longer than the archive period, beside the run's state
    // and on its own (the cycle label's tooltip).
    QT_TRANSLATE_NOOP("Jadro",
                      "Probíhá měření ... (cyklus %1 ms je delší než perioda archivace %2 ms)"),
    QT_TRANSLATE_NOOP("Jadro", "cyklus %1 ms je delší než perioda archivace %2 ms"),
};
// What the drivers say of a failure's cause, wherever it stands in a bus text
// ("114 - Nelze otevřít port COM5 (/dev/ttyS4: No such file or directory)")
// or in a message around one: its words, its device and its reason are
// translated in place, the names, numbers and the system's reason stay. Each
// %N is one word of the text (a port, a path, a number, a serial number).
const char* const Priciny[] = {
    // The Modbus exceptions of both Modbus drivers and their open (bus/Kody.cpp).
    QT_TRANSLATE_NOOP("Jadro", "Modbus výjimka 1: neplatná funkce"),
    QT_TRANSLATE_NOOP("Jadro", "Modbus výjimka 2: neplatná adresa dat"),
    QT_TRANSLATE_NOOP("Jadro", "Modbus výjimka 3: neplatná hodnota dat"),
    QT_TRANSLATE_NOOP("Jadro", "Modbus výjimka 4: porucha zařízení"),
    QT_TRANSLATE_NOOP("Jadro", "Modbus výjimka 5: požadavek přijat, zpracování trvá"),
    QT_TRANSLATE_NOOP("Jadro", "Modbus výjimka 6: zařízení je zaneprázdněno"),
    QT_TRANSLATE_NOOP("Jadro", "Modbus výjimka 7: požadavek nelze provést"),
    QT_TRANSLATE_NOOP("Jadro", "Modbus výjimka 8: chyba parity paměti"),
    QT_TRANSLATE_NOOP("Jadro", "Modbus výjimka 9: nedefinovaná výjimka"),
    QT_TRANSLATE_NOOP("Jadro", "Modbus výjimka 10: cesta brány není dostupná"),
    QT_TRANSLATE_NOOP("Jadro", "Modbus výjimka 11: cílové zařízení brány neodpovídá"),
    QT_TRANSLATE_NOOP("Jadro", "Modbus výjimka s neznámým kódem"),
    QT_TRANSLATE_NOOP("Jadro", "Nelze otevřít spojení Modbus"),
    // The dispatcher's text of a code no driver has (bus/Kody.h).
    QT_TRANSLATE_NOOP("Jadro", "neznámý chybový kód"),
    // Diagnostika's count of the codes past those it lists one by one.
    QT_TRANSLATE_NOOP("Jadro", "jiné kódy ×%1"),
    // What failed.
    QT_TRANSLATE_NOOP("Jadro", "Neznámý typ rozhraní"),
    QT_TRANSLATE_NOOP("Jadro", "Nelze otevřít port %1"),
    QT_TRANSLATE_NOOP("Jadro", "Nelze zapnout RS-485 na portu %1"),
    QT_TRANSLATE_NOOP("Jadro", "Nelze načíst knihovnu %1"),
    QT_TRANSLATE_NOOP("Jadro", "V knihovně %1 chybí funkce %2"),
    // The place of a Modbus read that failed.
    QT_TRANSLATE_NOOP("Jadro", "jednotka %1, registr %2"),
    QT_TRANSLATE_NOOP("Jadro", "jednotka %1, registry %2–%3"),
    QT_TRANSLATE_NOOP("Jadro", "jednotka %1, cívka %2"),
    QT_TRANSLATE_NOOP("Jadro", "jednotka %1, cívky %2–%3"),
    QT_TRANSLATE_NOOP("Jadro", "jednotka %1, vstup %2"),
    QT_TRANSLATE_NOOP("Jadro", "jednotka %1, vstupy %2–%3"),
    // The reasons.
    QT_TRANSLATE_NOOP("Jadro", "port nepřijal formát linky"),
    QT_TRANSLATE_NOOP("Jadro", "ovladač portu režim nepřijal"),
    QT_TRANSLATE_NOOP("Jadro", "zařízení zmizelo"),
    QT_TRANSLATE_NOOP("Jadro", "port, parita nebo stop bity"),
    QT_TRANSLATE_NOOP("Jadro", "adresa, port nebo timeout"),
    QT_TRANSLATE_NOOP("Jadro", "knihovna nevidí žádnou kartu"),
    QT_TRANSLATE_NOOP("Jadro", "žádná karta PCI-3870 na BUS %1, SLOT %2"),
    QT_TRANSLATE_NOOP("Jadro", "žádná z karet (%1) není PCI-3870"),
    QT_TRANSLATE_NOOP("Jadro", "žádná karta PCI-3890U na BUS %1, SLOT %2"),
    QT_TRANSLATE_NOOP("Jadro", "žádná z karet (%1) není PCI-3890U"),
    QT_TRANSLATE_NOOP("Jadro", "bez odpovědi do %1 ms"),
    QT_TRANSLATE_NOOP("Jadro", "chybí IP adresa převodníku"),
    QT_TRANSLATE_NOOP("Jadro", "knihovna nevidí žádné zařízení FTDI"),
    QT_TRANSLATE_NOOP("Jadro", "mezi zařízeními FTDI (%1) není převodník USB-3870"),
    QT_TRANSLATE_NOOP("Jadro", "převodník USB-3870 používá jiný program"),
    QT_TRANSLATE_NOOP("Jadro", "žádný volný převodník USB-3870 s výrobním číslem %1"),
    QT_TRANSLATE_NOOP("Jadro", "převodník se neohlásil"),
    QT_TRANSLATE_NOOP("Jadro", "převodník neodpovídá ani po novém otevření"),
};
// The read-back's report: its field name is itself one of the whole texts.
const char* const ChybaParametru = QT_TRANSLATE_NOOP("Jadro", "Chyba zadaných parametrů (%1)");

QString Preloz(const char* text) {
    return QCoreApplication::translate("Jadro", text);
}

// The parts of `text` that stand for %1 (and %2) in `vzor`, when the fixed
// parts around them match.
std::optional<QStringList> Vypln(const QString& text, const QString& vzor) {
    const qsizetype m = vzor.indexOf(QLatin1String("%1"));
    const qsizetype m2 = vzor.indexOf(QLatin1String("%2"));
    const QString pred = vzor.left(m);
    const QString po = vzor.mid((m2 >= 0 ? m2 : m) + 2);
    if (text.size() < pred.size() + po.size() || !text.startsWith(pred) || !text.endsWith(po))
        return std::nullopt;
    const QString stred = text.mid(pred.size(), text.size() - pred.size() - po.size());
    if (m2 < 0) return QStringList{stred};
    const QString mezi = vzor.mid(m + 2, m2 - m - 2);
    const qsizetype i = stred.indexOf(mezi);
    if (i < 0) return std::nullopt;
    return QStringList{stred.left(i), stred.mid(i + mezi.size())};
}

// `vzor` with its %1, %2, ... filled in one pass (a part holding "%2" stays).
QString Dosad(const QString& vzor, const QStringList& casti) {
    switch (casti.size()) {
    case 0:
        return vzor;
    case 1:
        return vzor.arg(casti[0]);
    case 2:
        return vzor.arg(casti[0], casti[1]);
    default:
        return vzor.arg(casti[0], casti[1], casti[2]);
    }
}

struct VzorPriciny {
    const char* text;
    QRegularExpression hledany; // the Czech text, its %N one word each
};

const std::vector<VzorPriciny>& VzoryPricin() {
    static const std::vector<VzorPriciny> vzory = [] {
        std::vector<VzorPriciny> v;
        const QRegularExpression misto(QStringLiteral("%[1-9]"));
        for (const char* c : Priciny) {
            const QString t = QString::fromUtf8(c);
            QString re;
            qsizetype od = 0;
            for (auto m = misto.globalMatch(t); m.hasNext();) {
                const auto shoda = m.next();
                re += QRegularExpression::escape(t.mid(od, shoda.capturedStart() - od));
                re += QStringLiteral("([^\\s()]*)");
                od = shoda.capturedEnd();
            }
            re += QRegularExpression::escape(t.mid(od));
            v.push_back({c, QRegularExpression(re)});
        }
        return v;
    }();
    return vzory;
}

// A bus text keeps its English words, but the causes the drivers give are
// the core's Czech texts: those inside it are translated in place.
QString PrelozPriciny(QString text) {
    for (const VzorPriciny& v : VzoryPricin()) {
        if (!text.contains(v.hledany)) continue;
        QString novy;
        qsizetype od = 0;
        for (auto m = v.hledany.globalMatch(text); m.hasNext();) {
            const auto shoda = m.next();
            novy += text.mid(od, shoda.capturedStart() - od);
            novy += Dosad(Preloz(v.text), shoda.capturedTexts().mid(1));
            od = shoda.capturedEnd();
        }
        text = novy + text.mid(od);
    }
    return text;
}

} // namespace

QString PrelozJadro(const std::string& text) {
    const QString t = Q(text);
    for (const char* c : Cele)
        if (t == QString::fromUtf8(c)) return Preloz(c);
    if (auto pole = Vypln(t, QString::fromUtf8(ChybaParametru)))
        return Preloz(ChybaParametru).arg(PrelozJadro(S(pole->front())));
    for (const char* v : Vzory)
        if (auto casti = Vypln(t, QString::fromUtf8(v))) {
            for (QString& c : *casti)
                c = PrelozPriciny(c);
            return Dosad(Preloz(v), *casti);
        }
    return PrelozPriciny(t); // bus texts and the like: English but for their causes
}

std::vector<const char*> TextyJadraKPrekladu() {
    std::vector<const char*> v(std::begin(Cele), std::end(Cele));
    v.push_back(ChybaParametru);
    v.insert(v.end(), std::begin(Vzory), std::end(Vzory));
    v.insert(v.end(), std::begin(Priciny), std::end(Priciny));
    return v;
}
