// label-positions: the positions of scored games (position files of gen-positions) scored again by one USI
// engine searching to a fixed depth, so that a strong but dear teacher labels positions that a cheap one played.
//
//   label-positions --engine SPEC --go GO --teacher ID [--data PATH ...] [--lines FILE ...] --out DIR
//                   [--games-per-chunk N] [--chunks N] [--worker W --workers K] [--every N:P]
//                   [--branches N] [--branch-plies MIN:MAX] [--branch-teacher ID] [--seed S]
//                   [--skip-beyond CP] [--start-wait SECONDS] [--stall-wait SECONDS] [--best-moves]
//
// At least one PATH or FILE. PATH is a position file or a folder of them (*.hpos, in name order); FILE holds
// games as text, one a line of USI moves from the start position (the lines of lessons and other records,
// unscored). The games of all PATHs, then of all FILEs, in the order given are numbered 0, 1, ... and chunk c
// of the output holds the games cN .. cN + N - 1 (--games-per-chunk, default 10), so the same inputs in the
// same order give the same chunks. Each game is copied with its moves
// and result, every score replaced: the engine's score of the position before ply p, from the mover's view,
// where (p + game number) % N == P (--every, default 1:0, every ply) and the mover is not in check, no score
// elsewhere; both players' teacher id is ID. --branches B adds B positions a game off its line: from a ply
// of the game drawn from the seed, MIN..MAX (1..3) random legal plies, then the engine's move with its score,
// written as a game of its own after the chunk's copies (the line's result; teacher --branch-teacher, default
// ID, so a fit can tell them apart). --skip-beyond CP leaves out the positions whose score in the input is beyond
// +-CP, and branches from them: a decided position teaches the fit little, and a lopsided opening (random first
// plies) leaves many.
//
// --best-moves keeps the engine's moves as well, for training on a strong player's choices: where its move is
// the game's own, the ply keeps the score; where it differs, the ply keeps none and the line up to the position
// with the engine's move and score is written as a game of its own after the chunk's copies (teacher
// --branch-teacher), so that every scored ply of the output is a move the engine chose. A bestmove that is no
// legal move loses its position (logged).
//
// SPEC and GO as for gen-positions: "/usr/games/gpsusi:Thread=1,BookDepth=0,LimitDepth=4" and "btime 0 wtime 0
// byoyomi 600000" (a depth limit with a byoyomi it never reaches). A position whose answer has no exact score
// is dropped and logged; an engine that ends, stalls past --stall-wait (300 s) or stops reading loses its
// position too and is started afresh. --start-wait (300 s) bounds the start-up handshake: a loaded machine
// can keep an engine from answering "usi" for minutes. Chunks are written whole (temp + rename) as
// DIR/chunk_NNNNN.hpos; worker W of K makes chunks W, W + K, ... and skips those that exist, so rerunning the
// same command resumes. At the end the engines' processor time and positions per processor second are shown.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "core/movegen.h"
#include "core/sfen.h"
#include "core/shogiban.h"
#include "game/usi_engine.h"
#include "platform/file_io.h"
#include "platform/string_utils.h"
#include "learn/position_file.h"

namespace {

int usage() {
    std::cerr << "usage: label-positions --engine SPEC --go GO --teacher ID [--data PATH ...] [--lines FILE ...]\n"
                 "                       --out DIR\n"
                 "                       [--games-per-chunk N] [--chunks N] [--worker W --workers K] [--every N:P]\n"
                 "                       [--branches N] [--branch-plies MIN:MAX] [--branch-teacher ID] [--seed S]\n"
                 "                       [--skip-beyond CP] [--start-wait SECONDS] [--stall-wait SECONDS]\n"
                 "                       [--best-moves]\n";
    return 2;
}

struct options {
    std::string go;
    int teacher = 0, branch_teacher = 0;
    int every = 1, phase = 0;
    int branches = 0, branch_min = 1, branch_max = 3;
    int seed = 1;
    int skip_beyond = 0;  // 0: none
    int stall_ms = 300000;
    bool best_moves = false;
};

// The engine of a worker, started when first needed and again after it failed.
struct labeller {
    usi_engine_spec spec;
    std::string log_path;
    usi_engine engine;
    bool started = false;
    long asked = 0, labelled = 0, dropped = 0, restarts = 0;

