// gen-positions: games between USI engines, each position kept with the mover's score and the game's result,
// for fitting the evaluation weights.
//
//   gen-positions --engine SPEC --go GO [--engine SPEC --go GO ...] --out DIR
//                 [--chunks N] [--games-per-chunk N] [--worker W --workers K] [--seed S] [--max-plies N]
//                 [--random-plies MIN:MAX] [--choice-plies N --choice-lines K --choice-margin CP] [--cut-plies N]
//
// SPEC is "COMMAND[:option=value,...]"; GO the rest of the engine's "go" command ("btime 0 wtime 0 byoyomi
// 100", "nodes 50000"). Each game draws its two players from the engines given, plays MIN..MAX (2..8) random
// legal first plies, then lets the engines play. An engine given "--choice-go GO" answers the first N plies
// (--choice-plies) with K lines (MultiPV) and plays one of the lines within CP of its best, drawn from the
// game's seed, so games from the same start branch into different sound openings. --cut-plies ends a game
// after N plies, judged by the last two scores (300 for either side, else drawn). Within the first
// --book-plies a move may come without a score (an engine's own book), kept with no score. Games are written in chunk files DIR/chunk_NNNNN.hpos (atomically,
// one chunk at a time); worker W of K makes the chunks W, W + K, W + 2K, ... and skips chunks that exist, so
// running the same command again resumes. A game with bad engine output (no score, an illegal move, a crash
// or a stall) is logged to standard error and dropped. Teacher ids in the file are the engines' order (1..)
// unless "--teacher ID" after an engine names its id, so runs with other engine sets keep one id an engine.
// --start-wait is how long an engine may take to answer the start-up handshake (60 s).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/movegen.h"
#include "core/sfen.h"
#include "core/shogiban.h"
#include "game/usi_engine.h"
#include "platform/file_io.h"
#include "learn/position_file.h"
#include "platform/string_utils.h"

