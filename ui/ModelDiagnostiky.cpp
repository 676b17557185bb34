/*
 * Table models for the diagnostics window. ModelKanaluDiag shows one row per channel statistic,
 * and ModelZurnalu shows one row per journal entry from either the failed list or the recent list
 * of the same snapshot. Each model holds a shared pointer to an immutable TSnimekLinky. Nastav
 * swaps that pointer and either resets the views when the row count changes or reports every cell
 * as changed. Cell texts are formed on demand in Text, which data calls for the display role; data
 * also supplies the failure colour, tooltips and right alignment for the numeric columns.
 */
#include "ui/ModelDiagnostiky.h"

#include <QBrush>
#include <QColor>
#include <algorithm>
#include <chrono>
#include <ctime>

#include "bus/Hodiny.h"
#include "bus/Rozhrani.h"
#include "engine/Hodnoty.h"
#include "ui/Texty.h"
#include "ui/TextyJadra.h"

namespace {

// The colour of a row that fails now, the same as the value grid's.
const QColor BarvaChyby(0xFF, 0xD8, 0xD8);

// Number text in the regional format with a fixed count of decimals.
QString Cislo(double x, int desetiny, const RegionalSettings& rs) {
    return Q(TextHodnoty(x, desetiny, rs));
}

// A value of zero or less means there has been no failure yet and gives an empty cell. Otherwise
// the milliseconds are split into whole seconds, which become local calendar time, plus a
// remainder: 5123 ms gives 5 s and 123 ms.
QString CasChyby(int64_t ms, const RegionalSettings& rs) {
    if (ms <= 0) return {};
    const std::time_t t = std::time_t(ms / 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    const CivilTime c{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,    tm.tm_hour,
                      tm.tm_min,         tm.tm_sec,     int(ms % 1000)};
    return Q(FormatShortDate(rs, c) + " " + CasSMs(rs, c));
}

} // namespace

QString TextMs(int64_t us, const RegionalSettings& rs) {
    const double ms = double(us) / 1000.0;
    // Fewer decimals as the value grows: 850 us shows as 0.85 ms, 4200 us as 4.2 ms, and 142000 us
    // as 142 ms.
    return Cislo(ms, ms < 1.0 ? 2 : ms < 10.0 ? 1 : 0, rs) + QStringLiteral(" ms");
}

// ---------------------------------------------------------------------------
// Channels

ModelKanaluDiag::ModelKanaluDiag(RegionalSettings rs, QObject* parent)
    : QAbstractTableModel(parent), m_rs(std::move(rs)) {}

// pred is read before m_s changes, because rowCount follows m_s.
void ModelKanaluDiag::Nastav(std::shared_ptr<const TSnimekLinky> s) {
    const int pred = rowCount();
    const int po = s ? int(s->Kanaly.size()) : 0;
    // A new row count starts the views again (selection included); the same
    // count only repaints.
    if (pred != po) beginResetModel();
    // The pointer changes between beginResetModel and endResetModel, so views never see the new
    // snapshot paired with the old row count.
    m_s = std::move(s);
    if (pred != po)
        endResetModel();
    else if (po > 0)
        emit dataChanged(index(0, 0), index(po - 1, PocetSloupcu - 1));
}

int ModelKanaluDiag::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_s ? 0 : int(m_s->Kanaly.size());
}

int ModelKanaluDiag::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : PocetSloupcu;
}

