#pragma once
// Df-pn mate solver: depth-first proof-number search over the attacker's checks and the defender's
// evasions, with proof hands, hand dominance through the mate table, the futile-interposition test and
// the pawn-drop-mate rule. Every setting (table, prune flag, node counter, path) belongs to one call, so
// solvers on several threads share only the locked table.
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/pool.h"
#include "core/position_key.h"
#include "core/shogiban.h"
#include "mate/mate_table.h"

// Solver results: >= 0 plies of a forced mate, -1 not settled, -2 no mate within the rules.
constexpr int MATE_NOT_SETTLED = -1;
constexpr int MATE_NONE = -2;

// What a solve knows of the length it answers (the plies of its line).
enum class mate_length {
    shortest,   // the shortest mate against the longest defence
    at_most,    // a proved mate that long: the shortest is no longer (the search for a shorter one stopped)
    line_only,  // a mating line whose defender need not resist longest: its length bounds nothing
};

// What an answer says of its mate, the same wherever it is shown: the shortest mate of `length` plies (settled), a
// mate of at most `length` plies (a proof that long, no shorter one shown), or only a mating line of `length` plies
// whose defender need not resist longest (line: its length bounds nothing).
struct mate_claim {
    mate_length kind;
    int length;
};
// The claim of a solve that answered `result` (a mate's line of that many plies, >= 0) knowing `known`, with
// `proved` the length of the proof behind a line shorter than it (dfpn's `proved`; -1 none): such a line still
// shows a mate of at most that proof's length.
mate_claim claim_of(int result, mate_length known, int proved);

// Infinities of the df-pn numbers.
constexpr std::uint32_t DFPN_PN_INFINITY = mate_table::PROOF_INFINITY;
constexpr std::uint32_t DFPN_DN_INFINITY = mate_table::DFPN_DISPROOF_INFINITY;

// A solve's time limit. By `soft` the proof search and the shortening stop, and the solve answers with the best
// mate proved so far; the line of that mate is still extracted (a mate is given only with its line) until `hard`,
// when everything stops. The clock is read every thousand nodes or so; `now` may be replaced (tests).
struct dfpn_time_limit {
    using clock = std::chrono::steady_clock;
    clock::time_point soft;
    clock::time_point hard;
    std::function<clock::time_point()> now = [] { return clock::now(); };
    // A limit of `seconds` from now, the line's extraction given a twelfth more.
    static dfpn_time_limit after(double seconds);
};

// Decides whether `attacker` (side word) can force mate in the position `board` whose key is `key`, by
// at most `budget` nodes (plus the root). The board comes back unchanged; when the attacker is not to
// move, it searches after a pass. Returns the mate length in plies (with `extract`, the number of moves
// in `line`, completed from the table's proofs and by re-searches to a checkmate), -1 not settled (budget,
// stop byte, a line cut by the ply limit, failed check of the answer) or -2 no mate, never given for a
// disproof that rests on the path (a repetition); on a mate `line` holds the mating line, attacker's move
// first. When the table fills up, the search collects it (mate_table::collect_garbage). `prune`
// drops quiet checks the search would not play. `exclusion` positions count as having no mate during
// extraction. A first search whose proofs add up to a mate past the ply limit goes on with the plies bounded.
// With `extract`, the mate is then proved again counting interpositions as tsume composers do, and shortened:
// searches bounded below the length found look for a shorter mate until there is none, so that the length and
// line are the attacker's fastest mate against the defender's longest resistance. Those searches keep an
// interposition that the pass-and-capture test finds futile aside until the node's other evasions are proved. It is
// futile, as composers count, only where the capture and the mate going on as before end two plies after their mate
// at most, and where it is two plies exactly, only once a search bounded below their proof finds them no shorter
// mate; else it is a defence, searched as any evasion (the piece may stay, be taken by another piece or play a part
// later). Where that search runs out, the proof is a bound, and a search for a shorter mate that finds none no
// longer settles the length. Their records are kept apart in the table. The first search, with `first_proof` or without `extract`
// (probes, generators), leaves every such interposition out. `first_proof` skips the shortening and keeps the first
// proof's mate, for callers that need only a mating line quickly. A line follows stored proofs whose lengths come
// from different searches, so its defender may leave the proof's longest branch: a shortened line shorter than its
// mate has its defender's choices mended toward that mate (within a quarter of the budget). The first proof's line
// is extracted before the shortening starts and given with what its proof shows (a mate of at most that proof's
// length) where the mate counting interpositions has no line, or only one whose length bounds nothing: so the answer
// never claims less than the first proof. `budget` caps the whole solve: every search and every line's extraction
// takes its nodes from what the phases before it left, each search leaving a sixteenth of the budget for each line
// still to be extracted after it; `nodes_used` receives them all (of every solve below). With `extract`, `superior_repetitions` lets the
// searches not bounded in plies take a position that repeats a board of the path with more in the attacker's
// hand as mated, and lets the line go round again from it; such a proof's lengths are guesses, not the
// defender's longest resistance; a solver that takes the rule collects its table down to the settled records, and
// so does every first search: the shortened mate's first search is the first proof's, so that it finds that mate as
// soon.
// For the shortened mate the rule only opens the solve: where its first search
// took such a repetition, the mate is solved again from a cleared table without it (within four times that
// search's nodes, at least a million, at most the budget), and only where that runs out are the rule's own
// first proof and line given. With `first_proof` the rule's proof and line are given as they come.
// `time_limit` bounds the solve in time as dfpn_time_limit says. `known` receives what the length given is: the
// shortest where the searches for a shorter mate ended by one that found none below it (not by the nodes, the stop
// byte or the time) and the line is as long as that, or for a mate in one; at most where the line is as long as a
// proved mate; only a line where it is shorter than its proof or comes from a proof that took a superior
// repetition (under a time limit, where the solve without the rule ran out). Under a time limit the searches after
// the first proof take the time left, not a share of its nodes. `proved` receives the length that the answer's
// proof shows (see claim_of): the line's where `known` is not only a line, the longer proof's where the line is
// shorter than the mate proved for it, else -1.
int dfpn(mate_table& table, int thread, long long budget, shogiban& board, const position_key& key, int attacker,
         move_list& line, bool prune, long long* nodes_used = nullptr, bool extract = false,
         const std::vector<position_key>* exclusion = nullptr, bool first_proof = false,
         bool superior_repetitions = false, const dfpn_time_limit* time_limit = nullptr, mate_length* known = nullptr,
         int* proved = nullptr);