namespace {

int usage() {
    std::cerr << "usage: gen-positions --engine SPEC --go GO [--choice-go GO] [--teacher ID] [--engine ...] --out DIR\n"
                 "                     [--chunks N] [--games-per-chunk N] [--worker W --workers K] [--seed S]\n"
                 "                     [--max-plies N] [--random-plies MIN:MAX] [--choice-plies N]\n"
                 "                     [--choice-lines K] [--choice-margin CP] [--cut-plies N]\n"
                 "                     [--book-plies N] [--start-wait SECONDS]\n";
    return 2;
}

struct player {
    usi_engine_spec spec;
    std::string go;
    std::string choice_go;
    int teacher = 0;    // the id written for this engine's scores; 0: its place among the engines (1..)
    int lines_set = 1;  // the MultiPV value last sent
    usi_engine engine;
    bool started = false;
};

// A start that fails is tried once more at once (a loaded machine can miss a handshake), so a slow start
// costs a retry and not the game.
bool ensure_started(player& p, const std::string& log_path) {
    for (int attempt = 0; !p.started && attempt < 2; ++attempt) {
        std::string error;
        p.started = p.engine.start(p.spec, log_path, error);
        if (!p.started) {
            std::cerr << "gen-positions: " << p.spec.argv[0] << ": " << error << (attempt == 0 ? "; retrying" : "")
                      << "\n";
            p.engine.quit();
        }
    }
    return p.started;
}

void restart_later(player& p) {
    p.engine.quit();
    p.started = false;
    p.lines_set = 1;
}

// The mover-view score as seen by the first player.
int first_view(std::int16_t score, int ply) { return ply % 2 == 0 ? score : -score; }

// Plays one game; false (after logging why) when it must be dropped.
struct game_options {
    int max_plies = 320;
    int random_min = 2, random_max = 8;
    int choice_plies = 0, choice_lines = 4, choice_margin = 30;
    int cut_plies = 0;
    int book_plies = 0;  // plies that may come without a score: an engine's own book answers instantly
};

// The move to play from a multi-line answer: one of the legal lines within the margin of the best, drawn with
// `rng`; the engine's best move when no line qualifies.
usi_candidate choose_line(const usi_search_result& r, int margin, std::mt19937& rng) {
    usi_candidate best{1, r.bestmove, r.score};
    if (r.lines.empty() || r.lines[0].move != r.bestmove || r.lines[0].score.mate) return best;
    std::vector<const usi_candidate*> near;
    for (const usi_candidate& c : r.lines)
        if (!c.move.empty() && !c.score.mate && c.score.value >= r.lines[0].score.value - margin) near.push_back(&c);
    return near.empty() ? best : *near[rng() % near.size()];
}

bool set_lines(player& p, int lines, const std::string& where) {
    if (p.lines_set == lines) return true;
    if (!p.engine.set_option("MultiPV", std::to_string(lines))) {
        std::cerr << "gen-positions: " << p.spec.argv[0] << ": engine closed its input" << where << "\n";
        restart_later(p);
        return false;
    }
    p.lines_set = lines;
    return true;
}

bool play_game(std::vector<std::unique_ptr<player>>& players, int first, int second, std::mt19937& rng,
               const game_options& options, const std::string& log_path, position_game& game) {
    const int max_plies = options.max_plies;
    game = {};
    game.teacher[0] = static_cast<std::uint8_t>(players[first]->teacher);
    game.teacher[1] = static_cast<std::uint8_t>(players[second]->teacher);
    auto board = std::make_unique<shogiban>();
    std::vector<position_key> keys{board->key()};
    std::string moves_text;
    auto push = [&](move_word m, std::int16_t score) {
        const std::string text = move_to_usi(m);
        game.moves.push_back(encode_usi_move(text));
        game.scores.push_back(score);
        moves_text += " " + text;
        board->do_move(m);
        keys.push_back(board->key());
    };
    const int random_plies =
        options.random_min + static_cast<int>(rng() % static_cast<unsigned>(options.random_max - options.random_min + 1));
    for (int i = 0; i < random_plies; ++i) {
        move_list list;
        generate_legal_moves(*board, list);
        std::vector<move_word> legal;
        for (const list_node& n : list) legal.push_back(n.move);
        if (legal.empty()) return false;
        push(legal[rng() % legal.size()], kNoScore);
    }
    for (player* p : {players[first].get(), players[second].get()}) {
        std::string error;
        if (!ensure_started(*p, log_path)) return false;
        if (!p->engine.new_game(error)) {
            std::cerr << "gen-positions: " << p->spec.argv[0] << ": " << error << "\n";
            restart_later(*p);
            return false;
        }
    }
    int adjudged = 0, adjudged_side = 0;
    for (int ply = static_cast<int>(game.moves.size());; ++ply) {
        if (options.cut_plies > 0 && ply >= options.cut_plies && game.scores.size() >= 2 &&
            game.scores[game.scores.size() - 2] != kNoScore && game.scores.back() != kNoScore) {
            const int view = (first_view(game.scores.back(), ply - 1) + first_view(game.scores[game.scores.size() - 2], ply - 2)) / 2;
            game.result = view >= 300 ? first_won : view <= -300 ? second_won : drawn;
            return true;
        }
        if (ply >= max_plies) {
            game.result = drawn;
            return true;
        }
        player& p = *players[ply % 2 == 0 ? first : second];
        usi_search_result r;
        std::string error;
        const std::string where = " at ply " + std::to_string(ply + 1) + " of startpos moves" + moves_text;
        const bool choosing = ply < options.choice_plies && !p.choice_go.empty();
        if (!set_lines(p, choosing ? options.choice_lines : 1, where)) return false;
        if (!p.engine.search("position startpos moves" + moves_text, "go " + (choosing ? p.choice_go : p.go), 20000, r,
                             error)) {
            std::cerr << "gen-positions: " << p.spec.argv[0] << ": " << error << where << "\n";
            restart_later(p);
            return false;
        }
        if (r.bestmove == "resign") {
            game.result = ply % 2 == 0 ? second_won : first_won;
            return true;
        }
        if (choosing) {
            const usi_candidate c = choose_line(r, options.choice_margin, rng);
            r.bestmove = c.move;
            r.score = c.score;
        }
        if (!r.score.present && ply >= options.book_plies) {
            std::cerr << "gen-positions: " << p.spec.argv[0] << ": no score for bestmove " << r.bestmove << where << "\n";
            return false;
        }
        const move_word m = legal_usi_move(*board, r.bestmove);
        if (m == 0) {
            std::cerr << "gen-positions: " << p.spec.argv[0] << ": illegal bestmove " << r.bestmove << where << "\n";
            return false;
        }
        const std::int16_t score = r.score.present ? stored_score(r.score.mate, r.score.value) : kNoScore;
        push(m, score);
        if (has_no_legal_move(*board)) {
            game.result = ply % 2 == 0 ? first_won : second_won;
            return true;
        }
        int seen = 0;
        for (const position_key& k : keys) seen += k == keys.back();
        if (seen >= 4) {
            game.result = drawn;
            return true;
        }
        // Both sides agreeing on a decisive score for six plies ends the game: these engines never resign.
        const int view = first_view(score, ply);
        const int side = score == kNoScore ? 0 : view >= 2500 ? 1 : view <= -2500 ? -1 : 0;
        adjudged = side != 0 && side == adjudged_side ? adjudged + 1 : (side != 0 ? 1 : 0);
        adjudged_side = side;
        if (adjudged >= 6) {
            game.result = side > 0 ? first_won : second_won;
            return true;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::unique_ptr<player>> players;
    std::string out;
    int chunks = 1000000, per_chunk = 20, worker = 0, workers = 1, seed = 1, start_wait = 60;
    game_options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = value != nullptr;
        if (arg == "--engine" && ok) {
            if (players.size() >= 16) return usage();
            players.push_back(std::make_unique<player>());
            std::string error;
            if (!parse_usi_spec(value, players.back()->spec, error)) {
                std::cerr << "gen-positions: " << error << "\n";
                return 2;
            }
        } else if (arg == "--go" && ok && !players.empty()) players.back()->go = value;
        else if (arg == "--out" && ok) out = value;
        else if (arg == "--chunks" && ok) ok = ParseIntInRange(value, 1, 100000000, chunks);
        else if (arg == "--games-per-chunk" && ok) ok = ParseIntInRange(value, 1, 100000, per_chunk);
        else if (arg == "--worker" && ok) ok = ParseIntInRange(value, 0, 1000, worker);
        else if (arg == "--workers" && ok) ok = ParseIntInRange(value, 1, 1000, workers);
        else if (arg == "--seed" && ok) ok = ParseIntInRange(value, 0, 1000000, seed);
        else if (arg == "--choice-go" && ok && !players.empty()) players.back()->choice_go = value;
        else if (arg == "--teacher" && ok && !players.empty()) ok = ParseIntInRange(value, 1, 255, players.back()->teacher);
        else if (arg == "--max-plies" && ok) ok = ParseIntInRange(value, 20, 1000, options.max_plies);
        else if (arg == "--random-plies" && ok) {
            const std::string text = value;
            const auto colon = text.find(':');
            ok = colon != std::string::npos && ParseIntInRange(text.substr(0, colon), 0, 40, options.random_min) &&
                 ParseIntInRange(text.substr(colon + 1), options.random_min, 40, options.random_max);
        } else if (arg == "--choice-plies" && ok) ok = ParseIntInRange(value, 0, 200, options.choice_plies);
        else if (arg == "--choice-lines" && ok) ok = ParseIntInRange(value, 2, 16, options.choice_lines);
        else if (arg == "--choice-margin" && ok) ok = ParseIntInRange(value, 0, 10000, options.choice_margin);
        else if (arg == "--cut-plies" && ok) ok = ParseIntInRange(value, 2, 1000, options.cut_plies);
        else if (arg == "--book-plies" && ok) ok = ParseIntInRange(value, 0, 1000, options.book_plies);
        else if (arg == "--start-wait" && ok) ok = ParseIntInRange(value, 1, 3600, start_wait);
        else return usage();
        if (!ok) return usage();
        ++i;
    }
    if (players.empty() || out.empty() || worker >= workers) return usage();
    for (std::size_t i = 0; i < players.size(); ++i) {
        if (players[i]->go.empty()) return usage();
        if (players[i]->teacher == 0) players[i]->teacher = static_cast<int>(i + 1);
        players[i]->spec.start_wait_ms = start_wait * 1000;
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    const std::string log_path = out + "/engines-" + std::to_string(worker) + ".log";
    int written = 0, dropped = 0;
    long scored = 0;  // the engines' moves written, book moves and random plies left out
    const auto started = std::chrono::steady_clock::now();
    for (int c = worker; c < chunks; c += workers) {
        char name[40];
        std::snprintf(name, sizeof name, "/chunk_%05d.hpos", c);
        const std::string path = out + name;
        if (std::filesystem::exists(path)) continue;
        std::vector<position_game> games;
        for (int g = 0; g < per_chunk; ++g) {
            std::mt19937 rng(static_cast<std::uint32_t>(seed) * 1000003u + static_cast<std::uint32_t>(c * per_chunk + g));
            const int first = static_cast<int>(rng() % players.size());
            const int second = static_cast<int>(rng() % players.size());
            position_game game;
            if (play_game(players, first, second, rng, options, log_path, game)) games.push_back(std::move(game));
            else ++dropped;
        }
        if (games.empty()) {
            std::cerr << "gen-positions: every game of " << path << " was dropped; stopping\n";
            return 1;
        }
        if (!write_file_atomic(path, encode_position_file(games))) {
            std::cerr << "gen-positions: cannot write " << path << "\n";
            return 1;
        }
        std::size_t positions = 0;
        for (const position_game& g : games) {
            positions += g.moves.size();
            for (std::int16_t s : g.scores) scored += s != kNoScore;
        }
        written += static_cast<int>(games.size());
        const double hours = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / 3600;
        std::cout << path << ": " << games.size() << " games, " << positions << " positions (" << written
                  << " games written, " << dropped << " dropped; " << scored << " scored moves, "
                  << static_cast<long>(static_cast<double>(scored) / std::max(hours, 1e-9)) << " an hour)" << std::endl;
    }
    for (auto& p : players) p->engine.quit();
    return 0;
}
