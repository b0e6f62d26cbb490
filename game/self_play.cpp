#include "game/self_play.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/game_setup.h"
#include "game/headless_view.h"
#include "game/levels.h"
#include "game/repetition.h"
#include "game/think_controller.h"

namespace {

constexpr int kDrawLoser = 999;
constexpr int kReasonMate = 1;
constexpr int kReasonRepetition = 3;
constexpr int kReasonPerpetualCheck = 5;

}  // namespace

bool FourfoldRepetition(const kifu_tree& record, int& loser, int& reason) {
    const kifu_node* last = &record.root();
    while (last->next() != nullptr) last = last->next();
    if (last == &record.root() || last->kind != node_move) return false;
    const int mover = last->move.to.owner();
    switch (DetectRepetition(RepetitionLine(record))) {
    case repetition_result::none:
        return false;
    case repetition_result::mover_loses:
        loser = mover, reason = kReasonPerpetualCheck;
        break;
    case repetition_result::side_to_move_loses:
        loser = ~mover, reason = kReasonPerpetualCheck;
        break;
    case repetition_result::draw:
        loser = kDrawLoser, reason = kReasonRepetition;
        break;
    }
    return true;
}

SelfPlayResult PlayEngineGame(ThinkController& controller, HeadlessView& view, const SelfPlayOptions& options) {
    GameSetup setup;
    setup.handicap = 0;
    for (int i = 0; i < 2; ++i) {
        setup.player_kind[i] = options.outside && i == options.outside_side ? GameSetup::kHuman : GameSetup::kComputer;
        setup.strength[i] = LevelRating(options.level[i]);
        setup.name[i] = std::string(LevelName(options.level[i]));
        setup.main_time[i] = -1;
        setup.opening_mask[i] = options.opening_mask;
    }
    setup.search_threads = options.threads;
    controller.SetPlayers(setup);
    controller.Reset(0, false);
    for (move_word m : options.opening) controller.ApplyMove({m});

    SelfPlayResult result;
    result.result_code = result_suspended;
    // The outside player's turn is a human turn answered at once with its move.
    auto start_turn = [&] {
        if (!controller.StartThink(options.move_ms)) return false;
        if (!options.outside || side_index(controller.board().side()) != options.outside_side) return true;
        move_word move = 0;
        bool resign = false;
        std::vector<move_word> moves;
        for (const kifu_node* p = controller.record().root().next(); p != nullptr; p = p->next())
            if (p->kind == node_move) moves.push_back(p->engine_move());
        if (!options.outside(controller.board(), moves, move, resign)) {
            controller.AbortThink();
            result.outside_failed = true;
            return false;
        }
        return controller.OnOpponentMove(move, resign);
    };
    bool running = start_turn();
    while (running) {
        view_message m;
        if (!view.WaitMessage(m, options.stall)) {
            controller.AbortThink();
            break;
        }
        switch (m.msg) {
        case WM_TIMER:
            if (m.wparam == TIMER_THINK_LIMIT) ThinkLimitTimerProc(controller);
            break;
        case UM_THINK_DONE:
            controller.OnThinkDone();
            break;
        case UM_MOVE_MADE: {
            ++result.moves;
            if (EndGameAfterMove(controller, view, m.lparam)) break;
            if (result.moves >= options.max_moves) running = false;
            else running = start_turn();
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
    FinishHeadlessGame(controller, result);
    return result;
}

bool EndGameAfterMove(ThinkController& controller, HeadlessView& view, lparam_t mate) {
    // The game loop ends a game by sending UM_GAME_OVER to its own view.
    int loser = 0, reason = 0;
    if (mate != 0) send_message(view.handle(), UM_GAME_OVER, controller.board().side(), kReasonMate);
    else if (FourfoldRepetition(controller.record(), loser, reason))
        send_message(view.handle(), UM_GAME_OVER, loser, reason);
    else return false;
    return true;
}

void TakeGameOver(const view_message& m, SelfPlayResult& result) {
    result.game_over = true;
    result.loser = static_cast<int>(m.wparam);
    result.reason = static_cast<int>(m.lparam);
}

void FinishHeadlessGame(ThinkController& controller, SelfPlayResult& result) {
    if (result.game_over) result.result_code = result.loser == kDrawLoser ? result_repetition : result_resign;
    // The result node, as the game-end handler appends it; a resignation names the loser.
    const int side = result.result_code == result_resign ? result.loser : 0;
    kifu_node* node = controller.current_node()->add_child(
        kifu_node_data::set_result_side(node_result, result.result_code, side), true);
    controller.GotoNode(node);
}

void EloEstimate(int wins, int draws, int losses, double& elo, double& margin) {
    elo = margin = 0;
    const double n = wins + draws + losses;
    if (n <= 0) return;
    const double score = std::clamp((wins + 0.5 * draws) / n, 0.5 / n, 1 - 0.5 / n);
    elo = -400 * std::log10(1 / score - 1);
    const double variance = (wins * (1 - score) * (1 - score) + draws * (0.5 - score) * (0.5 - score) +
                             losses * score * score) / n;
    // The interval of the score, carried to Elo through the slope of the logistic curve.
    const double score_margin = 1.96 * std::sqrt(variance / n);
    margin = 400 / std::log(10.0) * score_margin / (score * (1 - score));
}
