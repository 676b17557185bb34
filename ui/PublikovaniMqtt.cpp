/*
 * Dialog for the settings used to publish saved samples over MQTT. The caller fills the Mqtt,
 * JmenoUlohy and Slozka fields and calls Zobraz, which copies the settings into the widgets.
 * Pouzij checks the server and topic, writes the settings back into Mqtt only when both pass, and
 * accepts the dialog. The TLS check box enables the CA certificate row and moves the port between
 * the two default ports. Relative file names are resolved against Slozka.
 */
#include "ui/PublikovaniMqtt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

#include "ui/RamDialogu.h"
#include "ui/Texty.h"

PublikovaniMqtt::PublikovaniMqtt(QWidget* parent) : QDialog(parent) {
    setObjectName("FormPublikovaniMqtt");
    setWindowTitle(tr("Publikování MQTT"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* box = new QGroupBox(tr(" Server MQTT "), this);
    box->setObjectName("GroupBoxServer");
    auto* grid = new QGridLayout(box);
    int row = 0;
    // Adds one labelled row and returns the label. The input spans two columns unless a button
    // takes the third. setBuddy makes the label's mnemonic focus the input. row is shared by
    // reference, so rows land in the order of the calls.
    auto radek = [&](const char* lblName, const QString& text, QWidget* input, const char* inName,
                     QWidget* tlacitko = nullptr) {
        auto* l = new QLabel(text, box);
        l->setObjectName(lblName);
        l->setBuddy(input);
        input->setObjectName(inName);
        grid->addWidget(l, row, 0);
        grid->addWidget(input, row, 1, 1, tlacitko ? 1 : 2);
        if (tlacitko) grid->addWidget(tlacitko, row, 2);
        ++row;
        return l;
    };
    auto vyber = [&](const char* jmeno) {
        auto* b = new QPushButton(tr("Vybrat…"), box);
        b->setObjectName(jmeno);
        return b;
    };

    m_zapnuto = new QCheckBox(tr("Publikovat každý uložený vzorek"), box);
    m_zapnuto->setObjectName("CheckZapnuto");
    grid->addWidget(m_zapnuto, row++, 0, 1, 3);

    m_server = new QLineEdit(box);
    m_port = new QSpinBox(box);
    m_port->setRange(1, 65535);
    m_tema = new QLineEdit(box);
    m_qos = new QComboBox(box);
    // Combo index 0 stands for QoS 0 and index 1 for QoS 1; Zobraz shows any stored QoS other than
    // 0 as 1.
    m_qos->addItem(tr("0 – nejvýše jednou"));
    m_qos->addItem(tr("1 – alespoň jednou"));
    m_uzivatel = new QLineEdit(box);
    m_uzivatel->setPlaceholderText(tr("bez přihlášení"));
    m_souborHesla = new QLineEdit(box);
    m_souborHesla->setPlaceholderText(tr("bez hesla"));
    m_vybratHeslo = vyber("ButtonSouborHesla");
    m_tls = new QCheckBox(tr("Šifrovat spojení (TLS)"), box);
    m_tls->setObjectName("CheckTls");
    m_caSoubor = new QLineEdit(box);
    m_caSoubor->setPlaceholderText(tr("certifikáty systému"));
    m_vybratCa = vyber("ButtonCaSoubor");

    radek("LabelServer", tr("Server"), m_server, "EditServer");
    radek("LabelPort", tr("Port"), m_port, "SpinPort");
    radek("LabelTema", tr("Téma (předpona)"), m_tema, "EditTema");
    radek("LabelQos", tr("QoS"), m_qos, "ComboQos");
    radek("LabelUzivatel", tr("Uživatel"), m_uzivatel, "EditUzivatel");
    radek("LabelSouborHesla", tr("Soubor hesla"), m_souborHesla, "EditSouborHesla", m_vybratHeslo);
    grid->addWidget(m_tls, row++, 0, 1, 3);
    m_lblCa = radek("LabelCaSoubor", tr("CA certifikát"), m_caSoubor, "EditCaSoubor", m_vybratCa);
    auto* poznamka = new QLabel(tr("Heslo se do úlohy neukládá: soubor hesla obsahuje na prvním "
                                   "řádku heslo a má být čitelný jen pro vás. Certifikát serveru "
                                   "i jeho jméno se vždy ověřují."),
                                box);
    poznamka->setObjectName("LabelPoznamka");
    poznamka->setWordWrap(true);
    grid->addWidget(poznamka, row++, 0, 1, 3);
    grid->setColumnMinimumWidth(1, 220);
    grid->setColumnStretch(1, 1);

    auto* pouzit = new QPushButton(tr("Použít"), this);
    pouzit->setObjectName("Button1");
    pouzit->setDefault(true);
    auto* zrusit = new QPushButton(tr("Zrušit"), this);
    zrusit->setObjectName("Button2");
    connect(pouzit, &QPushButton::clicked, this, &PublikovaniMqtt::Pouzij);
    connect(zrusit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_zapnuto, &QCheckBox::toggled, this, [this] { PovolPodleVoleb(); });
    connect(m_tls, &QCheckBox::toggled, this, &PublikovaniMqtt::PriZmeneTls);
    connect(m_vybratHeslo, &QPushButton::clicked, this,
            [this] { VyberSoubor(m_souborHesla, tr("Soubor hesla")); });
    connect(m_vybratCa, &QPushButton::clicked, this,
            [this] { VyberSoubor(m_caSoubor, tr("CA certifikát")); });

    auto* tlacitka = new QVBoxLayout;
    tlacitka->addWidget(pouzit);
    tlacitka->addWidget(zrusit);
    // RamDialogu returns the status bar that Pouzij uses for its error messages.
    m_statusBar = RamDialogu(this, box, tlacitka);
    const QList<QWidget*> poradi = {m_zapnuto,  m_server,      m_port,        m_tema, m_qos,
                                    m_uzivatel, m_souborHesla, m_vybratHeslo, m_tls,  m_caSoubor,
                                    m_vybratCa, pouzit,        zrusit};
    // Each widget is chained to the next one in the list, so Tab moves through the list in order.
    for (qsizetype i = 1; i < poradi.size(); ++i)
        setTabOrder(poradi[i - 1], poradi[i]);
}

void PublikovaniMqtt::Zobraz() {
    const TMqtt& m = Mqtt;
    m_zapnuto->setChecked(m.Zapnuto);
    m_server->setText(Q(m.Server));
    // Set before the port: a TLS change moves a default port.
    const QSignalBlocker b(m_tls);
    m_tls->setChecked(m.TLS);
    m_port->setValue(m.Port);
    m_tema->setText(Q(m.Tema));
    // The placeholder shows the topic the default settings would give for this task's name, which
    // is what an empty topic stands for.
    m_tema->setPlaceholderText(Q(TemaMqtt(VychoziMqtt(), JmenoUlohy)));
    m_qos->setCurrentIndex(m.QoS == 0 ? 0 : 1);
    m_uzivatel->setText(Q(m.Uzivatel));
    m_souborHesla->setText(Q(m.SouborHesla));
    m_caSoubor->setText(Q(m.CASoubor));
    m_statusBar->clearMessage();
    PovolPodleVoleb();
}

void PublikovaniMqtt::PriZmeneTls(bool tls) {
    // The port follows TLS while it is the other one's default.
    if (tls && m_port->value() == PortMqtt) m_port->setValue(PortMqttTls);
    if (!tls && m_port->value() == PortMqttTls) m_port->setValue(PortMqtt);
    PovolPodleVoleb();
}

void PublikovaniMqtt::PovolPodleVoleb() {
    const bool tls = m_tls->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_lblCa), static_cast<QWidget*>(m_caSoubor),
                       static_cast<QWidget*>(m_vybratCa)})
        w->setEnabled(tls);
}

