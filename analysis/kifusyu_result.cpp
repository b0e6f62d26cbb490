/*
 * Turns the tables and the hash of a collection scan into display texts, and writes the hash out
 * as a book. The tables become summary rows, while a position's moves become list rows through
 * kifusyu_view_counts, the one place that picks the statistics words of a view. Pruning is a
 * recursive walk of the hash from the start position, in which the board, the record line and the
 * path of position keys move in step. Saving prunes a copy, so the hash passed in stays as it was.
 */
#include "analysis/kifusyu_result.h"

#include <cstdio>

#include "analysis/opening_type.h"
#include "core/shogiban.h"
#include "records/record_line_board.h"

namespace {

// Indexed by view, so the order is tied to the case numbers of kifusyu_view_counts and to the
// ranges given by kifusyu_first_view and kifusyu_view_count.
constexpr const char* view_texts[] = {"解析対象者の総合戦績", "解析対象者が指した戦績", "解析対象者が指された戦績",
                                      "解析対象者が先手番での戦績", "解析対象者が後手番での戦績", "先手番戦績",
                                      "後手番戦績", "指し手側戦績"};
constexpr const char* mode_texts[] = {"解析対象者の戦績", "全ての人の戦績"};

// The arguments reach snprintf unchecked by type, so each must fit its conversion in the pattern;
// a text longer than 127 bytes is cut.
std::string format(const char* pattern, auto... values) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, values...);
    return buffer;
}

// Without games the rate is 0.000 instead of 0 divided by 0; 7 wins and 3 losses give 0.700.
std::string record_text(int wins, int losses) {
    const int games = wins + losses;
    return format("%3d勝 %3d敗 (勝率 %5.3f)", wins, losses, games == 0 ? 0.0 : double(wins) / games);
}

// The moves one step may make before it turns back.
constexpr int step_move_limit = 1023;

// Walks the hash's lines on a record line board: a line of the hash may be longer than the board's history.
class pruner {
public:
    explicit pruner(joban_hash& hash) : hash_(hash), line_(board_) { path_.push_back(board_.key()); }

    void run() { step(); }

private:
    // A line that returns to an earlier position would lead the walk round in a circle. Two
    // positions are the same only when all three parts of the key agree.
    bool on_path(const position_key& key) const {
        for (const position_key& k : path_)
            if (k.low == key.low && k.high == key.high && k.hand == key.hand) return true;
        return false;
    }

    std::vector<joban_move> moves_here() const {
        std::vector<joban_move> moves;
        hash_.collect_moves(board_.key(), moves);
        return moves;
    }

    // Makes a move of the hash; false (the pruning ends) when it cannot be made here.
    bool make(move_word move) {
        if (!board_.is_legal(move)) {
            failed_ = true;
            return false;
        }
        line_.push(move);
        path_.push_back(board_.key());
        return true;
    }

    // Undoes one move on the line and the path together. path_ holds one key more than there are
    // moves on the line, because the constructor enters the start position.
    void back() {
        line_.pop();
        path_.pop_back();
    }

    // Returns with the board where the step began, since the caller undoes only its own move; made
    // counts the moves from there to the current position. Once failed_ is set nothing more is
    // removed and the recursion unwinds, but earlier removals stay.
    void step() {
        int made = 0;
        // 1. Down the first moves.
        while (made < step_move_limit) {
            const std::vector<joban_move> moves = moves_here();
            if (moves.empty()) break;
            const move_word move = move_body(moves.front().move);
            if (!board_.is_legal(move)) {
                failed_ = true;
                break;
            }
            line_.push(move);
            // The repeated position's key is not yet in path_, so only the line is taken back
            // here.
            if (on_path(board_.key())) {
                line_.pop();
                break;
            }
            path_.push_back(board_.key());
            ++made;
        }
        // 2. Back up, removing the single moves that at most one game played.
        if (made > 0) {
            back();
            --made;
        }
        // With single moves of counts 5, 2, 1, 1 down a line, the last two are removed and the
        // climb stops at the move of count 2. A position with a second move stops it too, whatever
        // the counts.
        while (!failed_) {
            const std::vector<joban_move> moves = moves_here();
            if (moves.size() != 1 || moves.front().count > 1) break;
            hash_.remove_move(board_.key(), moves.front().move);
            // The step's first position has just lost its only move, so no further moves are left
            // to walk there.
            if (made == 0) return;
            back();
            --made;
        }
        // 3. Back to where the step began, walking every further move of each position on the way, the
        // beginning included.
        for (;;) {
            if (failed_) break;
            const std::vector<joban_move> moves = moves_here();
            // Starts at 1 because the first move was already followed on the way down. The list is
            // a copy, so the steps below may remove moves from the hash while it is being read.
            for (size_t i = 1; i < moves.size() && !failed_; ++i) {
                const move_word move = move_body(moves[i].move);
                // An earlier walk may have removed it through another route to this position.
                if (!hash_.find_move(board_.key(), move)) continue;
                if (!make(move)) break;
                step();
                back();
            }
            if (made == 0) break;
            back();
            --made;
        }
        while (made-- > 0) back();
    }

