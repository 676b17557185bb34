// Line statistics: the cycle estimate, the response-time histogram, the
// per-channel arithmetic, the journals, the CSV export, and the snapshot
// taken while the polling thread runs (also under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "bus/Rozhrani.h"
#include "engine/Statistika.h"
#include "engine/Vlakna.h"
#include "tests/engine/ZaznamFrontEnd.h"

namespace {

const RegionalSettings kCz = RegionalSettings::Czech();

std::string Text(uint8_t druh, uint32_t kod) {
    return TextKoduRozhrani(druh, kod);
}

// ---------------------------------------------------------------------------
// Cycle time

TEST(OdhadCyklu, ChannelsLineTimePausesAsATable) {
    struct Pripad {
        int32_t kanalu;
        int32_t baud;
        uint8_t funkce;
        int64_t us;
    };
    // 10 ms a cycle; per channel 1 ms and 20 characters of 12 bits (a
    // 10-byte request and a 10-byte reply), 22 reply bytes for 0xCA.
    const Pripad pripady[] = {
        {0, 9600, 0, 10'000},
        {1, 9600, 0, 10'000 + 1'000 + 25'000},
        {32, 115200, 0, 10'000 + 32 * (1'000 + 2'083)},
        {256, 4800, 0, 10'000 + 256 * (1'000 + 50'000)},
        {2, 9600, 0xCA, 10'000 + 2 * (1'000 + 40'000)},
        {1, 19200, 0xCC, 10'000 + 1'000 + 172'500}, // 10 + 266 characters
        {1, 9600, 0xCD, 10'000 + 1'000 + 345'000},  // 266 + 10 characters
    };
    for (const Pripad& p : pripady) {
        TCFG cfg = VychoziCFG();
        TPoleKanal k = VychoziKanaly();
        cfg.PocetKanalu = p.kanalu;
        cfg.RS485_Baud = p.baud;
        for (auto& c : k)
            c.Funkce = p.funkce;
        EXPECT_EQ(OdhadCykluUs(cfg, k), p.us) << p.kanalu << " channels at " << p.baud;
    }
}

TEST(OdhadCyklu, WarningOnlyWhenACycleOutlastsThePeriod) {
    EXPECT_EQ(VarovaniCyklu(1'520'000, 1000),
              "cyklus 1520 ms je delší než perioda archivace 1000 ms");
    EXPECT_EQ(VarovaniCyklu(1'000'000, 1000), "");
    EXPECT_EQ(VarovaniCyklu(1'000'001, 1000),
              "cyklus 1000 ms je delší než perioda archivace 1000 ms");
    EXPECT_EQ(VarovaniCyklu(900'000, 500), "cyklus 900 ms je delší než perioda archivace 500 ms");
    // Period "vše": every cycle is a sample, nothing repeats.
    EXPECT_EQ(VarovaniCyklu(9'000'000, 1), "");
}

// ---------------------------------------------------------------------------
// Response times

TEST(HistogramDob, BucketsMeetWithoutGapsAndHoldTheirBounds) {
    for (size_t i = 0; i + 1 < THistogramDob::PocetPrihradek; ++i) {
        const int64_t mez = HorniMezPrihradky(i);
        EXPECT_EQ(PrihradkaDoby(mez), i) << i;
        EXPECT_EQ(PrihradkaDoby(mez + 1), i + 1) << i;
    }
    EXPECT_EQ(PrihradkaDoby(0), 0u);
    EXPECT_EQ(PrihradkaDoby(-5), 0u);
    // Far beyond any reply: the last bucket, never past it.
    EXPECT_EQ(PrihradkaDoby(INT64_MAX), THistogramDob::PocetPrihradek - 1);
}

TEST(HistogramDob, PercentileWithinAnEighthOfTheTrueOne) {
    THistogramDob h;
    for (int ms = 1; ms <= 100; ++ms)
        h.Pridej(ms * 1000);
    const int64_t p99 = h.Kvantil(0.99);
    EXPECT_GE(p99, 99'000);
    EXPECT_LE(p99, 99'000 + 99'000 / 8);
    EXPECT_GE(h.Kvantil(0.5), 50'000);
    EXPECT_LE(h.Kvantil(0.5), 50'000 + 50'000 / 8);
    EXPECT_EQ(THistogramDob{}.Kvantil(0.99), 0);
}

// ---------------------------------------------------------------------------
// Per channel

TEST(StatistikaKanalu, ReadsFailuresTimesAndValues) {
    TStatistikaKanalu s;
    const std::string timeout = "4 - Timeout - no reply", crc = "9 - Reply CRC error";
    ZapocitejCteni(s, 0, 1000, 5.0, 0, nullptr);
    ZapocitejCteni(s, 4, 200'000, 0.0, 111, &timeout);
    ZapocitejCteni(s, 0, 3000, -1.0, 0, nullptr);
    ZapocitejCteni(s, 9, 2000, 0.0, 222, &crc);
    ZapocitejCteni(s, 4, 200'000, 0.0, 333, &timeout);
    EXPECT_EQ(s.Cteni, 5u);
    EXPECT_EQ(s.Chyby, 3u);
    EXPECT_DOUBLE_EQ(s.Chybovost(), 60.0);
    ASSERT_EQ(s.PocetKodu, 2u);
    EXPECT_EQ(s.PodleKodu[0].Kod, 4u);
    EXPECT_EQ(s.PodleKodu[0].Pocet, 2u);
    EXPECT_EQ(s.PodleKodu[1].Kod, 9u);
    EXPECT_EQ(s.PodleKodu[1].Pocet, 1u);
    EXPECT_EQ(s.PosledniKod, 4u);
    EXPECT_EQ(s.PosledniChyba_ms, 333);
    EXPECT_EQ(s.PosledniDetail, timeout);
    EXPECT_TRUE(s.Selhava);
    // Response times and values of the good reads only.
    EXPECT_EQ(s.Odpovedi, 2u);
    EXPECT_EQ(s.DobaMin_us, 1000);
    EXPECT_EQ(s.DobaMax_us, 3000);
    EXPECT_DOUBLE_EQ(s.DobaPrumer_us(), 2000.0);
    EXPECT_GE(s.DobaP99_us(), 2800);
    EXPECT_LE(s.DobaP99_us(), 3000); // never beyond the largest seen
    EXPECT_DOUBLE_EQ(s.HodnotaMin, -1.0);
    EXPECT_DOUBLE_EQ(s.HodnotaMax, 5.0);
    EXPECT_DOUBLE_EQ(s.HodnotaPrumer(), 2.0);
    ZapocitejCteni(s, 0, 1500, 2.0, 0, nullptr);
    EXPECT_FALSE(s.Selhava);
    EXPECT_EQ(SouhrnChyb(s, KodCOM, Text), "4 - Timeout - no reply ×2, 9 - Reply CRC error ×1");
}

TEST(StatistikaKanalu, CodesBeyondEightAreCountedTogether) {
    TStatistikaKanalu s;
    for (uint32_t kod = 1; kod <= 10; ++kod)
        ZapocitejCteni(s, kod, 0, 0, 0, nullptr);
    ZapocitejCteni(s, 1, 0, 0, 0, nullptr);
    EXPECT_EQ(s.PocetKodu, 8u);
    EXPECT_EQ(s.JineKody, 2u);
    EXPECT_EQ(s.PodleKodu[0].Pocet, 2u);
    EXPECT_EQ(s.Chyby, 11u);
}

TEST(StatistikaKanalu, ValueOfEachFormat) {
    TKanal k;
    k.Format = "uint32";
    k.Hodnota_uint32 = 4294967295u;
    EXPECT_DOUBLE_EQ(HodnotaKanalu(k), 4294967295.0);
    k.Format = "float32";
    k.Hodnota_float32 = -123.45;
    EXPECT_DOUBLE_EQ(HodnotaKanalu(k), -123.45);
    k.Format = "bool32";
    k.Hodnota_bool32 = 3;
    EXPECT_DOUBLE_EQ(HodnotaKanalu(k), 3.0);
    // An unknown format stores no value: it counts among no values.
    k.Format = "int16";
    TStatistikaKanalu s;
    ZapocitejCteni(s, 0, 10, HodnotaKanalu(k), 0, nullptr);
    EXPECT_EQ(s.Hodnot, 0u);
    EXPECT_EQ(s.Odpovedi, 1u);
}

TEST(KruhZaznamu, KeepsTheLast200NewestFirst) {
    TKruhZaznamu r;
    EXPECT_TRUE(r.Obsah().empty());
    for (uint32_t i = 0; i < 250; ++i) {
        TZaznamLinky z;
        z.Zprava.Index = i;
        r.Pridej(z);
    }
    const auto v = r.Obsah();
    ASSERT_EQ(v.size(), 200u);
    EXPECT_EQ(v.front().Zprava.Index, 249u);
    EXPECT_EQ(v.back().Zprava.Index, 50u);
}

// ---------------------------------------------------------------------------
// The listener beside a polling thread

namespace cteni {
std::atomic<uint32_t> citac{0}, citac1{0};
// Channel 1 fails every third read with 9 and otherwise with nothing; channel
// 2 never answers (as a driver with its own code would say).
void Cti(uint8_t, HNDL, uint8_t adresa, uint8_t, uint8_t, uint8_t& parametr, uint8_t& d0,
         uint8_t& d1, uint8_t& d2, uint8_t& d3, uint8_t& status, uint8_t* reply,
         TVysledekCteni& v) {
    const uint32_t n = citac.fetch_add(1);
    parametr = d0 = d1 = d2 = d3 = 0;
    if (adresa == 2) {
        status = 314 & 0xFF;
        v.Kod = 314;
        return;
    }
    if (adresa == 1 && citac1.fetch_add(1) % 3 == 0) {
        status = 9;
        return;
    }
    status = 0;
    d0 = reply[0] = uint8_t(n);
    reply[1] = reply[2] = reply[3] = 0;
}
} // namespace cteni

struct Beh {
    TCFG cfg = VychoziCFG();
    TPoleKanal kanaly = VychoziKanaly();
    TStavMereni stav;
    ZaznamFrontEnd fe;
    TStatistikaLinky stat;
    int handle = 0;

    Beh() {
        cfg.Rozhrani = "USB-3870";
        cfg.PocetKanalu = 3;
        for (int i = 0; i < 3; ++i) {
            kanaly[size_t(i)].Adresa = uint8_t(i);
            kanaly[size_t(i)].Format = "uint32";
        }
        stav.Odbery.push_back(&stat);
        stat.ZacatekBehu(cfg, cfg.PocetKanalu);
    }
};

// Snapshots taken as fast as they come while the polling thread reads: every
// snapshot is whole (the counters agree with the channels' sums, journals are
// in order), and the polling thread goes on reading meanwhile.
TEST(StatistikaLinky, SnapshotsWhileThePollingThreadRuns) {
    Beh b;
    TKomThread v(b.cfg, KodUSB3870, &b.handle, b.kanaly, b.stav, b.fe, kCz, cteni::Cti);
    v.Start();
    int snimku = 0;
    std::string chyba;
    while (b.stav.PocetCyklu.load() < 30 && chyba.empty()) {
        const TSnimekLinky s = b.stat.Snimek();
        ++snimku;
        uint64_t cteni = 0, chyb = 0;
        for (const TStatistikaKanalu& k : s.Kanaly) {
            cteni += k.Cteni;
            chyb += k.Chyby;
        }
        if (cteni != s.Prenosu || chyb != s.Chyb) chyba = "counters disagree with the channels";
        for (size_t i = 1; i < s.Posledni.size(); ++i)
            if (s.Posledni[i].Zprava.Index + 1 != s.Posledni[i - 1].Zprava.Index)
                chyba = "journal out of order";
        for (const TZaznamLinky& z : s.Chybne)
            if (z.Zprava.StatusP == 0 || z.Detail.empty())
                chyba = "a good read among the failed ones";
        if (s.Posledni.size() > TKruhZaznamu::Kapacita) chyba = "journal too long";
    }
    v.Terminate();
    v.Join();
    EXPECT_EQ(chyba, "");
    EXPECT_GT(snimku, 1);

    const TSnimekLinky s = b.stat.Snimek();
    ASSERT_EQ(s.Kanaly.size(), 3u);
    EXPECT_EQ(s.KodRozhrani, KodUSB3870);
    EXPECT_EQ(s.Kanaly[0].Chyby, 0u);
    EXPECT_GT(s.Kanaly[0].Odpovedi, 0u);
    EXPECT_GT(s.Kanaly[1].Chyby, 0u);
    EXPECT_LT(s.Kanaly[1].Chyby, s.Kanaly[1].Cteni);
    EXPECT_EQ(s.Kanaly[2].Chyby, s.Kanaly[2].Cteni);
    // The full code and the driver's own text, not the status byte's.
    EXPECT_EQ(s.Kanaly[2].PosledniKod, 314u);
    EXPECT_EQ(s.Kanaly[2].PosledniDetail, "314 - USB-3870 module not found");
    EXPECT_EQ(b.kanaly[2].Status, 314 & 0xFF);
    EXPECT_EQ(b.kanaly[2].KodChyby, 314u);
    EXPECT_GE(s.Cyklu, 30u);
    EXPECT_GT(s.CyklusPosledni_us, 13'000); // 10 ms + 3 x 1 ms at least
    EXPECT_EQ(s.NazvyKanalu.size(), 3u);
    EXPECT_EQ(b.stat.Cyklu(), s.Cyklu);
    EXPECT_GT(b.stat.CyklusPrumer_us(), 0);
}

TEST(StatistikaLinky, AnotherRunStartsAfresh) {
    Beh b;
    TCteni c;
    c.Kod = 4;
    c.Status = 4;
    const std::string d = "4 - Timeout - no reply";
    c.Detail = &d;
    b.stat.PoCteni(0, b.kanaly[0], c);
    b.stat.PoCteni(7, b.kanaly[0], c); // beyond the run's channels: ignored
    EXPECT_EQ(b.stat.Snimek().Chyb, 1u);
    b.stat.KonecBehu();
    EXPECT_FALSE(b.stat.Snimek().Bezi);
    EXPECT_EQ(b.stat.Snimek().Chybne.size(), 1u); // kept until the next run
    b.stat.ZacatekBehu(b.cfg, 2);
    const TSnimekLinky s = b.stat.Snimek();
    EXPECT_TRUE(s.Bezi);
    EXPECT_EQ(s.Chyb, 0u);
    EXPECT_TRUE(s.Chybne.empty());
    EXPECT_EQ(s.Kanaly.size(), 2u);
}

// The archive period the statistics show is the one the logging thread
// keeps, also for a code outside the table (a record built in code, a file
// read past its repair): every second, not the table's nearest end.
TEST(StatistikaLinky, ThePeriodIsTheLoggingThreadsOne) {
    struct Pripad {
        int32_t kod;
        int32_t ms;
    };
    const Pripad pripady[] = {{0, 1}, {1, 500}, {12, 3600000}, {-1, 1000}, {13, 1000}, {99, 1000}};
    for (const Pripad& p : pripady) {
        TStatistikaLinky stat;
        TCFG cfg = VychoziCFG();
        cfg.PeriodaMereni = p.kod;
        stat.ZacatekBehu(cfg, 1);
        EXPECT_EQ(stat.Snimek().PeriodaMs, p.ms) << "code " << p.kod;
        EXPECT_EQ(stat.Snimek().PeriodaMs, PeriodaMsZKodu(p.kod)) << "code " << p.kod;
    }
}

TEST(StatistikaLinky, CsvHasTheInterfaceChannelsAndBothJournals) {
    Beh b;
    b.kanaly[0].Hodnota_uint32 = 12;
    TCteni ok;
    ok.Doba_us = 2500;
    b.stat.PoCteni(0, b.kanaly[0], ok);
    TCteni chyba;
    chyba.Kod = chyba.Status = 9;
    const std::string d = "9 - Reply CRC error";
    chyba.Detail = &d;
    b.stat.PoCteni(1, b.kanaly[1], chyba);
    b.stat.PoCyklu(b.kanaly, 3, 1, 40'000);
    const std::string csv = CsvSnimku(b.stat.Snimek(), kCz, Text);
    EXPECT_NE(csv.find("Rozhraní;USB-3870\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("Cyklus poslední [ms];40,0\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\n0;Kanál 0;1;0;0,00;;;;2,5;2,5;2,5;12,000;12,000;12,000\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\n1;Kanál 1;1;1;100,00;9 - Reply CRC error ×1;9 - Reply CRC error;"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("Posledních 200 chybných přenosů\n"), std::string::npos);
    // The failed read appears in both journals, the good one only in the first.
    size_t n = 0;
    for (size_t p = csv.find(";9;9 - Reply CRC error;"); p != std::string::npos;
         p = csv.find(";9;9 - Reply CRC error;", p + 1))
        ++n;
    EXPECT_EQ(n, 2u);
}

} // namespace
