// "Publikování MQTT" and the status bar's MQTT panel.
#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>

#include "tests/ui/Pomocnici.h"
#include "ui/PanelMqtt.h"
#include "ui/PublikovaniMqtt.h"

namespace {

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
    d.Mqtt.Port = 1883;
    d.Zobraz();
    EXPECT_EQ(port->value(), 1883);
}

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

TEST(PublikovaniMqtt, CancelKeepsTheSettings) {
    PublikovaniMqtt d;
    d.Mqtt = Nastaveni();
    d.Zobraz();
    Najdi<QCheckBox>(&d, "CheckZapnuto")->setChecked(false);
    Tlacitko(&d, "Button2")->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(d.Mqtt, Nastaveni());
}

TEST(PanelMqtt, StateReasonAndQueue) {
    PanelMqtt p;
    TStavMqtt s;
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
    EXPECT_EQ(p.text(), "MQTT: odpojeno (server odmítl jméno nebo heslo), fronta 10000, zahozeno 25");
    EXPECT_TRUE(p.toolTip().contains("refused the user name"));

    // Markup in a server's name stays text.
    EXPECT_EQ(p.textFormat(), Qt::PlainText);
}
