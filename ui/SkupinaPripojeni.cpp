/*
 * Builds the connection group box: a list of interface kinds, one settings panel per kind stacked
 * in a single grid cell, and the RS-485 speed, timeout and retry fields. Zapis copies a TCFG into
 * the controls and Precti reads them back. The free helpers convert between task values and list
 * indexes or field texts for interface names, baud rates and the hexadecimal base address. The
 * interface list reacts only to user activation, so Zapis calls PanelyRozhrani itself after
 * setting the index. The COM panel's device label is a local eliding label, reached through a cast
 * on its QLabel pointer.
 */
#include "ui/SkupinaPripojeni.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <iterator>

#include "ui/Ovladace.h"
#include "ui/Texty.h"

namespace {
// A label that shows a long text shortened in the middle to its width
// rather than widening the group: a by-id device name can be long.
class ZkracenyPopisek : public QLabel {
  public:
    using QLabel::QLabel;
    // Stores the full text for the tooltip and Cely(), then elides it at once, so the shown text
    // is right before any resize happens.
    void NastavCely(const QString& t) {
        m_cely = t;
        setToolTip(t);
        Zkrat();
    }
    QString Cely() const { return m_cely; }

  protected:
    // The base handler runs first; the text is then elided again to fit the new width.
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        Zkrat();
    }

  private:
    void Zkrat() {
        // Middle elision keeps both ends of a long device name visible, and the width is clamped
        // at zero.
        setText(fontMetrics().elidedText(m_cely, Qt::ElideMiddle, std::max(0, width())));
    }
    QString m_cely;
};

// The interface name each item of the list stands for.
constexpr const char* RozhraniPolozek[7] = {"COMx",      "USB-3870",   "QX-3870U",  "PCI-3870",
                                            "PCI-3890U", "Modbus RTU", "Modbus TCP"};
// Positions of the Modbus items in RozhraniPolozek and in the interface list; PanelyRozhrani and
// PolozkaRozhrani compare against these.
constexpr int PolozkaModbusRtu = 5, PolozkaModbusTcp = 6;
// The parity letters of the task in the order of the parity list.
constexpr const char* Parity[3] = {"E", "N", "O"};
// Same order as the speed list, so a list index is an index into this table.
constexpr int32_t Rychlosti[6] = {4800, 9600, 19200, 38400, 57600, 115200};
} // namespace

// Maps a name to its RozhraniPolozek index, except that both "QX-3870" and "QX-3870U" give 2.
// Precti writes names from RozhraniPolozek, so a task read with "QX-3870" is written back as
// "QX-3870U".
int PolozkaRozhrani(const std::string& r) {
    if (r == "COMx") return 0;
    if (r == "USB-3870") return 1;
    if (r == "QX-3870" || r == "QX-3870U") return 2;
    if (r == "PCI-3870") return 3;
    if (r == "PCI-3890U") return 4;
    if (r == "Modbus RTU") return PolozkaModbusRtu;
    if (r == "Modbus TCP") return PolozkaModbusTcp;
    return -1;
}

// Linear search, so 38400 gives 3. Any rate not in the table gives 1, the 9600 Bd item the
// constructor also preselects.
int BaudNaIndex(int32_t baud) {
    for (int i = 0; i < 6; ++i)
        if (Rychlosti[i] == baud) return i;
    return 1;
}

int32_t IndexNaBaud(int index) {
    // An index out of range, including -1 from an empty list, yields 9600.
    return index >= 0 && index < 6 ? Rychlosti[index] : 9600;
}

QString TextBaze(int32_t baze) {
    // Writes at least three upper-case hex digits, zero-padded, then "h": 768 gives "300h" and 10
    // gives "00Ah". The uint32_t cast prints a negative value without a minus sign.
    return QStringLiteral("%1").arg(uint32_t(baze), 3, 16, QLatin1Char('0')).toUpper() + u'h';
}

std::optional<int32_t> CtiBazi(const QString& text) {
    // An empty field is read as "300h".
    QString t = text.isEmpty() ? QStringLiteral("300h") : text;
    // A trailing h or H is swapped for a leading "$" so CtiCele reads hexadecimal: "2F8h" becomes
    // "$2F8", which is 760. Text without the suffix goes to CtiCele unchanged, so "768" or "0x300"
    // are read as well.
    if (t.endsWith(u'h') || t.endsWith(u'H')) return CtiCele(QStringLiteral("$") + t.chopped(1));
    return CtiCele(t);
}

