/*
 * A dialog for editing the channel table Kanal and PocetKanalu, with a read-only grid that
 * ZapisOkno rewrites after every change. New, Insert and Change edit a copy through the UpravKanal
 * function, which by default runs NastaveniKanalu, and then store it back. Delete shifts the table
 * up by one. Each non-spontaneous show calls Zobraz, which keeps the table as opened in m_puvodni.
 * Zmeneno compares against it only the fields PrevezmiDefinici carries, and Cancel asks through
 * ZahoditZmeny before discarding. Grid rows are 1-based in VybranyRadek and VyberRadek, while
 * Kanal indices are 0-based.
 */
#include "ui/DefiniceKanalu.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/NastaveniKanalu.h"
#include "ui/Ovladace.h"
#include "ui/RamDialogu.h"
#include "ui/Texty.h"
#include "ui/Upozorneni.h"

namespace {
// Must match the ten headers, the ten design widths and the cells 0–9 that ZapisOkno fills.
constexpr int SloupcuGridu = 10;
// The columns' design widths; a column grows past its own to fit its texts.
constexpr int SirkySloupcu[SloupcuGridu] = {45, 128, 52, 50, 51, 74, 65, 92, 81, 49};

// The nine fields the dialogs edit, and on a Modbus task the function and
// the word order; the live value stays behind.
void PrevezmiDefinici(TKanal& cil, const TKanal& z, bool modbus) {
    // Outside Modbus, cil keeps its own Funkce and PoradiSlov. In Zmeneno both sides then keep
    // VzorKanalu's values, so these fields never count as a change there.
    if (modbus) {
        cil.Funkce = z.Funkce;
        cil.PoradiSlov = z.PoradiSlov;
    }
    cil.Nazev = z.Nazev;
    cil.Adresa = z.Adresa;
    cil.Perif = z.Perif;
    cil.Format = z.Format;
    cil.Desetiny = z.Desetiny;
    cil.KonstK = z.KonstK;
    cil.KonstQ = z.KonstQ;
    cil.Maska = z.Maska;
    cil.Posun = z.Posun;
}
} // namespace

// The starting channel: address 1, format uint32, K = 1, Q = 0, all 32 mask bits, no shift and no
// value text.
TKanal DefiniceKanalu::VzorKanalu() {
    TKanal k;
    k.Nazev = "Kanál 0";
    k.Adresa = 1;
    k.Perif = 0;
    k.Format = "uint32";
    k.Desetiny = 0;
    k.KonstK = 1.0;
    k.KonstQ = 0.0;
    k.Maska = 0xFFFFFFFFu;
    k.Posun = 0;
    k.HodnotaS.clear();
    return k;
}

