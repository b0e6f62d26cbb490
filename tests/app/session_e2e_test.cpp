// The real program as a user starts and quits it under a window manager (openbox, on a display of its own that
// with_openbox.sh starts): with every pane it can show floating, a quit by the window manager's close (Alt+F4)
// or by ファイル→終了 ends the process at once and frees the single-instance lock, and the panes come back
// floating and shown; the main window's title bar is on the screen at the first start and the window comes back
// to the same place at every restart, also after the user floated, closed and tabbed panes (no wider, with no empty
// band beside the board). Each run has its own runtime and data folders.
#include "test_files.h"
#include "x_tools.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

namespace {

QApplication& qt_app() {
    static int argc = 1;
    static char name[] = "session-e2e";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void sleep_ms(int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
}

struct frame_place {
    int left;
    int top;
    int width;
    int height;
    bool operator==(const frame_place&) const = default;
};

std::string text(const frame_place& f) {
    return std::to_string(f.left) + "," + std::to_string(f.top) + " " + std::to_string(f.width) + "x" +
           std::to_string(f.height);
}

void PrintTo(const frame_place& f, std::ostream* out) {
    *out << text(f);
}

// The window manager's frame around a window's client area: left, right, top, bottom (_NET_FRAME_EXTENTS).
std::optional<std::array<int, 4>> frame_extents(const QString& id) {
    const QString extents = run_tool("xprop", {"-id", id, "_NET_FRAME_EXTENTS"});
    const QRegularExpressionMatch e = QRegularExpression("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)").match(extents);
    if (!e.hasMatch())
        return std::nullopt;
    return std::array<int, 4>{e.captured(1).toInt(), e.captured(2).toInt(), e.captured(3).toInt(), e.captured(4).toInt()};
}

// The whole frame of a window, title bar included: its client area from xwininfo, widened by the window
// manager's frame. Nullopt while the window manager has not framed it.
std::optional<frame_place> frame_of(const QString& id) {
    const QString info = run_tool("xwininfo", {"-id", id});
    auto number = [&](const char* label) {
        const QRegularExpressionMatch m = QRegularExpression(QString::fromUtf8(label) + ":\\s*(-?\\d+)").match(info);
        return m.hasMatch() ? std::optional<int>(m.captured(1).toInt()) : std::nullopt;
    };
    const auto e = frame_extents(id);
    const auto x = number("Absolute upper-left X"), y = number("Absolute upper-left Y");
    const auto w = number("Width"), h = number("Height");
    if (!e || !x || !y || !w || !h)
        return std::nullopt;
    const auto [left, right, top, bottom] = *e;
    return frame_place{*x - left, *y - top, *w + left + right, *h + top + bottom};
}

// A window's title (_NET_WM_NAME, UTF-8).
QString title_of(const QString& id) {
    const QString text = run_tool("xprop", {"-id", id, "_NET_WM_NAME"});
    const int quote = text.indexOf('"');
    return quote < 0 ? QString() : text.mid(quote + 1, text.lastIndexOf('"') - quote - 1);
}

// The program's shown windows whose title matches `title` (a regular expression; xdotool's own matching does
// not take Japanese).
QStringList windows_of(qint64 pid, const QString& title) {
    const QRegularExpression wanted(title);
    QStringList found;
    for (const QString& id : run_tool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)})
                                 .split('\n', Qt::SkipEmptyParts))
        if (wanted.match(title_of(id)).hasMatch())
            found.push_back(id);
    return found;
}

// The client area of a window on the screen (without the window manager's frame).
std::optional<QRect> client_of(const QString& id) {
    const std::optional<frame_place> frame = frame_of(id);
    const auto e = frame_extents(id);
    if (!frame || !e)
        return std::nullopt;
    const auto [left, right, top, bottom] = *e;
    return QRect(frame->left + left, frame->top + top, frame->width - left - right, frame->height - top - bottom);
}

// Where a user finds a pane's parts in the main window, measured on a window of this process built as the
// program builds its frame (the same style and fonts): the panes' columns start below the menu bar and the
// toolbar and end above the status bar; a pane's title bar has its float and close buttons at its right end.
struct pane_parts {
    int column_top = 0;     // from the client area's top
    int column_bottom = 0;  // from the client area's bottom
    int title_middle = 0;   // a pane's title bar, from the pane's top
    int close_from_right = 0;
    int float_from_right = 0;
};

