#include "ui/ModelHodnot.h"

#include <QBrush>

#include "ui/Texty.h"

ModelHodnot::ModelHodnot(QObject* parent) : QAbstractTableModel(parent) {}

void ModelHodnot::Init(const TPoleKanal& kanaly, int32_t pocet) {
    pocet = std::clamp<int32_t>(pocet, 0, MaxKanalu);
    beginResetModel();
    m_radky.assign(size_t(pocet), Radek{});
    for (int32_t k = 0; k < pocet; ++k) {
        m_radky[size_t(k)].nazev = Q(kanaly[size_t(k)].Nazev);
    }
    endResetModel();
}

bool ModelHodnot::Obnov(const TPoleKanal& kanaly, int32_t pocet) {
    const int n = std::min<int>(std::clamp<int32_t>(pocet, 0, MaxKanalu), int(m_radky.size()));
    int prvni = n, posledni = -1;
    for (int k = 0; k < n; ++k) {
        Radek& r = m_radky[size_t(k)];
        const TKanal& ch = kanaly[size_t(k)];
        if (r.hodnota != ch.HodnotaS || r.status != ch.Status) {
            r.hodnota = ch.HodnotaS;
            r.status = ch.Status;
            prvni = std::min(prvni, k);
            posledni = k;
        }
    }
    if (posledni < 0) return false;
    emit dataChanged(index(prvni, SloupecHodnota), index(posledni, SloupecChyba),
                     {Qt::DisplayRole});
    return true;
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

QVariant ModelHodnot::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return Text(index.row(), index.column());
    // The channel number is the grid's fixed column.
    if (role == Qt::BackgroundRole && index.column() == SloupecKanal)
        return QBrush(QColor(0xE6, 0xE6, 0xE6));
    if (role == Qt::TextAlignmentRole && index.column() != SloupecNazev)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ModelHodnot::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* hlavicky[PocetSloupcu] = {QT_TR_NOOP("Kanál"), QT_TR_NOOP("Název"),
                                                 QT_TR_NOOP("Hodnota"), QT_TR_NOOP("Chyba")};
    if (section < 0 || section >= PocetSloupcu) return {};
    return tr(hlavicky[section]);
}

Qt::ItemFlags ModelHodnot::flags(const QModelIndex& index) const {
    // No cell can be selected or edited.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