    joban_hash& hash_;
    shogiban board_;
    record_line_board line_;
    std::vector<position_key> path_;
    bool failed_ = false;
};

} // namespace

// Each column sums separately: index 0 is both sides together, 1 the first player, 2 the second.
// Types without a win or loss in the mode get no row. The tables have 14 entries, which
// opening_type_count must not exceed.
std::array<std::vector<kifusyu_summary_row>, 2> kifusyu_summary_rows(const kifusyu_tables& t) {
    std::array<std::vector<kifusyu_summary_row>, 2> rows;
    for (int mode : {kifusyu_target_players, kifusyu_all_players}) {
        const auto& win_first = t[mode == kifusyu_target_players ? TARGET_WIN_FIRST : ALL_WIN_FIRST];
        const auto& win_second = t[mode == kifusyu_target_players ? TARGET_WIN_SECOND : ALL_WIN_SECOND];
        const auto& loss_first = t[mode == kifusyu_target_players ? TARGET_LOSS_FIRST : ALL_LOSS_FIRST];
        const auto& loss_second = t[mode == kifusyu_target_players ? TARGET_LOSS_SECOND : ALL_LOSS_SECOND];
        std::array<int, 3> wins{}, losses{};
        for (int type = 0; type < opening_type_count(); ++type) {
            const std::array<int, 3> w = {win_first[type] + win_second[type], win_first[type], win_second[type]};
            const std::array<int, 3> l = {loss_first[type] + loss_second[type], loss_first[type], loss_second[type]};
            if (w[0] + l[0] == 0) continue;
            for (int c = 0; c < 3; ++c) {
                wins[c] += w[c];
                losses[c] += l[c];
            }
            rows[mode].push_back({opening_type_name(type), record_text(w[0], l[0]), record_text(w[1], l[1]),
                                  record_text(w[2], l[2])});
        }
        rows[mode].push_back({" --- ", "", "", ""});
        // Among all players a game counts twice, as one side's win and the other's loss, so the
        // sum is halved: 10 wins and 10 losses are 10 games.
        rows[mode].push_back({"総計", mode == kifusyu_target_players ? record_text(wins[0], losses[0]) : format("%3d対局", (wins[0] + losses[0]) / 2),
                              record_text(wins[1], losses[1]), record_text(wins[2], losses[2])});
    }
    return rows;
}

const char* kifusyu_view_text(int view) { return view >= 0 && view < 8 ? view_texts[view] : ""; }
const char* kifusyu_mode_text(int mode) { return mode == kifusyu_all_players ? mode_texts[1] : mode_texts[0]; }
int kifusyu_first_view(int mode) { return mode == kifusyu_all_players ? 5 : 0; }
int kifusyu_view_count(int mode) { return mode == kifusyu_all_players ? 3 : 5; }