pane_parts measure_pane_parts() {
    qt_app();
    QMainWindow window;
    window.menuBar()->addMenu(QString::fromUtf8("ファイル(&F)"));
    QToolBar* bar = window.addToolBar(QString::fromUtf8("ツール バー"));
    bar->setIconSize(QSize(20, 20));
    QPixmap icon(20, 20);
    icon.fill(Qt::gray);
    bar->addAction(QIcon(icon), QString());
    window.statusBar()->showMessage(QString::fromUtf8("先手番"));
    window.setCentralWidget(new QLabel);
    auto* dock = new QDockWidget(QString::fromUtf8("思考内容"), &window);
    dock->setWidget(new QLabel);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    window.resize(800, 600);
    window.show();
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        sleep_ms(20);
    }
    auto middle_of = [&](const char* name) {
        const auto* button = dock->findChild<QAbstractButton*>(QString::fromUtf8(name));
        return button ? button->mapTo(&window, button->rect().center()) : QPoint();
    };
    const QPoint close = middle_of("qt_dockwidget_closebutton"), floating = middle_of("qt_dockwidget_floatbutton");
    return {dock->geometry().top(), window.height() - dock->geometry().bottom() - 1, close.y() - dock->geometry().top(),
            window.width() - close.x(), window.width() - floating.x()};
}

// The whole screen into test-output/.
void shoot(const std::string& name) {
    std::filesystem::create_directories(HAYATEBAN_TEST_OUTPUT);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(std::string(HAYATEBAN_TEST_OUTPUT) + name));
}

// The program copy of one session: the built program folder with runtime and data folders of its own.
struct session {
    scratch_folder root;
    QProcess process;

    std::string run_folder() const { return root.folder() + "run"; }
    std::filesystem::path user_ini() const { return root.path / "data" / "hayateban16" / "user.ini"; }
    bool lock_held() const { return std::filesystem::exists(root.path / "run" / "Hayateban16.socket"); }

    session() {
        qt_app();
        std::filesystem::create_directories(root.path / "run");
        std::filesystem::permissions(root.path / "run", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(root.path / "data" / "hayateban16");
    }
    ~session() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Starts the program (its working folder is the program folder the tests run in) and waits for its main
    // window to be shown and to stand still; returns the window's id, empty when it never came.
    QString start() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(run_folder()));
        env.insert("XDG_DATA_HOME", QString::fromStdString(root.folder() + "data"));
        env.insert("HAYATEBAN_AUTO_CLOSE_MESSAGE_BOXES", "1");
        env.insert("QT_QPA_PLATFORM", "xcb");
        process.setProcessEnvironment(env);
        process.setProgram(QDir::currentPath() + "/hayateban");
        process.start();
        if (!process.waitForStarted(10000))
            return {};
        QString id;
        std::optional<frame_place> last;
        int still = 0;
        // Still for 1.5 s: longer than the pause after which the main window snaps to a board size, so a read
        // after it sees the size the window keeps even when a loaded machine delays the snap.
        for (int i = 0; i < 300 && still < 15; ++i) {
            sleep_ms(100);
            if (process.state() == QProcess::NotRunning)
                return {};
            if (id.isEmpty()) {
                const QStringList found = windows_of(process.processId(), "^疾風");
                if (!found.isEmpty())
                    id = found.front();
                continue;
            }
            const std::optional<frame_place> now = frame_of(id);
            still = now && now == last ? still + 1 : 0;
            last = now;
        }
        return still >= 15 ? id : QString();
    }

    // The window's frame once it has stood still for 1.5 s (a move or a snap done), within 30 s.
    std::optional<frame_place> still_frame(const QString& id) {
        std::optional<frame_place> last;
        for (int i = 0, still = 0; i < 300 && still < 15; ++i) {
            sleep_ms(100);
            const std::optional<frame_place> now = frame_of(id);
            still = now && now == last ? still + 1 : 0;
            last = now;
        }
        return last;
    }

    // Whether the process ends within `ms` milliseconds.
    bool ends_within(int ms) {
        return process.waitForFinished(ms);
    }

    // Quits by the window manager's close (Alt+F4) on the main window; whether the process ends within 5 s.
    bool quit(const QString& main) {
        run_tool("xdotool", {"windowactivate", "--sync", main});
        run_tool("xdotool", {"key", "--clearmodifiers", "alt+F4"});
        return ends_within(5000);
    }
};

