#include "app/haya_app.h"

#include "app/app_globals.h"
#include "app/haya_view.h"
#include "app/help_window.h"
#include "app/main_frame.h"
#include "app/startup_checks.h"
#include "game/user_ini.h"
#include "platform/folders.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/message_box.h"
#include "platform/program_rng.h"
#include "platform/stale_temps.h"
#include "res/command_table.h"
#include "res/toolbar_icons.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <clocale>
#include <filesystem>
#include <random>

screen_size g_screen_size;

namespace {

CHayaApp* g_app = nullptr;
CHayaView* g_view = nullptr;

} // namespace

CHayaView* GetView() {
    return g_view;
}

void SetView(CHayaView* view) {
    g_view = view;
    SetViewHwnd(view ? view->handle() : hwnd::none);
}

void SetIdleStatusText(const std::string& text) {
    if (g_app)
        g_app->idle_status_text = text;
}

std::string WebPageAddress(int command) {
    // The addresses live in section "web" of "user.ini"; none is set by default.
    const char* key = nullptr;
    switch (command) {
    case cmd::web_publisher:
        key = "shuppan";
        break;
    case cmd::web_product:
        key = "seihin";
        break;
    case cmd::web_women_open:
        key = "joshi_open";
        break;
    case cmd::web_online_play:
        key = "net_taisen";
        break;
    default:
        return std::string();
    }
    return ReadIniString("web", key, "");
}

CHayaApp::CHayaApp() {
    g_app = this;
}

CHayaApp::~CHayaApp() {
    ExitInstance();
    g_app = nullptr;
}

CHayaApp* CHayaApp::Instance() {
    return g_app;
}

std::string CHayaApp::CommandLine() {
    if (g_app && g_app->m_command_line) return *g_app->m_command_line;
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty()) args.removeFirst();
    return args.join(' ').toStdString();
}

bool CHayaApp::InitInstance() {
    // Japanese locale for the C library (UTF-8 text everywhere) and for Qt; Qt's own buttons in Japanese.
    if (!std::setlocale(LC_ALL, "ja_JP.UTF-8"))
        std::setlocale(LC_ALL, "C.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    install_gui_services();

    if (!m_instance.acquire()) {
        // A second copy: hand the command line to the first one and end.
        auto send = m_instance.connect_to_first_copy();
        std::error_code ec;
        const std::string cwd = std::filesystem::current_path(ec).native();
        hand_over_result result = HandOverToFirstCopy(CommandLineForFirstCopy(CommandLine(), cwd), send);
        if (result.message.empty()) {
            m_exit_code = 0;
            return false;
        }
        message_box(result.message, app_title, MB_ICONWARNING);
        if (result.activate_after)
            send(instance_activate, std::string());
        m_exit_code = 1;
        return false;
    }
    m_instance.listen([this](const copy_data& request) { return OnInstanceRequest(request); });

    seed_program_rng(std::random_device{}());

    if (QScreen* screen = QGuiApplication::primaryScreen())
        g_screen_size = {screen->size().width(), screen->size().height()};

    SetUpFolders();
    std::string program_folder = GetProgramFolder();
    if (CheckStandardBook(program_folder) == book_check::wrong_size) {
        message_box(wrong_book_size_text, app_title, MB_ICONWARNING);
        m_exit_code = 1;
        return false;
    }
    std::string message;
    int missing = CheckRequiredFiles(program_folder, message);
    if (!message.empty())
        message_box(message, app_title, MB_ICONWARNING);
    if (missing == 1) {
        m_exit_code = 1;
        return false;
    }

    ask_to_save = false;
    m_debug_window.Start();

    m_frame = new CMainFrame();
    if (!m_frame->Created()) {
        // The view ran out of memory and has said so.
        delete m_frame.data();
        m_exit_code = 1;
        return false;
    }
    m_frame->show();
    if (CHayaView* view = m_frame->View())
        view->StartInitialGame();
    repaint_now(m_frame->handle());
    if (CHayaView* view = m_frame->View())
        view->Side().ShowKifuWindow();

    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &CHayaApp::OnIdle);
    // Over the window that came up with the default settings, once the event loop runs.
    if (std::string refused = IniRefusalText(); !refused.empty())
        QTimer::singleShot(0, m_frame.data(), [refused] { message_box(refused, app_title, MB_ICONWARNING); });
    return true;
}