SkupinaPripojeni::SkupinaPripojeni(QWidget* parent) : QGroupBox(tr(" Připojení modulů "), parent) {
    setObjectName("GroupBox1");
    m_cb3 = Seznam("ComboBox3",
                   {tr("Standardní COMx"), tr("USB konvertor USB-3870"),
                    tr("LAN konvertor QX-3870U"), tr("PCI karta PCI-3870"),
                    tr("PCI karta PCI-3890U"), tr("Modbus RTU"), tr("Modbus TCP")},
                   this);
    m_cb2 = Seznam("ComboBox2",
                   {"4800 Bd", "9600 Bd", "19200 Bd", "38400 Bd", "57600 Bd", "115200 Bd"}, this);
    // Index 1 is 9600 Bd, the same fallback BaudNaIndex uses.
    m_cb2->setCurrentIndex(1);
    m_edit1 = Pole("Edit1", this);
    m_edit2 = CiselnePole("Edit2", this);
    m_edit5 = CiselnePole("Edit5", this);
    m_edit6 = CiselnePole("Edit6", this);
    m_edit7 = CiselnePole("Edit7", this);
    m_edit8 = CiselnePole("Edit8", this);
    m_edit9 = CiselnePole("Edit9", this);
    m_edit14 = CiselnePole("Edit14", this);
    m_edit15 = CiselnePole("Edit15", this);

    m_panel2 = new QWidget(this);
    m_panel2->setObjectName("Panel2");
    // The device that the number means on this computer, and the way to
    // choose another among those present.
    m_zarizeniPortu = new ZkracenyPopisek(m_panel2);
    m_zarizeniPortu->setObjectName("LabelZarizeniCom");
    m_zarizeniPortu->setTextFormat(Qt::PlainText);
    // With the Ignored horizontal policy the layout can give the label any width, so a long name
    // is elided instead of widening the group.
    m_zarizeniPortu->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_vybratPort = Tlacitko("ButtonPort", tr("Vybrat port…"), m_panel2);
    m_panelRtu = new QWidget(m_panel2);
    m_panelRtu->setObjectName("PanelRtu");
    m_cbParita =
        Seznam("ComboBoxParita", {tr("sudá (E)"), tr("žádná (N)"), tr("lichá (O)")}, m_panelRtu);
    m_cbStopBity =
        Seznam("ComboBoxStopBity", {QStringLiteral("1"), QStringLiteral("2")}, m_panelRtu);
    {
        auto* l = new QGridLayout(m_panelRtu);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(Popisek(tr("Parita"), m_panelRtu), 0, 0);
        l->addWidget(m_cbParita, 0, 1);
        l->addWidget(Popisek(tr("Stop bity"), m_panelRtu), 0, 2);
        l->addWidget(m_cbStopBity, 0, 3);
        l->setColumnStretch(1, 1);
    }
    {
        auto* l = new QGridLayout(m_panel2);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(Popisek(tr("Číslo portu COMx"), m_panel2), 0, 0);
        l->addWidget(m_edit5, 0, 1);
        l->addWidget(m_vybratPort, 0, 2);
        l->addWidget(m_zarizeniPortu, 1, 0, 1, 3);
        l->addWidget(m_panelRtu, 2, 0, 1, 3);
        l->setColumnStretch(1, 1);
        l->setRowStretch(3, 1);
    }
    connect(m_vybratPort, &QPushButton::clicked, this, &SkupinaPripojeni::VybratPort);
    // Re-emitted as CisloPortuZmeneno on every text change, including one made by Zapis through
    // setText.
    connect(m_edit5, &QLineEdit::textChanged, this, &SkupinaPripojeni::CisloPortuZmeneno);
    m_panelUsb = new QWidget(this);
    m_panelUsb->setObjectName("PanelUsb");
    m_prevodniky = Tlacitko("ButtonPrevodniky", tr("Převodníky…"), m_panelUsb);
    {
        auto* l = new QGridLayout(m_panelUsb);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(m_prevodniky, 0, 0);
        l->setColumnStretch(1, 1);
        l->setRowStretch(1, 1);
    }
    connect(m_prevodniky, &QPushButton::clicked, this, &SkupinaPripojeni::Prevodniky);
    m_panel1 = new QWidget(this);
    m_panel1->setObjectName("Panel1");
    {
        auto* l = new QGridLayout(m_panel1);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(Popisek(tr("IP adresa"), m_panel1), 0, 0);
        l->addWidget(m_edit1, 0, 1);
        m_lblPort = Popisek(tr("UDP port"), m_panel1);
        l->addWidget(m_lblPort, 1, 0);
        l->addWidget(m_edit2, 1, 1);
        // The TCP port field is placed in the same cell as the UDP field; PanelyRozhrani shows
        // exactly one of the two and relabels m_lblPort to match.
        m_editTcpPort = CiselnePole("EditTcpPort", m_panel1);
        l->addWidget(m_editTcpPort, 1, 1);
        l->addWidget(Popisek(tr("LAN timeout [ms]"), m_panel1), 2, 0);
        l->addWidget(m_edit6, 2, 1);
    }
    m_panel3 = new QWidget(this);
    m_panel3->setObjectName("Panel3");
    {
        auto* l = new QGridLayout(m_panel3);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(Popisek(tr("Bázová adresa"), m_panel3), 0, 0);
        l->addWidget(m_edit7, 0, 1);
        l->setRowStretch(1, 1);
    }
    m_panel9 = new QWidget(this);
    m_panel9->setObjectName("Panel9");
    m_cb8 = Seznam("ComboBox8", {tr("první nalezená karta"), tr("karta podle BUS a SLOT")}, this);
    m_cb9 = Seznam("ComboBox9", {"EUART1", "EUART2", "EUART3", "EUART4"}, this);
    {
        auto* l = new QGridLayout(m_panel9);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(Popisek(tr("Výběr"), m_panel9), 0, 0);
        l->addWidget(m_cb8, 0, 1, 1, 3);
        l->addWidget(Popisek(QStringLiteral("BUS"), m_panel9), 1, 0);
        l->addWidget(m_edit14, 1, 1);
        l->addWidget(Popisek(QStringLiteral("SLOT"), m_panel9), 1, 2);
        l->addWidget(m_edit15, 1, 3);
        l->addWidget(m_cb9, 2, 1, 1, 3);
    }
    for (QWidget* p : {m_panel1, m_panel2, m_panel3, m_panel9, m_panelUsb})
        DrzMisto(p);

    auto* l = new QGridLayout(this);
    l->addWidget(Popisek(tr("Rozhraní"), this), 0, 0);
    l->addWidget(m_cb3, 0, 1, 1, 3);
    // Every interface panel is placed in this one cell, so only visibility decides which one is
    // seen.
    for (QWidget* p : {m_panel1, m_panel2, m_panel3, m_panel9, m_panelUsb})
        l->addWidget(p, 1, 0, 1, 4);
    auto* linka = Popisek(tr("Linka RS-485"), this);
    linka->setStyleSheet("font-weight: bold;");
    l->addWidget(linka, 2, 0, 1, 4);
    l->addWidget(Popisek(tr("Rychlost"), this), 3, 0);
    l->addWidget(m_cb2, 3, 1, 1, 3);
    l->addWidget(Popisek(tr("Timeout [ms]"), this), 4, 0);
    l->addWidget(m_edit8, 4, 1);
    l->addWidget(Popisek(tr("Opakování"), this), 4, 2);
    l->addWidget(m_edit9, 4, 3);

    // activated fires on a user choice, not on setCurrentIndex, so setting the index in code does
    // not update the panels.
    connect(m_cb3, &QComboBox::activated, this, &SkupinaPripojeni::ComboBox3Change);
    // Starts with the COMx view, matching the list's initial index 0.
    PanelyRozhrani(0);
}