// An arrangement of the panes a user shows and hides (record, thinking, evaluation graph, analysis graph),
// each floating beside the others below the main window, as the main window stores it.
std::string floating_panes_state() {
    qt_app();
    QMainWindow window;
    int x = 40;
    for (const char* name : {"kifu", "thinking", "graph", "analyze"}) {
        auto* dock = new QDockWidget(QString::fromUtf8(name), &window);
        dock->setObjectName(QString::fromUtf8(name));
        dock->setWidget(new QLabel(QString::fromUtf8(name)));
        window.addDockWidget(Qt::RightDockWidgetArea, dock);
        dock->setFloating(true);
        dock->setGeometry(x, 700, 260, 300);
        dock->show();
        x += 300;
    }
    QApplication::processEvents();
    return window.saveState(1).toBase64().toStdString();
}

void write_ini(const std::filesystem::path& path, const std::string& section, const std::string& key,
               const std::string& value) {
    std::ofstream out(path, std::ios::binary);
    out << "[" << section << "]\r\n" << key << "=" << value << "\r\n";
}

bool with_window_manager() {
    return std::getenv("HAYATEBAN_WITH_WM") && std::getenv("DISPLAY");
}

TEST(Session, FloatingPanesHoldNeitherQuitNorTheLock) {
    if (!with_window_manager())
        GTEST_SKIP() << "needs with_openbox.sh";
    session s;
    write_ini(s.user_ini(), "window", "panes", floating_panes_state());
    const struct {
        const char* how;
        QStringList keys;
    } quits[] = {{"Alt+F4", {"alt+F4"}}, {"ファイル→終了", {"alt+f", "x"}}};
    for (const auto& quit : quits) {
        const QString main = s.start();
        ASSERT_FALSE(main.isEmpty()) << quit.how << ": no main window\n"
                                     << s.process.readAllStandardError().toStdString();
        ASSERT_TRUE(s.lock_held());
        // Every pane the user shows and hides is shown, floating: a window of its own.
        for (const char* title : {"^棋譜$", "^思考内容$", "^形勢評価$", "^棋譜解析結果$"})
            EXPECT_EQ(windows_of(s.process.processId(), QString::fromUtf8(title)).size(), 1u)
                << quit.how << ": " << title << " floating";
        run_tool("xdotool", {"windowactivate", "--sync", main});
        sleep_ms(300);
        for (const QString& key : quit.keys) {
            run_tool("xdotool", {"key", "--clearmodifiers", key});
            sleep_ms(300);
        }
        EXPECT_TRUE(s.ends_within(5000)) << quit.how << ": the program still runs 5 s after the quit";
        EXPECT_EQ(s.process.exitStatus(), QProcess::NormalExit) << quit.how;
        EXPECT_FALSE(s.lock_held()) << quit.how << ": the single-instance lock is left behind";
        if (s.process.state() != QProcess::NotRunning)
            return;
    }
}

TEST(Session, TheMainWindowKeepsItsPlaceOnTheScreenAcrossRestarts) {
    if (!with_window_manager())
        GTEST_SKIP() << "needs with_openbox.sh";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    session s;
    std::optional<frame_place> left_at;
    for (int run = 0; run < 8; ++run) {
        const QString main = s.start();
        ASSERT_FALSE(main.isEmpty()) << "run " << run << ": no main window\n"
                                     << s.process.readAllStandardError().toStdString();
        const std::optional<frame_place> at = frame_of(main);
        ASSERT_TRUE(at);
        EXPECT_GE(at->top, screen.top()) << "run " << run << ": the title bar is above the screen at " << text(*at);
        EXPECT_GE(at->left, screen.left()) << "run " << run << ": " << text(*at);
        EXPECT_LE(at->left + at->width, screen.right() + 1) << "run " << run << ": " << text(*at);
        if (left_at) {
            EXPECT_EQ(*at, *left_at) << "run " << run << ": the window came back elsewhere";
        }
        // Once, the user moves the window away from the corner the window manager chose.
        if (run == 1)
            run_tool("xdotool", {"windowmove", main, "230", "170"});
        left_at = s.still_frame(main);
        ASSERT_TRUE(s.quit(main)) << "run " << run;
    }
}

// The X windows from the bottom of the window manager's stack to its top, as xdotool names them (decimal).
QStringList stacking_order() {
    const QString text = run_tool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    QStringList ids;
    for (const QRegularExpressionMatch& m : QRegularExpression("0x[0-9a-fA-F]+").globalMatch(text))
        ids.push_back(QString::number(m.captured(0).toULongLong(nullptr, 16)));
    return ids;
}

