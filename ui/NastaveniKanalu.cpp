/*
 * Edits one channel's definition in a dialog whose rows are built once, in the constructor. Zobraz
 * refills them from JedenKanal on each non-spontaneous show, and shows or relabels the Modbus-only
 * rows by KodRozhrani. PovolPodleFormatu runs after every fill and on each change of the format or
 * function combo, and enables either the scaling inputs or the bit mask and shift. Pouzij parses
 * the fields in a fixed order and checks their ranges for the interface kind. It writes JedenKanal
 * and accepts only when all of them pass; otherwise the dialog stays open with the fault in its
 * status bar.
 */
#include "ui/NastaveniKanalu.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include "ui/RamDialogu.h"
#include "ui/Texty.h"

// Zero-padded to eight digits in base 16, then upper-cased: 255 gives "000000FF".
QString MaskaText(uint32_t maska) {
    return QStringLiteral("%1").arg(maska, 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<uint32_t> CtiMasku(const QString& text) {
    // Read as if "$" stood before it: hexadecimal digits and nothing else.
    if (text.isEmpty()) return std::nullopt;
    // 64 bits wide, so a value one digit past the 32-bit limit is caught before it can wrap.
    uint64_t v = 0;
    for (QChar c : text) {
        int d;
        if (c >= u'0' && c <= u'9')
            d = c.unicode() - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c.unicode() - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c.unicode() - u'A' + 10;
        else
            return std::nullopt;
        // Example "1f": 0*16+1 = 1, then 1*16+15 = 31.
        v = v * 16 + uint64_t(d);
        // Checked after every digit, so leading zeros cost nothing ("000000001" reads as 1), while
        // "100000000" passes 0xFFFFFFFF on its ninth digit and is refused.
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    return uint32_t(v);
}

NastaveniKanalu::NastaveniKanalu(const RegionalSettings& rs, QWidget* parent)
    : QDialog(parent), m_rs(rs) {
    setObjectName("FormNastaveniKanalu");
    setWindowTitle(tr(" Nastavení kanálu"));
    // A fixed-size dialog with a title and a close button only.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* box = new QGroupBox(tr(" Parametry kanálu "), this);
    box->setObjectName("GroupBox1");
    auto* grid = new QGridLayout(box);
    int row = 0;
    // Adds one grid row: the label in column 0, an optional widget right-aligned in column 1 (only
    // the "0x" before the mask uses it), and the input in column 2. It returns the label, so the
    // labels that Zobraz and PovolPodleFormatu rename, hide or disable can be kept.
    auto radek = [&](const char* lblName, const QString& text, QWidget* input, const char* inName,
                     QLabel* predInput = nullptr) {
        auto* l = new QLabel(text, box);
        l->setObjectName(lblName);
        input->setObjectName(inName);
        grid->addWidget(l, row, 0);
        if (predInput) grid->addWidget(predInput, row, 1, Qt::AlignRight);
        grid->addWidget(input, row, 2);
        ++row;
        return l;
    };
    m_nazev = new QLineEdit(box);
    m_adresa = new QLineEdit(box);
    m_perif = new QLineEdit(box);
    m_format = new QComboBox(box);
    m_funkce = new QComboBox(box);
    // Item i stands for function code i+1: Zobraz selects Funkce-1 and Pouzij stores
    // currentIndex()+1.
    m_funkce->addItems({tr("1 - cívky"), tr("2 - diskrétní vstupy"), tr("3 - holding registry"),
                        tr("4 - vstupní registry")});
    m_poradi = new QComboBox(box);
    // Zobraz selects the second item for a stored "CDAB" and the first for anything else, and
    // Pouzij stores the selected item's text, so this list's order decides what a channel gets
    // back.
    for (auto p : PoradiSlovModbus)
        m_poradi->addItem(QString::fromLatin1(p.data(), qsizetype(p.size())));
    m_konstK = new QLineEdit(box);
    m_konstQ = new QLineEdit(box);
    m_desetiny = new QLineEdit(box);
    m_maska = new QLineEdit(box);
    m_posun = new QLineEdit(box);
    m_lbl0x = new QLabel(QStringLiteral("0x"), box);
    m_lbl0x->setObjectName("Label10");

    radek("Label7", tr("Název kanálu"), m_nazev, "Edit6");
    m_lblAdresa = radek("Label1", tr("Adresa modulu (0-254)"), m_adresa, "Edit1");
    m_lblFunkce = radek("LabelFunkce", tr("Funkce"), m_funkce, "ComboBoxFunkce");
    m_lblPerif = radek("Label2", tr("Periferie EDx (0-255)"), m_perif, "Edit2");
    radek("Label3", tr("Formát dat"), m_format, "ComboBox1");
    m_lblPoradi = radek("LabelPoradi", tr("Pořadí slov"), m_poradi, "ComboBoxPoradi");
    m_lblK = radek("Label5", tr("Přepočtová konst. K"), m_konstK, "Edit4");
    m_lblQ = radek("Label6", tr("Přepočtová konst. Q"), m_konstQ, "Edit5");
    m_lblDesetiny = radek("Label4", tr("Desetinná místa (0-7)"), m_desetiny, "Edit3");
    m_lblMaska = radek("Label8", tr("Bitová maska [hex]"), m_maska, "Edit7", m_lbl0x);
    m_lblPosun = radek("Label9", tr("Bitový posun [0-31]"), m_posun, "Edit8");
    grid->setColumnMinimumWidth(2, 150);

    auto* pouzit = new QPushButton(tr("&Použít"), this);
    pouzit->setObjectName("Button1");
    // The default button: Enter in a line edit runs Pouzij.
    pouzit->setDefault(true);
    auto* zrusit = new QPushButton(tr("&Zrušit"), this);
    zrusit->setObjectName("Button2");
    connect(pouzit, &QPushButton::clicked, this, &NastaveniKanalu::Pouzij);
    connect(zrusit, &QPushButton::clicked, this, &QDialog::reject);
    // A change of either combo re-runs the enabling rule, because the word order depends on both
    // of them.
    connect(m_format, &QComboBox::currentIndexChanged, this, [this] { PovolPodleFormatu(); });
    connect(m_funkce, &QComboBox::currentIndexChanged, this, [this] { PovolPodleFormatu(); });

    auto* tlacitka = new QVBoxLayout;
    tlacitka->addWidget(pouzit);
    tlacitka->addWidget(zrusit);
    // RamDialogu lays out the group box and the buttons, and returns the status bar that Pouzij
    // reports into.
    m_statusBar = RamDialogu(this, box, tlacitka);
    resize(sizeHint().expandedTo(QSize(383, 287)));
}

void NastaveniKanalu::showEvent(QShowEvent* e) {
    // Filled when the dialog is opened; a window manager's show events (a
    // restore from minimized) keep what the user has typed or selected.
    if (!e->spontaneous()) Zobraz();
    QDialog::showEvent(e);
}

void NastaveniKanalu::Zobraz() {
    const TKanal& k = JedenKanal;
    const bool modbus = JeModbus(KodRozhrani);
    // The function and word-order rows exist only for a Modbus task; the address and peripheral
    // rows stay and are relabelled.
    for (QWidget* w : {static_cast<QWidget*>(m_lblFunkce), static_cast<QWidget*>(m_funkce),
                       static_cast<QWidget*>(m_lblPoradi), static_cast<QWidget*>(m_poradi)})
        w->setVisible(modbus);
    m_lblAdresa->setText(!modbus                       ? tr("Adresa modulu (0-254)")
                         : KodRozhrani == KodModbusRTU ? tr("Adresa jednotky (1-247)")
                                                       : tr("Adresa jednotky (0-255)"));
    m_lblPerif->setText(modbus ? tr("Registr (0-65535)") : tr("Periferie EDx (0-255)"));
    // Refilled on every show because the list depends on the interface kind; clearing and adding
    // items already fire currentIndexChanged and so the enabling rule.
    m_format->clear();
    if (modbus)
        for (auto f : FormatyModbus)
            m_format->addItem(QString::fromLatin1(f.data(), qsizetype(f.size())));
    else
        for (auto f : FormatyDat)
            m_format->addItem(QString::fromLatin1(f.data(), qsizetype(f.size())));
    // A Funkce outside the four known codes falls back to the holding-register item.
    m_funkce->setCurrentIndex(k.Funkce >= FunkceCivky && k.Funkce <= FunkceVstupniRegistry
                                  ? k.Funkce - 1
                                  : FunkceRegistry - 1);
    m_poradi->setCurrentIndex(k.PoradiSlov == "CDAB" ? 1 : 0);
    m_adresa->setText(QString::number(k.Adresa));
    m_perif->setText(QString::number(k.Perif));
    m_desetiny->setText(QString::number(k.Desetiny));
    m_konstK->setText(RealnyText(k.KonstK, m_rs));
    m_konstQ->setText(RealnyText(k.KonstQ, m_rs));
    m_nazev->setText(Q(k.Nazev));
    m_maska->setText(MaskaText(k.Maska));
    m_posun->setText(QString::number(k.Posun));
    // An exact, case-sensitive match; a format missing from the current list selects the first
    // item.
    int i = m_format->findText(Q(k.Format), Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_format->setCurrentIndex(i < 0 ? 0 : i);
    // Still needed after the signals above: when the found index equals the current one,
    // setCurrentIndex emits nothing.
    PovolPodleFormatu();
}

void NastaveniKanalu::PovolPodleFormatu() {
    // Both "bool32" and "bool" count as the bit formats.
    const bool bool32 = m_format->currentText() == QLatin1String("bool32") ||
                        m_format->currentText() == QLatin1String("bool");
    // The word order matters where two registers make the value.
    m_poradi->setEnabled(m_funkce->currentIndex() >= FunkceRegistry - 1 &&
                         RegistruFormatu(S(m_format->currentText())) == 2);
    m_lblPoradi->setEnabled(m_poradi->isEnabled());
    // The bit formats take a mask and a shift in place of decimals and K/Q scaling, so the two
    // groups are always enabled oppositely.
    for (QWidget* w : {static_cast<QWidget*>(m_lblDesetiny), static_cast<QWidget*>(m_desetiny),
                       static_cast<QWidget*>(m_lblK), static_cast<QWidget*>(m_konstK),
                       static_cast<QWidget*>(m_lblQ), static_cast<QWidget*>(m_konstQ)})
        w->setEnabled(!bool32);
    for (QWidget* w : {static_cast<QWidget*>(m_lblMaska), static_cast<QWidget*>(m_lbl0x),
                       static_cast<QWidget*>(m_maska), static_cast<QWidget*>(m_lblPosun),
                       static_cast<QWidget*>(m_posun)})
        w->setEnabled(bool32);
}

bool NastaveniKanalu::Pouzij() {
    // Either separator is taken for the locale's, so a value typed on another
    // machine's habit still reads; the input then shows the locale's form.
    const QChar sep = QLatin1Char(m_rs.decimalSeparator);
    // With a comma locale, "1.5" becomes "1,5"; with a dot locale, "1,5" becomes "1.5". A text
    // holding both kinds ends up with two separators.
    for (QLineEdit* e : {m_konstK, m_konstQ}) {
        // An empty field is left as it is for CtiRealne to judge.
        if (e->text().isEmpty()) continue;
        QString t = e->text();
        t.replace(QLatin1Char('.'), sep).replace(QLatin1Char(','), sep);
        e->setText(t);
    }

    // Each parse runs only when every one before it succeeded, so the message names the first
    // field, in form order, that fails to parse.
    const auto adresa = CtiCele(m_adresa->text());
    const auto perif = adresa ? CtiCele(m_perif->text()) : std::nullopt;
    const auto desetiny = perif ? CtiCele(m_desetiny->text()) : std::nullopt;
    const auto k = desetiny ? CtiRealne(m_konstK->text(), m_rs) : std::nullopt;
    const auto q = k ? CtiRealne(m_konstQ->text(), m_rs) : std::nullopt;
    const auto maska = q ? CtiMasku(m_maska->text()) : std::nullopt;
    const auto posun = maska ? CtiCele(m_posun->text()) : std::nullopt;
    if (!posun) {
        // The fixed text, and the first field that is no number of its kind.
        m_statusBar->showMessage(!adresa     ? tr("Chyba zadaných parametrů (Adresa modulu)")
                                 : !perif    ? tr("Chyba zadaných parametrů (Periferie EDx)")
                                 : !desetiny ? tr("Chyba zadaných parametrů (Desetinná místa)")
                                 : !k        ? tr("Chyba zadaných parametrů (Konstanta K)")
                                 : !q        ? tr("Chyba zadaných parametrů (Konstanta Q)")
                                 : !maska    ? tr("Chyba zadaných parametrů (Bitová maska)")
                                             : tr("Chyba zadaných parametrů (Bitový posun)"));
        return false;
    }
    // The labels give ranges from 0; a negative entry is refused with the
    // same message as one above the range, since it could only be stored as
    // a different number than the one typed.
    QString chyba;
    const bool modbus = JeModbus(KodRozhrani);
    // Modbus RTU units run 1-247 and the other Modbus kinds 0-255, matching the label that Zobraz
    // sets.
    const int nejnizsiJednotka = KodRozhrani == KodModbusRTU ? 1 : 0;
    const int nejvyssiJednotka = KodRozhrani == KodModbusRTU ? 247 : 255;
    // Checked in this order; only the first range fault is reported.
    if (modbus && (*adresa < nejnizsiJednotka || *adresa > nejvyssiJednotka))
        chyba = tr("Chyba zadaných parametrů (Adresa jednotky)");
    else if (modbus && (*perif < 0 || *perif > 65535))
        chyba = tr("Chyba zadaných parametrů (Registr)");
    else if (!modbus && (*adresa < 0 || *adresa > 254))
        chyba = tr("Chyba zadaných parametrů (Adresa modulu)");
    else if (!modbus && (*perif < 0 || *perif > 255))
        chyba = tr("Chyba zadaných parametrů (Periferie EDx)");
    else if (*desetiny < 0 || *desetiny > 7)
        chyba = tr("Chyba zadaných parametrů (Desetinná místa)");
    else if (*posun < 0 || *posun > 31)
        chyba = tr("Chyba zadaných parametrů (Bitový posun)");
    if (!chyba.isEmpty()) {
        m_statusBar->showMessage(chyba);
        // The dialog stays open with the inputs as typed, and JedenKanal stays unchanged.
        return false;
    }
    JedenKanal.Nazev = S(m_nazev->text());
    // After the range checks these masks change no value; they only narrow the type.
    JedenKanal.Adresa = uint8_t(*adresa & 0xFF);
    JedenKanal.Perif = uint16_t(*perif & (modbus ? 0xFFFF : 0xFF));
    // Funkce and PoradiSlov are written only for Modbus, so a non-Modbus channel keeps the values
    // it came with.
    if (modbus) {
        JedenKanal.Funkce = uint8_t(m_funkce->currentIndex() + 1);
        JedenKanal.PoradiSlov = S(m_poradi->currentText());
    }
    JedenKanal.Format = S(m_format->currentText());
    JedenKanal.Desetiny = *desetiny;
    JedenKanal.KonstK = *k;
    JedenKanal.KonstQ = *q;
    JedenKanal.Maska = *maska;
    JedenKanal.Posun = *posun;
    // Closes with Accepted; the caller reads JedenKanal after that.
    accept();
    return true;
}
