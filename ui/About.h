#pragma once
// The About box: name, version, the help document and the maker's web page.

#include <QDialog>
#include <QString>
#include <QUrl>

class About : public QDialog {
    Q_OBJECT
  public:
    // `napoveda`: the help document in the program folder.
    explicit About(QWidget* parent = nullptr, const QString& napoveda = QString());

    static constexpr const char* Verze = QX_VERZE;

    // The help document, with the desktop's viewer for it; never a file of
    // the working folder.
    void OtevriNapovedu();
    // The maker's web page, or the installed user guide when the build names
    // no web address.
    void OtevriWeb();
    // What the link opens.
    static QUrl Odkaz();

  private:
    // Opens the address with the desktop's program for it; without one, a
    // message says where the document is.
    void Otevri(const QUrl& url);

    QString m_napoveda;
};

// The program's logo, drawn rather than shipped, at the given size.
class QPixmap;
QPixmap KresliLogo(int w, int h);
