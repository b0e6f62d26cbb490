#include "learn/engine_teacher.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/movegen.h"
#include "core/sfen.h"
#include "search/search_rules.h"
#include "search/searcher.h"

bool mover_score_after(int value_after, std::int16_t& score, int move_plies) {
    const int size = std::abs(value_after);
    if (size > PAWN_DROP_MATE) return false;
    if (size >= -NOT_LOSING) {
        // 99999 - ply is a mate at that ply of the searched line; the move itself is one more.
        const int plies = std::max((size >= MATED_AT ? 0 : MATED_AT - size) + move_plies, 1);
        score = stored_score(true, value_after > 0 ? -plies : plies);
        return true;
    }
    score = stored_score(false, -value_after);
    return true;
}

move_scorer deeper_search_scorer(Searcher& searcher, int budget) {
    searcher.new_game();
    return [&searcher, budget](shogiban& board, move_word move, std::int16_t& score) {
        auto after = std::make_unique<shogiban>(board);
        after->do_move(move);
        if (has_no_legal_move(*after)) {
            score = stored_score(true, 1);
            return true;
        }
        if (searcher.control().stop_requested()) return false;
        move_list pv;
        const int first_view = searcher.search(*after, budget - 100, pv);
        const int value = after->side() == FIRST ? first_view : -first_view;
        return !searcher.control().stop_requested() && mover_score_after(value, score);
    };
}

bool score_played_game(const std::vector<move_word>& moves, int unscored, game_result result, std::uint8_t teacher,
                       const move_scorer& scorer, position_game& game, std::string& error) {
    game = {};
    game.result = result;
    game.teacher[0] = game.teacher[1] = teacher;
    auto board = std::make_unique<shogiban>();
    for (std::size_t ply = 0; ply < moves.size(); ++ply) {
        const move_word m = moves[ply];
        const std::string text = move_to_usi(m);
        if (!is_fully_legal(*board, m)) {
            error = "ply " + std::to_string(ply + 1) + ": " + text + " is not legal";
            return false;
        }
        std::int16_t score = kNoScore;
        if (static_cast<int>(ply) >= unscored && !scorer(*board, m, score)) {
            error = "ply " + std::to_string(ply + 1) + ": no score for " + text;
            return false;
        }
        game.moves.push_back(encode_usi_move(text));
        game.scores.push_back(score);
        board->do_move(m);
    }
    return true;
}

game_result judged_result(const position_game& game, int margin) {
    const std::size_t n = game.scores.size();
    if (n < 2 || game.scores[n - 1] == kNoScore || game.scores[n - 2] == kNoScore) return drawn;
    // Scores are the mover's: the first player's own at even plies.
    auto first_view = [&](std::size_t ply) { return ply % 2 == 0 ? game.scores[ply] : -game.scores[ply]; };
    const int last = first_view(n - 1), before = first_view(n - 2);
    if (last >= margin && before >= margin) return first_won;
    if (last <= -margin && before <= -margin) return second_won;
    return drawn;
}