void SkupinaPripojeni::PanelyRozhrani(int item) {
    // COMx and Modbus RTU share the COM panel, and the LAN panel serves QX-3870U and Modbus TCP.
    // Item 4 gets the card panel and item 1 the converter button, while item 3 shows no panel. For
    // example, item 6 shows the LAN panel with the TCP port field and the "TCP port" label.
    m_panel2->setVisible(item == 0 || item == PolozkaModbusRtu);
    m_panelRtu->setVisible(item == PolozkaModbusRtu);
    m_panel1->setVisible(item == 2 || item == PolozkaModbusTcp);
    m_edit2->setVisible(item != PolozkaModbusTcp);
    m_editTcpPort->setVisible(item == PolozkaModbusTcp);
    m_lblPort->setText(item == PolozkaModbusTcp ? tr("TCP port") : tr("UDP port"));
    m_panel9->setVisible(item == 4);
    m_panelUsb->setVisible(item == 1);
    m_panel3->setVisible(false); // the base address is never asked for
}

void SkupinaPripojeni::ComboBox3Change() {
    PanelyRozhrani(m_cb3->currentIndex());
}

void SkupinaPripojeni::UkazVsechnyPanely() {
    // m_panel3 stays hidden and the UDP/TCP field pair is left as it is; these panels stay visible
    // until PanelyRozhrani runs again.
    for (QWidget* p : {m_panel1, m_panel2, m_panel9, m_panelUsb, m_panelRtu})
        p->setVisible(true);
}

