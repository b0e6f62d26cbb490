#include "game/link_game.h"

#include <iostream>
#include <thread>

#include "game/game_setup.h"
#include "game/haya_sio.h"
#include "game/headless_view.h"
#include "game/levels.h"
#include "game/think_controller.h"

namespace {

constexpr unsigned kClockTimer = 1001;

}  // namespace

HeadlessLinkHost::HeadlessLinkHost(ThinkController& controller) : controller_(controller) {}

HeadlessLinkHost::~HeadlessLinkHost() = default;

int HeadlessLinkHost::LinkSideToMove() { return controller_.board().side(); }

void HeadlessLinkHost::LinkShownPieces(piece_list& out) { controller_.board().get_position(out); }

bool HeadlessLinkHost::LinkIsLegal(move_word move) {
    piece_list pieces;
    controller_.board().get_position(pieces);
    return LinkMoveIsLegal(pieces, controller_.board().side(), move);
}

void HeadlessLinkHost::LinkMakeMove(move_word move) {
    if (controller_.OnOpponentMove(move, false)) mode = ViewMode::move_being_applied;
}

void HeadlessLinkHost::LinkSideLoses(int side) {
    controller_.AbortThink();
    over = true;
    loser = side;
    mode = ViewMode::idle;
}

void HeadlessLinkHost::LinkRefuse(const char* text) {
    controller_.AbortThink();
    refusals.emplace_back(text);
    mode = ViewMode::idle;
}

SelfPlayResult PlayLinkGame(ThinkController& controller, HeadlessView& view, LinkSession& link,
                            const LinkGameOptions& options) {
    GameSetup setup;
    setup.handicap = 0;
    const int engine = side_index(options.engine_side);
    for (int i = 0; i < 2; ++i) {
        setup.player_kind[i] = i == engine ? GameSetup::kComputer : GameSetup::kHuman;
        setup.strength[i] = LevelRating(options.level);
        setup.name[i] = i == engine ? std::string(LevelName(options.level)) : "link";
        setup.main_time[i] = -1;
    }
    setup.search_threads = options.threads;
    controller.SetPlayers(setup);
    controller.Reset(0, false);
    link.StartGame(setup.player_kind, false);

    HeadlessLinkHost host(controller);
    SelfPlayResult result;
    result.result_code = result_suspended;
    bool running = controller.StartThink(options.move_ms);
    set_timer(view.handle(), kClockTimer, 100);
    // The clock timer's ticks are no sign of life: only a line from the peer or a step of the game is.
    auto last_event = std::chrono::steady_clock::now();
    while (running) {
        view_message m;
        const bool got = view.WaitMessage(m, options.stall);
        if (got && m.msg != WM_TIMER) last_event = std::chrono::steady_clock::now();
        if (std::chrono::steady_clock::now() - last_event >= options.stall) {
            std::cerr << "link game: nothing happened for " << options.stall.count() << " ms\n";
            controller.AbortThink();
            break;
        }
        if (!got) continue;
        switch (m.msg) {
        case WM_TIMER: {
            if (m.wparam == TIMER_THINK_LIMIT) ThinkLimitTimerProc(controller);
            if (m.wparam != kClockTimer) break;
            if (options.pump) options.pump();
            if (host.mode != ViewMode::game_running) break;
            // A line that changed nothing (a comment, a chat) is no sign of life either: a chatty peer that never
            // moves must still reach the stall limit.
            const auto relevant = [&] { return link.counts().lines - link.counts().ignored; };
            const int before = relevant();
            const LinkAction action = link.Poll(host);
            if (relevant() != before) last_event = std::chrono::steady_clock::now();
            if (action == LinkAction::none && !link.channel().is_open()) {
                std::cerr << "link game: the link is closed\n";
                result.link_lost = true;
                running = false;
            } else if (host.over) {
                result.game_over = true;
                result.loser = host.loser;
                running = false;
            } else if (!host.refusals.empty()) {
                std::cerr << "link game: " << host.refusals.back() << "\n";
                running = false;
            }
            break;
        }
        case UM_THINK_DONE: {
            host.mode = ViewMode::move_being_applied;
            const int mover = controller.board().side();
            controller.OnThinkDone();
            if (!controller.resign_flag()) link.SendEngineMove(mover, controller.LastMove(), true);
            break;
        }
        case UM_MOVE_MADE: {
            ++result.moves;
            if (EndGameAfterMove(controller, view, m.lparam)) break;
            if (result.moves >= options.max_moves) running = false;
            else {
                host.mode = ViewMode::game_running;
                running = controller.StartThink(options.move_ms);
            }
            break;
        }
        case UM_GAME_OVER:
            TakeGameOver(m, result);
            running = false;
            break;
        default:
            break;
        }
    }
    kill_timer(view.handle(), kClockTimer);
    controller.AbortThink();
    if (result.game_over) link.GameOver(result.loser);
    // The peer sends "%TORYO" when it sees its own side lose (mate): take it now, so that it cannot reach the
    // next game after that game has started.
    if (result.game_over && result.loser == link.link_side() && !host.over) {
        const auto give_up = std::chrono::steady_clock::now() + options.settle;
        int dropped = 0;
        while (dropped == 0 && link.channel().is_open() && std::chrono::steady_clock::now() < give_up) {
            if (options.pump) options.pump();
            dropped = link.channel().DropWaiting(IsStaleResultWord);
            if (dropped == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    FinishHeadlessGame(controller, result);
    return result;
}
