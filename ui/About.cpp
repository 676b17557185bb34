/*
 * Builds the About dialog in code: a white, sunken panel with a drawn logo, the name and version,
 * two lines of description, a clickable link, and Help and Close buttons. The link and the Help
 * button both end in Otevri, which asks the desktop to open a URL and, if nothing can, shows a
 * message saying where the document is. Odkaz returns the build's web address, or the user guide
 * file under the program data folder when that address is empty. The help file given at
 * construction is opened only after a check that it is an existing file.
 */
#include "ui/About.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "task/Slozka.h"
#include "ui/Jazyk.h"
#include "ui/Texty.h"

namespace {
// A label that reports a left click; used for the web link.
class OdkazLabel : public QLabel {
  public:
    using QLabel::QLabel;
    // May be left empty; mouseReleaseEvent checks it before calling it.
    std::function<void()> klik;

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Fires only when the left button is released inside the label, so pressing on the link
        // and dragging off it opens nothing. The base handler runs in every case.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && klik)
            klik();
        QLabel::mouseReleaseEvent(e);
    }
};
} // namespace

// The rounded frame is inset by 2 px so the 2-px pen is not clipped at the edges. The text height
// is h / 2 but at least 8 px; for example, 97×57 gives 28 px.
QPixmap KresliLogo(int w, int h) {
    QPixmap pm(w, h);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 60, 140), 2));
    p.setBrush(QColor(220, 232, 250));
    p.drawRoundedRect(QRectF(2, 2, w - 4, h - 4), 6, 6);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(std::max(8, h / 2));
    p.setFont(f);
    p.setPen(QColor(0, 60, 140));
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, QStringLiteral("QX"));
    return pm;
}

About::About(QWidget* parent, const QString& napoveda) : QDialog(parent), m_napoveda(napoveda) {
    setObjectName("FormAbout");
    setWindowTitle(tr(" O programu"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    auto* obrazek = new QLabel(panel);
    obrazek->setObjectName("Image1");
    obrazek->setPixmap(KresliLogo(97, 57));
    auto* pl = new QHBoxLayout(panel);
    pl->setContentsMargins(4, 4, 4, 4);
    pl->addWidget(obrazek);

    auto* nazev = new QLabel(QStringLiteral("QX_datalogger"), this);
    nazev->setObjectName("Label1");
    QFont fn = nazev->font();
    fn.setBold(true);
    fn.setPointSizeF(fn.pointSizeF() * 1.6);
    nazev->setFont(fn);
    auto* verze = new QLabel(tr("Verze  "), this);
    verze->setObjectName("Label2");
    // The version number is appended after translation, so only the word in front of it goes
    // through tr.
    verze->setText(verze->text() + QString::fromLatin1(Verze));
    auto* vyrobce1 = new QLabel(tr("Program pro sběr dat z měřicích modulů"), this);
    vyrobce1->setObjectName("Label3");
    auto* vyrobce2 = new QLabel(tr("na lince RS-485"), this);
    vyrobce2->setObjectName("Label4");
    for (QLabel* l : {vyrobce1, vyrobce2}) {
        QFont f = l->font();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        l->setFont(f);
    }
    const QString adresa = QString::fromUtf8(QX_WEB_ADRESA);
    // When the build names no web address, the label shows a user-guide caption instead, and the
    // tooltip still shows what Odkaz will open.
    auto* web = new OdkazLabel(adresa.isEmpty() ? tr("Uživatelská příručka") : adresa, this);
    web->setToolTip(Odkaz().toString());
    web->setObjectName("Label5");
    web->setCursor(Qt::PointingHandCursor);
    web->setStyleSheet("color: blue; text-decoration: underline;");
    // The label is a child of the dialog, so the captured this outlives every call.
    web->klik = [this] { OtevriWeb(); };

    auto* tlacitkoNapovedy = new QPushButton(tr("&Nápověda"), this);
    tlacitkoNapovedy->setObjectName("Button2");
    auto* zavrit = new QPushButton(tr("&Zavřít"), this);
    zavrit->setObjectName("Button1");
    // As the default button, Close takes the Enter key.
    zavrit->setDefault(true);
    connect(tlacitkoNapovedy, &QPushButton::clicked, this, &About::OtevriNapovedu);
    connect(zavrit, &QPushButton::clicked, this, &QDialog::accept);

    auto* texty = new QVBoxLayout;
    texty->addWidget(nazev);
    texty->addWidget(verze);
    texty->addSpacing(6);
    texty->addWidget(vyrobce1);
    texty->addWidget(vyrobce2);
    texty->addSpacing(6);
    texty->addWidget(web);
    texty->addStretch(1);

    auto* horni = new QHBoxLayout;
    horni->addWidget(panel, 0, Qt::AlignTop);
    horni->addSpacing(10);
    horni->addLayout(texty, 1);

    auto* tlacitka = new QHBoxLayout;
    tlacitka->addStretch(1);
    tlacitka->addWidget(tlacitkoNapovedy);
    tlacitka->addWidget(zavrit);

    auto* vse = new QVBoxLayout(this);
    vse->addLayout(horni, 1);
    vse->addLayout(tlacitka);
    setMinimumSize(359, 198);
    // The size is fixed at the layout's hint, but never smaller than the design size 359×198, so
    // longer translated texts still fit.
    setFixedSize(sizeHint().expandedTo(QSize(359, 198)));
}

void About::OtevriNapovedu() {
    // A missing path or a folder gives a warning with native separators, and nothing is opened.
    if (!QFileInfo(m_napoveda).isFile()) {
        QMessageBox::warning(
            this, tr("Nápověda"),
            tr("Soubor nápovědy %1 nebyl nalezen.").arg(QDir::toNativeSeparators(m_napoveda)));
        return;
    }
    Otevri(QUrl::fromLocalFile(m_napoveda));
}

void About::Otevri(const QUrl& url) {
    // openUrl returns false when the desktop has no program for the URL.
    if (QDesktopServices::openUrl(url)) return;
    // No viewer for it on this desktop (no PDF viewer installed): where the
    // guide is, so it can be opened by hand or copied.
    const QString kde =
        url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
    QMessageBox::information(
        this, tr("Nápověda"),
        tr("Nápovědu se nepodařilo otevřít: v systému není program, který ji zobrazí "
           "(prohlížeč PDF). Příručka je v souboru %1.")
            .arg(kde));
}

QUrl About::Odkaz() {
    const QString adresa = QString::fromUtf8(QX_WEB_ADRESA);
    if (!adresa.isEmpty()) return QUrl(adresa);
    // The fallback is the file JmenoNapovedy gives for AktualniJazyk(), inside the folder that
    // SlozkaDatProgramu() returns.
    return QUrl::fromLocalFile(Q(SlozkaDatProgramu() + "/" + JmenoNapovedy(AktualniJazyk())));
}

void About::OtevriWeb() {
    Otevri(Odkaz());
}