QString ModelKanaluDiag::Text(int row, int col) const {
    // No snapshot or an out-of-range row gives an empty text, so callers outside a view may pass
    // any row.
    if (!m_s || row < 0 || row >= int(m_s->Kanaly.size())) return {};
    const TStatistikaKanalu& k = m_s->Kanaly[size_t(row)];
    // Response cells need at least one answer and value cells at least one value; otherwise they
    // stay empty. Stored decimals are clamped to 0..7, and a channel missing from DesetinyKanalu
    // uses 3.
    const bool odpovedi = k.Odpovedi > 0, hodnoty = k.Hodnot > 0;
    // Values with the channel's decimals, as the value grid shows them.
    const int mist = size_t(row) < m_s->DesetinyKanalu.size()
                         ? std::clamp(int(m_s->DesetinyKanalu[size_t(row)]), 0, 7)
                         : 3;
    switch (col) {
    case SloupecKanal:
        return QString::number(row);
    case SloupecNazev:
        // There may be fewer names than channels; a row without a name shows an empty cell.
        return size_t(row) < m_s->NazvyKanalu.size() ? Q(m_s->NazvyKanalu[size_t(row)]) : QString();
    case SloupecCteni:
        return QString::number(k.Cteni);
    case SloupecChyby:
        return QString::number(k.Chyby);
    case SloupecChybovost:
        return Cislo(k.Chybovost(), 2, m_rs);
    case SloupecPodleKodu:
        // Per-code error counts built by SouhrnChyb, using the code texts of the snapshot's
        // interface, then translated.
        return PrelozJadro(SouhrnChyb(k, m_s->KodRozhrani, TextKoduRozhrani));
    case SloupecPosledniChyba:
        return PrelozJadro(k.PosledniDetail);
    case SloupecCasChyby:
        return CasChyby(k.PosledniChyba_ms, m_rs);
    case SloupecOdezvaMin:
        return odpovedi ? TextMs(k.DobaMin_us, m_rs) : QString();
    case SloupecOdezvaPrumer:
        // The average is truncated to whole microseconds before formatting.
        return odpovedi ? TextMs(int64_t(k.DobaPrumer_us()), m_rs) : QString();
    case SloupecOdezvaP99:
        return odpovedi ? TextMs(k.DobaP99_us(), m_rs) : QString();
    case SloupecHodnotaMin:
        return hodnoty ? Cislo(k.HodnotaMin, mist, m_rs) : QString();
    case SloupecHodnotaPrumer:
        return hodnoty ? Cislo(k.HodnotaPrumer(), mist, m_rs) : QString();
    case SloupecHodnotaMax:
        return hodnoty ? Cislo(k.HodnotaMax, mist, m_rs) : QString();
    default:
        return {};
    }
}

// Only the display role goes through Text's bounds check; the other roles index Kanaly directly,
// so rows must stay below rowCount.
QVariant ModelKanaluDiag::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !m_s) return {};
    if (role == Qt::DisplayRole) return Text(index.row(), index.column());
    const TStatistikaKanalu& k = m_s->Kanaly[size_t(index.row())];
    // A channel marked Selhava colours every cell in its row.
    if (role == Qt::BackgroundRole && k.Selhava) return QBrush(BarvaChyby);
    // The last-error column repeats its text as a tooltip, but only when there is a text.
    if (role == Qt::ToolTipRole && index.column() == SloupecPosledniChyba &&
        !k.PosledniDetail.empty())
        return PrelozJadro(k.PosledniDetail);
    // Numbers align right; the four text columns keep the default alignment.
    if (role == Qt::TextAlignmentRole && index.column() != SloupecNazev &&
        index.column() != SloupecPodleKodu && index.column() != SloupecPosledniChyba &&
        index.column() != SloupecCasChyby)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ModelKanaluDiag::headerData(int section, Qt::Orientation o, int role) const {
    // Vertical headers and every role except display get no data.
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case SloupecKanal:
        return tr("Kanál");
    case SloupecNazev:
        return tr("Název");
    case SloupecCteni:
        return tr("Čtení");
    case SloupecChyby:
        return tr("Chyby");
    case SloupecChybovost:
        return tr("Chybovost [%]");
    case SloupecPodleKodu:
        return tr("Chyby podle kódu");
    case SloupecPosledniChyba:
        return tr("Poslední chyba");
    case SloupecCasChyby:
        return tr("Čas poslední chyby");
    case SloupecOdezvaMin:
        return tr("Odezva min");
    case SloupecOdezvaPrumer:
        return tr("Odezva průměr");
    case SloupecOdezvaP99:
        return tr("Odezva p99");
    case SloupecHodnotaMin:
        return tr("Hodnota min");
    case SloupecHodnotaPrumer:
        return tr("Hodnota průměr");
    case SloupecHodnotaMax:
        return tr("Hodnota max");
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------
// Journals

ModelZurnalu::ModelZurnalu(bool chybne, RegionalSettings rs, QObject* parent)
    : QAbstractTableModel(parent), m_chybne(chybne), m_rs(std::move(rs)) {}

// m_chybne, fixed at construction, picks the list that rows index into. This dereferences m_s, so
// callers check it first.
const std::vector<TZaznamLinky>& ModelZurnalu::Zaznamy() const {
    return m_chybne ? m_s->Chybne : m_s->Posledni;
}

void ModelZurnalu::Nastav(std::shared_ptr<const TSnimekLinky> s) {
    const int pred = rowCount();
    // Counts the same list that Zaznamy will pick, taken from the new snapshot before it is
    // stored.
    const int po = s ? int((m_chybne ? s->Chybne : s->Posledni).size()) : 0;
    // A new row count starts the views again (selection included); the same
    // count only repaints.
    if (pred != po) beginResetModel();
    m_s = std::move(s);
    if (pred != po)
        endResetModel();
    else if (po > 0)
        emit dataChanged(index(0, 0), index(po - 1, PocetSloupcu - 1));
}

int ModelZurnalu::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_s ? 0 : int(Zaznamy().size());
}

