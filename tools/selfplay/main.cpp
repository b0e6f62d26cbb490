// selfplay: engine-vs-engine games through the think controller, each written as KIF and CSA and read back.
//
//   selfplay [-n GAMES] [--first G] [--level L | --levels L1,L2] [--threads T] [--time MS] [--max-moves N]
//            [--book FILE] [--book-mask M] [--seed S] [--out DIR] [--table-entries N] [--random-plies N[:MAX]]
//            [--start "USI MOVES"]
//            [--opponent usi:COMMAND[:option=value,...] [--opponent-go GO] [--opponent-wait SECONDS]]
//            [--judge PATH [--judge-plies MIN:MAX] [--judge-set N]]
//            [--link SERIALIO --side first|second [--link-stall SECONDS]]
//            [--positions DIR [--score-budget B] [--games-per-chunk N] [--teacher ID]]
//   selfplay --gate-sum LOG [LOG ...]
//
// With --link the engine plays one side and the remote link the other, as the board view plays a link game
// (the test peer of the link): SERIALIO takes the forms of the setting "serialio". A game in which the peer sends
// nothing and nothing else happens for --link-stall seconds (default 120) ends there, suspended.
//
// The book moves are drawn by weight from the program's generator, seeded with S + game number, so the games
// of one run differ wherever the book has a choice; --book-mask gives the engine the new-game dialog's opening
// style (1 居飛車, 2 振飛車). --random-plies starts each pair of games from the same random legal moves (seeded
// with S and the pair; N:MAX draws their count from N..MAX with the same seed); the book takes over where it
// knows the position. --start plays every game on from the given moves (a game replayed from a ply). With
// --opponent the second side is a USI engine, asked with "go GO" (default "btime 0 wtime 0 byoyomi MS");
// colours alternate, and the run ends with the engine's wins, draws, losses and Elo difference. Exit code 0
// when every game was written and read back and no opponent failed. --first G plays only games G..GAMES of the run, each as the whole run plays it (its
// seeds, opening and colours come from its number), so that one run can be shared among processes.
// --opponent-wait bounds the USI engine's start-up and each of its answers (default 60 s; a depth-limited
// engine on a loaded machine can need more); a game whose engine misses it is counted as failed, and the next
// game starts the engine afresh.
//
// A match against a USI engine also counts the cheap gates (game/match_gates.h), with the engine as the
// judge: how often our value of a searched move was >= 0 while the engine's answer to it was <= -300 for us,
// and where both kings stood at ply 40; they are printed after the score, with a "gate tally:" line of the raw
// counts. --judge PATH measures our moves instead of playing: a set of N positions (--judge-set, default -n)
// from plies MIN..MAX (16:36) of the games of PATH (position files or folders of them), spread evenly over
// them, of which positions --first .. -n are judged (so parts of one set can be shared out): each is searched
// at the level's budget from cleared tables without the book; the engine scores the positions after our move
// and after its own best move (--opponent-go), and the loss is the difference for the mover, at least 0
// (scores capped to +-3000). --gate-sum adds up the tally lines of logs of such runs and prints the gates of
// the whole.
//
// --positions writes the games as position files for fitting the evaluation (learn/position_file.h) in
// place of the records: each game its own random opening of N (or N..MAX) plies, unscored, then the book
// where it knows the position; every later move is scored by the engine's own search of the position after
// it at budget B (default: the level's budget + 200, deeper than the game's). Games go in chunk files
// DIR/chunk_NNNNN.hpos of N games (default 20), each written whole and atomically; chunks that exist are
// skipped, so the same command resumes. A game cut short by a stalled turn or without a score is logged and
// dropped; one stopped at the move limit is judged by its last two scores (2500 for either side, else
// drawn). Both players' teacher id is ID (default 3).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/movegen.h"
#include "core/sfen.h"
#include "core/shogiban.h"
#include "game/usi_engine.h"
#include "learn/engine_teacher.h"
#include "learn/position_file.h"
#include "search/searcher.h"
#include "platform/string_utils.h"

#include "game/headless_view.h"
#include "game/levels.h"
#include "game/match_gates.h"
#include "game/self_play.h"
#include "game/settings.h"
#include "game/think_controller.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/program_rng.h"
#include "platform/stale_temps.h"
#include "records/csa_filter.h"
#include "records/kaki_kifu_filter.h"
#include "records/notation.h"
#ifdef HAYATEBAN_LINK
#include <QCoreApplication>

