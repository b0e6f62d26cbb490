// The windows under a real window manager (openbox, started with its own display by with_openbox.sh): the side
// windows are panes of the main window beside the board, off the board and off the players' names and clocks,
// none over another; a floating pane is owned by the main window, stays above it and on the screen; the frame
// snaps to a board size after a drag of its corner and after another program's resize; each board size on the
// screen; and a game, a record analysis and a lesson with their panes at each board size, the main window
// then moved and resized. Screenshots of the whole screen go to test-output/.
#include "analysis/analyze_dialogs.h"
#include "app/advice_controller.h"
#include "app/debug_dialog.h"
#include "app/help_window.h"
#include "app/pane_dock.h"
#include "analysis/graph_frame.h"
#include "analysis/kento_frame.h"
#include "display/ban_layout.h"
#include "display/branch_frame.h"
#include "display/chudan_dialog.h"
#include "display/kifu_frame.h"
#include "training/kouza_frame.h"
#include "training/lesson_dialogs.h"
#include "res/command_table.h"
#include "view_game_support.h"
#include "x_tools.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTreeWidget>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace view_game_support;

// Runs the program's events for a while: the window manager answers asynchronously.
void pump_for(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// How long a check waits for the window manager and the program to get where it looks: on a loaded machine their
// answers take seconds, so checks poll for their condition up to this long instead of reading once after a pause.
constexpr int kSettleMs = 10000;

// What keeps a check from passing, one line each; none when it passes.
using findings = std::vector<std::string>;

// Polls a check until it finds nothing or kSettleMs have passed, then reports what it found last.
void expect_settles(const std::function<findings()>& check) {
    findings last;
    pump_until([&] {
        last = check();
        return last.empty();
    }, kSettleMs);
    for (const std::string& f : last)
        ADD_FAILURE() << f;
}

// Runs the events until a value has stayed the same over `polls` reads 100 ms apart: the window manager has
// placed a window, and the program's own second thoughts on it (a snap asked again half a second later) are
// behind it. False when it keeps changing for kSettleMs.
template <typename Read>
bool pump_until_still(Read read, int polls = 8) {
    auto last = read();
    int same = 0;
    return pump_until([&] {
        pump_for(100);
        const auto now = read();
        same = now == last ? same + 1 : 0;
        last = now;
        return same >= polls;
    }, kSettleMs);
}

// Counts the mouse presses a widget receives.
struct press_counter : QObject {
    int presses = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

// Keeps the largest left edge a window's frame has had on the screen, read as each move arrives (before the
// window's own answer to the move, which may put it back at once).
struct rightmost_left : QObject {
    QWidget* window;
    int left;
    explicit rightmost_left(QWidget* w) : window(w), left(w->frameGeometry().left()) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Move)
            left = std::max(left, window->frameGeometry().left());
        return false;
    }
};