DefiniceKanalu::DefiniceKanalu(const RegionalSettings& rs, QWidget* parent)
    : QDialog(parent), m_rs(rs) {
    setObjectName("FormDefiniceKanalu");
    setWindowTitle(tr(" Definice měřených kanálů"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // New and Insert start from PosledniKanal, so the dialog opens with a channel ready to adjust.
    PosledniKanal = VzorKanalu();

    auto* box = new QGroupBox(tr(" Přehled kanálů "), this);
    box->setObjectName("GroupBox1");
    // Starts with one row; ZapisOkno keeps at least one, and blanks it when there are no channels.
    m_grid = new QTableWidget(1, SloupcuGridu, box);
    m_grid->setObjectName("StringGrid1");
    static const char* hlavicky[SloupcuGridu] = {
        QT_TR_NOOP("Kanál"),     QT_TR_NOOP("Název"),           QT_TR_NOOP("Adresa"),
        QT_TR_NOOP("Periferie"), QT_TR_NOOP("Formát"),          QT_TR_NOOP("Konst. K"),
        QT_TR_NOOP("Konst. Q"),  QT_TR_NOOP("Desetinná místa"), QT_TR_NOOP("Maska [hex]"),
        QT_TR_NOOP("Posun")};
    QStringList h;
    for (const char* t : hlavicky)
        h << tr(t);
    m_grid->setHorizontalHeaderLabels(h);
    PrizpusobSloupce();
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(21);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid cannot be edited directly; every change goes through the channel dialog.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Zmenit reads the current row, which the double click has already set.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { Zmenit(); });
    int sirkaGridu = 0;
    for (int c = 0; c < SloupcuGridu; ++c)
        sirkaGridu += m_grid->columnWidth(c);
    // The vertical scroll bar is always shown, so its width is added to the column widths to keep
    // every column visible at minimum width.
    m_grid->setMinimumWidth(sirkaGridu + m_grid->verticalScrollBar()->sizeHint().width() + 4);
    m_grid->setMinimumHeight(250);

    auto* lblPocet = new QLabel(tr("Počet kanálů"), box);
    lblPocet->setObjectName("Label1");
    m_pocet = new QLabel(QStringLiteral("0"), box);
    m_pocet->setObjectName("Label2");
    m_pocet->setStyleSheet("color: blue;");
    auto* pocetRadek = new QHBoxLayout;
    pocetRadek->addWidget(lblPocet);
    pocetRadek->addWidget(m_pocet);
    pocetRadek->addStretch(1);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(m_grid, 1);
    boxLayout->addLayout(pocetRadek);

    auto tlacitko = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // No button becomes the default when it gets focus, so Enter does not trigger New or
        // Delete.
        b->setAutoDefault(false);
        return b;
    };
    auto* novy = tlacitko("Button1", tr("&Nový"));
    auto* vlozit = tlacitko("Button6", tr("&Vložit"));
    auto* zmenit = tlacitko("Button3", tr("Z&měnit"));
    auto* smazat = tlacitko("Button2", tr("&Smazat"));
    auto* pouzit = tlacitko("Button4", tr("&Použít"));
    auto* zrusit = tlacitko("Button5", tr("Z&rušit"));
    connect(novy, &QPushButton::clicked, this, &DefiniceKanalu::Novy);
    connect(vlozit, &QPushButton::clicked, this, &DefiniceKanalu::Vlozit);
    connect(zmenit, &QPushButton::clicked, this, &DefiniceKanalu::Zmenit);
    connect(smazat, &QPushButton::clicked, this, &DefiniceKanalu::Smazat);
    // Use accepts without asking, while Cancel goes through the overridden reject, which asks
    // first.
    connect(pouzit, &QPushButton::clicked, this, &QDialog::accept);
    connect(zrusit, &QPushButton::clicked, this, &QDialog::reject);
    auto* tlacitka = new QVBoxLayout;
    for (QPushButton* b : {novy, vlozit, zmenit, smazat})
        tlacitka->addWidget(b);
    tlacitka->addSpacing(30);
    tlacitka->addWidget(pouzit);
    tlacitka->addWidget(zrusit);
    m_statusBar = RamDialogu(this, box, tlacitka, true);
    // The design size is the smallest; it opens larger, with room for a
    // screenful of channels, and a larger window gives the list more rows.
    setMinimumSize(minimumSizeHint().expandedTo(QSize(874, 346)));
    // Adds 60 px of width and 16 rows of height; 16 × 21 = 336 px.
    PrvniVelikost(this,
                  QSize(minimumWidth() + 60,
                        minimumHeight() + 16 * m_grid->verticalHeader()->defaultSectionSize()));

    // Returns true when the user agrees to discard the changes.
    ZahoditZmeny = [this](const QString& prvni, const QString& druha) {
        return Potvrd(this, prvni, druha);
    };
    // The dialog works on its own copy, and k changes only when the dialog is accepted.
    // KodRozhrani is passed so the dialog knows the interface.
    UpravKanal = [this](TKanal& k) {
        NastaveniKanalu dlg(m_rs, this);
        dlg.JedenKanal = k;
        dlg.KodRozhrani = KodRozhrani;
        if (dlg.exec() != QDialog::Accepted) return false;
        k = dlg.JedenKanal;
        return true;
    };
}

void DefiniceKanalu::showEvent(QShowEvent* e) {
    // Filled when the dialog is opened; a window manager's show events (a
    // restore from minimized) keep what the user has typed or selected.
    if (!e->spontaneous()) Zobraz();
    QDialog::showEvent(e);
}

