/*
 * Builds the archive settings group and moves them between the widgets and a TCFG. The scheme
 * combobox picks which of two panels sharing one grid cell is shown: Panel7 with a single file
 * name, or Panel8 with prefix, file type and, for scheme 1 only, the file and record counts. Zapis
 * fills the widgets and sets the panels itself; Precti reads them back, handing the two count
 * fields to CtiCislo together with `nerozebrana`. The "..." buttons only emit signals, so the
 * owner opens the file dialogs and writes the result back through NastavSoubor and NastavAdresar.
 */
#include "ui/SkupinaArchiv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Ovladace.h"
#include "ui/Texty.h"
#include "ui/TextyJadra.h"

SkupinaArchiv::SkupinaArchiv(QWidget* parent) : QGroupBox(tr(" Archivní soubory "), parent) {
    setObjectName("GroupBox7");
    QStringList typy;
    // The combobox index is the stored TypArchivu, so this order must match the scheme numbers
    // that PanelyArchivu and Zapis use.
    for (auto t : TypyArchivu)
        typy << PrelozJadro(std::string(t));
    m_cb6 = Seznam("ComboBox6", typy, this);
    QStringList kodovani;
    for (auto k : NazvyKodovani)
        kodovani << Q(std::string(k));
    m_kodovani = Seznam("ComboBoxKodovani", kodovani, this);
    m_kodovani->setToolTip(
        tr("Kódování textových a CSV souborů; soubory DBF jsou vždy Windows-1250"));
    m_edit10 = Pole("Edit10", this);
    m_edit3 = Pole("Edit3", this);
    m_edit11 = Pole("Edit11", this);
    m_edit12 = CiselnePole("Edit12", this);
    m_edit13 = CiselnePole("Edit13", this);
    m_button8 = Tlacitko("Button8", QStringLiteral("..."), this);
    m_button1 = Tlacitko("Button1", QStringLiteral("..."), this);
    // At least 30 pixels, or the text's width plus 16: a "..." 12 pixels wide gives 28, so 30.
    for (QPushButton* b : {m_button8, m_button1})
        b->setFixedWidth(
            std::max(30, b->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16));
    m_button8->setToolTip(tr("Vybrat adresář archivu"));
    m_button1->setToolTip(tr("Vybrat soubor archivu"));
    // Signal to signal: clicking only emits VyberSoubor or VyberAdresar on the group.
    connect(m_button1, &QPushButton::clicked, this, &SkupinaArchiv::VyberSoubor);
    connect(m_button8, &QPushButton::clicked, this, &SkupinaArchiv::VyberAdresar);

    m_panel7 = new QWidget(this);
    m_panel7->setObjectName("Panel7");
    {
        auto* l = new QGridLayout(m_panel7);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(Popisek(tr("Jméno souboru"), m_panel7), 0, 0);
        l->addWidget(m_edit3, 0, 1);
        l->addWidget(m_button1, 0, 2);
        l->setRowStretch(1, 1);
    }
    m_panel8 = new QWidget(this);
    m_panel8->setObjectName("Panel8");
    m_cb7 = Seznam("ComboBox7", {".txt", ".csv", ".dbf"}, this);
    m_label26 = Popisek(tr("Počet souborů"), m_panel8, "Label26");
    m_label27 = Popisek(tr("Počet záznamů na soubor"), m_panel8, "Label27");
    for (QWidget* w : std::initializer_list<QWidget*>{m_label26, m_label27, m_edit12, m_edit13})
        DrzMisto(w);
    {
        auto* l = new QGridLayout(m_panel8);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(Popisek(tr("Prefix souboru"), m_panel8), 0, 0);
        l->addWidget(m_edit11, 0, 1);
        l->addWidget(Popisek(tr("Typ souboru"), m_panel8), 0, 2);
        l->addWidget(m_cb7, 0, 3);
        l->addWidget(m_label26, 1, 0);
        l->addWidget(m_edit12, 1, 1);
        l->addWidget(m_label27, 2, 0, 1, 2);
        l->addWidget(m_edit13, 2, 2, 1, 2, Qt::AlignLeft);
    }
    DrzMisto(m_panel7);
    DrzMisto(m_panel8);

    auto* gb4 = new QGroupBox(tr(" Vložit do souboru "), this);
    gb4->setObjectName("GroupBox4");
    {
        // Entry 0 is empty so that m_check[i], CheckBox i and bit i-1 of Volby share one number.
        const QString texty[6] = {QString(),   tr("Záhlaví"), tr("Index"),
                                  tr("Datum"), tr("Čas"),     tr("Chyba")};
        auto* l = new QVBoxLayout(gb4);
        l->setSpacing(1);
        for (int i = 1; i <= 5; ++i) {
            m_check[i] = new QCheckBox(texty[i], gb4);
            m_check[i]->setObjectName(QStringLiteral("CheckBox%1").arg(i));
            l->addWidget(m_check[i]);
        }
    }

    // Further options of the archive, one row each.
    m_moznosti = new QGridLayout;
    m_moznosti->setContentsMargins(0, 0, 0, 0);
    m_moznosti->setColumnStretch(2, 1);

    auto* l = new QGridLayout(this);
    l->addWidget(Popisek(tr("Typ archivu"), this), 0, 0);
    l->addWidget(m_cb6, 0, 1, 1, 2);
    l->addWidget(Popisek(tr("Adresář archivu"), this), 1, 0);
    l->addWidget(m_edit10, 1, 1);
    l->addWidget(m_button8, 1, 2);
    // Panel7 and Panel8 occupy the same cell; PanelyArchivu shows only one of them.
    l->addWidget(m_panel7, 2, 0, 1, 3);
    l->addWidget(m_panel8, 2, 0, 1, 3);
    l->addWidget(Popisek(tr("Kódování archivu"), this), 3, 0);
    l->addWidget(m_kodovani, 3, 1, 1, 2, Qt::AlignLeft);
    l->addLayout(m_moznosti, 4, 0, 1, 3);
    // The "Vložit do souboru" box spans all five rows, in a column of its own on the right.
    l->addWidget(gb4, 0, 3, 5, 1);
    l->setColumnStretch(1, 1);

    // activated fires only on the user's choice, not on setCurrentIndex, which is why Zapis calls
    // PanelyArchivu itself.
    connect(m_cb6, &QComboBox::activated, this, &SkupinaArchiv::ComboBox6Change);
    connect(m_edit3, &QLineEdit::textChanged, this, &SkupinaArchiv::Edit3Change);
    PanelyArchivu(0);
}