// The window a window is transient for (WM_TRANSIENT_FOR), decimal; empty when none.
QString transient_for(const QString& id) {
    const QRegularExpressionMatch m =
        QRegularExpression("window id # (0x[0-9a-fA-F]+)").match(run_tool("xprop", {"-id", id, "WM_TRANSIENT_FOR"}));
    return m.hasMatch() ? QString::number(m.captured(1).toULongLong(nullptr, 16)) : QString();
}

// Each floating pane the user shows and hides, floated by the user, made larger or smaller and moved by the
// window manager, comes back at every restart where and as large as it was left, above the main window (the
// window manager keeps it there: it belongs to the main window), and the main window keeps its place.
TEST(Session, FloatingPanesComeBackAboveTheMainWindowWithTheirSizesAndPlaces) {
    if (!with_window_manager())
        GTEST_SKIP() << "needs with_openbox.sh";
    session s;
    write_ini(s.user_ini(), "window", "panes", floating_panes_state());
    const char* const titles[] = {"^棋譜$", "^思考内容$", "^形勢評価$", "^棋譜解析結果$"};
    // Sizes and places a user might give them: apart from each other, away from where they were floated.
    const frame_place wanted[] = {{1500, 60, 300, 819}, {60, 600, 300, 352}, {1615, 700, 290, 260}, {900, 720, 420, 300}};
    std::map<std::string, frame_place> left;
    std::optional<frame_place> main_left;
    for (int run = 0; run < 3; ++run) {
        const QString main = s.start();
        ASSERT_FALSE(main.isEmpty()) << "run " << run << ": no main window\n"
                                     << s.process.readAllStandardError().toStdString();
        if (main_left) {
            const std::optional<frame_place> at = frame_of(main);
            ASSERT_TRUE(at);
            EXPECT_EQ(*at, *main_left) << "run " << run << ": the main window came back elsewhere";
        }
        // A click on the board: the floating panes stay above the main window.
        const std::optional<frame_place> board = frame_of(main);
        ASSERT_TRUE(board);
        run_tool("xdotool", {"mousemove", QString::number(board->left + board->width / 2),
                             QString::number(board->top + board->height / 2), "click", "1"});
        sleep_ms(500);
        const QStringList stack = stacking_order();
        for (std::size_t i = 0; i < std::size(titles); ++i) {
            const QStringList found = windows_of(s.process.processId(), QString::fromUtf8(titles[i]));
            ASSERT_EQ(found.size(), 1u) << "run " << run << ": " << titles[i] << " is not one floating window";
            const QString& pane = found.front();
            EXPECT_EQ(transient_for(pane), main) << "run " << run << ": " << titles[i] << " does not belong to the main window";
            EXPECT_GT(stack.indexOf(pane), stack.indexOf(main)) << "run " << run << ": " << titles[i] << " is under the main window";
            const std::optional<frame_place> at = frame_of(pane);
            ASSERT_TRUE(at) << titles[i];
            if (run == 0) {
                // The user resizes the pane and moves it (xdotool sizes the client and places the frame's corner).
                run_tool("xdotool", {"windowsize", pane, QString::number(wanted[i].width), QString::number(wanted[i].height)});
                run_tool("xdotool", {"windowmove", pane, QString::number(wanted[i].left), QString::number(wanted[i].top)});
            } else {
                EXPECT_EQ(*at, left[titles[i]]) << "run " << run << ": " << titles[i] << " came back elsewhere or resized";
            }
        }
        for (const char* title : titles) {
            const QStringList found = windows_of(s.process.processId(), QString::fromUtf8(title));
            ASSERT_EQ(found.size(), 1u);
            const std::optional<frame_place> at = s.still_frame(found.front());
            ASSERT_TRUE(at);
            left[title] = *at;
        }
        main_left = s.still_frame(main);
        shoot("session-floating-panes-" + std::to_string(run) + ".png");
        ASSERT_TRUE(s.quit(main)) << "run " << run;
    }
}


// The stored arrangement read back as the program builds its panes: which are floating, shown, and tabbed with which.
struct stored_panes {
    QMainWindow window;
    std::map<std::string, QDockWidget*> panes;
    bool restored = false;

    explicit stored_panes(const std::string& base64) {
        for (const char* name : {"kifu", "branch", "thinking", "graph", "analyze", "kento", "kouza", "kansyo", "kansyo_juni"}) {
            auto* dock = new QDockWidget(QString::fromUtf8(name), &window);
            dock->setObjectName(QString::fromUtf8(name));
            window.addDockWidget(Qt::RightDockWidgetArea, dock);
            panes[name] = dock;
        }
        restored = window.restoreState(QByteArray::fromBase64(QByteArray::fromStdString(base64)), 1);
    }
};