    bool ensure_started() {
        for (int attempt = 0; !started && attempt < 2; ++attempt) {
            std::string error;
            started = engine.start(spec, log_path, error);
            if (!started) {
                std::cerr << "label-positions: " << spec.argv[0] << ": " << error << (attempt == 0 ? "; retrying" : "")
                          << "\n";
                engine.quit();
            }
        }
        return started;
    }

    // The engine's answer for the position after `moves`; false (logged) when the position is dropped.
    bool ask(const std::string& moves, const options& o, usi_search_result& r) {
        ++asked;
        const std::string position = moves.empty() ? "startpos" : "startpos moves" + moves;
        const std::string where = " for " + position;
        std::string error;
        if (!engine.search("position " + position, "go " + o.go, o.stall_ms, r, error)) {
            std::cerr << "label-positions: " << spec.argv[0] << ": " << error << where << "; restarting it\n";
            engine.quit();
            started = false;
            ++restarts;
            ++dropped;
            return false;
        }
        if (!r.score.present || r.score.bound) {
            std::cerr << "label-positions: " << spec.argv[0] << ": no exact score" << where << "\n";
            ++dropped;
            return false;
        }
        ++labelled;
        return true;
    }
};

// Whether the input's score of the position before ply p puts it beyond the bound of --skip-beyond.
bool decided(const position_game& game, std::size_t p, const options& o) {
    return o.skip_beyond > 0 && p < game.scores.size() && game.scores[p] != kNoScore &&
           std::abs(game.scores[p]) > o.skip_beyond;
}

// --best-moves: the engine's move in the position before ply p. The game's own move keeps the score there;
// another move becomes a game of its own, the line up to p and that move with its score, so that every scored
// ply of the output is the engine's choice. A bestmove that is no legal move loses the position (logged).
void keep_best_move(labeller& l, const position_game& game, std::size_t p, shogiban& board, move_word played,
                    const std::string& moves, const usi_search_result& r, const options& o, position_game& out,
                    std::vector<position_game>& branches) {
    const move_word best = legal_usi_move(board, r.bestmove);
    const std::int16_t score = stored_score(r.score.mate, r.score.value);
    if (best == 0) {
        std::cerr << "label-positions: " << l.spec.argv[0] << ": bestmove " << r.bestmove
                  << " is no legal move for startpos" << (moves.empty() ? "" : " moves" + moves) << "\n";
        --l.labelled;
        ++l.dropped;
        return;
    }
    if (best == played) {
        out.scores[p] = score;
        return;
    }
    position_game other;
    other.result = game.result;
    other.teacher[0] = other.teacher[1] = static_cast<std::uint8_t>(o.branch_teacher);
    other.moves.assign(game.moves.begin(), game.moves.begin() + static_cast<std::ptrdiff_t>(p));
    other.moves.push_back(encode_usi_move(move_to_usi(best)));
    other.scores.assign(p, kNoScore);
    other.scores.push_back(score);
    branches.push_back(std::move(other));
}

// Labels one game: its copy with the engine's scores in `out`, its branch positions appended to `branches`.
// False when the engine cannot be started (the run stops then).
bool label_game(labeller& l, const position_game& game, long number, const options& o, position_game& out,
                std::vector<position_game>& branches) {
    if (!l.ensure_started()) return false;
    std::string error;
    if (!l.engine.new_game(error)) {
        std::cerr << "label-positions: " << l.spec.argv[0] << ": " << error << "; restarting it\n";
        l.engine.quit();
        l.started = false;
        if (!l.ensure_started()) return false;
    }
    out = game;
    out.teacher[0] = out.teacher[1] = static_cast<std::uint8_t>(o.teacher);
    std::fill(out.scores.begin(), out.scores.end(), kNoScore);
    auto board = std::make_unique<shogiban>();
    std::vector<std::string> texts;  // the moves of the line as USI text
    std::string moves;
    for (std::size_t p = 0; p < game.moves.size(); ++p) {
        texts.push_back(decode_usi_move(game.moves[p]));
        const move_word m = legal_usi_move(*board, texts.back());
        if ((static_cast<long>(p) + number) % o.every == o.phase && !board->in_check() && !decided(game, p, o)) {
            usi_search_result r;
            if (!l.ensure_started()) return false;
            if (l.ask(moves, o, r)) {
                if (!o.best_moves) out.scores[p] = stored_score(r.score.mate, r.score.value);
                else keep_best_move(l, game, p, *board, m, moves, r, o, out, branches);
            }
        }
        if (m == 0) {  // position files are checked as they are read; a bad one stops the game's labels here
            std::cerr << "label-positions: game " << number << ": illegal move " << texts.back() << " at ply " << p + 1
                      << "\n";
            break;
        }
        board->do_move(m);
        moves += " " + texts.back();
    }
    std::mt19937 rng(static_cast<std::uint32_t>(o.seed) * 1000003u + static_cast<std::uint32_t>(number));
    for (int b = 0; b < o.branches; ++b) {
        const std::size_t from = rng() % (texts.size() + 1);
        const int plies = o.branch_min + static_cast<int>(rng() % static_cast<unsigned>(o.branch_max - o.branch_min + 1));
        if (decided(game, from, o)) continue;
        position_game branch;
        branch.result = game.result;
        branch.teacher[0] = branch.teacher[1] = static_cast<std::uint8_t>(o.branch_teacher);
        auto at = std::make_unique<shogiban>();
        std::string line;
        auto push = [&](move_word m) {
            const std::string text = move_to_usi(m);
            branch.moves.push_back(encode_usi_move(text));
            branch.scores.push_back(kNoScore);
            line += " " + text;
            at->do_move(m);
        };
        for (std::size_t p = 0; p < from; ++p) push(legal_usi_move(*at, texts[p]));
        bool playable = true;
        for (int i = 0; i < plies && playable; ++i) {
            move_list list;
            generate_legal_moves(*at, list);
            std::vector<move_word> legal;
            for (const list_node& n : list) legal.push_back(n.move);
            playable = !legal.empty();
            if (playable) push(legal[rng() % legal.size()]);
        }
        if (!playable || has_no_legal_move(*at) || at->in_check()) continue;
        usi_search_result r;
        if (!l.ensure_started()) return false;
        if (!l.ask(line, o, r)) continue;
        const move_word m = legal_usi_move(*at, r.bestmove);
        if (m == 0) {
            std::cerr << "label-positions: " << l.spec.argv[0] << ": bestmove " << r.bestmove
                      << " is no legal move for startpos moves" << line << "\n";
            --l.labelled;
            ++l.dropped;
            continue;
        }
        push(m);
        branch.scores.back() = stored_score(r.score.mate, r.score.value);
        branches.push_back(std::move(branch));
    }
    return true;
}

bool parse_pair(const std::string& text, char separator, int low, int high, int& first, int& second) {
    const auto at = text.find(separator);
    return at != std::string::npos && ParseIntInRange(text.substr(0, at), low, high, first) &&
           ParseIntInRange(text.substr(at + 1), low, high, second);
}

}  // namespace

