// The desktop and qxlog run build the same run from the same task: the run
// assembly's listeners in one order, and the same settings of the program
// folder. Both start on a port that is not there, so the start stops at the
// interface after the run was built.
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Beh.h"
#include "task/Dokument.h"
#include "task/Nastaveni.h"
#include "task/Profil.h"
#include "task/Slozka.h"
#include "ui/Hlavni.h"

namespace {

std::vector<std::string> Radky(const std::string& cesta) {
    std::ifstream in(cesta);
    std::vector<std::string> r;
    for (std::string s; std::getline(in, s);)
        r.push_back(s);
    return r;
}

// The lines of the assembly itself: a front end's own listeners left out.
std::vector<std::string> BezOdberuFronty(std::vector<std::string> r) {
    std::erase_if(r, [](const std::string& s) { return s.starts_with("odběr fronty: "); });
    return r;
}

TEST(SestavaBehu, DesktopAndQxlogBuildTheSameRun) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string slozka = dir.path().toStdString();
    const RegionalSettings rs = RegionalSettings::Czech();

    // A task away from the defaults where a run takes its settings: the
    // period, the channels (the cycle estimate), publishing; a port that is
    // not there.
    TDokument d;
    d.Uloha.JmenoUlohy = "Pec.qx";
    d.Uloha.COMx_Port = 200;
    d.Uloha.PeriodaMereni = 4;
    d.Uloha.PocetKanalu = 3;
    d.Uloha.RS485_Baud = 19200;
    d.Mqtt.Zapnuto = true;
    d.Mqtt.Server = "127.0.0.1";
    d.Mqtt.Port = 1;
    ASSERT_EQ(d.UlozDoSlozky(slozka, rs), "");
    // The program folder remembers the task and syncs less often than by default.
    ASSERT_EQ(UlozNastaveni(slozka, d.Uloha), "");
    {
        Profil p;
        ASSERT_EQ(p.Load(CestaNastaveni(slozka)), Profil::LoadResult::Loaded);
        p.WriteInteger("Archiv", "Synchronizace", 250);
        ASSERT_EQ(p.Save(CestaNastaveni(slozka)), "");
    }

    std::vector<std::string> okno;
    {
        Hlavni w(rs, slozka);
        ASSERT_EQ(w.Uloha().COMx_Port, 200) << "the window took the remembered task";
        w.Button2Click();
        EXPECT_FALSE(w.Beh().Bezi());
        EXPECT_TRUE(w.Beh().StartSelhalNaRozhrani());
        okno = w.Sestava().Popis();
    }

    const std::string popis = slozka + "/popis.txt";
    QProcess qxlog;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QXLOG_POPIS_BEHU", QString::fromStdString(popis));
    env.remove("QX_MQTT_PASSWORD");
    env.remove("CREDENTIALS_DIRECTORY");
    qxlog.setProcessEnvironment(env);
    qxlog.start(QXLOG_PATH, {"run", QString::fromStdString(slozka + "/Pec.qx"), "--home",
                             QString::fromStdString(slozka)});
    ASSERT_TRUE(qxlog.waitForFinished(60000));
    EXPECT_EQ(qxlog.exitCode(), 2) << qxlog.readAllStandardError().toStdString();
    const std::vector<std::string> radky = Radky(popis);

    ASSERT_GE(okno.size(), 3u);
    EXPECT_EQ(okno[0], "odběr: trend");
    EXPECT_EQ(okno[1], "odběr: statistika linky");
    EXPECT_EQ(okno[2], "odběr: publikace MQTT");
    EXPECT_NE(std::find(okno.begin(), okno.end(), "synchronizace: 250 ms"), okno.end());
    EXPECT_NE(std::find(okno.begin(), okno.end(), "perioda: 5000 ms"), okno.end());
    EXPECT_EQ(BezOdberuFronty(radky), okno);
    // qxlog's own listeners (its journal of write failures and of failing
    // channels) follow those of the assembly.
    ASSERT_EQ(radky.size(), okno.size() + 2);
    EXPECT_TRUE(radky[3].starts_with("odběr fronty: ")) << radky[3];
    EXPECT_TRUE(radky[4].starts_with("odběr fronty: ")) << radky[4];
}

} // namespace
