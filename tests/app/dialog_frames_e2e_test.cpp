// Message boxes and small dialogs under a real window manager (openbox, started with its own display by
// with_openbox.sh): a box is a plain dialog that cannot be maximised, wide enough for its whole title beside the
// manager's buttons, and it stays over the main window's middle when the window changes its size while the box is
// up (a game start fits the frame to its panes after its box shows). Screenshots go to test-output/dialogs/.
#include "display/chudan_dialog.h"
#include "platform/gui/dialog_frame.h"
#include "platform/gui/gui_services.h"
#include "view_game_support.h"
#include "x_tools.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace view_game_support;

// How long a check waits for the window manager: on a loaded machine its answers take seconds.
constexpr int kSettleMs = 10000;

void pump_for(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The actions the window manager allows on a window (_NET_WM_ALLOWED_ACTIONS), as xprop prints them.
QString allowed_actions(const QWidget* w) {
    return run_tool("xprop", {"-id", QString::number(w->winId()), "_NET_WM_ALLOWED_ACTIONS"});
}

// The distance between the middles of two frames, the larger of the two axes.
int off_centre(const QRect& a, const QRect& b) {
    const QPoint d = a.center() - b.center();
    return std::max(std::abs(d.x()), std::abs(d.y()));
}

struct dialog_frames : game_window_fixture {
    std::filesystem::path out = std::filesystem::path(HAYATEBAN_TEST_OUTPUT) / "dialogs";

    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb" || !std::getenv("HAYATEBAN_WITH_WM"))
            GTEST_SKIP() << "needs with_openbox.sh";
        std::filesystem::create_directories(out);
        // A box stays up for the checks (it closes itself after 20 s should a check never come).
        setenv("HAYATEBAN_AUTO_CLOSE_MESSAGE_BOXES", "20000", 1);
        make({1920, 1080}, true);
        // Real boxes, not the recorded ones the fixture installs.
        install_gui_services();
        ASSERT_TRUE(pump_until([&] { return frame->isVisible() && frame->windowHandle()->isExposed(); }, kSettleMs));
        pump_for(500);
    }
    void shoot(const std::string& name) {
        pump_for(300);
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString((out / name).string())));
    }
    // Runs `act` on the dialog of type D once it is shown and framed by the window manager (`act` closes it).
    template <class D>
    void when_framed(std::function<void(D&)> act) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, act] {
            auto* dialog = dynamic_cast<D*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            // Framed: the manager has put its title bar round it and lists what it allows.
            pump_until([&] { return dialog->frameGeometry() != dialog->geometry() && !allowed_actions(dialog).isEmpty(); },
                       kSettleMs);
            pump_for(300);
            act(*dialog);
        });
        poll->start(20);
    }
    // A plain dialog: no minimise or maximise hint of ours, and the manager offers no maximise.
    void expect_plain(const QDialog& d, const std::string& what) {
        EXPECT_EQ(d.windowType(), Qt::Dialog) << what;
        EXPECT_FALSE(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) << what;
        const QString actions = allowed_actions(&d);
        EXPECT_FALSE(actions.contains("MAXIMIZE")) << what << ": " << actions.toStdString();
        EXPECT_GE(d.frameGeometry().width(), TitleFitWidth(d)) << what << ": the title is cut";
    }
};

TEST_F(dialog_frames, AStartBoxIsPlainShowsItsTitleAndFollowsTheWindow) {
    bool checked = false;
    when_framed<QMessageBox>([&](QMessageBox& box) {
        expect_plain(box, "対局開始");
        // Shown over the window's middle (Qt places it by the window's inside, below the title bar).
        EXPECT_LE(off_centre(box.frameGeometry(), frame->frameGeometry()), 30);
        shoot("start_box.png");
        // The window narrows by 504 pixels while the box is up, as a frame fitting its panes for a game does.
        const QRect before = frame->frameGeometry();
        frame->resize(frame->width() - 504, frame->height());
        pump_until([&] { return frame->frameGeometry().width() < before.width() - 400; }, kSettleMs);
        pump_until([&] { return off_centre(box.frameGeometry(), frame->frameGeometry()) <= 2; }, kSettleMs);
        EXPECT_LE(off_centre(box.frameGeometry(), frame->frameGeometry()), 2)
            << "the box stays over the window's middle, not the old width's";
        shoot("start_box_after_shrink.png");
        checked = true;
        box.defaultButton()->click();
    });
    // A character game's start text is narrow: the title still shows whole.
    message_box("先手 あなた\n\n vs \n\n後手 葵\n\nの対局を始めます", "対局開始", MB_OK, view->handle());
    EXPECT_TRUE(checked);
}

TEST_F(dialog_frames, TheHintsWaitingBoxIsAPlainFixedDialog) {
    CChudanDialog box(frame.get());
    bool checked = false;
    when_framed<CChudanDialog>([&](CChudanDialog& d) {
        expect_plain(d, "次の一手思考中");
        shoot("hint_box.png");
        checked = true;
        d.AbortButton()->click();
    });
    box.ShowMessage("次の一手思考中", "次の一手を思考中です");
    EXPECT_TRUE(checked);
}

}  // namespace