layout_rect rect_of(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// A widget's rectangle on the screen: a window's frame with its title bar, else its own area.
layout_rect screen_rect(const QWidget* w) {
    if (w->isWindow())
        return rect_of(w->frameGeometry());
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    return {at.x(), at.y(), at.x() + w->width(), at.y() + w->height()};
}

bool overlaps(const layout_rect& a, const layout_rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The window ids in the window manager's stacking order, bottom first.
std::vector<unsigned long> stacking() {
    const QString text = run_tool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    std::vector<unsigned long> ids;
    const int hash = text.indexOf('#');
    for (const QString& part : text.mid(hash + 1).split(',', Qt::SkipEmptyParts))
        ids.push_back(part.trimmed().toULong(nullptr, 16));
    return ids;
}

// The window a window is transient for (WM_TRANSIENT_FOR), 0 when none.
unsigned long transient_for(const QWidget* w) {
    const QString text = run_tool("xprop", {"-id", QString::number(w->winId()), "WM_TRANSIENT_FOR"});
    const int hash = text.indexOf("# ");
    return hash < 0 ? 0 : text.mid(hash + 2).trimmed().toULong(nullptr, 16);
}

struct window_manager : game_window_fixture {
    std::filesystem::path out = HAYATEBAN_TEST_OUTPUT;
    layout_rect screen;
    // The thinking window, made before the main window as at start-up.
    DebugWindowThread thinking;

    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb" || !std::getenv("HAYATEBAN_WITH_WM"))
            GTEST_SKIP() << "needs with_openbox.sh";
        std::filesystem::create_directories(out);
        screen = rect_of(QGuiApplication::primaryScreen()->geometry());
        thinking.Start();
    }
    void TearDown() override {
        game_window_fixture::TearDown();
        thinking.Stop();
    }
    // The main window at a board size, taken on and placed by the window manager.
    void start(int size) {
        ASSERT_TRUE(WriteIniInt("graphic", "size", size, env.ini()));
        make({screen.width(), screen.height()}, true);
        ASSERT_TRUE(pump_until([&] { return managed(frame.get()); }, kSettleMs)) << "the window manager lists the main window";
        ASSERT_TRUE(pump_until_still([&] { return frame->frameGeometry(); })) << "the main window keeps moving";
    }
    void shoot(const std::string& name) {
        pump_for(300);
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString((out / name).string())));
    }
    // The frame has a board size's own view size and lies on the screen, title bar and all.
    void expect_snapped(const std::string& what) {
        expect_settles([&] {
            findings found;
            const int size = view->BoardSize();
            const QSize board(BoardWindowSize(size).width, BoardViewHeight(size));
            if (view->size() != board)
                found.push_back(what + " size " + std::to_string(size) + ": the view is " + std::to_string(view->width()) +
                                " x " + std::to_string(view->height()));
            const layout_rect frame_rect = rect_of(frame->frameGeometry());
            if (!on_screen(frame_rect))
                found.push_back(what + ": frame " + FormatPlacement(frame_rect));
            return found;
        });
    }
    // The shown panes (the record, branch, thinking, consideration, graph, analysis-result and lesson windows).
    std::vector<QWidget*> shown_panes() const {
        std::vector<QWidget*> shown;
        for (CPaneDock* pane : frame->Panes())
            if (pane->isVisible())
                shown.push_back(pane);
        return shown;
    }
    // The pane a side window is shown in: it is no window of its own.
    CPaneDock* pane_of(QWidget* w) const {
        EXPECT_FALSE(w->isWindow()) << w->windowTitle().toStdString();
        return dynamic_cast<CPaneDock*>(w->parentWidget());
    }
    bool on_screen(const layout_rect& r) const {
        return r.left >= screen.left && r.top >= screen.top && r.right <= screen.right && r.bottom <= screen.bottom;
    }
    // A player's name line and clock panel on the screen: from the name's corner to the panel's far corner.
    layout_rect player_panel(int position) const {
        const BanLayout& l = view->Painter().Layout();
        const BanRect panel = l.clock_panels[position].Normalized();
        const QPoint from = view->mapToGlobal(QPoint(l.name_points[position].x, l.name_points[position].y));
        const QPoint to = view->mapToGlobal(QPoint(panel.right, panel.bottom));
        return {from.x(), from.y(), to.x(), to.y()};
    }
    // No shown pane covers the board or a player's name and clock (a pane the user floated stands where the
    // user puts it), none lies over another, each lies on the screen; the board has its size's whole view.
    findings beside_board(const std::string& what) const {
        findings found;
        std::ostringstream text;
        const auto add = [&] {
            found.push_back(text.str());
            text.str("");
        };
        const int size = view->BoardSize();
        const QSize board(BoardWindowSize(size).width, BoardViewHeight(size));
        if (view->size() != board) {
            text << what << ": the view is " << view->width() << " x " << view->height();
            add();
        }
        const struct {
            layout_rect rect;
            const char* name;
        } kept_clear[] = {{view->BoardScreenRect(), "the board"},
                          {player_panel(0), "the lower player's name and clock"},
                          {player_panel(1), "the upper player's name and clock"},
                          {screen_rect(view), "the board view"}};
        const std::vector<QWidget*> panes = shown_panes();
        for (std::size_t i = 0; i < panes.size(); ++i) {
            const layout_rect r = screen_rect(panes[i]);
            const std::string title = panes[i]->windowTitle().toStdString();
            for (const auto& k : kept_clear)
                if (!panes[i]->isWindow() && overlaps(r, k.rect)) {
                    text << what << ": " << title << " at " << FormatPlacement(r) << " covers " << k.name << " "
                         << FormatPlacement(k.rect);
                    add();
                }
            if (!on_screen(r)) {
                text << what << ": " << title << " off the screen at " << FormatPlacement(r);
                add();
            }
            for (std::size_t j = i + 1; j < panes.size(); ++j)
                if (overlaps(r, screen_rect(panes[j]))) {
                    text << what << ": " << title << " at " << FormatPlacement(r) << " over "
                         << panes[j]->windowTitle().toStdString() << " at " << FormatPlacement(screen_rect(panes[j]));
                    add();
                }
        }
        if (!on_screen(rect_of(frame->frameGeometry()))) {
            text << what << ": the main window at " << FormatPlacement(rect_of(frame->frameGeometry()));
            add();
        }
        return found;
    }
    // The frame fits its panes a moment after they change, as the window manager answers.
    void expect_beside_board(const std::string& what) {
        expect_settles([&] { return beside_board(what); });
    }
    // Where a window stands in the window manager's stacking order, bottom first: its index, or the list's size
    // when it is not listed.
    static std::size_t stacking_index(const std::vector<unsigned long>& order, const QWidget* w) {
        return static_cast<std::size_t>(std::find(order.begin(), order.end(), w->winId()) - order.begin());
    }
    // Whether the window manager has taken a window on: it is in its stacking list.
    static bool managed(const QWidget* w) {
        const std::vector<unsigned long> order = stacking();
        return stacking_index(order, w) < order.size();
    }
    // Whether `top` stands above the main window in the stacking order, polled until it does (the window manager
    // publishes its list a moment after it restacks) or kSettleMs have passed, or `judged` turns false.
    bool stands_above_frame(const QWidget* top, const std::function<bool()>& judged = [] { return true; }) const {
        bool above = false;
        pump_until([&] {
            const std::vector<unsigned long> order = stacking();
            const std::size_t f = stacking_index(order, frame.get()), t = stacking_index(order, top);
            above = f < order.size() && t < order.size() && t > f;
            return above || !judged();
        }, kSettleMs);
        return above;
    }
    // A dialog lies on the screen and stands over the main window's middle.
    void expect_centred_dialog(const QWidget* dialog, const std::string& what) {
        const layout_rect r = rect_of(dialog->frameGeometry());
        EXPECT_TRUE(on_screen(r)) << what << " off the screen at " << FormatPlacement(r);
        const QPoint middle = frame->frameGeometry().center();
        EXPECT_TRUE(r.left <= middle.x() && middle.x() <= r.right && r.top <= middle.y() && middle.y() <= r.bottom)
            << what << " at " << FormatPlacement(r) << " is not over the main window's middle";
    }
    // A drag with the real pointer from one board square to another, in screen coordinates.
    void drag_move(int from_file, int from_rank, int to_file, int to_rank) {
        const BanLayout& l = view->Painter().Layout();
        auto centre = [&](int file, int rank) {
            const BanPoint c = BanSquareCell(l, view->Painter().Position().flipped, file, rank);
            return view->mapToGlobal(QPoint(c.x + l.square_width / 2, c.y + l.square_height / 2));
        };
        const QPoint a = centre(from_file, from_rank), b = centre(to_file, to_rank);
        run_tool("xdotool", {"mousemove", QString::number(a.x()), QString::number(a.y()), "mousedown", "1"});
        pump_for(100);
        run_tool("xdotool", {"mousemove", QString::number((a.x() + b.x()) / 2), QString::number((a.y() + b.y()) / 2)});
        pump_for(100);
        run_tool("xdotool", {"mousemove", QString::number(b.x()), QString::number(b.y()), "mouseup", "1"});
        pump_for(300);
    }
};

