/*
 * Drives a main window built in-process and checks which commands are enabled, marked or grey, how
 * it answers a second copy's requests, a close and dropped files, and that its pictures are drawn.
 * A test acts through the window's menu actions or hands it events and messages directly, then
 * reads the result back from the window or its view. The view's mode decides several outcomes:
 * when idle it lets a request or a close through, in a running game it refuses both. The message
 * box handler and the think window live outside the fixture, so the tests that set them up also
 * take them down.
 */
#include "app/app_globals.h"
#include "app/debug_dialog.h"
#include "app/haya_app.h"
#include "app/haya_view.h"
#include "app/main_frame.h"
#include "gui_support/qt_test_app.h"
#include "platform/gui/message_box.h"
#include "res/command_table.h"
#include "test_files.h"
#include "view_test_env.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QImage>
#include <QMenuBar>
#include <QToolBar>
#include <QUrl>

#include <set>

namespace {

// Members are built in the order written and destroyed in reverse, so the environment and the
// application object outlive the window.
struct frame_fixture : ::testing::Test {
    view_test_env env; // before the frame
    CHayaApp app;      // answers the Help commands
    CMainFrame frame;
};

TEST_F(frame_fixture, EveryMenuCommandOfTheTableHasOneItemWithItsText) {
    std::set<int> seen;
    for (const menu_entry& e : main_menu_template()) {
        if (e.kind != menu_entry_kind::item)
            continue;
        // insert().second is false for an id already in the set, so an id used by two menu items
        // fails here.
        EXPECT_TRUE(seen.insert(e.id).second) << "duplicate id " << e.id;
        QAction* action = frame.MenuAction(e.id);
        ASSERT_NE(action, nullptr) << e.id;
        EXPECT_EQ(action->text().toStdString(), e.text);
    }
    QStringList titles;
    for (QAction* top : frame.menuBar()->actions())
        titles << top->text();
    // Joining the titles checks their order and number as well as their text, with the & that
    // marks each access key.
    EXPECT_EQ(titles.join(" ").toStdString(), "ファイル(&F) 対局(&P) 解析(&A) 盤面編集(&E) 定跡(&J) 表示(&V) ヘルプ(&H)");
}

TEST_F(frame_fixture, InitialStatesOfMenusToolbarAndPanes) {
    // Commands that work now are enabled; commands of later parts are present but grey.
    for (int id : {40011, 40014, 57664, 40076, 59392, 59393, 40005})
        EXPECT_TRUE(frame.IsCommandEnabled(id)) << id;
    for (int id : {40032, 40015, 40017, 40090, 40112, 40077})
        EXPECT_FALSE(frame.IsCommandEnabled(id)) << id;
    // The 表示 marks follow the panes from the start: the record window comes up with the window.
    EXPECT_FALSE(frame.IsCommandChecked(cmd::view_kifu_window)) << "not shown yet";
    frame.View()->Side().ShowKifuWindow();
    // The mark goes on although the menu command was not triggered: it follows the pane itself,
    // however that was shown.
    EXPECT_TRUE(frame.IsCommandChecked(cmd::view_kifu_window));
    EXPECT_FALSE(frame.IsCommandChecked(cmd::view_think_window));
    EXPECT_FALSE(frame.IsCommandChecked(cmd::view_eval_graph));
    frame.View()->Side().ShowEvalGraph();
    EXPECT_TRUE(frame.IsCommandChecked(cmd::view_eval_graph));
    for (int id : {40036, 40037, 40038, 40090})
        EXPECT_TRUE(frame.IsButtonIndeterminate(id)) << id;
    for (int id : {57601, 40034, 40086, 40093})
        EXPECT_FALSE(frame.IsButtonIndeterminate(id)) << id;
    EXPECT_EQ(frame.PaneText(turn_pane_id), "　先手番");

    int buttons = 0;
    // Separators are actions of the toolbar too; each adds 0, so the sum counts only real buttons.
    for (QAction* a : frame.ToolBar()->actions())
        buttons += !a->isSeparator();
    EXPECT_EQ(buttons, 19);
    EXPECT_FALSE(frame.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(frame.windowTitle(), QString::fromUtf8("疾風16"));
}

TEST_F(frame_fixture, MenuSetSwitchesOnlyHandledCommandsOn) {
    CHayaView* view = frame.View();
    view->EnableMenuSet(false);
    EXPECT_FALSE(frame.IsCommandEnabled(cmd::app_exit));
    view->EnableMenuSet(true);
    EXPECT_TRUE(frame.IsCommandEnabled(cmd::app_exit));
    EXPECT_TRUE(frame.IsCommandEnabled(cmd::file_open));
    // A menu command without a handler yet stays grey (the first such one of the viewing menu, when any is left).
    for (int id = 40142; id <= 40182; ++id)
        if (frame.MenuAction(id) && !frame.HandlesCommand(id)) {
            // The menu set was switched on just above, so a grey item here shows that the switch
            // passes over commands nobody handles.
            EXPECT_FALSE(frame.IsCommandEnabled(id)) << id << ": no handler yet: stays grey";
            break;
        }
    view->SetToolbarIndeterminate(true);
    EXPECT_TRUE(frame.IsButtonIndeterminate(40093));
    view->SetToolbarIndeterminate(false);
    EXPECT_FALSE(frame.IsButtonIndeterminate(40093));
    // This button is indeterminate from the start, and switching the toolbar set on and off again
    // must not clear it.
    EXPECT_TRUE(frame.IsButtonIndeterminate(40036)) << "outside the toolbar set";
}

TEST_F(frame_fixture, ThinkWindowCommandTogglesWindowAndMark) {
    DebugWindowThread window;
    // Start() makes the window but leaves it hidden; GetDebugWindow() gives it until Stop(), and
    // null after that.
    window.Start();
    ASSERT_NE(GetDebugWindow(), nullptr);
    EXPECT_FALSE(GetDebugWindow()->isVisible());
    frame.MenuAction(cmd::view_think_window)->trigger();
    EXPECT_TRUE(frame.IsCommandChecked(cmd::view_think_window));
    EXPECT_TRUE(GetDebugWindow()->isVisible());
    // Its close box goes through the same command: hidden, unchecked, not destroyed.
    GetDebugWindow()->close();
    EXPECT_FALSE(frame.IsCommandChecked(cmd::view_think_window));
    EXPECT_FALSE(GetDebugWindow()->isVisible());
    window.Stop();
    EXPECT_EQ(GetDebugWindow(), nullptr);
}

TEST_F(frame_fixture, SecondCopyRequestsAreAnsweredByTheView) {
    scratch_folder files;
    std::string kif = files.file("game 1.kif", 10);
    auto ask = [&](std::uint32_t kind, const std::string& data) {
        // The message only borrows the bytes of data. The callers pass temporaries that are gone
        // once ask() returns, so a file opened later from the event loop needs the window's own
        // copy of the path.
        copy_data_message message{kind, static_cast<std::uint32_t>(data.size()), data.empty() ? nullptr : data.data()};
        return frame.OnCopyData(&message);
    };
    // Being static, the list can be used by a handler that captures nothing; it also outlives the
    // test, hence the clear before use.
    static std::vector<std::string> boxes;
    boxes.clear();
    set_message_box_handler([](const message_box_request& r) {
        boxes.push_back(r.caption + "|" + r.text);
        return IDOK;
    });
    EXPECT_EQ(ask(0, ""), 1) << "idle";
    // Adding the char '\0' appends a real NUL byte that the size counts; adding the literal "\0"
    // would append nothing.
    EXPECT_EQ(ask(1, "\"" + kif + "\"" + '\0'), 1);
    EXPECT_EQ(frame.View()->LastOpenedFile(), "") << "the answer comes first; the file is opened from a queued call";
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.View()->LastOpenedFile(), kif) << "quotes stripped";
    const std::string missing = files.folder() + "missing.kif";
    boxes.clear();
    EXPECT_EQ(ask(1, missing + '\0'), 1) << "a missing file is still answered TRUE";
    EXPECT_TRUE(boxes.empty()) << "no box inside the second copy's request";
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.View()->LastOpenedFile(), missing) << "handed to the opening, which says why it cannot";
    // The handler stays until the queued opening has run, because a box about the missing file
    // would come from there and not from the request.
    set_message_box_handler(nullptr);
    // Kind 0 without data was answered 1 while idle; kind 1 needs a path, so the same empty
    // message gets 0.
    EXPECT_EQ(ask(1, ""), 0) << "no data";
    frame.View()->SetMode(ViewMode::game_running);
    EXPECT_EQ(ask(0, ""), 0) << "in a game";
    EXPECT_EQ(ask(1, kif + '\0'), 0);
    EXPECT_EQ(ask(2, std::string(232, '\0')), 0) << "a story block is taken only in story mode";
    frame.View()->SetMode(ViewMode::idle);
}