#include "app/link_setup.h"
#include "game/haya_sio.h"
#include "game/link_game.h"
#include "game/link_referee.h"
#endif

namespace {

int usage() {
    std::cerr << "usage: selfplay [-n GAMES] [--first G] [--level L | --levels L1,L2] [--threads T] [--time MS]\n"
                 "                [--max-moves N] [--book FILE] [--book-mask M] [--seed S] [--out DIR] [--table-entries N]\n"
                 "                [--random-plies N[:MAX]] [--start \"USI MOVES\"]\n"
                 "                [--opponent usi:COMMAND[:option=value,...] [--opponent-go GO] [--opponent-wait SECONDS]]\n"
                 "                [--judge PATH [--judge-plies MIN:MAX] [--judge-set N]]\n"
                 "                [--link SERIALIO --side first|second [--link-stall SECONDS]]\n"
                 "                [--positions DIR [--score-budget B] [--games-per-chunk N] [--teacher ID]]\n"
                 "       selfplay --gate-sum LOG [LOG ...]\n"
                 "\n"
                 "--link plays the engine (on --side) against a remote program; SERIALIO as the setting \"serialio\":\n"
                 "  S<host>:<port>         connect to a listening peer\n"
                 "  S:<port>               listen on 127.0.0.1 for one peer\n"
                 "  S:<port>:<address>     listen on that address for one peer\n"
                 "  <n>                    the serial port /dev/ttyS<n-1> (1200 baud 8N1, XON/XOFF)\n"
                 "  /dev/<device>          that serial device\n"
                 "--link-stall ends a game in which nothing happens for that long (default 120 seconds).\n";
    return 2;
}

// The moves of the record's main line.
std::vector<move_word> record_moves(const kifu_tree& record) {
    std::vector<move_word> moves;
    for (const kifu_node* p = record.root().next(); p != nullptr; p = p->next())
        if (p->kind == node_move) moves.push_back(p->engine_move());
    return moves;
}

// Writes the record with the filter and reads it back; false (with a message) when either fails or the moves
// differ.
bool write_and_check(kifu_filter& filter, const std::string& path, const kifu_tree& tree) {
    if (!filter.write_file(path, tree, nullptr)) {
        std::cerr << "selfplay: cannot write " << path << "\n";
        return false;
    }
    kifu_tree back;
    kifu_node* shown = nullptr;
    if (!filter.read_file(path, back, shown)) {
        std::cerr << "selfplay: " << path << " does not read back: " << filter.error() << "\n";
        return false;
    }
    if (record_moves(back).size() != record_moves(tree).size()) {
        std::cerr << "selfplay: " << path << " reads back " << record_moves(back).size() << " moves of "
                  << record_moves(tree).size() << "\n";
        return false;
    }
    return true;
}

// Random legal moves from the start position: `min_plies` to `max_plies` of them, the count drawn from the seed
// too when they differ.
std::vector<move_word> random_opening(unsigned seed, int min_plies, int max_plies) {
    std::mt19937 rng(seed);
    int plies = min_plies;
    if (max_plies > min_plies) {
        const unsigned span = static_cast<unsigned>(max_plies - min_plies + 1);
        plies += static_cast<int>(std::mt19937(seed ^ 0x9e3779b9u)() % span);
    }
    auto board = std::make_unique<shogiban>();
    std::vector<move_word> line;
    for (int i = 0; i < plies; ++i) {
        move_list list;
        generate_legal_moves(*board, list);
        std::vector<move_word> legal;
        for (const list_node& n : list) legal.push_back(n.move);
        if (legal.empty()) break;
        line.push_back(legal[rng() % legal.size()]);
        board->do_move(line.back());
    }
    return line;
}

// "position startpos moves ..." for the moves from the start position.
std::string usi_position(const std::vector<move_word>& moves) {
    std::string position = "position startpos moves";
    for (move_word m : moves) {
        position += ' ';
        position += move_to_usi(m);
    }
    return position;
}

// The outside player of a USI engine: the game's moves from the board's history, the answer checked and shown
// to `answered` (the engine's score of the position before its move).
OutsidePlayer usi_player(usi_engine& engine, const std::string& go, int wait_ms,
                         std::function<void(const std::vector<move_word>&, const usi_score&)> answered) {
    return [&engine, go, wait_ms, answered](const shogiban& board, const std::vector<move_word>& moves, move_word& move,
                                            bool& resign) {
        const std::string position = usi_position(moves);
        usi_search_result r;
        std::string error;
        if (!engine.search(position, "go " + go, wait_ms, r, error)) {
            std::cerr << "selfplay: " << engine.name() << ": " << error << "\n";
            return false;
        }
        answered(moves, r.score);
        resign = r.bestmove == "resign" || r.bestmove == "win";  // a declared win is a loss for the engine side
        if (r.bestmove == "win") {
            std::cerr << "selfplay: " << engine.name() << " declares a win; counted as its resignation\n";
            return false;
        }
        if (resign) return true;
        auto copy = std::make_unique<shogiban>(board);
        move = legal_usi_move(*copy, r.bestmove);
        if (move == 0) {
            std::cerr << "selfplay: " << engine.name() << ": illegal move " << r.bestmove << " after " << position << "\n";
            return false;
        }
        return true;
    };
}

// The game's result for a position file; false for a game cut short by a stalled turn.
bool position_result(const SelfPlayResult& r, int max_moves, game_result& result) {
    if (r.game_over) {
        result = r.loser == 999 ? drawn : side_index(r.loser) == 0 ? second_won : first_won;
        return true;
    }
    result = drawn;
    return r.moves >= max_moves;
}

// Plays games first..last (numbered from 1) and writes them, scored, as one chunk file.
bool write_scored_chunk(ThinkController& controller, HeadlessView& view, SelfPlayOptions& options, int seed,
                        const int random_plies[2], int first, int last, int score_budget, int teacher,
                        const std::string& path) {
    std::vector<position_game> games;
    for (int g = first; g <= last; ++g) {
        seed_program_rng(static_cast<std::uint32_t>(seed + g));
        ClearDebugLog();
        const unsigned opening_seed = static_cast<unsigned>(seed) * 7919u + static_cast<unsigned>(g);
        options.opening = random_opening(opening_seed, random_plies[0], random_plies[1]);
        const SelfPlayResult r = PlayEngineGame(controller, view, options);
        const std::vector<move_word> moves = record_moves(controller.record());
        game_result result = drawn;
        position_game game;
        std::string error = "the game stalled after " + std::to_string(r.moves) + " moves";
        controller.GetSearcher().control().stop.clear();  // the game's last think may leave it raised
        const move_scorer scorer = deeper_search_scorer(controller.GetSearcher(), score_budget);
        if (!position_result(r, options.max_moves, result) ||
            !score_played_game(moves, static_cast<int>(options.opening.size()), result,
                               static_cast<std::uint8_t>(teacher), scorer, game, error)) {
            std::cerr << "selfplay: game " << g << " dropped: " << error << "\n";
            continue;
        }
        if (!r.game_over) game.result = judged_result(game, 2500);  // stopped at the move limit
        std::cout << "game " << g << ": " << moves.size() << " plies, " << result_name(r.result_code) << std::endl;
        games.push_back(std::move(game));
    }
    if (games.empty()) {
        std::cerr << "selfplay: every game of " << path << " was dropped\n";
        return false;
    }
    if (!write_file_atomic(path, encode_position_file(games))) {
        std::cerr << "selfplay: cannot write " << path << "\n";
        return false;
    }
    std::size_t positions = 0;
    for (const position_game& g : games) positions += g.moves.size();
    std::cout << path << ": " << games.size() << " games, " << positions << " positions" << std::endl;
    return true;
}


// Our searched move's value for us from the record node of the move; false for a book move or a move without a
// value (the random opening).
bool our_searched_value(const kifu_node& node, int our_side, int& value) {
    const kifu_eval& e = node.evals[0];
    if (e.value == kifu_no_value || (!e.pv.empty() && e.pv.front() == "定跡手")) return false;
    value = our_side == FIRST ? e.value : -e.value;  // the record keeps the first player's view
    return true;
}

// Where the kings stood at ply 40 of the game, when it got there.
void tally_kings(const std::vector<move_word>& moves, int our_side, gate_tally& tally) {
    constexpr std::size_t ply = 40;
    if (moves.size() < ply) return;
    auto board = std::make_unique<shogiban>();
    for (std::size_t i = 0; i < ply; ++i) board->do_move(moves[i]);
    tally.add_kings(*board, our_side);
}

// The judge's exact score of the position after `moves`; a position without a legal move is mated. False
// (logged) when the engine fails or gives no exact score.
bool judge_score(usi_engine& judge, const std::string& go, int wait_ms, const std::vector<move_word>& moves,
                 usi_search_result& r) {
    auto board = std::make_unique<shogiban>();
    for (move_word m : moves) board->do_move(m);
    if (has_no_legal_move(*board)) {
        r = {};
        r.bestmove = "resign";
        r.score = {true, true, false, -1};
        return true;
    }
    std::string error;
    if (!judge.search(usi_position(moves), "go " + go, wait_ms, r, error)) {
        std::cerr << "selfplay: " << judge.name() << ": " << error << "\n";
        return false;
    }
    if (!r.score.present || r.score.bound) {
        std::cerr << "selfplay: " << judge.name() << ": no exact score for " << usi_position(moves) << "\n";
        return false;
    }
    return true;
}

// The positions of the move-loss gate: the lines to plies min..max of the games (the mover not in check),
// `count` of them spread evenly over all such positions.
std::vector<std::vector<move_word>> judge_positions(const std::vector<position_game>& games, int min_ply, int max_ply,
                                                    int count) {
    std::vector<std::vector<move_word>> all;
    for (const position_game& g : games) {
        auto board = std::make_unique<shogiban>();
        std::vector<move_word> line;
        for (std::size_t p = 0; p < g.moves.size() && static_cast<int>(p) <= max_ply; ++p) {
            if (static_cast<int>(p) >= min_ply && !board->in_check() && !has_no_legal_move(*board)) all.push_back(line);
            const move_word m = legal_usi_move(*board, decode_usi_move(g.moves[p]));
            if (m == 0) break;
            board->do_move(m);
            line.push_back(m);
        }
    }
    std::vector<std::vector<move_word>> chosen;
    const std::size_t n = std::min(all.size(), static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < n; ++k) chosen.push_back(all[k * all.size() / n]);
    return chosen;
}

// The move-loss gate over positions first..count (numbered from 1); false when the judge fails.
bool judge_moves(Searcher& searcher, int budget, usi_engine& judge, const std::string& go, int wait_ms,
                 const std::vector<std::vector<move_word>>& positions, int first, gate_tally& tally) {
    for (std::size_t k = static_cast<std::size_t>(first - 1); k < positions.size(); ++k) {
        const std::vector<move_word>& line = positions[k];
        auto board = std::make_unique<shogiban>();
        for (move_word m : line) board->do_move(m);
        searcher.new_game();
        move_list pv;
        searcher.search(*board, budget, pv);
        if (pv.empty() || !board->is_legal(pv.first()->move)) {
            std::cerr << "selfplay: no move found for " << usi_position(line) << "\n";
            continue;
        }
        const move_word ours = pv.first()->move;
        usi_search_result root, after_ours, after_best;
        std::vector<move_word> with_ours = line;
        with_ours.push_back(ours);
        std::string error;
        if (!judge.new_game(error)) {
            std::cerr << "selfplay: " << judge.name() << ": " << error << "\n";
            return false;
        }
        if (!judge_score(judge, go, wait_ms, line, root) || !judge_score(judge, go, wait_ms, with_ours, after_ours))
            return false;
        const move_word best = legal_usi_move(*board, root.bestmove);
        if (best == 0) {
            std::cerr << "selfplay: " << judge.name() << ": bestmove " << root.bestmove << " for " << usi_position(line)
                      << "; position left out\n";
            continue;
        }
        const bool same = move_body(best) == move_body(ours);
        std::vector<move_word> with_best = line;
        with_best.push_back(best);
        if (!same && !judge_score(judge, go, wait_ms, with_best, after_best)) return false;
        const double before = tally.loss_sum;
        tally.add_move_loss(same ? after_ours.score : after_best.score, after_ours.score, same);
        std::cout << "position " << k + 1 << ": ply " << line.size() << ", ours " << move_to_usi(ours) << ", the judge's "
                  << root.bestmove << ", loss " << tally.loss_sum - before << std::endl;
    }
    return true;
}
// The legal USI moves of `text` from the start position into `line`; false at one that is not legal.
bool read_start(const std::string& text, std::vector<move_word>& line) {
    auto board = std::make_unique<shogiban>();
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        move_list list;
        generate_legal_moves(*board, list);
        move_word found = 0;
        for (const list_node& n : list)
            if (move_to_usi(n.move) == word) found = n.move;
        if (!found) return false;
        line.push_back(found);
        board->do_move(found);
    }
    return !line.empty();
}