int ModelZurnalu::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : PocetSloupcu;
}

QString ModelZurnalu::Text(int row, int col) const {
    if (!m_s || row < 0 || row >= int(Zaznamy().size())) return {};
    const TZaznamLinky& z = Zaznamy()[size_t(row)];
    const TZprava& m = z.Zprava;
    switch (col) {
    case SloupecIndex:
        return QString::number(m.Index);
    case SloupecKanal:
        return QString::number(z.Kanal);
    case SloupecCas:
        // Date and time joined by a space, or the time alone when no date was recorded.
        return Q(m.Datum.empty() ? m.Cas : m.Datum + " " + m.Cas);
    case SloupecPozadavek:
        // The first 8 request bytes and the first 16 response bytes are passed to HexBajty.
        return Q(HexBajty(m.Vyslano.data(), 8));
    case SloupecOdpoved:
        return Q(HexBajty(m.Prijato.data(), 16));
    case SloupecKod:
        // An entry with its own detail text shows that text. Otherwise it shows the code and the
        // interface's text for it: StatusP 5 gives "5 - " followed by that text.
        return PrelozJadro(z.Detail.empty() ? std::to_string(m.StatusP) + " - " +
                                                  TextKoduRozhrani(m_s->KodRozhrani, m.StatusP)
                                            : z.Detail);
    case SloupecStatus:
        // Only the low byte of StatusR, as two uppercase hex digits: 0x1A3 shows as A3, and 7
        // shows as 07.
        return QStringLiteral("%1").arg(m.StatusR & 0xFFu, 2, 16, QLatin1Char('0')).toUpper();
    case SloupecOpakovani:
        return QString::number(m.Opak);
    case SloupecDobaLinky:
        // Durations are stored in tenths of a millisecond: 1234 shows as 123.4 in the ms column.
        return Cislo(m.Doba485 / 10.0, 1, m_rs);
    case SloupecDobaOvladace:
        return Cislo(m.DobaRoz / 10.0, 1, m_rs);
    default:
        return {};
    }
}

QVariant ModelZurnalu::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !m_s) return {};
    if (role == Qt::DisplayRole) return Text(index.row(), index.column());
    const TZaznamLinky& z = Zaznamy()[size_t(index.row())];
    // In the journal of all transactions, a nonzero StatusP colours the row; the failed-only
    // journal leaves its rows uncoloured.
    if (role == Qt::BackgroundRole && !m_chybne && z.Zprava.StatusP != 0) return QBrush(BarvaChyby);
    // Only the counts and durations align right.
    if (role == Qt::TextAlignmentRole &&
        (index.column() == SloupecIndex || index.column() == SloupecKanal ||
         index.column() == SloupecOpakovani || index.column() == SloupecDobaLinky ||
         index.column() == SloupecDobaOvladace))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ModelZurnalu::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case SloupecIndex:
        return tr("Číslo");
    case SloupecKanal:
        return tr("Kanál");
    case SloupecCas:
        return tr("Čas");
    case SloupecPozadavek:
        return tr("Požadavek");
    case SloupecOdpoved:
        return tr("Odpověď");
    case SloupecKod:
        return tr("Kód a text");
    case SloupecStatus:
        return tr("Status modulu");
    case SloupecOpakovani:
        return tr("Opakování");
    case SloupecDobaLinky:
        return tr("Linka [ms]");
    case SloupecDobaOvladace:
        return tr("Ovladač [ms]");
    default:
        return {};
    }
}
