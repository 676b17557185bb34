// "Publikování MQTT", the status bar's MQTT panel, and both in the main window.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>

#include "engine/Mereni.h"
#include "task/Profil.h"
#include "tests/common/Broker.h"
#include "tests/ui/Pomocnici.h"
#include "tools/sim/Simulator.h"
#include "ui/Hlavni.h"
#include "ui/PanelMqtt.h"
#include "ui/PublikovaniMqtt.h"

namespace {

// Fixed non-default settings used both as dialog input and as the expected value when edits are
// rejected or cancelled; fields not set here keep VychoziMqtt's values, so TLS stays off and the
// CA edit starts disabled.
TMqtt Nastaveni() {
    TMqtt m = VychoziMqtt();
    m.Zapnuto = true;
    m.Server = "broker.zavod.lan";
    m.Port = 1884;
    m.Tema = "zavod/linka1";
    m.QoS = 0;
    m.Uzivatel = "meric";
    m.SouborHesla = "linka1.heslo";
    return m;
}

} // namespace

TEST(PublikovaniMqtt, ShowsTheSettingsAndTakesTheEditsBack) {
    PublikovaniMqtt d;
    d.Mqtt = Nastaveni();
    d.JmenoUlohy = "Kotelna.qx";
    d.Zobraz();
    EXPECT_TRUE(Najdi<QCheckBox>(&d, "CheckZapnuto")->isChecked());
    EXPECT_EQ(Edit(&d, "EditServer")->text(), "broker.zavod.lan");
    EXPECT_EQ(Najdi<QSpinBox>(&d, "SpinPort")->value(), 1884);
    EXPECT_EQ(Edit(&d, "EditTema")->text(), "zavod/linka1");
    // The placeholder comes from the task name: "Kotelna.qx" loses its extension and becomes
    // "qx-datalogger/Kotelna".
    EXPECT_EQ(Edit(&d, "EditTema")->placeholderText(), "qx-datalogger/Kotelna");
    EXPECT_EQ(Combo(&d, "ComboQos")->currentIndex(), 0);
    EXPECT_EQ(Edit(&d, "EditSouborHesla")->text(), "linka1.heslo");
    // The CA file matters only with TLS.
    EXPECT_FALSE(Edit(&d, "EditCaSoubor")->isEnabled());

    Edit(&d, "EditServer")->setText(" 10.0.0.5 ");
    Edit(&d, "EditTema")->setText("/zavod/linka2/");
    Combo(&d, "ComboQos")->setCurrentIndex(1);
    Najdi<QCheckBox>(&d, "CheckTls")->setChecked(true);
    EXPECT_TRUE(Edit(&d, "EditCaSoubor")->isEnabled());
    Edit(&d, "EditCaSoubor")->setText("ca.crt");
    // Port, Uzivatel and SouborHesla are never touched, so the whole-struct comparison below also
    // proves they pass through unchanged.
    Tlacitko(&d, "Button1")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    TMqtt o = Nastaveni();
    o.Server = "10.0.0.5";
    o.Tema = "zavod/linka2";
    o.QoS = 1;
    o.TLS = true;
    o.CASoubor = "ca.crt";
    EXPECT_EQ(d.Mqtt, o);
}

// The port switches between 1883 and 8883 with TLS only while it holds one of those two values; a
// user value such as 2000 survives the toggle.
TEST(PublikovaniMqtt, PortFollowsTlsOnlyWhileItIsADefault) {
    PublikovaniMqtt d;
    d.Mqtt = VychoziMqtt();
    d.Zobraz();
    auto* tls = Najdi<QCheckBox>(&d, "CheckTls");
    auto* port = Najdi<QSpinBox>(&d, "SpinPort");
    EXPECT_EQ(port->value(), 1883);
    tls->setChecked(true);
    EXPECT_EQ(port->value(), 8883);
    tls->setChecked(false);
    EXPECT_EQ(port->value(), 1883);
    port->setValue(2000);
    tls->setChecked(true);
    EXPECT_EQ(port->value(), 2000);

    // A task that keeps TLS on a default port shows it as it is.
    d.Mqtt.TLS = true;
    // Zobraz loads the stored pair as given; it does not apply the TLS-follows-port rule.
    d.Mqtt.Port = 1883;
    d.Zobraz();
    EXPECT_EQ(port->value(), 1883);
}

// Each case must make Pouzij fail, report the first faulty field, and leave d.Mqtt equal to
// Nastaveni(). The server is checked before the topic, so two empty fields name only Server. A
// space in the server, or + or # in the topic, is rejected.
TEST(PublikovaniMqtt, FaultyInputsAreNamedAndNothingIsTaken) {
    struct Pripad {
        const char* server;
        const char* tema;
        const char* zprava;
    } pripady[] = {
        {"", "", "Chyba zadaných parametrů (Server)"},
        {"broker zavod", "", "Chyba zadaných parametrů (Server)"},
        {"broker", "zavod/#", "Chyba zadaných parametrů (Téma)"},
        {"broker", "a+b", "Chyba zadaných parametrů (Téma)"},
    };
    for (const Pripad& p : pripady) {
        // Labels each failure with the expected message, because several cases expect the same
        // text.
        SCOPED_TRACE(p.zprava);
        PublikovaniMqtt d;
        d.Mqtt = Nastaveni();
        d.Zobraz();
        Edit(&d, "EditServer")->setText(QString::fromUtf8(p.server));
        Edit(&d, "EditTema")->setText(QString::fromUtf8(p.tema));
        EXPECT_FALSE(d.Pouzij());
        EXPECT_EQ(Zprava(&d), QString::fromUtf8(p.zprava));
        EXPECT_EQ(d.Mqtt, Nastaveni());
    }
}