TEST_F(window_manager, APaneFloatedIsOwnedStaysAboveAClickOnTheBoardAndOnTheScreen) {
    start(1);
    CKifuFrame* record = view->KifuFrame();
    ASSERT_TRUE(record->isVisible());
    view->KentoFrame()->show();
    view->Side().ShowEvalGraph();
    // Docked: inside the main window beside the board.
    for (QWidget* w : std::initializer_list<QWidget*>{record, view->KentoFrame(), view->EvalGraph()}) {
        CPaneDock* pane = pane_of(w);
        ASSERT_NE(pane, nullptr) << w->windowTitle().toStdString();
        EXPECT_EQ(pane->windowTitle(), w->windowTitle()) << "the pane has its window's title";
        EXPECT_FALSE(pane->isFloating());
    }
    expect_beside_board("docked");
    shoot("wm-panes-docked.png");

    // The record pane floated: a window of its own, owned by the main window, above it after a click on the board.
    CPaneDock* pane = pane_of(record);
    pane->setFloating(true);
    ASSERT_TRUE(pane->isWindow());
    // In the window manager's list of windows and placed before anything is asked of it.
    ASSERT_TRUE(pump_until([&] { return managed(pane); }, kSettleMs)) << "the window manager lists the floating pane";
    ASSERT_TRUE(pump_until_still([&] { return pane->frameGeometry(); })) << "the floating pane keeps moving";
    EXPECT_TRUE(pump_until([&] { return transient_for(pane) == frame->winId(); }, kSettleMs))
        << "owned by the main window: transient for " << transient_for(pane) << ", the main window is " << frame->winId();
    const BanLayout& l = view->Painter().Layout();
    const BanPoint c = BanSquareCell(l, false, 5, 5);
    const QPoint on_board = view->mapToGlobal(QPoint(c.x + 5, c.y + 5));
    press_counter board_presses;
    view->installEventFilter(&board_presses);
    run_tool("xdotool", {"mousemove", QString::number(on_board.x()), QString::number(on_board.y()), "click", "1"});
    ASSERT_TRUE(pump_until([&] { return board_presses.presses > 0; }, kSettleMs)) << "the click reached the board";
    view->removeEventFilter(&board_presses);
    // The window manager restacks for the click before it lets the program have it: from here its list shows the
    // outcome, published a moment later.
    EXPECT_TRUE(stands_above_frame(pane)) << "the floating pane stays above the main window";
    // Moved by another program half off the screen's right edge: it comes back (the move is seen as it arrives,
    // the pane's answer may follow at once).
    const int off = screen.right - pane->frameGeometry().width() / 2;
    rightmost_left seen(pane);
    run_tool("xdotool", {"windowmove", QString::number(pane->winId()), QString::number(off), "300"});
    ASSERT_TRUE(pump_until([&] { return seen.left > off - 5; }, kSettleMs))
        << "the move arrived: " << FormatPlacement(rect_of(pane->frameGeometry()));
    pane->removeEventFilter(&seen);
    expect_settles([&] {
        findings found;
        const layout_rect r = rect_of(pane->frameGeometry());
        if (r.right >= screen.right)
            found.push_back("not back on the screen: " + FormatPlacement(r));
        if (overlaps(r, rect_of(frame->frameGeometry())))
            found.push_back("over the main window: " + FormatPlacement(r));
        return found;
    });
    expect_beside_board("floating");
    shoot("wm-pane-floating.png");

    // Docked again, it goes back to its column; the close box closes the window through the view's command.
    pane->setFloating(false);
    EXPECT_FALSE(pane->isWindow());
    expect_beside_board("docked again");
    pane->close();
    EXPECT_TRUE(pump_until([&] { return !record->isVisible(); }, kSettleMs));
    EXPECT_FALSE(frame->IsCommandChecked(40013)) << "the 表示 mark follows the close box";
    frame->MenuAction(40013)->trigger();
    EXPECT_TRUE(pump_until([&] { return pane->isVisible() && record->isVisible(); }, kSettleMs));
}

