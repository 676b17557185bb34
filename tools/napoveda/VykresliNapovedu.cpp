// Renders a user guide written in Markdown to PDF at build time, on the
// offscreen platform (no display, no LaTeX):
//   qx_napoveda GUIDE.md OUT.pdf [PICTURES]
// Every top-level heading after the first starts a new page; the pages are
// A4 with their numbers at the foot. An image the guide names as
// snimky/NAME.png is PICTURES/NAME.png, embedded no wider than the text; a
// named picture that is missing fails the run. The PDF is written beside
// OUT.pdf and renamed over it, so a failed run never leaves half a document.
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPdfWriter>
#include <QSaveFile>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The document's title: the text of its first heading.
QString Titulek(const QTextDocument& doc) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.blockFormat().headingLevel() == 1) return b.text();
    return QString();
}

void KapitolyNaNoveStrance(QTextDocument& doc) {
    bool prvni = true;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        if (f.headingLevel() != 1) continue;
        if (!prvni) {
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(b).setBlockFormat(f);
        }
        prvni = false;
    }
}

// print() puts a frame of 2 cm inside the writer's margins; the writer's
// own side margins are therefore 0, and its top and bottom ones small but
// not 0 (all four 0 would make print() choose its own).
constexpr double SirkaStranky_mm = 210;
constexpr double OkrajNahore_mm = 1;

// The width of the text on the page in the document's units (pixels at the
// screen's resolution, which print() scales to the writer's): the page less
// print()'s frame of 2 cm on either side.
double SirkaTextu() {
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchX();
    return SirkaStranky_mm / 25.4 * dpi - 2 * int(2 / 2.54 * dpi) - 2;
}

// Loads every picture the guide names into the document, scaled down to the
// text's width. False, naming it, when one cannot be read.
bool VlozObrazky(QTextDocument& doc, const QString& slozka, double sirkaTextu) {
    bool ok = true;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid() || !frag.charFormat().isImageFormat()) continue;
            QTextImageFormat f = frag.charFormat().toImageFormat();
            QString jmeno = f.name();
            if (jmeno.startsWith(QLatin1String("snimky/"))) jmeno = jmeno.mid(7);
            const QImage obraz(slozka + QLatin1Char('/') + jmeno);
            if (obraz.isNull()) {
                std::fprintf(stderr, "qx_napoveda: the picture %s is missing in %s\n",
                             f.name().toUtf8().constData(), slozka.toUtf8().constData());
                ok = false;
                continue;
            }
            doc.addResource(QTextDocument::ImageResource, QUrl(f.name()), obraz);
            // Screenshots keep their pixels' size up to the text's width.
            const double w = std::min(sirkaTextu, double(obraz.width()));
            f.setWidth(w);
            f.setHeight(w * obraz.height() / obraz.width());
            QTextCursor c(&doc);
            c.setPosition(frag.position());
            c.setPosition(frag.position() + frag.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(f);
        }
    }
    return ok;
}

// Markdown tables come out with columns of equal width, which leaves a column
// of short codes as wide as one of sentences. Each column gets a share of
// the text's width by the mean length of its cells, at least its longest
// word, so that nothing breaks inside a word.
void SirkySloupcu(QTextDocument& doc) {
    for (QTextFrame* f : doc.rootFrame()->childFrames()) {
        auto* t = qobject_cast<QTextTable*>(f);
        if (!t || t->columns() < 2) continue;
        QList<QTextLength> sirky;
        double celkem = 0;
        std::vector<double> miry;
        for (int c = 0; c < t->columns(); ++c) {
            double delka = 0;
            qsizetype slovo = 0;
            for (int r = 0; r < t->rows(); ++r) {
                const QTextTableCell bunka = t->cellAt(r, c);
                QTextCursor k = bunka.firstCursorPosition();
                k.setPosition(bunka.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                const QString text = k.selectedText();
                delka += double(text.size());
                for (const QString& w : text.split(QLatin1Char(' ')))
                    slovo = std::max(slovo, w.size());
            }
            const double mira = std::max(delka / t->rows(), double(slovo)) + 2;
            miry.push_back(mira);
            celkem += mira;
        }
        for (double mira : miry)
            sirky.append(QTextLength(QTextLength::PercentageLength, 100 * mira / celkem));
        QTextTableFormat tf = t->format();
        tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        tf.setColumnWidthConstraints(sirky);
        t->setFormat(tf);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fputs("usage: qx_napoveda GUIDE.md OUT.pdf [PICTURES]\n", stderr);
        return 2;
    }
    // A build machine has no display.
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const QString vstup = QString::fromLocal8Bit(argv[1]);
    const QString vystup = QString::fromLocal8Bit(argv[2]);

    QFile md(vstup);
    if (!md.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "qx_napoveda: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument doc;
    QFont pismo(QStringLiteral("DejaVu Sans"));
    pismo.setPointSizeF(10.5);
    doc.setDefaultFont(pismo);
    doc.setDefaultStyleSheet(QStringLiteral("table { border-collapse: collapse; }"));
    doc.setMarkdown(QString::fromUtf8(md.readAll()));
    if (doc.isEmpty()) {
        std::fprintf(stderr, "qx_napoveda: %s is empty\n", argv[1]);
        return 1;
    }
    KapitolyNaNoveStrance(doc);
    SirkySloupcu(doc);
    if (argc == 4 && !VlozObrazky(doc, QString::fromLocal8Bit(argv[3]), SirkaTextu())) return 1;

    QSaveFile pdf(vystup);
    if (!pdf.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "qx_napoveda: cannot write %s\n", argv[2]);
        return 1;
    }
    {
        QPdfWriter writer(&pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, OkrajNahore_mm, 0, OkrajNahore_mm),
                              QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(Titulek(doc));
        writer.setCreator(QStringLiteral("qx-datalogger"));
        doc.print(&writer);
    }
    if (!pdf.commit()) {
        std::fprintf(stderr, "qx_napoveda: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