TEST_F(frame_fixture, CloseIsRefusedWhileTheViewIsBusy) {
    frame.show();
    frame.View()->SetMode(ViewMode::game_running);
    // A Qt event starts out accepted, so isAccepted() turns false only when the window ignores it.
    // Sending the event by hand asks for that answer without the hiding that QWidget::close()
    // does.
    QCloseEvent refused;
    QApplication::sendEvent(&frame, &refused);
    EXPECT_FALSE(refused.isAccepted());
    frame.View()->SetMode(ViewMode::idle);
    QCloseEvent accepted;
    QApplication::sendEvent(&frame, &accepted);
    EXPECT_TRUE(accepted.isAccepted());
}

TEST_F(frame_fixture, DroppedFileIsOpened) {
    scratch_folder files;
    std::string kif = files.file("dropped.kif", 10);
    EXPECT_FALSE(frame.OnDropFiles({QUrl("https://example.org/a.kif")}));
    // A remote address alone is refused, but in a mixed list it is passed over and the local file
    // is taken. The file is opened within the call, so no event processing is needed before the
    // check.
    EXPECT_TRUE(frame.OnDropFiles({QUrl("https://example.org/a.kif"), QUrl::fromLocalFile(QString::fromStdString(kif))}));
    EXPECT_EQ(frame.View()->LastOpenedFile(), kif);
}

