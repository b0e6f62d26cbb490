#pragma once
// The consideration table: the candidates the analysis thread finds for the shown position, read by the
// consideration window. The analysis header and candidates are guarded by the one mutex; the flags and
// settings that the window polls without taking it are atomics.
#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/shogiban.h"
#include "search/analysis_cache.h"

// One candidate: move text, line text, value (first player's side), move, professional and last-ten-years
// game counts, book percentage and book flag (-1 not in the book).
using kento_candidate = analysis_line;

class kento_table {
public:
    static constexpr int MAX_CANDIDATES = analysis_record::MAX_LINES;

    // Under the lock: side to move (side), depth (header2), candidates done at this depth (header3),
    // candidates listed (line_count), the entries, and the mate status of the first (tail1) and the second
    // player (tail2): 0 none, 1 mated, 2 under a mate threat. This is also the record the analysis cache keeps.
    std::mutex lock;
    analysis_record record;

    std::atomic<int> shown_depth{0};     // depth reached: the depth, or depth - 2 while none of it is done
    std::atomic<bool> done{false};       // the analysis of this position has stored its result
    std::atomic<bool> changed{false};    // raised after every change; the window clears it after a refresh
    std::atomic<bool> analysable{false}; // the shown position could be analysed when the analysis restarted
    std::atomic<int> wanted_count{4};    // candidates to find, 1..10
    std::atomic<int> accumulation{0};    // 0 earlier readings feed the search, 1 they are ignored
    std::atomic<int> book_use{0};        // non-zero: book candidates and columns

    // Under the lock, raises the changed flag and stores whether the new position can be analysed.
    void request_restart(bool can_analyse);
    // The wanted count clamped to 1..10.
    int candidate_count() const;

    // The process-wide table, built at first use (wanted count 4).
    static kento_table& instance();
};

// Mate status values of the table.
constexpr int MATE_STATUS_NONE = 0;
constexpr int MATE_STATUS_PROVEN = 1;
constexpr int MATE_STATUS_THREAT = 2;

// Marks of a candidate: 1 it escapes a mate threat, 2 it threatens mate, 3 both.
constexpr int MARK_ESCAPE = 1;
constexpr int MARK_THREAT = 2;

// Mate status of side (word) in a table record: tail1 for the first player, tail2 for the second.
std::int32_t& mate_status(analysis_record& record, int side);

// Starts the analysis of a position (side to move w): under the lock, the header is cleared, the cache's record
// for the key copied in when it holds one, the listed count cut to the wanted count, the depth reached set and
// the flags raised. Returns the two mate statuses (first, second) as restored.
std::array<int, 2> restore_analysis(kento_table& table, const analysis_cache& cache, const position_key& key,
                                    int side);

// Begins a depth step of d plies under the lock: a deeper step resets the done count; the stored depth
// resumes after its done candidates. Returns the candidates already done (resume), or nullopt when the table
// already holds a deeper analysis (the step is skipped).
std::optional<int> begin_depth(kento_table& table, int d);

// Puts the n-th candidate of this depth (n from 1) into the record for the side to move: inserted at n - 1
// and moved up past worse-valued done entries (a tie keeps the earlier first); a candidate left from the
// previous depth with the same move goes; the listed count stays within the wanted count (at least n).
void insert_candidate(analysis_record& record, const kento_candidate& entry, int n, int side, int wanted);

// The move text with its mate mark: "(詰めろ逃れ)", "(詰めろ)", "(詰めろ逃れの詰めろ)" for marks 1, 2, 3.
std::string candidate_move_text(const std::string& move_text, int mark);

// The cached(i) lookup of candidate_line_text for a line played from board: the first move text and line
// text of the cache's record for the position after line[0..i]; nullopt when the cache lacks it or the
// record has no lines, or when the line is shorter or breaks off with a move that cannot be made.
std::function<std::optional<std::pair<std::string, std::string>>(std::size_t)> cached_line_lookup(
    const shogiban& board, const std::vector<move_word>& line, const analysis_cache& cache);

// Drops from the cache the shallow analyses of the positions that led to the board's position: one d plies
// back stays only when analysed at least 2 x d plies deep. Returns the number of records dropped.
int drop_shallow_ancestors(analysis_cache& cache, const shogiban& board);

// The line text of a candidate from the line's notation (texts[0] the candidate itself): "---" for a
// one-move line (or one whose reply is a pass), "----" for a book line, else the texts from the second on up
// to a pass. cached(i) gives the move text and line text of a cached analysis of the position after
// texts[0..i]; the first one found is appended and ends the text.
std::string candidate_line_text(const std::vector<std::string>& texts,
                                const std::function<std::optional<std::pair<std::string, std::string>>(std::size_t)>& cached);