void PublikovaniMqtt::VyberSoubor(QLineEdit* pole, const QString& nadpis) {
    const QString slozka = Q(Slozka);
    QString start = pole->text();
    // The dialog starts at the current value: an empty field starts in the task's folder, and a
    // relative name is resolved against it, so "heslo.txt" with folder "/ulohy/a" starts at
    // "/ulohy/a/heslo.txt".
    if (start.isEmpty())
        start = slozka;
    else if (QFileInfo(start).isRelative())
        start = QDir(slozka).filePath(start);
    const QString f = QFileDialog::getOpenFileName(this, nadpis, start);
    if (f.isEmpty()) return;
    // A file in the task's folder is kept by its name, so the task moves
    // with its folder.
    const QFileInfo fi(f);
    // When Slozka is empty, the full path is stored.
    pole->setText(!slozka.isEmpty() && QDir(slozka) == fi.absoluteDir() ? fi.fileName() : f);
}

bool PublikovaniMqtt::Pouzij() {
    const QString server = m_server->text().trimmed();
    const QString tema = m_tema->text().trimmed();
    const char* chyba = nullptr;
    // QT_TR_NOOP only marks the texts for translation; tr translates them when they are shown. The
    // server must not be empty and must contain no space. An empty topic passes and means the
    // default topic.
    if (server.isEmpty() || server.contains(QLatin1Char(' ')))
        chyba = QT_TR_NOOP("Chyba zadaných parametrů (Server)");
    else if (!tema.isEmpty() && !PlatneTema(S(tema)))
        chyba = QT_TR_NOOP("Chyba zadaných parametrů (Téma)");
    // On an error, the message goes to the status bar and the dialog stays open with Mqtt
    // unchanged.
    if (chyba) {
        m_statusBar->showMessage(tr(chyba));
        return false;
    }
    // Starting from a copy of Mqtt keeps any field this dialog does not edit.
    TMqtt m = Mqtt;
    m.Zapnuto = m_zapnuto->isChecked();
    m.Server = S(server);
    m.Port = m_port->value();
    // The normalized topic returned by PlatneTema is stored, not the text as typed.
    m.Tema = tema.isEmpty() ? std::string() : *PlatneTema(S(tema));
    m.QoS = m_qos->currentIndex() == 0 ? 0 : 1;
    m.Uzivatel = S(m_uzivatel->text().trimmed());
    m.SouborHesla = S(m_souborHesla->text().trimmed());
    m.TLS = m_tls->isChecked();
    m.CASoubor = S(m_caSoubor->text().trimmed());
    Mqtt = std::move(m);
    accept();
    return true;
}