void SkupinaPripojeni::Zapis(const TCFG& cf) {
    // An unknown name (-1) leaves the list and panels as they were; every other field is still
    // written.
    const int r = PolozkaRozhrani(cf.Rozhrani);
    if (r >= 0) {
        m_cb3->setCurrentIndex(r);
        PanelyRozhrani(r);
    }
    m_edit1->setText(Q(cf.QX3870U_IP));
    m_edit2->setText(QString::number(cf.QX3870U_Port));
    m_edit5->setText(QString::number(cf.COMx_Port));
    m_edit6->setText(QString::number(cf.QX3870U_Timeout));
    m_edit7->setText(TextBaze(cf.PCI587_Baze));
    m_cb2->setCurrentIndex(BaudNaIndex(cf.RS485_Baud));
    m_edit8->setText(QString::number(cf.RS485_Timeout));
    m_edit9->setText(QString::number(cf.RS485_Opakovani));
    m_cb8->setCurrentIndex(cf.PCI3890U_Vyber);
    m_cb9->setCurrentIndex(cf.PCI3890U_EUART);
    m_edit14->setText(QString::number(cf.PCI3890U_BUS));
    m_edit15->setText(QString::number(cf.PCI3890U_SLOT));
    // The letter's position in Parity becomes the list index, so "O" gives 2; a letter not found
    // selects item 0, "E".
    const auto parita = std::find(std::begin(Parity), std::end(Parity), cf.Parita);
    m_cbParita->setCurrentIndex(parita == std::end(Parity) ? 0 : int(parita - std::begin(Parity)));
    // Only a stop-bit count of 2 selects the second item; any other value shows 1.
    m_cbStopBity->setCurrentIndex(cf.StopBity == 2 ? 1 : 0);
    m_editTcpPort->setText(QString::number(cf.TCP_Port));
}

void SkupinaPripojeni::Precti(TCFG& cf, std::vector<PoleUlohy>& nerozebrana) const {
    // Each numeric field goes to CtiCislo with its PoleUlohy tag and the caller's nerozebrana
    // list.
    auto cele = [&](const QLineEdit* e, int32_t& pole, PoleUlohy p) {
        CtiCislo(e, pole, p, nerozebrana);
    };
    const int r = m_cb3->currentIndex();
    // An index outside the names, such as -1 for an empty list, stores "COMx".
    cf.Rozhrani = (r >= 0 && r < int(std::size(RozhraniPolozek))) ? RozhraniPolozek[r] : "COMx";
    cele(m_edit5, cf.COMx_Port, PoleUlohy::COMxPort);
    // An unreadable base address is reported as Baze and also replaced by 768, which is 300h, the
    // value an empty field reads as.
    if (auto b = CtiBazi(m_edit7->text())) {
        cf.PCI587_Baze = *b;
    } else {
        cf.PCI587_Baze = 768;
        nerozebrana.push_back(PoleUlohy::Baze);
    }
    cf.QX3870U_IP = S(m_edit1->text());
    cele(m_edit2, cf.QX3870U_Port, PoleUlohy::UdpPort);
    cele(m_edit6, cf.QX3870U_Timeout, PoleUlohy::LanTimeout);
    cele(m_editTcpPort, cf.TCP_Port, PoleUlohy::TcpPort);
    // The clamp turns an empty list's -1 into "E".
    cf.Parita = Parity[std::clamp(m_cbParita->currentIndex(), 0, 2)];
    // The second item means two stop bits; any other index, including -1, stores 1.
    cf.StopBity = m_cbStopBity->currentIndex() == 1 ? 2 : 1;
    cf.PCI3890U_Vyber = m_cb8->currentIndex();
    cele(m_edit14, cf.PCI3890U_BUS, PoleUlohy::Bus);
    cele(m_edit15, cf.PCI3890U_SLOT, PoleUlohy::Slot);
    cf.PCI3890U_EUART = m_cb9->currentIndex();
    cf.RS485_Baud = IndexNaBaud(m_cb2->currentIndex());
    cele(m_edit8, cf.RS485_Timeout, PoleUlohy::RsTimeout);
    cele(m_edit9, cf.RS485_Opakovani, PoleUlohy::RsOpakovani);
}

QList<QWidget*> SkupinaPripojeni::PoradiTab() const {
    // Lists the controls of every panel, hidden ones included, in the order they appear on screen.
    return {m_cb3,    m_edit5,  m_vybratPort,  m_cbParita, m_cbStopBity, m_prevodniky,
            m_edit1,  m_edit2,  m_editTcpPort, m_edit6,    m_edit7,      m_cb8,
            m_edit14, m_edit15, m_cb9,         m_cb2,      m_edit8,      m_edit9};
}

std::optional<int32_t> SkupinaPripojeni::CisloPortu() const {
    // Reads the field's current text directly, so the result follows unsaved edits.
    return CtiCele(m_edit5->text());
}

void SkupinaPripojeni::NastavZarizeniPortu(const QString& zarizeni) {
    // The cast holds because the constructor creates m_zarizeniPortu as a ZkracenyPopisek.
    static_cast<ZkracenyPopisek*>(m_zarizeniPortu)->NastavCely(zarizeni);
}

QString SkupinaPripojeni::ZarizeniPortu() const {
    // Returns the full text, not the elided text on screen.
    return static_cast<ZkracenyPopisek*>(m_zarizeniPortu)->Cely();
}
