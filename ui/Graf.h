#pragma once
// The chart of the archive viewer and of the live chart: channels over one
// time axis, drawn by pixel column (archive/Prubeh.h), so a redraw costs the
// same for ten thousand and for ten million points, and as little for noise
// as for a smooth curve. Zoom with the wheel (with Shift on the value axis)
// or to a range dragged with Ctrl (or with VyberRozsahu on), pan by
// dragging, keys for both (+ and -, arrows, Page Up and Down, Home for the
// whole range), a vertical cursor that follows the mouse; a burst of wheel
// steps or drag moves is drawn once. Each channel can be shown or hidden;
// channels of like ranges share a value axis (a channel whose range is a
// hundred times another's goes on an axis of its own), or each has its own.

#include <memory>
#include <qcustomplot.h>
#include <vector>

#include "archive/Cteni.h"
#include "task/Regional.h"

class Graf : public QCustomPlot {
    Q_OBJECT
  public:
    explicit Graf(const RegionalSettings& rs, QWidget* parent = nullptr);

    // New data; `zobrazene` lists the channels shown (all when empty, at
    // most the first eight). `zachovatRozsah` keeps the time range (the
    // live chart's refresh); otherwise the view is reset to everything.
    void NastavData(std::shared_ptr<const TDataArchivu> data, const std::vector<int>& zobrazene,
                    bool zachovatRozsah = false);
    const TDataArchivu* Data() const { return m_data.get(); }

    void ZobrazKanal(int k, bool zobrazit);
    bool Zobrazen(int k) const;
    const std::vector<int>& ZobrazeneKanaly() const { return m_zobrazene; }
    // Each channel on its own value axis; otherwise channels of like ranges
    // share one (SkupinyOs).
    void VlastniOsy(bool vlastni);
    bool MaVlastniOsy() const { return m_vlastniOsy; }
    // Decimals of a channel's value axis labels and read-out (-1: as read).
    void NastavDesetiny(int k, int desetiny);
    int Desetiny(int k) const;

    // A plain drag zooms to the range dragged over (as Ctrl + drag always
    // does) instead of moving the view.
    void VyberRozsahu(bool zapnout) { m_vyberRozsahu = zapnout; }
    bool VybiraRozsah() const { return m_vyberRozsahu; }

    // Everything in view: the whole time axis, value axes fitted.
    void Obnov();
    // The time range in view; the value axes fitted to it.
    void NastavRozsah(double x0, double x1);
    double X0() const;
    double X1() const;
    // Rows of the data inside the time range in view: [od, po).
    void ViditelneRadky(size_t& od, size_t& po) const;

    // Time or index as the axis shows it at x.
    QString TextX(double x) const;
    // The read-out at x: the time and every shown channel's value at the
    // nearest row ("—" for a gap).
    QString TextKurzoru(double x) const;

    // Draws the chart into an image of its size (benchmarks, --png).
    void Vykresli(QImage& obraz);
    // The chart in view as a PNG picture of w x h pixels, or (by the
    // extension ".pdf") as a PDF page of A4 landscape with the chart laid
    // out at w pixels wide and scaled to the page; `titulek` above it, the
    // read-out cursor left out.
    bool Export(const QString& cesta, int w, int h, const QString& titulek);

    // The x of the last mouse position over the chart, NaN when none.
    double Kurzor() const { return m_kurzor; }

  signals:
    void KurzorPosunut(double x);
    void RozsahZmenen(double x0, double x1);

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void Prestav();                  // graphs and axes for the shown channels
    void PredejData();               // the data to the shown channels' lines
    void PrizpusobOsy();             // value axes fitted to the range in view
    void PrizpusobZnacky(int sirka); // as many time labels as fit side by side
    QColor Barva(int i) const;

    RegionalSettings m_rs;
    std::shared_ptr<const TDataArchivu> m_data;
    std::vector<int> m_zobrazene;
    std::vector<int> m_desetiny;
    std::vector<QCPAxis*> m_osy; // one per shown channel (the shared axis repeated)
    bool m_vlastniOsy = false;
    bool m_vyberRozsahu = false;
    bool m_prepocet = false;
    // The longest step between rows the lines join: a longer one is a time
    // when nothing was logged (a stopped measurement) and breaks them.
    double m_nejdelsiKrok = std::numeric_limits<double>::infinity();
    double m_kurzor = std::numeric_limits<double>::quiet_NaN();
    QCPItemStraightLine* m_cara = nullptr;
    QSharedPointer<QCPAxisTickerDateTime> m_tickerCas;
    QSharedPointer<QCPAxisTicker> m_tickerCisla;
};

// The value axis each channel goes on, the channels given by their lowest
// and highest values: 0 for the first channel's; a channel joins the first
// axis whose whole range stays within a hundred times the narrowest span of
// its channels and it, else it starts one of its own. A flat channel spans a
// tenth of its size (at least 1); a channel without values goes on axis 0.
std::vector<int> SkupinyOs(const std::vector<std::pair<double, double>>& rozsahy);

// The Qt form of the user's short date ("%-d.%-m.%Y" gives "d.M.yyyy").
QString FormatDataQt(const RegionalSettings& rs);
