#pragma once
// The tables of the diagnostics window over one snapshot of the line
// statistics: one row per channel, and one row per journal entry. A refresh
// hands in a new snapshot and the views repaint what they show; texts are
// formed when a cell is painted, so a refresh costs no more than the rows in
// sight.

#include <QAbstractTableModel>
#include <memory>

#include "engine/Statistika.h"
#include "task/Regional.h"

class ModelKanaluDiag : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Sloupec {
        SloupecKanal = 0,
        SloupecNazev,
        SloupecCteni,
        SloupecChyby,
        SloupecChybovost,
        SloupecPodleKodu,
        SloupecPosledniChyba,
        SloupecCasChyby,
        SloupecOdezvaMin,
        SloupecOdezvaPrumer,
        SloupecOdezvaP99,
        SloupecHodnotaMin,
        SloupecHodnotaPrumer,
        SloupecHodnotaMax,
        PocetSloupcu
    };

    ModelKanaluDiag(RegionalSettings rs, QObject* parent = nullptr);
    void Nastav(std::shared_ptr<const TSnimekLinky> s);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    QString Text(int row, int col) const;

  private:
    RegionalSettings m_rs;
    std::shared_ptr<const TSnimekLinky> m_s;
};

class ModelZurnalu : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Sloupec {
        SloupecIndex = 0,
        SloupecKanal,
        SloupecCas,
        SloupecPozadavek,
        SloupecOdpoved,
        SloupecKod,
        SloupecStatus,
        SloupecOpakovani,
        SloupecDobaLinky,
        SloupecDobaOvladace,
        PocetSloupcu
    };

    // chybne: the journal of failed transactions, else of all of them.
    ModelZurnalu(bool chybne, RegionalSettings rs, QObject* parent = nullptr);
    void Nastav(std::shared_ptr<const TSnimekLinky> s);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    QString Text(int row, int col) const;

  private:
    const std::vector<TZaznamLinky>& Zaznamy() const;

    bool m_chybne;
    RegionalSettings m_rs;
    std::shared_ptr<const TSnimekLinky> m_s;
};

// "142 ms" from microseconds, one decimal below 10 ms.
QString TextMs(int64_t us, const RegionalSettings& rs);
