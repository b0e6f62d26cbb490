// perft --sfen SFEN --depth N [--divide] [--board-input]: counts the legal move sequences of a position and
// prints the node count, the seconds taken and the nodes per second. With --board-input the moves are those
// the board window's mouse rules accept (every square tried, each tested by the trial move), not the engine's.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/perft.h"
#include "core/sfen.h"
#include "core/shogiban.h"
#include "platform/errors.h"
#include "platform/string_utils.h"
#ifdef HAYATEBAN_BOARD_INPUT
#include "display/ban_input.h"
#endif

namespace {

int usage() {
    std::fprintf(stderr, "usage: perft --sfen SFEN --depth N [--divide] [--board-input]\nN is 1..20\n");
    return 2;
}

#ifdef HAYATEBAN_BOARD_INPUT
std::uint64_t board_input_perft(const BanPosition& pos, int depth) {
    BanPosition here = pos;
    const std::vector<move_word> moves = BoardInputMoves(here);
    if (depth == 1) return moves.size();
    std::uint64_t nodes = 0;
    for (const move_word m : moves) {
        BanPosition next = here;
        next.ApplyMove(m, next.side);
        nodes += board_input_perft(next, depth - 1);
    }
    return nodes;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    std::string sfen = "startpos";
    int depth = -1;
    bool divide = false;
    bool board_input = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sfen" && i + 1 < argc) sfen = argv[++i];
        else if (arg == "--depth" && i + 1 < argc) {
            if (!ParseIntInRange(argv[++i], 1, 20, depth)) return usage();
        }
        else if (arg == "--divide") divide = true;
        else if (arg == "--board-input") board_input = true;
        else return usage();
    }
    if (depth < 1) return usage();

    piece_list list;
    int side = FIRST;
    std::string error;
    if (!parse_sfen(sfen, list, side, &error)) {
        std::fprintf(stderr, "perft: bad SFEN: %s\n", error.c_str());
        return 2;
    }
    std::unique_ptr<shogiban> board;
    try {
        board = std::make_unique<shogiban>(list, side, false);  // counting moves needs no evaluation
    } catch (const hayateban_error& e) {
        std::fprintf(stderr, "perft: %s\n", e.what());
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    std::uint64_t nodes = 0;
    if (board_input) {
#ifdef HAYATEBAN_BOARD_INPUT
        BanPosition pos;
        for (piece_entry& e : list)
            if (e.square == 0) e.owner = 0;
        pos.SetPosition(side, list);
        if (divide) {
            for (const move_word move : BoardInputMoves(pos)) {
                BanPosition next = pos;
                next.ApplyMove(move, next.side);
                const std::uint64_t count = depth > 1 ? board_input_perft(next, depth - 1) : 1;
                std::printf("%s: %llu\n", move_to_usi(move).c_str(), static_cast<unsigned long long>(count));
                nodes += count;
            }
        } else {
            nodes = board_input_perft(pos, depth);
        }
#else
        std::fprintf(stderr, "perft: built without the board window's rules\n");
        return 2;
#endif
    } else if (divide) {
        for (const auto& [move, count] : perft_divide(*board, depth)) {
            std::printf("%s: %llu\n", move_to_usi(move).c_str(), static_cast<unsigned long long>(count));
            nodes += count;
        }
    } else {
        nodes = perft(*board, depth);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("nodes %llu\n", static_cast<unsigned long long>(nodes));
    std::printf("seconds %.3f\n", seconds);
    std::printf("nodes/s %.0f\n", seconds > 0 ? static_cast<double>(nodes) / seconds : 0.0);
    return 0;
}
