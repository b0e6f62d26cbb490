#include "platform/gui/gui_services.h"

#include "platform/gui/dialog_frame.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_window.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

namespace {

// HAYATEBAN_AUTO_CLOSE_MESSAGE_BOXES: a box closes itself at once, or after that many milliseconds when the
// value is a number above 1 (a test that needs a box up for a while). -1: boxes wait for the user.
int auto_close_delay_ms() {
    static const int delay = [] {
        const char* value = std::getenv("HAYATEBAN_AUTO_CLOSE_MESSAGE_BOXES");
        if (!value || !*value || std::string(value) == "0")
            return -1;
        const int ms = std::atoi(value);
        return ms > 1 ? ms : 0;
    }();
    return delay;
}

QMessageBox::Icon icon_of(unsigned flags) {
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The program's main window: the shown top-level QMainWindow, else none.
QWidget* main_window() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow") && w->isVisible())
            return w;
    return nullptr;
}

int qt_message_box(const message_box_request& request) {
    // Over the window it speaks for: its owner, else the dialog in front, else the main window (a floating
    // pane or nothing may be the active window).
    QWidget* parent = widget_of(request.owner);
    if (!parent)
        parent = QApplication::activeModalWidget();
    if (!parent)
        parent = main_window();
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(icon_of(request.flags), QString::fromUtf8(request.caption), QString::fromUtf8(request.text),
                    QMessageBox::NoButton, parent);

    struct button_answer {
        QMessageBox::StandardButton button;
        int answer;
    };
    button_answer buttons[3];
    int count = 0;
    switch (request.flags & 0xF) {
    case MB_OKCANCEL:
        buttons[count++] = {QMessageBox::Ok, IDOK};
        buttons[count++] = {QMessageBox::Cancel, IDCANCEL};
        break;
    case MB_YESNOCANCEL:
        buttons[count++] = {QMessageBox::Yes, IDYES};
        buttons[count++] = {QMessageBox::No, IDNO};
        buttons[count++] = {QMessageBox::Cancel, IDCANCEL};
        break;
    case MB_YESNO:
        buttons[count++] = {QMessageBox::Yes, IDYES};
        buttons[count++] = {QMessageBox::No, IDNO};
        break;
    default:
        buttons[count++] = {QMessageBox::Ok, IDOK};
        break;
    }
    for (int i = 0; i < count; ++i)
        box.addButton(buttons[i].button);
    int which = static_cast<int>((request.flags >> 8) & 0xF);
    box.setDefaultButton(buttons[which < count ? which : 0].button);
    // Esc and the close box: Cancel when there is one, else the last button (OK, or No).
    box.setEscapeButton(box.button(buttons[count - 1].button));
    FitMessageBoxTitle(box);
    KeepCentredOnOwner(box);

    if (const int delay = auto_close_delay_ms(); delay >= 0) {
        std::fprintf(stderr, "message box [%s] %s\n", request.caption.c_str(), request.text.c_str());
        std::fflush(stderr);
        QTimer::singleShot(delay, &box, [&box] { box.defaultButton()->click(); });
    }
    box.exec();
    auto pressed = box.standardButton(box.clickedButton());
    for (int i = 0; i < count; ++i)
        if (buttons[i].button == pressed)
            return buttons[i].answer;
    return buttons[count - 1].answer;
}

// Widgets live on the GUI thread only. A box asked for by another thread (a think thread reporting a failure)
// is shown there: an OK box is queued and the caller goes on at once with IDOK, so a GUI thread that is
// waiting for that worker cannot deadlock; a question waits for the GUI thread's answer.
int message_box_from_any_thread(const message_box_request& request) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return qt_message_box(request);
    if ((request.flags & 0xF) == MB_OK) {
        QMetaObject::invokeMethod(app, [request] { qt_message_box(request); }, Qt::QueuedConnection);
        return IDOK;
    }
    int answer = default_answer(request.flags);
    QMetaObject::invokeMethod(app, [&answer, &request] { answer = qt_message_box(request); },
                              Qt::BlockingQueuedConnection);
    return answer;
}

} // namespace

void install_gui_services() {
    static QTranslator* translator = nullptr;
    if (!translator) {
        translator = new QTranslator(qApp);
        if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), "qtbase", "_",
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(translator);
    }
    set_message_box_handler(&message_box_from_any_thread);
}

bool set_clipboard_text(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(QString::fromUtf8(text));
    return true;
}

std::string clipboard_text() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text().toStdString() : std::string();
}

void quit_program() {
    // Outside an event loop (a test closing its window) there is nothing to quit, and nothing is marked.
    if (!qApp || QThread::currentThread()->loopLevel() == 0)
        return;
    qApp->setProperty("hayateban_quitting", true);
    QCoreApplication::quit();
}

bool quitting() {
    return qApp && qApp->property("hayateban_quitting").toBool();
}

bool pointer_button_held() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return false;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
    if (!reply)
        return false;
    const bool held = (reply->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3)) != 0;
    std::free(reply);
    return held;
}

bool repaint_now(hwnd window) {
    QWidget* widget = widget_of(window);
    if (!widget)
        return false;
    widget->repaint();
    return true;
}

wait_cursor::wait_cursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

wait_cursor::~wait_cursor() {
    QApplication::restoreOverrideCursor();
}