// Everything the command line says.
struct selfplay_args {
    int games = 1, first = 1, threads = 1, seed = 1, table_entries = 0;
    SelfPlayOptions options;
    int random_plies[2] = {0, 0};  // the least and the most
    std::vector<move_word> start;  // --start: every game's first moves
    std::string out = ".", book, opponent, opponent_go, link, side_text, positions, judge;
    int score_budget = 0, per_chunk = 20, teacher = 3, link_stall = 120, opponent_wait = 60;
    int judge_plies[2] = {16, 36}, judge_set = 0;
};

// --gate-sum: the tally lines of the logs added up.
int sum_gate_logs(int argc, char** argv) {
    gate_tally sum;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i]);
        if (!in) {
            std::cerr << "selfplay: cannot read " << argv[i] << "\n";
            return 1;
        }
        gate_tally one;
        for (std::string line; std::getline(in, line);)
            if (gate_tally::parse(line, one)) sum.add(one);
    }
    std::cout << sum.summary() << sum.line() << std::endl;
    return 0;
}

// Reads the options into `a`; false for an unknown option, a value that does not read, or options that do not go
// together.
bool parse_arguments(int argc, char** argv, selfplay_args& a) {
    SelfPlayOptions& options = a.options;
    options.level = {0, 0};
    options.move_ms = 1000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = value != nullptr;
        if (arg == "-n" && ok) ok = ParseIntInRange(value, 1, 1000000, a.games);
        else if (arg == "--first" && ok) ok = ParseIntInRange(value, 1, 1000000, a.first);
        else if (arg == "--level" && ok) {
            ok = ParseIntInRange(value, 0, kLevelCount - 1, options.level[0]);
            options.level[1] = options.level[0];
        } else if (arg == "--levels" && ok) {
            const std::string text = value;
            const auto comma = text.find(',');
            ok = comma != std::string::npos &&
                 ParseIntInRange(text.substr(0, comma).c_str(), 0, kLevelCount - 1, options.level[0]) &&
                 ParseIntInRange(text.substr(comma + 1).c_str(), 0, kLevelCount - 1, options.level[1]);
        } else if (arg == "--threads" && ok) ok = ParseIntInRange(value, 0, 8, a.threads);
        else if (arg == "--time" && ok) ok = ParseIntInRange(value, 1, 3600000, options.move_ms);
        else if (arg == "--max-moves" && ok) ok = ParseIntInRange(value, 1, 2000, options.max_moves);
        else if (arg == "--seed" && ok) ok = ParseIntInRange(value, 0, 2147483647, a.seed);
        else if (arg == "--table-entries" && ok) ok = ParseIntInRange(value, 0, 2000000000, a.table_entries);
        else if (arg == "--book" && ok) a.book = value;
        else if (arg == "--book-mask" && ok) ok = ParseIntInRange(value, 0, 2, options.opening_mask);
        else if (arg == "--out" && ok) a.out = value;
        else if (arg == "--start" && ok) ok = read_start(value, a.start);
        else if (arg == "--random-plies" && ok) {
            const std::string text = value;
            const auto colon = text.find(':');
            ok = colon == std::string::npos
                     ? ParseIntInRange(value, 0, 40, a.random_plies[0]) && ParseIntInRange(value, 0, 40, a.random_plies[1])
                     : ParseIntInRange(text.substr(0, colon).c_str(), 0, 40, a.random_plies[0]) &&
                           ParseIntInRange(text.substr(colon + 1).c_str(), a.random_plies[0], 40, a.random_plies[1]);
        }
        else if (arg == "--opponent" && ok) {
            a.opponent = value;
            ok = a.opponent.rfind("usi:", 0) == 0;
        } else if (arg == "--opponent-go" && ok) a.opponent_go = value;
        else if (arg == "--opponent-wait" && ok) ok = ParseIntInRange(value, 1, 36000, a.opponent_wait);
        else if (arg == "--judge" && ok) a.judge = value;
        else if (arg == "--judge-set" && ok) ok = ParseIntInRange(value, 1, 1000000, a.judge_set);
        else if (arg == "--judge-plies" && ok) {
            const std::string text = value;
            const auto colon = text.find(':');
            ok = colon != std::string::npos && ParseIntInRange(text.substr(0, colon).c_str(), 0, 1000, a.judge_plies[0]) &&
                 ParseIntInRange(text.substr(colon + 1).c_str(), a.judge_plies[0], 1000, a.judge_plies[1]);
        }
        else if (arg == "--link" && ok) a.link = value;
        else if (arg == "--link-stall" && ok) ok = ParseIntInRange(value, 1, 86400, a.link_stall);
        else if (arg == "--positions" && ok) a.positions = value;
        else if (arg == "--score-budget" && ok) ok = ParseIntInRange(value, 100, 10000, a.score_budget);
        else if (arg == "--games-per-chunk" && ok) ok = ParseIntInRange(value, 1, 100000, a.per_chunk);
        else if (arg == "--teacher" && ok) ok = ParseIntInRange(value, 1, 255, a.teacher);
        else if (arg == "--side" && ok) {
            a.side_text = value;
            ok = a.side_text == "first" || a.side_text == "second";
        }
        else return false;
        if (!ok) return false;
        ++i;
    }
    options.threads = a.threads;
    if (a.link.empty() != a.side_text.empty() || (!a.link.empty() && !a.opponent.empty())) return false;
    if (!a.positions.empty() && (!a.link.empty() || !a.opponent.empty() || a.first != 1)) return false;
    if (!a.judge.empty() && (a.opponent.empty() || !a.positions.empty())) return false;
    if (a.first > a.games) return false;
    if (!a.start.empty() && (a.random_plies[1] > 0 || !a.positions.empty() || !a.judge.empty())) return false;
    if (!a.positions.empty()) a.out = a.positions;
    if (a.score_budget == 0)
        a.score_budget = std::max(LevelRating(options.level[0]), LevelRating(options.level[1])) + 200;
    return true;
}