TEST_F(window_manager, ADragOfTheCornerAndAnotherProgramsResizeSnapToABoardSize) {
    start(1);
    // The bottom-right corner dragged 300 x 200 further, held still a while on the way (longer than the pause
    // that ends a resize), then let go.
    const QRect f = frame->frameGeometry();
    const QPoint corner = f.bottomRight() - QPoint(1, 1);
    run_tool("xdotool", {"mousemove", QString::number(corner.x()), QString::number(corner.y()), "mousedown", "1"});
    pump_for(200);
    run_tool("xdotool", {"mousemove", QString::number(corner.x() + 150), QString::number(corner.y() + 100)});
    pump_for(800);
    EXPECT_EQ(view->BoardSize(), 1) << "no snap while the corner is held";
    run_tool("xdotool", {"mousemove", QString::number(corner.x() + 300), QString::number(corner.y() + 200)});
    pump_for(200);
    run_tool("xdotool", {"mouseup", "1"});
    ASSERT_TRUE(pump_until([&] { return view->BoardSize() == 2; }, kSettleMs));
    expect_snapped("drag");
    expect_beside_board("drag");
    shoot("wm-drag-snapped.png");

    // Another program (xdotool) sizes the window: it snaps as well.
    ASSERT_TRUE(pump_until_still([&] { return frame->frameGeometry(); })) << "the main window keeps moving";
    run_tool("xdotool", {"windowsize", QString::number(frame->winId()), "700", "480"});
    ASSERT_TRUE(pump_until([&] { return view->BoardSize() < 2; }, kSettleMs));
    expect_snapped("xdotool windowsize");
    expect_beside_board("xdotool windowsize");
    shoot("wm-xdotool-snapped.png");
}