void DefiniceKanalu::Zobraz() {
    // The table and count as opened, which Zmeneno compares against.
    m_puvodni = Kanal;
    m_puvodniPocet = PocetKanalu;
    ZapisOkno();
    PosledniKanal = VzorKanalu();
    // With channels present, New starts from the last one; otherwise it starts from VzorKanalu.
    if (PocetKanalu > 0) PosledniKanal = Kanal[PocetKanalu - 1];
    VyberRadek(1);
}

void DefiniceKanalu::ZapisOkno() {
    // Rows are written only up to MaxKanalu, while m_pocet shows PocetKanalu uncapped.
    const int n = int(std::min<uint32_t>(PocetKanalu, MaxKanalu));
    m_grid->setRowCount(std::max(n, 1));
    // Reuses the items a cell already has and creates only the missing ones.
    auto bunka = [this](int row, int col, const QString& text) {
        QTableWidgetItem* it = m_grid->item(row, col);
        if (!it)
            m_grid->setItem(row, col, new QTableWidgetItem(text));
        else
            it->setText(text);
    };
    for (int k = 0; k < n; ++k) {
        const TKanal& ch = Kanal[k];
        bunka(k, 0, QString::number(k));
        bunka(k, 1, Q(ch.Nazev));
        bunka(k, 2, QString::number(ch.Adresa));
        bunka(k, 3, QString::number(ch.Perif));
        bunka(k, 4, Q(ch.Format));
        // Bool formats show the mask and shift, and the others show the constants and decimals.
        // The unused cells are cleared because the row may have shown the other kind before. For
        // example, bool32 with mask 0xFF shows "0x" plus MaskaText(0xFF).
        if (ch.Format != "bool32" && ch.Format != "bool") {
            bunka(k, 5, RealnyText(ch.KonstK, m_rs));
            bunka(k, 6, RealnyText(ch.KonstQ, m_rs));
            bunka(k, 7, QString::number(ch.Desetiny));
            bunka(k, 8, QString());
            bunka(k, 9, QString());
        } else {
            bunka(k, 5, QString());
            bunka(k, 6, QString());
            bunka(k, 7, QString());
            bunka(k, 8, QStringLiteral("0x") + MaskaText(ch.Maska));
            bunka(k, 9, QString::number(ch.Posun));
        }
    }
    if (n == 0)
        for (int c = 0; c < SloupcuGridu; ++c)
            bunka(0, c, QString());
    m_pocet->setText(QString::number(PocetKanalu));
    // Texts have changed, so the columns are fitted again.
    PrizpusobSloupce();
}

void DefiniceKanalu::PrizpusobSloupce() {
    // Wide enough for the header and the widest cell (a full mask, a long
    // constant), never narrower than the design width.
    for (int c = 0; c < SloupcuGridu; ++c) {
        m_grid->resizeColumnToContents(c);
        // For example, column 0 stays at 45 px when its header is narrower, while a long mask text
        // widens column 8 past 81 px.
        m_grid->setColumnWidth(c, std::max(SirkySloupcu[c], m_grid->columnWidth(c)));
    }
}

bool DefiniceKanalu::Zmeneno() const {
    // A different count is a change, with no need to look at the fields.
    if (PocetKanalu != m_puvodniPocet) return true;
    for (uint32_t k = 0; k < PocetKanalu && k < MaxKanalu; ++k) {
        // Both sides are built from VzorKanalu and PrevezmiDefinici, so the live value and other
        // runtime fields are equal by construction and only definitions are compared.
        TKanal a = VzorKanalu(), b = VzorKanalu();
        PrevezmiDefinici(a, Kanal[k], JeModbus(KodRozhrani));
        PrevezmiDefinici(b, m_puvodni[k], JeModbus(KodRozhrani));
        if (!(a == b)) return true;
    }
    return false;
}

void DefiniceKanalu::reject() {
    // Returning without calling the base keeps the dialog open with its edits.
    if (Zmeneno() && !ZahoditZmeny(tr("Seznam kanálů obsahuje neuložené změny."),
                                   tr("Opravdu je chcete zahodit?")))
        return;
    QDialog::reject();
}