void SkupinaArchiv::PanelyArchivu(int item) {
    // An index outside 0..4, such as the -1 of a combobox with no current item, leaves the panels
    // as they are.
    if (item < 0 || item > 4) return;
    const bool jeden = item == 0;
    m_panel7->setVisible(jeden);
    m_panel7->setEnabled(jeden);
    m_panel8->setVisible(!jeden);
    m_panel8->setEnabled(!jeden);
    // For schemes 2 to 4 Panel8 is shown with its count rows hidden; only scheme 1 shows them.
    if (jeden) return;
    const bool cyklus = item == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{m_label26, m_edit12, m_label27, m_edit13}) {
        w->setVisible(cyklus);
        w->setEnabled(cyklus);
    }
}

void SkupinaArchiv::ComboBox6Change() {
    PanelyArchivu(m_cb6->currentIndex());
}

// Visibility only: the enabled state stays as PanelyArchivu last set it, and only a later
// PanelyArchivu call hides one of the panels again.
void SkupinaArchiv::UkazVsechnyPanely() {
    m_panel7->setVisible(true);
    m_panel8->setVisible(true);
}

void SkupinaArchiv::Edit3Change() {
    const QString t = m_edit3->text();
    // An empty name leaves CheckBox1 enabled or disabled as it was.
    if (t.isEmpty()) return;
    // A DBF table has no header line; the extension is compared exactly.
    const QString jmeno = QFileInfo(t).fileName();
    // QFileInfo drops the folder, so a dot in a folder name does not count: "a.dbf/x" has no
    // extension and keeps the header enabled. "data.dbf" disables it; "data.DBF" does not, since
    // ".DBF" differs from ".dbf".
    const qsizetype tecka = jmeno.lastIndexOf(u'.');
    m_check[1]->setEnabled(tecka < 0 || jmeno.mid(tecka) != QLatin1String(".dbf"));
}