// Starts the USI opponent of --opponent (nothing without one); false with the error written.
bool start_opponent(usi_engine& engine, usi_engine_spec& spec, selfplay_args& a) {
    if (a.opponent.empty()) return true;
    std::string error;
    bool parsed = parse_usi_spec(a.opponent.substr(4), spec, error);
    spec.start_wait_ms = a.opponent_wait * 1000;
    if (!parsed || !engine.start(spec, "", error)) {
        std::cerr << "selfplay: " << a.opponent << ": " << error << "\n";
        return false;
    }
    if (a.opponent_go.empty()) a.opponent_go = "btime 0 wtime 0 byoyomi " + std::to_string(a.options.move_ms);
    return true;
}

// --positions: the chunks not yet written, each a position file of per_chunk games.
int write_position_chunks(ThinkController& controller, HeadlessView& view, selfplay_args& a) {
    for (int c = 0; c * a.per_chunk < a.games; ++c) {
        char name[40];
        std::snprintf(name, sizeof name, "/chunk_%05d.hpos", c);
        if (std::filesystem::exists(a.positions + name)) continue;
        if (!write_scored_chunk(controller, view, a.options, a.seed, a.random_plies, c * a.per_chunk + 1,
                                std::min(a.games, (c + 1) * a.per_chunk), a.score_budget, a.teacher, a.positions + name))
            return 1;
    }
    return 0;
}