int DefiniceKanalu::VybranyRadek() const {
    const int r = m_grid->currentRow();
    // With no current row this gives 1, the first row; otherwise it gives the 1-based row.
    return r < 0 ? 1 : r + 1;
}

void DefiniceKanalu::VyberRadek(int r) {
    // A row outside the grid is ignored.
    if (r >= 1 && r <= m_grid->rowCount()) m_grid->selectRow(r - 1);
}

void DefiniceKanalu::Novy() {
    // A full table shows a message and opens no dialog.
    if (PocetKanalu >= MaxKanalu) {
        m_statusBar->showMessage(tr("Nelze přidat další kanál (max. 256 kanálů)"));
        return;
    }
    m_statusBar->clearMessage();
    TKanal upraveny = PosledniKanal;
    if (UpravKanal(upraveny)) {
        const uint32_t n = PocetKanalu;
        // Fields that PrevezmiDefinici does not carry keep whatever slot n already held.
        PrevezmiDefinici(Kanal[n], upraveny, JeModbus(KodRozhrani));
        PocetKanalu = n + 1;
        PosledniKanal = upraveny;
        ZapisOkno();
        VyberRadek(int(PocetKanalu));
    }
    m_statusBar->clearMessage();
}

void DefiniceKanalu::Vlozit() {
    if (PocetKanalu >= MaxKanalu) {
        m_statusBar->showMessage(tr("Nelze přidat další kanál (max. 256 kanálů)"));
        return;
    }
    m_statusBar->clearMessage();
    // Inserts before the selected row; for example, with row 3 selected, a = 2 and channels 2
    // onward move down one. An empty table inserts at 0.
    const uint32_t a = PocetKanalu == 0 ? 0 : uint32_t(VybranyRadek() - 1);
    TKanal upraveny = PosledniKanal;
    if (UpravKanal(upraveny)) {
        // Writes Kanal[PocetKanalu], which the check against MaxKanalu above keeps inside the
        // table.
        for (uint32_t i = PocetKanalu; i > a; --i)
            Kanal[i] = Kanal[i - 1];
        // Unlike Novy, the whole edited channel is stored, including the fields it took from
        // PosledniKanal.
        Kanal[a] = upraveny;
        ++PocetKanalu;
        PosledniKanal = upraveny;
        ZapisOkno();
        VyberRadek(int(a) + 1);
    }
    m_statusBar->clearMessage();
}

void DefiniceKanalu::Zmenit() {
    if (PocetKanalu == 0) {
        m_statusBar->showMessage(tr("Není zadán žádný kanál"));
        return;
    }
    m_statusBar->clearMessage();
    const int a = VybranyRadek() - 1;
    // A current row past the end of the table, such as the blank row, does nothing.
    if (a < 0 || uint32_t(a) >= PocetKanalu) return;
    // The edit starts from the definition fields only, and only those are written back at 920, so
    // the channel's live value stays as it was.
    TKanal upraveny = VzorKanalu();
    PrevezmiDefinici(upraveny, Kanal[a], JeModbus(KodRozhrani));
    if (UpravKanal(upraveny)) {
        PrevezmiDefinici(Kanal[a], upraveny, JeModbus(KodRozhrani));
        ZapisOkno();
        VyberRadek(a + 1);
    }
    m_statusBar->clearMessage();
}

void DefiniceKanalu::Smazat() {
    if (PocetKanalu == 0) return;
    const int r = VybranyRadek();
    if (r < 1 || uint32_t(r) > PocetKanalu) return;
    // Shifts the channels after the deleted one up by one; for example, with 5 channels and r = 2,
    // slots 1–3 take slots 2–4 and the count drops to 4.
    for (uint32_t i = uint32_t(r - 1); i < PocetKanalu; ++i)
        Kanal[i] = Kanal[i + 1];
    --PocetKanalu;
    ZapisOkno();
    // Keeps the same row number, clamped to the new count and to at least 1; deleting row 5 of 5
    // selects row 4.
    VyberRadek(std::min(r, std::max(1, int(PocetKanalu))));
    m_pocet->setText(QString::number(PocetKanalu));
    m_statusBar->clearMessage();
}