// The Zapnuto change is made only in the widget, so rejecting must not copy it into d.Mqtt.
TEST(PublikovaniMqtt, CancelKeepsTheSettings) {
    PublikovaniMqtt d;
    d.Mqtt = Nastaveni();
    d.Zobraz();
    Najdi<QCheckBox>(&d, "CheckZapnuto")->setChecked(false);
    Tlacitko(&d, "Button2")->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(d.Mqtt, Nastaveni());
}

// The panel text is "MQTT: state", followed by a reason in parentheses when there is an error,
// then "fronta N". The ", zahozeno M" part appears only when M is non-zero, and "(odmítnuto K)"
// appears only when K is non-zero. The full Text goes into the tooltip.
TEST(PanelMqtt, StateReasonAndQueue) {
    PanelMqtt p;
    TStavMqtt s;
    // A default-constructed state means publishing is off, so the panel hides.
    p.Zobraz(s);
    EXPECT_TRUE(p.isHidden());

    s.Spojeni = SpojeniMqtt::Pripojeno;
    s.Fronta = 3;
    s.Server = "broker:1883";
    p.Zobraz(s);
    EXPECT_FALSE(p.isHidden());
    EXPECT_EQ(p.text(), "MQTT: připojeno, fronta 3");

    s.Spojeni = SpojeniMqtt::Odpojeno;
    s.Chyba = ChybaMqtt::Heslo;
    s.Text = "the broker at broker:1883 refused the user name or password";
    s.Fronta = 10000;
    s.Zahozeno = 25;
    p.Zobraz(s);
    EXPECT_EQ(p.text(),
              "MQTT: odpojeno (server odmítl jméno nebo heslo), fronta 10000, zahozeno 25");
    EXPECT_TRUE(p.toolTip().contains("refused the user name"));

    // Refused samples: counted apart among the dropped ones, the reason told.
    const TStavMqtt odmitnuto = [] {
        TStavMqtt x;
        x.Spojeni = SpojeniMqtt::Ukonceno;
        x.Chyba = ChybaMqtt::Tema;
        x.Text = x.Odmitnuti = "the topic prefix \"zavod/#\" cannot be used: it holds + or #";
        // All 12 dropped samples were refused, which gives "zahozeno 12 (odmítnuto 12)".
        x.Zahozeno = x.Odmitnuto = 12;
        return x;
    }();
    p.Zobraz(odmitnuto);
    EXPECT_EQ(p.text(),
              "MQTT: ukončeno (téma nelze publikovat), fronta 0, zahozeno 12 (odmítnuto 12)");
    EXPECT_TRUE(p.toolTip().contains("it holds + or #"));
    // The copy keeps the counts and changes only the state and the reason, so a refusal reason is
    // shown even while the connection is up.
    s = odmitnuto;
    s.Spojeni = SpojeniMqtt::Pripojeno;
    s.Chyba = ChybaMqtt::Zprava;
    s.Text = s.Odmitnuti = "a message to a/sample cannot be sent: Malformed UTF-8";
    p.Zobraz(s);
    EXPECT_EQ(p.text(),
              "MQTT: připojeno (zprávu nelze odeslat), fronta 0, zahozeno 12 (odmítnuto 12)");

    // Markup in a server's name stays text.
    EXPECT_EQ(p.textFormat(), Qt::PlainText);
}

// --- in the main window -------------------------------------------------------

namespace {

// Builds the main window rooted in a temporary folder, with scripted answers. Every confirmation
// says yes, and both the open and the save dialogs return whatever vyber holds. dir is declared
// before okno, so the window is destroyed before the folder is removed.
struct OknoVeSlozce {
    QTemporaryDir dir;
    std::unique_ptr<Hlavni> okno;
    QString vyber;

    OknoVeSlozce() {
        okno = std::make_unique<Hlavni>(RegionalSettings::Czech(), dir.path().toStdString());
        DotazyOkna& d = okno->Dotazy();
        d.Potvrd = [](const QString&, const QString&) { return true; };
        PrepisujJakoPotvrd(*okno);
        d.OtevritUlohu = [this](const QString&) { return vyber; };
        d.UlozitUlohu = d.OtevritUlohu;
    }
};

} // namespace

