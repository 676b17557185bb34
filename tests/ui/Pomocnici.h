#pragma once
// Small helpers of the user-interface tests: finding controls by their
// object names and answering a modal dialog once it is up.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

// GoogleTest prints texts as text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

template <class T> T* Najdi(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << "no control " << name;
    return c;
}

inline QLineEdit* Edit(QWidget* w, const char* name) {
    return Najdi<QLineEdit>(w, name);
}
inline QComboBox* Combo(QWidget* w, const char* name) {
    return Najdi<QComboBox>(w, name);
}
inline QPushButton* Tlacitko(QWidget* w, const char* name) {
    return Najdi<QPushButton>(w, name);
}
inline QString Zprava(QWidget* w) {
    return Najdi<QStatusBar>(w, "StatusBar1")->currentMessage();
}

// Runs `akce` on the next modal dialog of type D as soon as it is shown.
template <class D> void KdyzSeUkaze(std::function<void(D*)> akce) {
    auto* t = new QTimer;
    t->setInterval(10);
    auto cekani = std::make_shared<QElapsedTimer>();
    cekani->start();
    QObject::connect(t, &QTimer::timeout, [t, akce, cekani] {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget()); d && d->isVisible()) {
            t->stop();
            t->deleteLater();
            akce(d);
        } else if (cekani->elapsed() > 10000) {
            t->stop();
            t->deleteLater();
            ADD_FAILURE() << "the dialog did not appear";
            if (auto* m = qobject_cast<QDialog*>(QApplication::activeModalWidget())) m->reject();
        }
    });
    t->start();
}

// Serves events until the condition holds or the time is up.
inline bool CekejNa(const std::function<bool()>& podminka, int timeout_ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!podminka()) {
        if (t.elapsed() > timeout_ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

#include "ui/Hlavni.h"
#include "ui/Jazyk.h"

// The question about an existing single archive file answers as the
// window's confirmation does: "Ano" overwrites, anything else refuses.
inline void PrepisujJakoPotvrd(Hlavni& okno) {
    okno.Dotazy().PrepsatSoubor = [&okno](const QString& a, const QString& b) {
        return okno.Dotazy().Potvrd(a, b) ? FrontEnd::Odpoved::Prepsat : FrontEnd::Odpoved::Ne;
    };
}

// A button's caption as the user reads it, without its mnemonic mark.
inline QString Popis(QAbstractButton* b) {
    QString t = b->text();
    return t.remove(u'&');
}

// The translation of a language for the length of a test.
struct Preklad {
    QTranslator* t;
    explicit Preklad(Jazyk j) : t(NactiPreklady(*QCoreApplication::instance(), j)) {}
    ~Preklad() {
        Odeber(t);
        // Back to Czech for the other tests, without Qt's Czech: they read Qt's own texts.
        Odeber(NactiPreklady(*QCoreApplication::instance(), Jazyk::Cestina));
    }
    static void Odeber(QTranslator* z) {
        if (z) QCoreApplication::removeTranslator(z);
        delete z;
    }
};
