// The think controller's mate search of the shown position, with the search for another solution.
#include <algorithm>

#include "game/mate_text.h"
#include "game/settings.h"
#include "game/think_controller.h"
#include "mate/dfpn.h"
#include "mate/mate_solver.h"
#include "mate/mate_table.h"

namespace {

constexpr long long kDfpnNodeLimit = 99'999'999;
// With a time limit the time alone bounds the search.
constexpr long long kDfpnTimedNodeLimit = 1LL << 40;

// The mate table reads a record as "no mate": df-pn's disproof, or the depth-limited solvers' result 0.
void store_no_mate(mate_table& table, const position_key& key, int attacker, bool shortest) {
    if (!shortest)
        table.store(key, attacker, mate_table::PROOF_INFINITY, 0, 0, 0, 0xffffffffu);
    else
        table.store(key, attacker, 0, 99, 99, 0, 0xffffffffu);
}

std::vector<move_word> to_vector(const move_list& list) {
    std::vector<move_word> out;
    for (const auto* p = list.first(); p != list.sentinel(); p = p->next) out.push_back(p->move);
    return out;
}

}  // namespace

bool ThinkController::StartMateSearch(int attacker, bool shortest, const std::vector<move_word>* previous_line) {
    if (busy_) return false;
    busy_ = true;
    searcher_.control().stop.clear();
    turn_ = side_index(board_.side());
    line_.assign(1, 0);
    value_ = 0;
    mate_table& table = searcher_.mate_table();
    table.clear();
    if (previous_line == nullptr) {
        avoided_.clear();
    } else {
        // The positions of the earlier solution up to the attacker's last move but one; the latest of them not
        // yet avoided becomes a position without mate, so the next search has to go another way.
        std::vector<move_word> line = *previous_line;
        if (line.size() >= 3) line.resize(line.size() - 2);
        position_key key = board_.key();
        const bool pass = board_.side() != attacker;
        if (pass) {
            key.update(board_, 0);
            board_.move(0, true);
        }
        std::vector<position_key> keys;
        std::size_t made = 0;
        for (const move_word m : line) {
            if (!board_.is_legal(m)) break;  // a line that does not fit the board is not followed further
            key.update(board_, m);
            board_.move(m, true);
            ++made;
            keys.push_back(key);
        }
        for (; made > 0; --made) board_.undo(true);
        if (pass) board_.undo(true);
        for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
            if (std::find(avoided_.begin(), avoided_.end(), *k) == avoided_.end()) {
                avoided_.push_back(*k);
                break;
            }
        }
        for (const position_key& k : avoided_) {
            if (searcher_.control().stop.is_raised()) break;
            store_no_mate(table, k, attacker, shortest);
        }
    }
    mate_attacker_ = attacker;
    mate_shortest_ = shortest;
    if (!StartWorker(true, &ThinkController::MateMain)) {
        busy_ = false;
        return false;
    }
    return true;
}

void ThinkController::MateMain() {
    move_list line;
    int n = 0;
    if (mate_shortest_) {
        n = solve_mate(searcher_.mate_table(), 0, board_, mate_attacker_, line);
        mate_known_ = mate_length::shortest;  // it deepens a ply at a time: its mate is the shortest
        mate_proved_ = n;
    } else {
        // At the setting's time limit the search answers the mate proved so far.
        const int seconds = env_.settings != nullptr ? env_.settings->GetMateTimeSeconds() : 60;
        const dfpn_time_limit limit = dfpn_time_limit::after(seconds);
        long long nodes = 0;
        n = dfpn(searcher_.mate_table(), 0, seconds > 0 ? kDfpnTimedNodeLimit : kDfpnNodeLimit, board_,
                 position_key::from_board(board_), mate_attacker_, line, false, &nodes, true, &avoided_, false, false,
                 seconds > 0 ? &limit : nullptr, &mate_known_, &mate_proved_);
    }
    line_ = to_vector(line);
    value_ = n;
    post_message(env_.view, UM_MATE_RESULT, 0, 0);
}

int ThinkController::OnMateResult(std::string& text, std::vector<move_word>& moves, int& attacker) {
    if (!busy_) return -1;
    JoinWorker();
    busy_ = false;
    const int n = value_;
    if (n <= 0) return 0;
    moves = line_;
    attacker = mate_attacker_;
    text = mate_text(mate_move_texts(board_, moves, attacker), attacker);
    return n;
}