void CHayaApp::SetUpFolders() {
    // The per-user folder is made here, at start-up, and kept for the whole run.
    GetProgramFolder();
    GetUserFolder();
    // A save cut short by a kill leaves its temporary file behind: ours are cleared from our folder.
    RemoveStaleTempFiles(GetUserFolder());
}

int CHayaApp::ExitInstance() {
    // The frame (and with it the view, which stops the sound thread) goes first, as it does on close.
    delete m_frame.data();
    m_instance.release();
    m_debug_window.Stop();
    return 0;
}

void CHayaApp::OnIdle() {
    if (m_frame && m_frame->MessageText().empty() && !idle_status_text.empty())
        m_frame->SetMessageText(idle_status_text);
}

std::int32_t CHayaApp::OnInstanceRequest(const copy_data& request) {
    // The frame is the marked main window from its creation to its destruction.
    if (!m_frame)
        return 0;
    switch (request.kind) {
    case instance_find:
        if (m_frame->isMinimized())
            m_frame->showNormal();
        return 1;
    case instance_activate: {
        QWidget* front = QApplication::activeModalWidget();
        if (!front)
            front = m_frame;
        front->raise();
        front->activateWindow();
        return 1;
    }
    case copy_data_is_idle:
    case copy_data_command_line: {
        copy_data_message message{request.kind, static_cast<std::uint32_t>(request.data.size()),
                                  request.data.empty() ? nullptr : request.data.data()};
        return static_cast<std::int32_t>(send_message(m_frame->handle(), WM_COPYDATA, 0,
                                                      reinterpret_cast<lparam_t>(&message)));
    }
    default:
        return 0;
    }
}

bool CHayaApp::HandlesCommand(int id) const {
    switch (id) {
    case cmd::app_about:
    case cmd::help_contents:
        return true;
    case cmd::web_publisher:
    case cmd::web_product:
    case cmd::web_women_open:
    case cmd::web_online_play:
        return !WebPageAddress(id).empty();
    default:
        return false;
    }
}

bool CHayaApp::OnCommand(int id) {
    if (!HandlesCommand(id))
        return false;
    if (id == cmd::app_about)
        OnAppAbout();
    else if (id == cmd::help_contents)
        OnHelpContents();
    else
        OnWebPage(id);
    return true;
}

void CHayaApp::OnAppAbout() {
    // Over the main window (the active one when this application object did not make it).
    QDialog box(m_frame ? static_cast<QWidget*>(m_frame.data()) : QApplication::activeWindow());
    box.setWindowTitle(QString::fromUtf8("バージョン情報"));
    auto* icon = new QLabel(&box);
    icon->setPixmap(program_icon().pixmap(48, 48));
    auto* line = new QLabel(QString::fromUtf8("疾風16 Version 1.01"), &box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(line, 1);
    auto* layout = new QVBoxLayout(&box);
    layout->addLayout(row);
    layout->addWidget(buttons);
    box.exec();
}

void CHayaApp::OnHelpContents() {
    std::string path = GetProgramFolder() + "html/index.html";
    if (FileExists(path) && ShowHelpWindow(path, m_frame))
        return;
    std::error_code error;
    // The help window reads the page itself: what is left is a missing, unreadable or empty page.
    const char* reason = "ヘルプファイルを読み込めませんでした";
    if (!std::filesystem::exists(path, error))
        reason = "ヘルプファイルが見つかりません";
    else if (!FileExists(path))
        reason = "ヘルプファイル読み込みの権限がありません";
    message_box(std::string("ヘルプファイルの表示に失敗しました\n") + reason, "ヘルプファイル表示失敗", MB_ICONERROR,
                GetViewHwnd());
}

void CHayaApp::OnWebPage(int id) {
    std::string address = WebPageAddress(id);
    if (!address.empty())
        QDesktopServices::openUrl(QUrl(QString::fromStdString(address))); // the result is ignored
}