std::string ini_value(const std::filesystem::path& path, const std::string& key) {
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0) {
            line.erase(0, key.size() + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
    return {};
}

// The user shows the thinking pane and the two graphs (they stand in the column right of the board), floats the
// record pane, closes the thinking pane and drops one graph onto the other to have them as tabs; after a
// restart, and another, the main window stands where and as large as it was left: the board and the tabs' column
// fill it, with no empty band between them.
TEST(Session, AfterFloatingClosingAndTabbingPanesTheMainWindowComesBackAsLeft) {
    if (!with_window_manager())
        GTEST_SKIP() << "needs with_openbox.sh";
    const pane_parts parts = measure_pane_parts();
    session s;
    QString main = s.start();
    ASSERT_FALSE(main.isEmpty()) << s.process.readAllStandardError().toStdString();
    // The record pane is docked on the left by default: the frame is the board's and one column's.
    const std::optional<frame_place> one_column = frame_of(main);
    ASSERT_TRUE(one_column);
    run_tool("xdotool", {"windowactivate", "--sync", main});
    for (const char* key : {"h", "r", "a"}) {
        run_tool("xdotool", {"key", "--clearmodifiers", "alt+v"});
        sleep_ms(400);
        run_tool("xdotool", {"key", key});
        sleep_ms(400);
    }
    s.still_frame(main);
    auto click = [](int x, int y, const char* what) {
        run_tool("xdotool", {"mousemove", QString::number(x), QString::number(y), "click", what});
        sleep_ms(300);
    };
    std::optional<QRect> client = client_of(main);
    ASSERT_TRUE(client);
    const int title_y = client->top() + parts.column_top + parts.title_middle;
    // A double click on its title floats the record pane.
    run_tool("xdotool", {"mousemove", QString::number(client->left() + 60), QString::number(title_y),
                         "click", "--repeat", "2", "--delay", "80", "1"});
    s.still_frame(main);
    ASSERT_EQ(windows_of(s.process.processId(), "^棋譜$").size(), 1u) << "the record pane is not floating";
    // The thinking pane, at the top of the right column, closed by its close box.
    client = client_of(main);
    ASSERT_TRUE(client);
    click(client->right() + 1 - parts.close_from_right, title_y, "1");
    s.still_frame(main);
    client = client_of(main);
    ASSERT_TRUE(client);
    // The evaluation graph, now at the column's top, dragged by its title onto the middle of the analysis graph
    // below it.
    const int x = client->right() + 1 - parts.float_from_right - 60;
    const int bottom = client->bottom() - parts.column_bottom;
    const int target = title_y + (bottom - title_y) * 3 / 4;
    run_tool("xdotool", {"mousemove", QString::number(x), QString::number(title_y), "mousedown", "1"});
    for (int step = 1; step <= 10; ++step) {
        sleep_ms(120);
        run_tool("xdotool", {"mousemove", QString::number(x - 30), QString::number(title_y + (target - title_y) * step / 10)});
    }
    sleep_ms(600);
    run_tool("xdotool", {"mouseup", "1"});
    std::optional<frame_place> left_at = s.still_frame(main);
    ASSERT_TRUE(left_at);
    shoot("session-tabbed-panes-left.png");
    ASSERT_TRUE(s.quit(main));
    {
        stored_panes stored(ini_value(s.user_ini(), "panes"));
        ASSERT_TRUE(stored.restored);
        EXPECT_TRUE(stored.panes["kifu"]->isFloating()) << "the record pane was left floating";
        EXPECT_TRUE(stored.panes["thinking"]->isHidden()) << "the thinking pane was left closed";
        ASSERT_TRUE(stored.window.tabifiedDockWidgets(stored.panes["graph"]).contains(stored.panes["analyze"]))
            << "the graphs were left as tabs";
    }
    // The board and one column, as at the first start.
    EXPECT_EQ(left_at->width, one_column->width) << text(*left_at) << " left, " << text(*one_column) << " at first";
    for (int run = 1; run <= 2; ++run) {
        main = s.start();
        ASSERT_FALSE(main.isEmpty()) << "restart " << run << "\n" << s.process.readAllStandardError().toStdString();
        const std::optional<frame_place> at = s.still_frame(main);
        ASSERT_TRUE(at);
        EXPECT_EQ(*at, *left_at) << "restart " << run << ": the main window came back elsewhere or wider";
        shoot("session-tabbed-panes-" + std::to_string(run) + ".png");
        ASSERT_TRUE(s.quit(main)) << "restart " << run;
    }
}

} // namespace
