#pragma once
// The About box: name, version, the help document and the maker's web page.

#include <QDialog>
#include <QString>

class About : public QDialog {
    Q_OBJECT
  public:
    explicit About(QWidget* parent = nullptr);

    static constexpr const char* Verze = "1.10";
    static constexpr const char* Napoveda = "QX_datalogger_Napoveda.pdf";
    static constexpr const char* WebAdresa = "https://example.com/qx-datalogger";

    // The help document is resolved against the current working folder, as a
    // bare name handed to the desktop's default handler would be.
    void OtevriNapovedu();
    void OtevriWeb();
};

// The program's logo, drawn rather than shipped, at the given size.
class QPixmap;
QPixmap KresliLogo(int w, int h);
