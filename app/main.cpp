// hayateban: the shogi program's executable.
#include "app/haya_app.h"
#include "app/single_instance.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qt_app(argc, argv);
    QApplication::setApplicationName("hayateban");
    // The desktop matches the window to the installed menu entry (its name and icon) by this name.
    QApplication::setDesktopFileName(HAYATEBAN_APP_ID);
    // The program ends when the main frame closes, not when its last window does.
    QApplication::setQuitOnLastWindowClosed(false);
    CHayaApp app;
    // Qt decodes the arguments it keeps; a file name is taken as the bytes given (after Qt's own options).
    app.SetCommandLine(JoinCommandLine(argc, argv));
    if (!app.InitInstance()) {
        app.ExitInstance();
        return app.ExitCode();
    }
    int code = QApplication::exec();
    app.ExitInstance();
    return code;
}
