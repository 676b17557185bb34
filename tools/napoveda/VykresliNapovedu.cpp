// Renders a user guide written in Markdown to PDF at build time, on the
// offscreen platform (no display, no LaTeX):
//   qx_napoveda GUIDE.md OUT.pdf
// Every top-level heading after the first starts a new page; the pages are
// A4 with their numbers at the foot. The PDF is written beside OUT.pdf and
// renamed over it, so a failed run never leaves half a document.
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>
#include <cstdlib>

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

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: qx_napoveda GUIDE.md OUT.pdf\n", stderr);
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

    QSaveFile pdf(vystup);
    if (!pdf.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "qx_napoveda: cannot write %s\n", argv[2]);
        return 1;
    }
    {
        QPdfWriter writer(&pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter);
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
