// The ponder thread: while the human thinks, the engine predicts the human's likely moves one after another
// and searches its answer to each, so that a predicted move is answered at once.
#include "core/movegen.h"
#include "game/engine_turn.h"
#include "game/levels.h"
#include "game/play_style.h"
#include "game/settings.h"
#include "game/think_controller.h"
#include "platform/debug_log.h"
#include "platform/threads.h"
#include "records/notation.h"
#include "search/trans_table.h"

void ThinkController::PonderMain() {
    const ThinkViewState& view = *env_.view_state;
    if (teaching_ || view.master_dojo_mate) return;
    const int e = board_.side() + 1;  // the engine's side index: the human is to move
    const PlayStyle style = TurnPlayStyle(view, -e, env_.ini_path);
    const std::string style_book = style.GetBookFileName(view.user_book);
    const TurnContext turn = Context(e);
    OpenBook(ThinkBookPath(view, turn, style_book, env_.program_folder));
    const bool learning = env_.settings != nullptr ? env_.settings->learn.load() != 0 : true;

    predicted_moves_.fill(0);
    move_list predicted;
    for (int i = 0; i < kPredictions; ++i) {
        pondering_move_ = 0;
        DebugLog() << "相手の手を予想します" << std::endl;
        searcher_.forbid_moves(board_, predicted);
        move_list line;
        searcher_.search(board_, static_cast<int>(strength_[e] - 200), line, 0, 0, 0, 0xffffffffu, true, true, nullptr, 0);
        searcher_.new_search();
        if (searcher_.control().stop.is_raised() || line.empty() || is_null_move(line.first()->move)) break;
        const move_word m = line.first()->move;
        // A move that is not legal here (a book's, say) is no prediction: an answer to it would be searched on a
        // position that cannot arise.
        if (!is_fully_legal(board_, m)) break;
        // With every other move forbidden the search falls back on a predicted one: the moves have run out.
        bool repeated = false;
        for (const auto* p = predicted.first(); p != predicted.sentinel(); p = p->next)
            repeated = repeated || move_body(p->move) == move_body(m);
        if (repeated) break;
        DebugLog() << "予想手 " << move_to_text(m) << "に対して.." << std::endl;

        board_.do_move(m);
        StoreGameHistory(e);
        if (learning) learn_.to_trans_table(board_.key(), searcher_.trans_table(), NearestLevel(strength_[e]));
        // Repetition guard, one ply deeper than the think thread's: the engine's own move that led into a
        // repetition in which it lost material is not played again.
        ForbidRepetitionLoss(2);
        const std::array<int, 4> weights = TurnStyleWeights(view, turn, style);
        move_list answer;
        const int v = searcher_.search(board_, static_cast<int>(strength_[e]), answer, 0, 0, 0, opening_mask_[e],
                                       TurnProbesBook(view, turn), true, weights.data(), m);
        board_.undo_move();
        if (searcher_.control().stop.is_raised()) {
            pondering_move_ = m;
            break;
        }
        // No answer at all: the predicted move mates.
        DebugLog() << (answer.empty() ? std::string("予想手で詰みです") : "最善手は " + move_to_text(answer.first()->move))
                   << std::endl << std::endl;
        std::vector<move_word> answer_line;
        for (const auto* p = answer.first(); p != answer.sentinel(); p = p->next) answer_line.push_back(p->move);
        StorePrediction(i, m, answer_line, v);
        predicted.push_back(m);
        searcher_.new_search();
        // The root's own entry goes, so the next prediction search starts afresh instead of replaying it.
        searcher_.trans_table().remove(board_.key());
    }
    // The predictions are no longer forbidden: pondering started again on this position (after 中断 and 再開)
    // would otherwise find its best moves forbidden, predict worse ones, and with few moves none at all.
    searcher_.allow_moves(board_, predicted);
    // The style's book again, as the think thread leaves it (the standard book for a style without one).
    OpenBook(style_book.empty() ? env_.program_folder + "original.hjs" : style_book);
}