// The statistics hold the game's result for both sides, whoever made the move, so a view can ask
// about the mover or the opponent. An unknown view gives zeros.
std::array<std::uint32_t, 2> kifusyu_view_counts(const joban_move& m, int view, int side) {
    const std::uint32_t* s = m.stats;
    const bool first_to_move = side == 0;
    switch (view) {
    case 0: return {s[WIN_FIRST_TARGET] + s[WIN_SECOND_TARGET], s[LOSS_FIRST_TARGET] + s[LOSS_SECOND_TARGET]};
    case 1:
        return first_to_move ? std::array<std::uint32_t, 2>{s[WIN_FIRST_TARGET], s[LOSS_FIRST_TARGET]}
                             : std::array<std::uint32_t, 2>{s[WIN_SECOND_TARGET], s[LOSS_SECOND_TARGET]};
    // The target is the opponent here: with the first player to move, the counts are those of
    // targets playing second.
    case 2:
        return first_to_move ? std::array<std::uint32_t, 2>{s[WIN_SECOND_TARGET], s[LOSS_SECOND_TARGET]}
                             : std::array<std::uint32_t, 2>{s[WIN_FIRST_TARGET], s[LOSS_FIRST_TARGET]};
    case 3: return {s[WIN_FIRST_TARGET], s[LOSS_FIRST_TARGET]};
    case 4: return {s[WIN_SECOND_TARGET], s[LOSS_SECOND_TARGET]};
    case 5: return {s[WIN_FIRST], s[LOSS_FIRST]};
    case 6: return {s[WIN_SECOND], s[LOSS_SECOND]};
    case 7:
        return first_to_move ? std::array<std::uint32_t, 2>{s[WIN_FIRST], s[LOSS_FIRST]}
                             : std::array<std::uint32_t, 2>{s[WIN_SECOND], s[LOSS_SECOND]};
    default: return {0, 0};
    }
}

// Two passes are needed, because a row's frequency is its share of the games of all the moves in
// this view.
std::vector<kifusyu_move_row> kifusyu_move_rows(const std::vector<joban_move>& moves,
                                                const std::vector<std::string>& texts, int view, int side) {
    std::uint64_t total = 0;
    for (const joban_move& m : moves) {
        const auto c = kifusyu_view_counts(m, view, side);
        total += std::uint64_t(c[0]) + c[1];
    }
    std::vector<kifusyu_move_row> rows;
    for (size_t i = 0; i < moves.size(); ++i) {
        const std::string text = i < texts.size() ? texts[i] : std::string();
        // Parentheses mark moves that no target played; everyone's views (5 and up) show them
        // plainly.
        const bool others_only = view < 5 && (moves[i].mark >> 30) == 2;
        kifusyu_move_row row;
        row.move = format("%d:", static_cast<int>(i + 1)) + (others_only ? "(" + text + ")" : text);
        const auto c = kifusyu_view_counts(moves[i], view, side);
        const std::uint64_t games = std::uint64_t(c[0]) + c[1];
        if (games == 0) {
            row.frequency = "---";
        } else {
            // total cannot be 0 here, as it includes this move's games. Shares are rounded down
            // but shown as at least 1: 1 game of 300 gives 1 %, and three moves with one game each
            // show 33 % apiece.
            const std::uint64_t share = games * 100 / total;
            row.frequency = format("%3d %%", static_cast<int>(share == 0 ? 1 : share));
        }
        // The pair in brackets is wins and games, not wins and losses: 2 wins and 1 loss give " 66
        // % (2/3)".
        row.rate = format("%3d %% (%d/%d)", games == 0 ? 0 : static_cast<int>(c[0] * 100 / games), static_cast<int>(c[0]),
                          static_cast<int>(games));
        rows.push_back(std::move(row));
    }
    return rows;
}

void prune_joban_hash(joban_hash& hash) { pruner(hash).run(); }

bool save_kifusyu_book(const joban_hash& hash, const std::string& path, bool exclude_strong, bool exclude_weak,
                       bool prune) {
    joban_hash copy(hash);
    // Pruning comes before prepare_export, so the export is prepared from the remaining moves
    // only.
    if (prune) prune_joban_hash(copy);
    copy.prepare_export(exclude_strong, exclude_weak);
    return copy.export_book(path);
}

std::string kifu_db_base_name(const std::string& name) {
    // Only the first ".hbd" is looked at: "a.hbd" gives "a", but "a.hbd.hbd" stays whole because
    // its first one is not at the end.
    const size_t at = name.find(".hbd");
    if (at != std::string::npos && at + 4 == name.size()) return name.substr(0, at);
    return name;
}