TEST(HlavniMqtt, ButtonInTheArchiveGroupEditsWhatTheTaskFileKeeps) {
    OknoVeSlozce o;
    Hlavni& okno = *o.okno;
    auto* tlacitko = Tlacitko(&okno, "ButtonMqtt");
    ASSERT_NE(tlacitko, nullptr);
    // The button must sit inside GroupBox7, so that it is disabled along with that group while
    // measuring.
    EXPECT_TRUE(Najdi<QGroupBox>(&okno, "GroupBox7")->isAncestorOf(tlacitko));
    EXPECT_EQ(tlacitko->text(), "Publikování MQTT…");

    // The handler is registered before the click that opens the dialog; it fills the dialog in and
    // accepts it.
    KdyzSeUkaze<PublikovaniMqtt>([](PublikovaniMqtt* d) {
        Najdi<QCheckBox>(d, "CheckZapnuto")->setChecked(true);
        Edit(d, "EditServer")->setText("broker.zavod.lan");
        Edit(d, "EditTema")->setText("zavod/kotelna");
        Tlacitko(d, "Button1")->click();
    });
    tlacitko->click();
    EXPECT_TRUE(okno.Mqtt().Zapnuto);
    EXPECT_EQ(okno.Mqtt().Server, "broker.zavod.lan");

    // "Uložit" writes the section with the task; "Nová úloha" forgets it;
    // "Otevřít" brings it back.
    o.vyber = o.dir.filePath("Kotelna.qx");
    // Saving to vyber must also write the MQTT section. NactiMqtt then reads that section back
    // from the folder, using the task name.
    okno.Button7Click();
    TMqtt zeSouboru;
    TCFG cfg = VychoziCFG();
    cfg.JmenoUlohy = "Kotelna.qx";
    ASSERT_TRUE(NactiMqtt(o.dir.path().toStdString(), cfg, zeSouboru));
    EXPECT_EQ(zeSouboru, okno.Mqtt());
    // Button5Click (new task) resets to defaults, and Button6Click opens vyber again and must
    // restore exactly what was saved.
    okno.Button5Click();
    EXPECT_EQ(okno.Mqtt(), VychoziMqtt());
    okno.Button6Click();
    EXPECT_EQ(okno.Mqtt(), zeSouboru);

    // While measuring the archive group, and the button with it, is off.
    okno.NastavBeh(true);
    EXPECT_FALSE(tlacitko->isEnabled());
    // Measuring is switched back off so the window is left idle.
    okno.NastavBeh(false);
}

TEST(HlavniMqtt, PanelShowsABrokerThatIsAwayWhileMeasuringOnly) {
    qxsim::Simulator sim;
    ASSERT_TRUE(sim.Configure("module=1,format=float32,value=21.5"));
    qxsim::PtyServer pty{sim};
    std::string chyba;
    ASSERT_TRUE(pty.Start(&chyba)) << chyba;
    OknoVeSlozce o;
    Profil nastaveni;
    // Maps COM4 to the simulator's pseudo-terminal, so that measuring on port 4 reaches it.
    nastaveni.WriteString("Sériové porty", "COM4", pty.Path());
    ASSERT_EQ(nastaveni.Save(o.dir.filePath("QX_datalogger.ini").toStdString()), "");
    // A fresh window is built after the ini file exists, replacing the one OknoVeSlozce made. This
    // new window has no scripted dialog answers.
    o.okno = std::make_unique<Hlavni>(RegionalSettings::Czech(), o.dir.path().toStdString());
    Hlavni& okno = *o.okno;
    okno.show();

    TCFG c = VychoziCFG();
    c.COMx_Port = 4;
    c.RS485_Baud = 115200;
    c.PocetKanalu = 1;
    c.PeriodaMereni = 0;
    c.JmenoSouboru = "mqtt.txt";
    okno.Uloha() = c;
    okno.ZapisOkno(c);
    auto* panel = Najdi<PanelMqtt>(&okno, "PanelMqtt");
    // Timer1Timer is called directly to refresh the panel; with publishing off it must stay
    // hidden.
    okno.Timer1Timer();
    EXPECT_FALSE(panel->isVisible()) << "publishing is off";

    okno.Mqtt().Zapnuto = true;
    okno.Mqtt().Server = "127.0.0.1";
    // A port from VolnyPort is expected to have nothing listening, so connecting should fail and
    // the panel should report that it cannot reach the server.
    okno.Mqtt().Port = qxtest::VolnyPort();
    // Button2Click starts measuring here and stops it at the second call.
    okno.Button2Click();
    ASSERT_TRUE(okno.Beh().Bezi()) << okno.Stav().toStdString();
    // The connection attempt runs in the background, so each poll runs Timer1Timer until the panel
    // reports the failure.
    EXPECT_TRUE(CekejNa([&] {
        okno.Timer1Timer();
        return panel->isVisible() &&
               panel->text().startsWith("MQTT: odpojeno (nelze se spojit se serverem)");
    })) << panel->text().toStdString();
    okno.Button2Click();
    ASSERT_FALSE(okno.Beh().Bezi());
    // After the stop, the panel must hide again even though Zapnuto is still true.
    EXPECT_TRUE(CekejNa([&] {
        okno.Timer1Timer();
        return !panel->isVisible();
    }));
}
