#pragma once
// What the game tests of the main window share: recorded message boxes, the game dialog answered once it shows,
// the user's move handed over as the board input hands it over, and the moves of the record's line.
#include "app/app_globals.h"
#include "app/haya_app.h"
#include "app/haya_view.h"
#include "app/main_frame.h"
#include "core/movegen.h"
#include "core/sfen.h"
#include "platform/gui/message_box.h"
#include "game/user_ini.h"
#include "play/play_dialog.h"
#include "view_test_env.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace view_game_support {

inline std::vector<message_box_request> g_boxes;

inline int record_box(const message_box_request& request) {
    g_boxes.push_back(request);
    return default_answer(request.flags);
}

inline bool box_said(const std::string& caption, const std::string& text) {
    return std::any_of(g_boxes.begin(), g_boxes.end(),
                       [&](const message_box_request& b) { return b.caption == caption && b.text == text; });
}

// The text of the last box shown with `caption`, empty when there was none.
inline std::string box_text(const std::string& caption) {
    for (auto b = g_boxes.rbegin(); b != g_boxes.rend(); ++b)
        if (b->caption == caption)
            return b->text;
    return {};
}

// Presses a button of the game dialog once it is shown.
inline void press_when_shown(int button) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, button] {
        auto* dialog = dynamic_cast<CPlayDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        static_cast<QPushButton*>(dialog->Item(button))->click();
    });
    poll->start(10);
}

// Runs `act` on the modal dialog of type D once it is shown (`act` closes it).
template <class D>
void when_shown(std::function<void(D&)> act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        auto* dialog = dynamic_cast<D*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        act(*dialog);
    });
    poll->start(10);
}

// Presses a button of the dialog of type D once it is shown, counting the showing in `shown`.
template <class D>
void press_in(int button, int* shown = nullptr) {
    when_shown<D>([button, shown](D& d) {
        if (shown)
            ++*shown;
        static_cast<QPushButton*>(d.Item(button))->click();
    });
}

// The first of the moves (USI) that is legal now, played as the board input plays the user's move: the clock
// timer stops and the view applies it. Returns the move played, empty when none was legal.
inline std::string user_plays(CHayaView& view, const std::vector<std::string>& candidates) {
    ThinkController& c = *view.Controller();
    move_list moves;
    // The position comes from the game's record: the controller's own board is the ponder thread's to use
    // while the user is to move.
    const auto legal_now = [&] {
        shogiban copy;
        c.record().set_up_board(copy);
        for (const kifu_node* node = c.record().root().next(); node; node = node->next())
            if (node->kind == node_move)
                copy.do_move(node->engine_move());
        moves.clear();
        generate_legal_moves(copy, moves);
        for (const auto* p = moves.first(); p != moves.sentinel(); p = p->next)
            if (std::find(candidates.begin(), candidates.end(), move_to_usi(p->move)) != candidates.end())
                return true;
        return false;
    };
    // The user's turn may still be on its way through the event queue (a start box, a posted step).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(c.busy() && legal_now()) && std::chrono::steady_clock::now() < deadline)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    legal_now();
    for (const std::string& text : candidates) {
        for (const auto* p = moves.first(); p != moves.sentinel(); p = p->next) {
            if (move_to_usi(p->move) != text)
                continue;
            kill_timer(view.handle(), TIMER_GAME_CLOCK);
            view.SetMode(ViewMode::move_being_applied);
            if (!c.OnOpponentMove(p->move, false))
                return {};
            return text;
        }
    }
    return {};
}

inline int line_moves(CHayaView& view) {
    int n = 0;
    for (const kifu_node* node = view.Controller()->record().root().next(); node; node = node->next())
        n += node->kind == node_move;
    return n;
}

inline void settle() {
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The application: on the display in the end-to-end executables (HAYATEBAN_ON_DISPLAY), even when the run asks
// the other window tests for offscreen.
inline QApplication& game_test_app() {
#ifdef HAYATEBAN_ON_DISPLAY
    return qt_display_test_app();
#else
    return qt_test_app();
#endif
}

// The main window over the pictures and weights the build made (HAYATEBAN_PROGRAM_FOLDER), with the engine at
// the lowest strength in [normal], message boxes recorded.
struct game_window_fixture : ::testing::Test {
    QApplication& qt = game_test_app();
    view_test_env env;
    screen_size saved_screen = g_screen_size;
    std::unique_ptr<CHayaApp> app;
    std::unique_ptr<CMainFrame> frame;
    CHayaView* view = nullptr;

    // Builds the window at the given screen size, the start-up board drawn; shown on a display.
    void make(screen_size screen, bool shown) {
        g_screen_size = screen;
        env.program.file("original.hjs", 9981628);
        for (const char* folder : {"bmp", "kifuu"})
            std::filesystem::create_directory_symlink(std::string(HAYATEBAN_PROGRAM_FOLDER) + folder,
                                                      env.program.path / folder);
        ASSERT_TRUE(WriteIniInt("normal", "level1", 0, env.ini()));
        app = std::make_unique<CHayaApp>();
        frame = std::make_unique<CMainFrame>();
        if (shown)
            frame->show();
        view = frame->View();
        view->StartInitialGame();
        if (shown) {
            view->Side().ShowKifuWindow();
            settle();
        }
        g_boxes.clear();
        set_message_box_handler(&record_box);
    }
    void TearDown() override {
        set_message_box_handler(nullptr);
        frame.reset();
        app.reset();
        g_screen_size = saved_screen;
    }
    int line_moves() { return view_game_support::line_moves(*view); }
    // 通常対局 from the menu, its dialog taken with OK (the settings stored in [normal]).
    void start_game_from_menu() {
        press_when_shown(1);
        frame->MenuAction(40005)->trigger();
        settle();
    }
};

} // namespace view_game_support