// The pn of a defender's node from the pn of its evasions (those settled, interposed or met shallower aside):
// `count` of them summing to `sum`, the largest `largest`. It is the largest plus half the sum of the others,
// each of those counting at least one. Evasions often share their continuations (one mate after different
// interposed pieces, king steps that transpose), and a plain sum counts such a common subtree once for every
// evasion that leads into it: a node with many evasions looks far harder than it is, and the attacker's search
// turns away from the checks that lead to it.
std::uint32_t dfpn_evasions_pn(long long sum, long long largest, long long count);
// The threshold of the best evasion: the smallest pn above its own at which dfpn_evasions_pn reaches `threshold`,
// the other evasions' pn summing to `others` with the largest `largest`, `count` evasions counted with the best.
std::uint32_t dfpn_evasion_threshold(long long threshold, long long others, long long largest, long long count);
// The hand of `side` (word or index) on the board as a hand word (unary fields, pawn count).
hand_word side_hand_word(const shogiban& board, int side);
// Initial numbers of the child reached by `check` (not yet made): pn grows with the defenders' surplus on
// the destination and, for a distant slider check, with squares the defender may interpose on.
void dfpn_check_estimate(const shogiban& board, int attacker, move_word check, std::uint32_t& pn, std::uint32_t& dn);
// The squares around the defender's king as every check of one position finds them, by direction index bits:
// `open` those on the board that the defender does not hold, `attacked` those of them that some attacker's piece
// reaches (directly or through another). Read once a position for all the checks whose ways out it counts.
struct dfpn_king_area {
    std::uint8_t open = 0;
    std::uint8_t attacked = 0;
};
dfpn_king_area dfpn_king_area_of(const shogiban& board, int attacker);
// The defender's ways out of `check` (not yet made), counted on the board before it: king steps to squares the
// attacker will not cover, captures of the checking piece, and moves onto the squares between a distant slider
// and the king, drops one in all, a move that may promote or not twice. It stands for making the check and
// counting its evasions, at a fraction of the cost; pins and discovered checks are not counted. `area` is
// dfpn_king_area_of the same board and attacker; without it, it is read here.
int dfpn_ways_out(const shogiban& board, int attacker, move_word check, const dfpn_king_area& area);
int dfpn_ways_out(const shogiban& board, int attacker, move_word check);
// The widest first-player hand for which a second player's proof with proof hand `proof` holds, when the
// first player holds `first_hand` on `board`.
hand_word dfpn_widen_hand(const shogiban& board, hand_word first_hand, hand_word proof);
// The key a proof is stored under: the board words of `key` with the proof hand (first player attacking)
// or the widened first-player hand (second player attacking).
position_key dfpn_proof_key(const shogiban& board, const position_key& key, hand_word proof, int attacker);
// Path test of the child key of a node at `ply`: 1 it repeats the position 4, 6, ... plies earlier, 2 the
// same board with less in the attacker's hand, 0 neither. With `superior_at`, 3 the same board with more in the
// attacker's hand, the earlier position's ply in *superior_at (the nearest of the three kinds counts). With
// `repeated_at`, the earlier position's ply of kinds 1 and 2 there.
int dfpn_repetition(int attacker, int ply, const position_key* path_keys, const position_key& child,
                    int* superior_at = nullptr, int* repeated_at = nullptr);
