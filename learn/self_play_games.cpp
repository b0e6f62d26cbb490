#include "learn/self_play_games.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>

#include "book/book_probe.h"
#include "core/movegen.h"
#include "core/sfen.h"
#include "learn/engine_teacher.h"

namespace {

std::tuple<std::uint32_t, std::uint32_t, std::uint32_t> key_tuple(const position_key& k) {
    return {k.low, k.high, static_cast<std::uint32_t>(k.hand)};
}

}  // namespace

opening_source::opening_source(joseki_file* book, std::uint64_t seed, const opening_settings& settings)
    : book_(book), seed_(seed), settings_(settings) {}

std::vector<move_word> opening_source::draw(int game, int attempt, position_key& end) const {
    std::seed_seq seq{static_cast<std::uint32_t>(seed_), static_cast<std::uint32_t>(seed_ >> 32),
                      static_cast<std::uint32_t>(game), static_cast<std::uint32_t>(attempt)};
    std::mt19937 rng(seq);
    auto board = std::make_unique<shogiban>();
    std::vector<move_word> moves;
    const int book_plies = static_cast<int>(rng() % static_cast<unsigned>(settings_.book_plies + 1));
    const auto never_forbidden = [](std::uint32_t) { return false; };
    for (int ply = 0; book_ && ply < book_plies; ++ply) {
        std::uint32_t chosen = 0;
        if (!choose_book_move(*book_, *board, 0, never_forbidden, rng, chosen)) break;
        moves.push_back(move_body(chosen));
        board->do_move(moves.back());
    }
    const int span = settings_.random_max - settings_.random_min + 1;
    const int random_plies = settings_.random_min + static_cast<int>(rng() % static_cast<unsigned>(span));
    for (int ply = 0; ply < random_plies; ++ply) {
        move_list legal;
        const int n = generate_legal_moves(*board, legal);
        if (n == 0) break;
        int pick = static_cast<int>(rng() % static_cast<unsigned>(n));
        for (const list_node& node : legal) {
            if (pick-- == 0) {
                moves.push_back(node.move);
                break;
            }
        }
        board->do_move(moves.back());
    }
    end = board->key();
    return moves;
}

const std::vector<move_word>& opening_source::opening(int game) {
    while (static_cast<int>(openings_.size()) <= game) {
        const int g = static_cast<int>(openings_.size());
        std::vector<move_word> moves;
        position_key end;
        bool fresh = false;
        for (int attempt = 0; attempt < settings_.attempts && !fresh; ++attempt) {
            moves = draw(g, attempt, end);
            fresh = !seen_.count(key_tuple(end));
        }
        if (!fresh) ++repeats_;
        seen_.insert(key_tuple(end));
        openings_.push_back(std::move(moves));
    }
    return openings_[game];
}

bool stored_root_value(int value, std::int16_t& score) {
    // The position after a move is searched as a root too: its value, negated and one ply longer in a mate,
    // is the mover's; a root value is stored as it is.
    return mover_score_after(-value, score, 0);
}

bool play_selfplay_game(const std::vector<move_word>& opening, const move_chooser& first, const move_chooser& second,
                        const game_settings& settings, position_game& game, std::string& error) {
    game = {};
    game.result = drawn;
    game.teacher[0] = game.teacher[1] = settings.teacher;
    auto board = std::make_unique<shogiban>();
    std::vector<position_key> history{board->key()};
    std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, int> seen{{key_tuple(board->key()), 1}};
    auto play = [&](move_word m, std::int16_t score) {
        game.moves.push_back(encode_usi_move(move_to_usi(m)));
        game.scores.push_back(score);
        board->do_move(m);
        history.push_back(board->key());
        return ++seen[key_tuple(board->key())];
    };
    for (move_word m : opening) {
        if (!is_fully_legal(*board, m)) {
            error = "opening ply " + std::to_string(game.moves.size() + 1) + ": " + move_to_usi(m) + " is not legal";
            return false;
        }
        play(m, kNoScore);
    }
    while (true) {
        const int ply = static_cast<int>(game.moves.size());
        const bool first_moves = board->side() == FIRST;
        if (has_no_legal_move(*board)) {
            game.result = first_moves ? second_won : first_won;
            return true;
        }
        if (ply >= settings.max_plies) {
            game.result = judged_result(game, settings.decisive);
            return true;
        }
        move_word m = 0;
        int value = 0;
        std::int16_t score = kNoScore;
        if (!(first_moves ? first : second)(*board, history, m, value) || !stored_root_value(value, score)) {
            error = "ply " + std::to_string(ply + 1) + ": no move";
            return false;
        }
        if (!is_fully_legal(*board, m)) {
            error = "ply " + std::to_string(ply + 1) + ": " + move_to_usi(m) + " is not legal";
            return false;
        }
        if (play(m, score) >= 4) return true;  // fourth repetition: drawn
        const bool mate_found = std::abs(score) > kMaxStoredCp;
        const game_result judged = judged_result(game, settings.decisive);
        if (mate_found) {
            const bool mover_wins = score > 0;
            game.result = mover_wins == first_moves ? first_won : second_won;
            return true;
        }
        if (judged != drawn) {
            game.result = judged;
            return true;
        }
    }
}

std::string selfplay_chunk_path(const std::string& dir, std::uint64_t seed, int index) {
    char name[64];
    std::snprintf(name, sizeof name, "s%llu-%06d.hpos", static_cast<unsigned long long>(seed), index);
    return dir + (dir.empty() || dir.back() == '/' ? "" : "/") + name;
}