TEST_F(window_manager, EachBoardSizeOnTheScreen) {
    start(0);
    view->KentoFrame()->show();
    frame->MenuAction(40014)->trigger(); // the thinking window
    ASSERT_TRUE(GetDebugWindow()->isVisible());
    for (int size = 0; size < kBoardSizes; ++size) {
        view->ApplyBoardSize(size);
        EXPECT_EQ(view->BoardSize(), size);
        expect_snapped("size " + std::to_string(size));
        expect_beside_board("size " + std::to_string(size));
        // The record's time column is not cut at any size.
        QTreeWidget* list = view->KifuFrame()->MoveList();
        EXPECT_TRUE(pump_until([&] { return list->columnViewportPosition(2) + list->columnWidth(2) <= list->viewport()->width(); }, kSettleMs))
            << size << ": the time column ends at " << list->columnViewportPosition(2) + list->columnWidth(2) << " of "
            << list->viewport()->width();
        shoot("wm-size" + std::to_string(size) + ".png");
    }
}

// Every dialog the menus open (the items marked "...") stands over the main window's middle, the main window
// moved away from the screen's centre first: a dialog without the main window as its parent would open in the
// screen's middle instead.
TEST_F(window_manager, EveryDialogOfTheMenusOpensOverTheMainWindow) {
    start(1);
    // The rest of the program's data, so that each mode's dialog opens. The book is copied, not linked: a
    // dialog that writes to it must not write into the build's program folder that other tests read.
    for (const auto& entry : std::filesystem::directory_iterator(HAYATEBAN_PROGRAM_FOLDER)) {
        const auto target = env.program.path / entry.path().filename();
        if (std::filesystem::exists(std::filesystem::symlink_status(target)))
            continue;
        if (entry.path().extension() == ".hjs")
            std::filesystem::copy_file(entry.path(), target);
        else
            std::filesystem::create_symlink(entry.path(), target);
    }
    run_tool("xdotool", {"windowmove", QString::number(frame->winId()), "40", "30"});
    ASSERT_TRUE(pump_until([&] { return frame->frameGeometry().center().x() < screen.width() / 2 - 100; }, kSettleMs));
    ASSERT_TRUE(pump_until_still([&] { return frame->frameGeometry(); }));
    CHayaApp::Instance()->ask_to_save = false;
    int checked = 0;
    for (const menu_entry& e : main_menu_template()) {
        const std::string text = e.text ? e.text : "";
        if (e.kind != menu_entry_kind::item || text.size() < 3 || text.compare(text.size() - 3, 3, "...") != 0 ||
            !frame->IsCommandEnabled(e.id))
            continue;
        // Once the dialog has stood still for a few polls (the window manager has placed it), it is checked and
        // cancelled; a dialog it opens in turn (a chooser's next step) is cancelled as well.
        QRect last;
        int still = 0;
        int waited = 0;
        bool seen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // Not before the window manager has framed it (on a loaded machine that may not come within the wait:
            // such a dialog is left unjudged and counted out).
            if (dialog->frameGeometry().width() < 50 || dialog->frameGeometry().height() < 50) {
                if (++waited > 150) {
                    std::printf("%s: not framed within the wait, not judged\n", text.c_str());
                    dialog->reject();
                }
                return;
            }
            const QRect now = dialog->frameGeometry();
            still = now == last ? still + 1 : 0;
            last = now;
            if (still < 5)
                return;
            if (!seen) {
                expect_centred_dialog(dialog, text + " (" + dialog->windowTitle().toStdString() + ")");
                // Its title is not cut: the dialog is wider than its title.
                EXPECT_GT(dialog->width(), dialog->fontMetrics().horizontalAdvance(dialog->windowTitle()) + 60)
                    << text << ": " << dialog->windowTitle().toStdString();
                seen = true;
                ++checked;
            }
            still = 0;
            dialog->reject();
        });
        poll.start(30);
        frame->MenuAction(e.id)->trigger();
        poll.stop();
        pump_for(200);
        if (view->Mode() != ViewMode::idle) {
            ADD_FAILURE() << text << " left the mode " << static_cast<int>(view->Mode());
            break;
        }
    }
    EXPECT_GE(checked, 20) << "dialogs checked";
}

