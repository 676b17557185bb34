/*
 * Turns a publisher state into one line of text and a tooltip. The panel shows only while the
 * state is not Vypnuto.
 */
#include "ui/PanelMqtt.h"

#include "ui/Texty.h"

PanelMqtt::PanelMqtt(QWidget* parent) : QLabel(parent) {
    setObjectName("PanelMqtt");
    setTextFormat(Qt::PlainText);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    hide();
}

QString PanelMqtt::TextSpojeni(SpojeniMqtt s) {
    switch (s) {
    case SpojeniMqtt::Vypnuto:
        return tr("vypnuto");
    case SpojeniMqtt::Pripojovani:
        return tr("připojování");
    case SpojeniMqtt::Pripojeno:
        return tr("připojeno");
    case SpojeniMqtt::Odpojeno:
        return tr("odpojeno");
    case SpojeniMqtt::Ukonceno:
        return tr("ukončeno");
    }
    // Reached only for a value outside the enum's listed cases.
    return QString();
}

QString PanelMqtt::TextChyby(ChybaMqtt c) {
    switch (c) {
    case ChybaMqtt::Zadna:
        return QString();
    case ChybaMqtt::Heslo:
        return tr("server odmítl jméno nebo heslo");
    case ChybaMqtt::Odmitnuto:
        return tr("server odmítl spojení");
    case ChybaMqtt::NeznamyServer:
        return tr("neznámý server");
    case ChybaMqtt::Tls:
        return tr("chyba TLS nebo certifikátu");
    case ChybaMqtt::Spojeni:
        return tr("nelze se spojit se serverem");
    case ChybaMqtt::SouborHesla:
        return tr("nelze číst soubor hesla");
    case ChybaMqtt::Tema:
        return tr("téma nelze publikovat");
    case ChybaMqtt::Zprava:
        return tr("zprávu nelze odeslat");
    }
    return QString();
}

void PanelMqtt::Zobraz(const TStavMqtt& s) {
    // Publishing off: the panel leaves the status bar.
    if (s.Spojeni == SpojeniMqtt::Vypnuto) {
        hide();
        return;
    }
    QString t = tr("MQTT: %1").arg(TextSpojeni(s.Spojeni));
    // A failure is told until the next connection succeeds; a refused
    // message while it lasts.
    if ((s.Spojeni != SpojeniMqtt::Pripojeno || s.Chyba == ChybaMqtt::Zprava) &&
        s.Chyba != ChybaMqtt::Zadna)
        t += tr(" (%1)").arg(TextChyby(s.Chyba));
    t += tr(", fronta %1").arg(s.Fronta);
    // The discarded and refused counts appear only when they are above zero.
    if (s.Zahozeno > 0) t += tr(", zahozeno %1").arg(s.Zahozeno);
    if (s.Odmitnuto > 0) t += tr(" (odmítnuto %1)").arg(s.Odmitnuto);
    setText(t);
    // The server and the system's own words for the failure and the refusal.
    QString tip = Q(s.Server);
    if (!s.Text.empty()) tip += QStringLiteral("\n") + Q(s.Text);
    // The refusal is left out when it repeats the failure text word for word.
    if (!s.Odmitnuti.empty() && s.Odmitnuti != s.Text) tip += QStringLiteral("\n") + Q(s.Odmitnuti);
    setToolTip(tip);
    show();
}