// --judge: our moves in the positions of the judged set, scored by the USI engine.
int judge_run(ThinkController& controller, usi_engine& engine, const selfplay_args& a) {
    gate_tally tally;
    std::vector<position_game> source;
    if (std::string error; !read_position_files({a.judge}, source, error)) {
        std::cerr << "selfplay: " << error << "\n";
        return 1;
    }
    auto lines = judge_positions(source, a.judge_plies[0], a.judge_plies[1], a.judge_set > 0 ? a.judge_set : a.games);
    if (lines.size() > static_cast<std::size_t>(a.games)) lines.resize(static_cast<std::size_t>(a.games));
    const bool ok = judge_moves(controller.GetSearcher(), LevelRating(a.options.level[0]), engine, a.opponent_go,
                                a.opponent_wait * 1000, lines, a.first, tally);
    engine.quit();
    std::cout << tally.summary() << tally.line() << std::endl;
    return ok && tally.positions > 0 ? 0 : 1;
}

// Makes the USI engine the outside player of the game: it plays the side outside_side, and each of its scores of
// the position we left it goes into the tally beside our own searched value.
void let_opponent_play(selfplay_args& a, usi_engine& engine, ThinkController& controller, gate_tally& tally) {
    const int our_side = side_word(1 - a.options.outside_side);
    a.options.outside = usi_player(engine, a.opponent_go, a.opponent_wait * 1000,
                                   [&controller, &tally, our_side](const std::vector<move_word>& moves,
                                                                   const usi_score& score) {
        const kifu_node* last = nullptr;
        for (const kifu_node* p = controller.record().root().next(); p != nullptr; p = p->next())
            if (p->kind == node_move) last = p;
        int ours = 0;
        if (moves.empty() || last == nullptr || !score.present || score.bound ||
            !our_searched_value(*last, our_side, ours))
            return;
        tally.add_move(ours, -capped_judge_score(score));
    });
}

