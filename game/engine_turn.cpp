/*
 * Settles one engine turn's choices by testing flags in a fixed order, where the first match
 * decides. The functions keep no state and work only from the view, the turn context, the style
 * and the board passed in, so they can be called in any order.
 */
#include "game/engine_turn.h"

#include "core/shogiban.h"
#include "game/play_style.h"
#include "game/think_controller.h"
#include "search/searcher.h"
#include "search/see.h"

std::string ThinkBookPath(const ThinkViewState& view, const TurnContext& turn, const std::string& style_book,
                          const std::string& program_folder) {
    if (view.dojo) return program_folder + "kifuu/kishi_hash." + std::to_string(view.dojo_opponent) + ".hjs";
    // Player books count from 1 because 0 means none, so book 3 opens kishi_hash.2.hjs; the dojo
    // opponent's number above is used unshifted.
    if (turn.player_book > 0) return program_folder + "kifuu/kishi_hash." + std::to_string(turn.player_book - 1) + ".hjs";
    if (turn.teaching || view.rated || style_book.empty()) return program_folder + "original.hjs";
    if (view.master_dojo_mate) return program_folder + "meijindojo/tsume/joseki.hjs";
    return style_book;
}

std::array<int, 4> TurnStyleWeights(const ThinkViewState& view, const TurnContext& turn, const PlayStyle& style) {
    if (view.view_mode == ViewMode::game_running && !turn.teaching && !view.dojo && !view.rated) return style.StyleWeights();
    return {64, 64, 64, 64};
}

bool TurnProbesBook(const ThinkViewState& view, const TurnContext& turn) {
    if (turn.teaching || view.dojo || turn.human_plays) return true;
    // With the default joseki_max of 40 the book is probed at ply 39 but no longer at ply 40.
    return turn.ply < turn.joseki_max;
}

bool ResignsByMove(const shogiban& board, move_word first) {
    if (is_null_move(first)) return true;
    // The marker and drops leave before move_from is read, since neither moves a piece off a board
    // square.
    if (first == BOOK_MARKER || is_drop(first)) return false;
    const int from = move_from(first);
    const int to = move_to(first);
    const int piece = board.piece_at(from);
    if (piece >= 0 && is_pin_or_line(board, piece, to)) return true;
    return board.kind_at(from) == KING && board.count_attackers(to, ~board.side()) > 0;
}

PlayStyle TurnPlayStyle(const ThinkViewState& view, int side_word, const std::string& ini_path) {
    if (view.character_game && view.character_style.side == side_word) return view.character_style;
    return ini_path.empty() ? PlayStyle(side_word) : LoadPlayStyle(side_word, ini_path);
}