TEST_F(frame_fixture, StatusTextAndViewAccessors) {
    EXPECT_EQ(GetView(), frame.View());
    EXPECT_EQ(GetViewHwnd(), frame.View()->handle());
    frame.View()->SetStatusText("あなたの手番です");
    EXPECT_EQ(frame.MessageText(), "あなたの手番です");
    EXPECT_EQ(frame.MenuAction(40040)->statusTip().toStdString(), "次の一手を調べる");
}

TEST_F(frame_fixture, PicturesAreDrawn) {
    frame.show();
    QImage shot = frame.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The picture is kept only when the variable is set; no check depends on it.
    if (const char* path = std::getenv("HAYATEBAN_SCREENSHOT"))
        shot.save(QString::fromLocal8Bit(path));
    // The buttons carry our own drawn pictures.
    QImage open = frame.ToolBar()->actions().at(0)->icon().pixmap(20, 20).toImage();
    QImage help = frame.ToolBar()->actions().last()->icon().pixmap(20, 20).toImage();
    EXPECT_NE(open, help);
    // Two pictures also differ when one of them is blank, so a pixel near the top middle of the
    // first must not be fully transparent.
    EXPECT_NE(open.pixelColor(10, 3).alpha(), 0) << "the picture is not empty";
}

} // namespace
