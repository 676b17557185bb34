// GoogleTest with a QApplication: the widgets need one, and the tests run
// without a display on the offscreen platform.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // A modal dialog that no test answers would wait for ever: after a while
    // it fails the test and is closed, so the suite goes on.
    QPointer<QWidget> modalni;
    QElapsedTimer od;
    QTimer hlidac;
    hlidac.setInterval(200);
    QObject::connect(&hlidac, &QTimer::timeout, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (m != modalni) {
            modalni = m;
            od.start();
        } else if (m && od.elapsed() > 15000) {
            ADD_FAILURE() << "a modal dialog nobody answers: " << m->objectName().toStdString()
                          << " \"" << m->windowTitle().toStdString() << "\"";
            if (auto* d = qobject_cast<QDialog*>(m))
                d->reject();
            else
                m->close();
            modalni = nullptr;
        }
    });
    hlidac.start();
    return RUN_ALL_TESTS();
}