int main(int argc, char** argv) {
    labeller l;
    options o;
    std::vector<std::string> data, lines;
    std::string out;
    int per_chunk = 10, chunks = 100000000, worker = 0, workers = 1, start_wait = 300, stall_wait = 300;
    bool have_engine = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = value != nullptr;
        if (arg == "--engine" && ok) {
            std::string error;
            if (!parse_usi_spec(value, l.spec, error)) {
                std::cerr << "label-positions: " << error << "\n";
                return 2;
            }
            have_engine = true;
        } else if (arg == "--go" && ok) o.go = value;
        else if (arg == "--teacher" && ok) ok = ParseIntInRange(value, 1, 255, o.teacher);
        else if (arg == "--branch-teacher" && ok) ok = ParseIntInRange(value, 1, 255, o.branch_teacher);
        else if (arg == "--best-moves") {
            o.best_moves = true;
            continue;
        } else if (arg == "--data" && ok) data.push_back(value);
        else if (arg == "--lines" && ok) lines.push_back(value);
        else if (arg == "--out" && ok) out = value;
        else if (arg == "--games-per-chunk" && ok) ok = ParseIntInRange(value, 1, 100000, per_chunk);
        else if (arg == "--chunks" && ok) ok = ParseIntInRange(value, 1, 100000000, chunks);
        else if (arg == "--worker" && ok) ok = ParseIntInRange(value, 0, 1000, worker);
        else if (arg == "--workers" && ok) ok = ParseIntInRange(value, 1, 1000, workers);
        else if (arg == "--every" && ok) ok = parse_pair(value, ':', 0, 1000, o.every, o.phase) && o.every >= 1 && o.phase < o.every;
        else if (arg == "--branches" && ok) ok = ParseIntInRange(value, 0, 100, o.branches);
        else if (arg == "--branch-plies" && ok)
            ok = parse_pair(value, ':', 0, 40, o.branch_min, o.branch_max) && o.branch_min <= o.branch_max;
        else if (arg == "--skip-beyond" && ok) ok = ParseIntInRange(value, 1, 32767, o.skip_beyond);
        else if (arg == "--seed" && ok) ok = ParseIntInRange(value, 0, 1000000, o.seed);
        else if (arg == "--start-wait" && ok) ok = ParseIntInRange(value, 1, 36000, start_wait);
        else if (arg == "--stall-wait" && ok) ok = ParseIntInRange(value, 1, 36000, stall_wait);
        else return usage();
        if (!ok) return usage();
        ++i;
    }
    if (!have_engine || o.go.empty() || o.teacher == 0 || (data.empty() && lines.empty()) || out.empty() || worker >= workers) return usage();
    if (o.branch_teacher == 0) o.branch_teacher = o.teacher;
    l.spec.start_wait_ms = start_wait * 1000;
    o.stall_ms = stall_wait * 1000;

    std::vector<position_game> games;
    if (std::string error; !read_position_files(data, games, error)) {
        std::cerr << "label-positions: " << error << "\n";
        return 1;
    }
    for (const std::string& path : lines) {
        std::string text, error;
        if (!read_whole_file(path, text)) error = "cannot read";
        if (error.empty() && parse_move_lines(text, games, error)) continue;
        std::cerr << "label-positions: " << path << ": " << error << "\n";
        return 1;
    }
    if (games.empty()) {
        std::cerr << "label-positions: no games in the data given\n";
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    l.log_path = out + "/engine-" + std::to_string(worker) + ".log";
    const long total_chunks = std::min<long>(chunks, (static_cast<long>(games.size()) + per_chunk - 1) / per_chunk);
    int status = 0;
    for (long c = worker; c < total_chunks; c += workers) {
        char name[40];
        std::snprintf(name, sizeof name, "/chunk_%05ld.hpos", c);
        const std::string path = out + name;
        if (std::filesystem::exists(path)) continue;
        const long labelled_before = l.labelled, dropped_before = l.dropped;
        std::vector<position_game> copies, branches;
        bool running = true;
        for (long g = c * per_chunk; running && g < std::min<long>((c + 1) * per_chunk, static_cast<long>(games.size())); ++g) {
            position_game copy;
            running = label_game(l, games[static_cast<std::size_t>(g)], g, o, copy, branches);
            copies.push_back(std::move(copy));
        }
        if (!running) {
            std::cerr << "label-positions: the engine does not start; stopping before " << path << "\n";
            status = 1;
            break;
        }
        if (l.labelled == labelled_before) {
            std::cerr << "label-positions: no position of " << path << " was labelled; stopping\n";
            status = 1;
            break;
        }
        const std::size_t branch_count = branches.size();
        for (position_game& b : branches) copies.push_back(std::move(b));
        if (!write_file_atomic(path, encode_position_file(copies))) {
            std::cerr << "label-positions: cannot write " << path << "\n";
            status = 1;
            break;
        }
        std::cout << path << ": " << copies.size() - branch_count << " games, " << l.labelled - labelled_before
                  << " positions labelled (" << branch_count << " off the lines), " << l.dropped - dropped_before
                  << " dropped" << std::endl;
    }
    if (l.started) l.engine.quit();
    rusage usage_children{};
    getrusage(RUSAGE_CHILDREN, &usage_children);
    const double cpu = static_cast<double>(usage_children.ru_utime.tv_sec + usage_children.ru_stime.tv_sec) +
                       static_cast<double>(usage_children.ru_utime.tv_usec + usage_children.ru_stime.tv_usec) / 1e6;
    std::cout << "label-positions: " << l.labelled << " positions labelled, " << l.dropped << " dropped, "
              << l.restarts << " engine restarts; engine processor time " << cpu << " s ("
              << (cpu > 0 ? static_cast<double>(l.labelled) / cpu : 0.0) << " positions a second)" << std::endl;
    return status;
}