void SkupinaArchiv::Zapis(const TCFG& cf) {
    m_cb6->setCurrentIndex(cf.TypArchivu);
    // Called directly because setting the index from code emits no activated signal.
    PanelyArchivu(cf.TypArchivu);
    m_edit10->setText(Q(cf.AdresarArchivu));
    m_edit3->setText(Q(cf.JmenoSouboru));
    m_edit11->setText(Q(cf.PrefixSouboru));
    m_cb7->setCurrentIndex(cf.TypSouboru);
    m_edit12->setText(QString::number(cf.PocetSouboru));
    m_edit13->setText(QString::number(cf.PocetZaznamuS));
    // An out-of-range stored code page falls to the nearest end of the list: 7 with three names
    // gives 2, and -1 gives 0.
    m_kodovani->setCurrentIndex(
        std::clamp<int>(cf.KodovaniArchivu, 0, int(NazvyKodovani.size()) - 1));
    // Bit i-1 of Volby checks CheckBox i: Volby 5 (bits 0 and 2) checks "Záhlaví" and "Datum".
    for (int i = 1; i <= 5; ++i)
        m_check[i]->setChecked((cf.Volby & (1 << (i - 1))) != 0);
}

void SkupinaArchiv::Precti(TCFG& cf, std::vector<PoleUlohy>& nerozebrana) const {
    // The combobox indexes are stored as they stand, the same numbering Zapis put into them.
    cf.TypArchivu = m_cb6->currentIndex();
    cf.AdresarArchivu = S(m_edit10->text());
    cf.JmenoSouboru = S(m_edit3->text());
    cf.PrefixSouboru = S(m_edit11->text());
    cf.TypSouboru = m_cb7->currentIndex();
    CtiCislo(m_edit12, cf.PocetSouboru, PoleUlohy::PocetSouboru, nerozebrana);
    CtiCislo(m_edit13, cf.PocetZaznamuS, PoleUlohy::PocetZaznamuS, nerozebrana);
    cf.KodovaniArchivu = m_kodovani->currentIndex();
    // Volby is rebuilt from zero, so only bits 0 to 4 come back; any higher bits of cf.Volby are
    // dropped.
    int32_t volby = 0;
    for (int i = 1; i <= 5; ++i)
        if (m_check[i]->isChecked()) volby |= 1 << (i - 1);
    cf.Volby = volby;
}

QString SkupinaArchiv::Adresar() const {
    return m_edit10->text();
}
void SkupinaArchiv::NastavAdresar(const QString& text) {
    m_edit10->setText(text);
}
QString SkupinaArchiv::Soubor() const {
    return m_edit3->text();
}
void SkupinaArchiv::NastavSoubor(const QString& text) {
    m_edit3->setText(text);
}

// The button is reparented to the group, put in a new row at the bottom of the options grid
// spanning two columns, and remembered for the tab order.
void SkupinaArchiv::PridejTlacitko(QPushButton* b) {
    b->setParent(this);
    m_moznosti->addWidget(b, m_moznosti->rowCount(), 0, 1, 2, Qt::AlignLeft);
    m_pridana << b;
}

// Scheme and folder first, then both panels' fields, the code page, the added buttons and last the
// five check boxes; widgets of a hidden panel stay in the list.
QList<QWidget*> SkupinaArchiv::PoradiTab() const {
    QList<QWidget*> l = {m_cb6,    m_edit10, m_button8, m_edit3,  m_button1,
                         m_edit11, m_cb7,    m_edit12,  m_edit13, m_kodovani};
    l += m_pridana;
    for (int i = 1; i <= 5; ++i)
        l << m_check[i];
    return l;
}
