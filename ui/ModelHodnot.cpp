/*
 * Table model for the value grid, with one row per channel holding its number, name, value text
 * and status. Init rebuilds the rows and resets the view. Obnov copies changed values in and
 * widens two pending row ranges: one for changed text and one for rows whose failure colour flips.
 * VydejZmeny then emits dataChanged for the part of those ranges inside the given rows and clears
 * both, so several updates can add up to one repaint.
 */
#include "ui/ModelHodnot.h"

#include <QBrush>
#include <algorithm>

#include "bus/Rozhrani.h"
#include "ui/Texty.h"
#include "ui/TextyJadra.h"

namespace {
// A failing channel's row, as the diagnostics window marks it.
const QColor BarvaChyby(0xFF, 0xD8, 0xD8);
} // namespace

ModelHodnot::ModelHodnot(QObject* parent) : QAbstractTableModel(parent) {}

void ModelHodnot::Init(const TPoleKanal& kanaly, int32_t pocet) {
    // Counts outside 0..MaxKanalu are clamped, so a negative count gives an empty grid.
    pocet = std::clamp<int32_t>(pocet, 0, MaxKanalu);
    beginResetModel();
    m_radky.assign(size_t(pocet), Radek{});
    // po = -1 marks a range as empty, which drops any changes still pending for the old rows.
    m_zmena.po = m_barva.po = -1;
    for (int32_t k = 0; k < pocet; ++k) {
        m_radky[size_t(k)].nazev = Q(kanaly[size_t(k)].Nazev);
    }
    endResetModel();
}

bool ModelHodnot::Obnov(const TPoleKanal& kanaly, int32_t pocet) {
    // Never goes beyond the rows Init made: a count larger than at Init updates only the existing
    // rows.
    const int n = std::min<int>(std::clamp<int32_t>(pocet, 0, MaxKanalu), int(m_radky.size()));
    int prvni = n, posledni = -1, prvniRadek = n, posledniRadek = -1;
    for (int k = 0; k < n; ++k) {
        Radek& r = m_radky[size_t(k)];
        const TKanal& ch = kanaly[size_t(k)];
        // Only rows whose value, status or error code differ are copied in. If rows 2 and 5
        // change, the pending range is 2..5, which includes the unchanged rows 3 and 4.
        if (r.hodnota != ch.HodnotaS || r.status != ch.Status || r.kod != ch.KodChyby) {
            // A row that starts or stops failing changes colour across.
            if ((r.status != 0) != (ch.Status != 0)) {
                prvniRadek = std::min(prvniRadek, k);
                posledniRadek = k;
            }
            r.hodnota = ch.HodnotaS;
            r.status = ch.Status;
            r.kod = ch.KodChyby;
            prvni = std::min(prvni, k);
            posledni = k;
        }
    }
    // false means nothing changed and nothing was queued.
    if (posledni < 0) return false;
    Pridej(m_zmena, prvni, posledni);
    if (posledniRadek >= 0) Pridej(m_barva, prvniRadek, posledniRadek);
    return true;
}

// Merges into the pending range as its hull: pending 3..4 plus 7..9 becomes 3..9.
void ModelHodnot::Pridej(Rozsah& r, int prvni, int posledni) {
    if (r.po < 0) {
        r = {prvni, posledni};
    } else {
        r.od = std::min(r.od, prvni);
        r.po = std::max(r.po, posledni);
    }
}

// Emits only the pending part that lies inside prvni..posledni, clipped to the last row. Both
// ranges are cleared first, so any pending rows outside that window are dropped without a signal.
bool ModelHodnot::VydejZmeny(int prvni, int posledni) {
    const int konec = std::min(posledni, int(m_radky.size()) - 1);
    const Rozsah z = m_zmena, b = m_barva;
    m_zmena.po = m_barva.po = -1;
    bool reklo = false;
    if (const int od = std::max(z.od, prvni), po = std::min(z.po, konec); od <= po) {
        // Text changes cover the value column through the error column, for the display and
        // tooltip roles.
        emit dataChanged(index(od, SloupecHodnota), index(po, SloupecChyba),
                         {Qt::DisplayRole, Qt::ToolTipRole});
        reklo = true;
    }
    if (const int od = std::max(b.od, prvni), po = std::min(b.po, konec); od <= po) {
        // A colour flip repaints the background of the whole row, from the channel column onward.
        emit dataChanged(index(od, SloupecKanal), index(po, SloupecChyba), {Qt::BackgroundRole});
        reklo = true;
    }
    return reklo;
}

int ModelHodnot::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_radky.size());
}

int ModelHodnot::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : PocetSloupcu;
}

QString ModelHodnot::Text(int row, int col) const {
    if (row < 0 || row >= int(m_radky.size())) return {};
    const Radek& r = m_radky[size_t(row)];
    switch (col) {
    case SloupecKanal:
        return QString::number(row);
    case SloupecNazev:
        return r.nazev;
    case SloupecHodnota:
        return Q(r.hodnota);
    case SloupecChyba:
        return QString::number(r.status);
    default:
        return {};
    }
}

bool ModelHodnot::Selhava(int row) const {
    return row >= 0 && row < int(m_radky.size()) && m_radky[size_t(row)].status != 0;
}

QString ModelHodnot::TextChyby(int row) const {
    if (!Selhava(row)) return {};
    const Radek& r = m_radky[size_t(row)];
    // The error code is preferred; a zero code falls back to the status number.
    const uint32_t kod = r.kod != 0 ? r.kod : r.status;
    // A detail callback, when set, may supply a channel's own text. An empty answer falls through
    // to the generic text for the code on interface m_druh.
    if (m_detail)
        if (const std::string d = m_detail(row, kod); !d.empty()) return PrelozJadro(d);
    return QString::number(kod) + QStringLiteral(" - ") +
           PrelozJadro(TextKoduRozhrani(m_druh, kod));
}

QVariant ModelHodnot::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return Text(index.row(), index.column());
    if (role == Qt::BackgroundRole && Selhava(index.row())) return QBrush(BarvaChyby);
    // The channel number is the grid's fixed column.
    if (role == Qt::BackgroundRole && index.column() == SloupecKanal)
        return QBrush(QColor(0xE6, 0xE6, 0xE6));
    if (role == Qt::ToolTipRole && index.column() == SloupecChyba) {
        const QString t = TextChyby(index.row());
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    if (role == Qt::TextAlignmentRole && index.column() != SloupecNazev)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ModelHodnot::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // QT_TR_NOOP only marks the headers for translation; tr translates them each time they are
    // asked for, using the translators installed at that moment.
    static const char* hlavicky[PocetSloupcu] = {QT_TR_NOOP("Kanál"), QT_TR_NOOP("Název"),
                                                 QT_TR_NOOP("Hodnota"), QT_TR_NOOP("Chyba")};
    if (section < 0 || section >= PocetSloupcu) return {};
    return tr(hlavicky[section]);
}

Qt::ItemFlags ModelHodnot::flags(const QModelIndex& index) const {
    // No cell can be selected or edited.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