// The opponent's wins, draws, losses and failed games of a match against a USI engine.
struct match_score {
    int failures = 0, wins = 0, draws = 0, losses = 0;

    void add(const SelfPlayResult& r, int outside_side) {
        if (r.outside_failed) ++failures;
        else if (!r.game_over || r.loser == 999) ++draws;
        else if (side_index(r.loser) == outside_side) ++losses;
        else ++wins;
    }
};

// Writes game g as KIF and CSA, reads both back, and prints its line; false when a file failed.
bool write_game(int g, const selfplay_args& a, ThinkController& controller, const SelfPlayResult& r, double seconds) {
    char name[32];
    std::snprintf(name, sizeof name, "game_%04d", g);
    const std::string base = a.out + "/" + name;
    kaki_kifu_filter kif;
    csa_filter csa;
    const bool written =
        write_and_check(kif, base + ".kif", controller.record()) && write_and_check(csa, base + ".csa", controller.record());
    std::cout << name << ": " << r.moves << " moves, " << result_name(r.result_code)
              << (r.result_code == result_resign ? (r.loser == 0 ? " (先手負け)" : " (後手負け)") : "");
    char secs[32];
    std::snprintf(secs, sizeof secs, ", %.1f s", seconds);
    std::cout << (a.link.empty() ? "" : secs) << std::endl;
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    // Every option has a default, but a bare command would write a game into the current folder unasked.
    if (argc < 2) return usage();
    if (argc > 2 && std::string(argv[1]) == "--gate-sum") return sum_gate_logs(argc, argv);
    selfplay_args a;
    if (!parse_arguments(argc, argv, a)) return usage();
    SelfPlayOptions& options = a.options;
#ifndef HAYATEBAN_LINK
    if (!a.link.empty()) {
        std::cerr << "selfplay: built without the link\n";
        return 1;
    }
#endif
    std::error_code ec;
    std::filesystem::create_directories(a.out, ec);
    if (!std::filesystem::is_directory(a.out)) {
        std::cerr << "selfplay: cannot make the folder " << a.out << "\n";
        return 1;
    }
    // Games of an earlier run killed while saving left their temporary files here.
    RemoveStaleTempFiles(a.out);

    try {
        HeadlessView view;
        ThinkViewState view_state;
        view_state.user_book = a.book;
        ComputerSettings settings;
        settings.learn = 0;  // self-play games do not feed the user's learning store
        ThinkEnvironment env;
        env.settings = &settings;
        env.view = view.handle();
        env.program_folder = GetProgramFolder();
        env.view_state = &view_state;
        env.table_entries = static_cast<std::uint32_t>(a.table_entries);
        ThinkController controller(env);
#ifdef HAYATEBAN_LINK
        std::unique_ptr<QCoreApplication> app;
        std::unique_ptr<LinkSession> session;
        LinkGameOptions link_options;
        if (!a.link.empty()) {
            static int app_argc = 1;
            app = std::make_unique<QCoreApplication>(app_argc, argv);
            session = OpenLinkFromSetting(a.link, [](const std::string& text) {
                std::cerr << "selfplay: 通信: " << text << "\n";
            });
            if (!session || !session->channel().is_open()) return 1;
            // The first move must find the peer there.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!session->channel().peer_ready()) {
                // processEvents returns at once when nothing is pending: the wait sleeps between looks, and
                // reading what arrived finds a peer that connected and went again.
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                session->channel().DropWaiting([](const std::string&) { return false; });
                if (!session->channel().peer_ready()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (!session->channel().is_open() || std::chrono::steady_clock::now() > give_up) {
                    std::cerr << "selfplay: no peer on the link\n";
                    return 1;
                }
            }
            link_options.engine_side = a.side_text == "first" ? FIRST : SECOND;
            link_options.level = options.level[0];
            link_options.threads = a.threads;
            link_options.move_ms = options.move_ms;
            link_options.max_moves = options.max_moves;
            link_options.stall = std::chrono::seconds(a.link_stall);
            link_options.pump = [] { QCoreApplication::processEvents(); };
        }
#endif
        usi_engine engine;
        usi_engine_spec spec;
        if (!start_opponent(engine, spec, a)) return 1;
        if (!a.positions.empty()) return write_position_chunks(controller, view, a);
        if (!a.judge.empty()) return judge_run(controller, engine, a);
        gate_tally tally;
        match_score score;
        for (int g = a.first; g <= a.games; ++g) {
            seed_program_rng(static_cast<std::uint32_t>(a.seed + g));
            ClearDebugLog();
            options.opening = !a.start.empty() ? a.start
                                               : random_opening(static_cast<unsigned>(a.seed) * 7919u +
                                                                    static_cast<unsigned>((g + 1) / 2),
                                                                a.random_plies[0], a.random_plies[1]);
            if (!a.opponent.empty()) {
                std::string error;
                if (!engine.new_game(error, a.opponent_wait * 1000)) {
                    std::cerr << "selfplay: " << a.opponent << ": " << error << "\n";
                    return 1;
                }
                options.outside_side = g % 2;  // the USI engine moves second in odd games, first in even ones
                let_opponent_play(a, engine, controller, tally);
            }
            const auto started = std::chrono::steady_clock::now();
#ifdef HAYATEBAN_LINK
            const SelfPlayResult r = session ? PlayLinkGame(controller, view, *session, link_options)
                                             : PlayEngineGame(controller, view, options);
#else
            const SelfPlayResult r = PlayEngineGame(controller, view, options);
#endif
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            if (!a.opponent.empty()) {
                // An engine that failed its game (stalled, ended, answered wrongly) may still be thinking or
                // gone: the next game gets a fresh one.
                if (r.outside_failed && g < a.games) {
                    std::string error;
                    engine.quit();
                    if (!engine.start(spec, "", error)) {
                        std::cerr << "selfplay: " << a.opponent << ": " << error << "\n";
                        return 1;
                    }
                }
                score.add(r, options.outside_side);
                if (!r.outside_failed) tally_kings(record_moves(controller.record()), side_word(1 - options.outside_side), tally);
            }
            // A peer that went mid-game leaves a record, but the run did not do what it was asked.
            if (!write_game(g, a, controller, r, seconds) || r.link_lost) ++score.failures;
        }
        if (!a.opponent.empty()) {
            double elo = 0, margin = 0;
            EloEstimate(score.wins, score.draws, score.losses, elo, margin);
            std::printf("%s: %d wins, %d draws, %d losses (%d failed); Elo %+.0f +- %.0f for the opponent\n",
                        engine.name().c_str(), score.wins, score.draws, score.losses, score.failures, elo, margin);
            tally.wins = score.wins, tally.draws = score.draws, tally.losses = score.losses, tally.failed = score.failures;
            std::cout << tally.summary() << tally.line() << std::endl;
            engine.quit();
        }
        return score.failures == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "selfplay: " << e.what() << "\n";
        return 1;
    }
}
