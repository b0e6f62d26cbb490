// hayateban: the shogi program's executable.
#include "app/haya_app.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qt_app(argc, argv);
    QApplication::setApplicationName("hayateban");
    // The program ends when the main frame closes, not when its last window does.
    QApplication::setQuitOnLastWindowClosed(false);
    CHayaApp app;
    if (!app.InitInstance()) {
        app.ExitInstance();
        return app.ExitCode();
    }
    int code = QApplication::exec();
    app.ExitInstance();
    return code;
}