// A game, a record analysis and a lesson at one board size each.
struct window_manager_at_size : window_manager, ::testing::WithParamInterface<int> {
    std::string shot_name(const char* what) const { return "wm-" + std::string(what) + "-size" + std::to_string(GetParam()) + ".png"; }
};

TEST_P(window_manager_at_size, AGameARecordAnalysisAndALessonKeepTheBoardClear) {
    std::filesystem::create_directory_symlink(std::string(HAYATEBAN_PROGRAM_FOLDER) + "kouza", env.program.path / "kouza");
    start(GetParam());
    ASSERT_EQ(view->BoardSize(), GetParam());
    // A game against the engine: two of the user's moves by the pointer, each answered.
    start_game_from_menu();
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    EXPECT_TRUE(frame->IsCommandEnabled(40036)) << "投了 in a game";
    drag_move(7, 7, 7, 6);
    ASSERT_TRUE(pump_until([&] { return line_moves() >= 2; }, 60000));
    drag_move(2, 7, 2, 6);
    ASSERT_TRUE(pump_until([&] { return line_moves() >= 4; }, 60000));
    view->Side().ShowEvalGraph();
    frame->MenuAction(40014)->trigger(); // the thinking window
    pump_for(500);
    expect_beside_board("game");
    shoot(shot_name("game"));
    frame->MenuAction(40014)->trigger();
    frame->MenuAction(40036)->trigger();
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle; }, 20000));
    EXPECT_TRUE(pump_until([&] { return !frame->IsCommandEnabled(40036); }, kSettleMs)) << "投了 after the game";
    view->Side().DismissEvalGraph();

    // The record analysis at the lowest strength: its box counts the positions and stays on top.
    ASSERT_TRUE(WriteIniInt("analyze", "kiryoku", 0, env.ini()));
    when_shown<CAnalyzeInitDialog>([](CAnalyzeInitDialog& d) { d.accept(); });
    when_shown<CAnalyzeKifuResultDialog>([](CAnalyzeKifuResultDialog& d) { d.accept(); });
    QString count;
    bool shot_taken = false;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        CChudanDialog& box = view->Advice().Chudan();
        if (!box.isVisible() || shot_taken || view->AnalysisGraph()->Rows().size() < 2)
            return;
        shot_taken = true;
        poll->stop();
        poll->deleteLater();
        count = box.MessageLabel()->text();
        expect_beside_board("analysis");
        // Judged while the box stays: the analysis may end, and the box close, meanwhile.
        if (!stands_above_frame(&box, [&] { return box.isVisible(); }) && box.isVisible())
            ADD_FAILURE() << "the analysis box stays above the main window";
        EXPECT_TRUE(view->AnalysisGraph()->isVisible());
        expect_centred_dialog(&box, "the analysis box");
        shoot(shot_name("analysis"));
    });
    poll->start(20);
    CHayaApp::Instance()->ask_to_save = false;
    ASSERT_TRUE(view->OnCommand(40074));
    EXPECT_TRUE(shot_taken);
    EXPECT_TRUE(count.contains(QStringLiteral(" / 5"))) << count.toStdString();

    // A lesson from its contents: the lesson window beside the board, the record window it works with in view.
    view->Side().DismissEvalGraph();
    view->Side().DismissAnalysisGraph();
    CHayaApp::Instance()->ask_to_save = false;
    when_shown<CKouzaMokujiDialog>([&](CKouzaMokujiDialog& d) {
        ASSERT_TRUE(d.SelectPath({"居飛車", "第1章 矢倉", "第1講 矢倉の駒組み", "第１節"}));
        static_cast<QPushButton*>(d.findChild<QWidget*>("1"))->click();
    });
    frame->MenuAction(40127)->trigger();
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::lesson && view->KouzaFrame()->isVisible(); }, 10000));
    pump_for(500);
    expect_beside_board("lesson");
    ASSERT_TRUE(view->KifuFrame()->isVisible());
    EXPECT_FALSE(overlaps(screen_rect(view->KouzaFrame()), screen_rect(view->KifuFrame())))
        << "the lesson window leaves the record window in view";
    // One of the lesson's continuations played: the record window's branch list shows its alternatives.
    CKifuFrame* record = view->KifuFrame();
    view->KouzaFrame()->ChooseRow(1);
    pump_until([&] { return record->BranchFrame()->isVisible(); }, kSettleMs);
    expect_beside_board("lesson move");
    shoot(shot_name("lesson"));

    // The help window opens over the main window and on the screen.
    ASSERT_TRUE(ShowHelpWindow(std::string(HAYATEBAN_PROGRAM_FOLDER) + "html/index.html", frame.get()));
    QWidget* help = CurrentHelpWindow();
    ASSERT_TRUE(pump_until([&] { return managed(help); }, kSettleMs)) << "the window manager lists the help window";
    ASSERT_TRUE(pump_until_still([&] { return help->frameGeometry(); })) << "the help window keeps moving";
    expect_centred_dialog(help, "the help window");
    CurrentHelpWindow()->close();
    pump_for(300);

    // The main window moved by the window manager to 200 pixels from the screen's left edge (the window manager
    // chose its first place), then its corner dragged to the next size (down from the larger ones, up from the
    // smallest): the panes go along, beside the board and on the screen.
    const QRect placed = frame->frameGeometry();
    run_tool("xdotool", {"windowmove", QString::number(frame->winId()), "200", "0"});
    ASSERT_TRUE(pump_until([&] { return frame->frameGeometry() != placed; }, kSettleMs)) << "the main window moved";
    ASSERT_TRUE(pump_until_still([&] { return frame->frameGeometry(); })) << "the main window keeps moving";
    expect_beside_board("moved");
    const int size = view->BoardSize();
    const int towards = size == 0 ? 1 : size - 1;
    const QPoint grip = frame->frameGeometry().bottomRight() - QPoint(1, 1);
    const int dx = BoardWindowSize(towards).width - BoardWindowSize(size).width;
    const int dy = BoardWindowSize(towards).height - BoardWindowSize(size).height;
    run_tool("xdotool", {"mousemove", QString::number(grip.x()), QString::number(grip.y()), "mousedown", "1"});
    pump_for(200);
    run_tool("xdotool", {"mousemove", QString::number(grip.x() + dx / 2), QString::number(grip.y() + dy / 2)});
    pump_for(200);
    run_tool("xdotool", {"mousemove", QString::number(grip.x() + dx), QString::number(grip.y() + dy)});
    pump_for(200);
    run_tool("xdotool", {"mouseup", "1"});
    ASSERT_TRUE(pump_until([&] { return view->BoardSize() == towards; }, kSettleMs)) << "from size " << size;
    expect_snapped("resized");
    expect_beside_board("resized");
    shoot(shot_name("moved-resized"));
}

INSTANTIATE_TEST_SUITE_P(EachBoardSize, window_manager_at_size, ::testing::Range(0, kBoardSizes));

} // namespace
