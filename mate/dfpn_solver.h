#pragma once
// The df-pn solver's inside, shared by its files: the numbers and the children of a node, the search path, and
// the solver whose searches the solve (dfpn.cpp) runs: its search (dfpn_search.cpp), its records in the mate
// table and the collection of a full table (dfpn_table.cpp), and the mating line followed from its proofs and
// mended (dfpn_line.cpp). Not for use outside mate/: dfpn.h is the solver's interface.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/pool.h"
#include "core/position_key.h"
#include "core/shogiban.h"
#include "mate/child_stack.h"
#include "mate/dfpn.h"
#include "mate/mate_table.h"

namespace dfpn_detail {

constexpr int MAX_DFPN_PLY = 998;
constexpr int PATH_SIZE = 1010;
// Plies a board keeps in its move history, less a margin for the futile-interposition test's two plies.
constexpr int BOARD_PLY_ROOM = 1020;
constexpr std::uint32_t NO_EXTRA = 0xffffffffu;
// Disproved only through the path (a repetition of it, or its length reaching the ply limit): never stored.
constexpr int PATH_DEPENDENT = -3;
// The numbers run in 32 bits with one infinity, so that no sum of finite numbers reaches it: a node that
// merely has many or hard children is never taken for settled and never stops the root short of an answer.
// The table's 20-bit proof field keeps unsettled pn below its own infinity.
constexpr std::uint32_t NUMBER_INFINITY = DFPN_DN_INFINITY;
constexpr std::uint32_t NUMBER_LIMIT = NUMBER_INFINITY - 1;
constexpr std::uint32_t TABLE_PN_LIMIT = DFPN_PN_INFINITY - 1;
// A path-dependent disproof's `loop_ply` where the ply limit, not a repetition, cut a line: it holds on no other path.
constexpr int LOOP_CUT = -1;
// A proof's `rests_on` when it rests on no position of the path (see dfpn_solver::superior_repetition).
constexpr int RESTS_ON_NOTHING = 1 << 20;
// The nodes a search may take to show that a node's other evasions have no mate shorter than their proof's.
constexpr long long SIBLING_CHECK_NODES = 20'000;

// The key of a position in the table's space for the searches that count interpositions: the board words turned
// by a constant, which every key update keeps (updates and the side's complement commute with it).
inline position_key in_counting_space(const position_key& key) {
    position_key k = key;
    k.low ^= 0x5bd1e995u;
    k.high ^= 0x27d4eb2fu;
    return k;
}

// One child of a node. `looked` is clear until the first walk reads the child's table record.
struct dfpn_child {
    move_word move;
    bool interposition;
    bool looked;
    // Read on the walk that looks the child up: counted as new (not met before at this ply or
    // shallower), or met at a shallower ply, whose number that walk keeps out of the sum.
    bool fresh;
    bool shallow;
    // A new check's pn still lacks the count of the defender's ways out, added only once the check's pn
    // decides something (the best or the second best check).
    bool estimate_pending;
    position_key key;
    std::uint32_t pn, dn;
    int result;
    hand_word proof_hand;
    // A proof's: the shallowest ply of the path whose position it takes as mated (RESTS_ON_NOTHING: none).
    int rests_on;
    // Counting interpositions: an interposition the pass-and-capture test found futile, kept aside with that
    // test's mate (in `result`, its capture in `reply`, its proof hand in `proof_hand`) until the node's other
    // evasions tell whether it lengthens the mate.
    bool futile;
    move_word reply;
};

using dfpn_child_stack = child_stack<dfpn_child>;
using dfpn_child_list = dfpn_child_stack::run;

// Sets a disproved node's numbers and returns `result` (no mate, or no mate on this path).
inline int disproved(std::uint32_t& pn, std::uint32_t& dn, int result = MATE_NONE) {
    pn = NUMBER_INFINITY;
    dn = 0;
    return result;
}

// Sets a proved node's numbers and returns `result`.
inline int proved(std::uint32_t& pn, std::uint32_t& dn, int result) {
    pn = 0;
    dn = NUMBER_INFINITY;
    return result;
}

inline std::uint32_t cap(long long v, std::uint32_t limit) {
    return v > limit ? limit : static_cast<std::uint32_t>(v);
}

// Every field the smaller of a and b (the unary codes nest, so their bits intersect).
inline hand_word hand_intersection(hand_word a, hand_word b) {
    const std::uint32_t pawns = std::min(a >> 24, b >> 24);
    return (a & b & 0xffffff) | pawns << 24;
}

// The hand with every field full: a disproof that holds whatever the attacker holds.
inline hand_word full_hand() {
    hand_word h = 0;
    for (int i = H_ROOK; i <= H_PAWN; ++i)
        for (int n = 0; n < (i == H_PAWN ? 18 : 4); ++n) h = hand_add(h, i);
    return h;
}
inline const hand_word FULL_HAND = full_hand();

// The boards of the current path counted by a hash of their board words. A child whose board is not counted
// repeats no position of the path, which spares nearly every child the scan of a path hundreds of plies long.
class path_boards {
public:
    void add(const position_key& k) { ++counts_[index(k)]; }
    void remove(const position_key& k) { --counts_[index(k)]; }
    bool may_hold(const position_key& k) const { return counts_[index(k)] != 0; }

    // Counts a board for as long as the node that put it on the path runs.
    class entry {
    public:
        entry(path_boards& boards, const position_key& k) : boards_(boards), key_(k) { boards_.add(key_); }
        ~entry() { boards_.remove(key_); }
        entry(const entry&) = delete;
        entry& operator=(const entry&) = delete;

    private:
        path_boards& boards_;
        position_key key_;
    };

private:
    static constexpr int BITS = 13;
    static std::uint32_t index(const position_key& k) {
        return static_cast<std::uint32_t>((((std::uint64_t{k.high} << 32) | k.low) * 0x9e3779b97f4a7c15ull) >> (64 - BITS));
    }
    std::uint16_t counts_[1 << BITS] = {};
};

// A set of (node, child) position pairs of one solver, kept as 64-bit mixes of both keys in slots by that mix
// (a newer pair takes an older one's slot): the memory is taken at the first pair, so that the many small solves
// that never mark one pay nothing.
class node_child_marks {
public:
    void mark(const position_key& node, const position_key& child) {
        if (slots_.empty()) slots_.assign(SLOTS, 0);
        const std::uint64_t h = mix(node, child);
        slots_[h >> 50 & (SLOTS - 1)] = h;
    }
    bool marked(const position_key& node, const position_key& child) const {
        if (slots_.empty()) return false;
        const std::uint64_t h = mix(node, child);
        return slots_[h >> 50 & (SLOTS - 1)] == h;
    }

private:
    static constexpr std::size_t SLOTS = 1 << 14;
    static std::uint64_t mix(const position_key& node, const position_key& child) {
        std::uint64_t h = (std::uint64_t{node.high} << 32 | node.low) * 0x9e3779b97f4a7c15ull;
        h ^= (std::uint64_t{child.high} << 32 | child.low) + 0x632be59bd9b4e019ull + (h << 6) + (h >> 2);
        h = (h ^ (std::uint64_t{node.hand} << 32 | child.hand)) * 0xff51afd7ed558ccdull;
        return (h ^ h >> 29) | 1;  // never 0, the empty slot
    }
    std::vector<std::uint64_t> slots_;
};

// A solver's path: moves and keys by ply, the boards on it and the children of its nodes. Some 30 KB and the
// child blocks, that a solver takes from its thread as it left them, not cleared (the engine's mate probes run
// thousands of small solves): a slot of moves and keys is written at its ply before any read, a child record
// when its node adds it, and the boards' counts return to zero as the nodes that added them return (a count left
// by an error only costs a path scan, never a repetition missed).
struct path_memory {
    move_word moves[PATH_SIZE];
    position_key keys[PATH_SIZE];
    path_boards boards;
    dfpn_child_stack children;
    bool in_use = false;
};

// The thread's path memory while `this` lives, or a fresh one when a solver of the thread already holds it.
class path_lease {
public:
    path_lease() {
        thread_local path_memory kept;
        if (kept.in_use) {
            own_ = std::make_unique<path_memory>();
            memory_ = own_.get();
        } else {
            memory_ = &kept;
        }
        memory_->in_use = true;
    }
    ~path_lease() { memory_->in_use = false; }
    path_lease(const path_lease&) = delete;
    path_lease& operator=(const path_lease&) = delete;
    path_memory& memory() { return *memory_; }

private:
    std::unique_ptr<path_memory> own_;
    path_memory* memory_;
};

class dfpn_solver {
public:
    dfpn_solver(mate_table& table, int thread, int attacker, bool prune, path_memory& path)
        : table_(table), thread_(thread), attacker_(attacker), prune_(prune), path_moves_(path.moves),
          path_keys_(path.keys), path_boards_(path.boards), child_stack_(path.children) {}

    long long counter = 0;
    // The shallowest path ply whose position the proof a search just returned takes as mated (RESTS_ON_NOTHING:
    // none, a proof any node may store). Read right after the search.
    int rests_on = RESTS_ON_NOTHING;
    // The shallowest path ply whose position a disproof the search just returned as PATH_DEPENDENT repeats
    // (LOOP_CUT where the ply limit cut it). Read right after the search. A node at that ply or above it is
    // refuted whatever path led to it: a mate that came back to it would have a shorter one that does not.
    int loop_ply = LOOP_CUT;

    // Starts a path (its slots are written as the search reaches them) and sets the ply limit for a search from
    // the board's position, `played` plies into a line that may not pass the ply limit either, whose root stands
    // at ply `start` (0 or `played`).
    void reset_path(const shogiban& b, int played, int start = 0) {
        max_ply_ = start + std::min(MAX_DFPN_PLY - played, BOARD_PLY_ROOM - b.ply());
        room_ply_ = max_ply_;
        cut_by_ply_limit_ = false;
        collected_ = false;
        bounded_ = false;
        probe_root_ = true;
        root_ply_ = start;
        escape_ = 0;
    }
    // The next search's root looks at its children instead of its own record: a proof in hand whose line
    // runs out is completed from its children's proofs.
    void skip_root_record() { probe_root_ = false; }
    // Whether searches not bounded in plies take a superior repetition as mated (see superior_repetition).
    // Only where the line is extracted: a length that rests on one is a guess until the line is played.
    void take_superior_repetitions(bool on) { superior_repetitions_ = on; }
    bool takes_superior_repetitions() const { return superior_repetitions_; }
    // Whether a search took a superior repetition as mated since the solver was made: the table may then hold
    // proofs whose lengths are guesses.
    bool took_superior_repetition() const { return took_superior_; }
    // Whether a search since the last clear_uncertain left an interposition's judgement open (its futility, or a
    // mate within the bound after it, not shown within SIBLING_CHECK_NODES) and took it as a defence that does not
    // fit: its proofs' lengths are still bounds, but finding no mate within a bound no longer shows that none is
    // shorter.
    bool uncertain() const { return uncertain_; }
    void clear_uncertain() { uncertain_ = false; }
    // Whether the searches from now on collect a full table down to its settled records (see put); a solver
    // that takes superior repetitions always does.
    void collect_to_settled(bool on) { collect_to_settled_ = on; }
    // Lowers the ply limit below the one reset_path set; known proofs that end past it are not taken.
    void limit_plies(int max_ply) {
        max_ply_ = std::min(max_ply_, max_ply);
        bounded_ = true;
    }
    // Whether an interposition counts as a defence unless futile as tsume composers judge it (see search_and):
    // for the shortened mate's length and line. Such searches keep their records apart in the table (their keys
    // are in_counting_space), as their proofs' lengths differ from those of the searches that leave every futile
    // drop out.
    void count_interpositions(bool on) { counting_ = on; }
    bool counts_interpositions() const { return counting_; }
    // The solve's time limit (none when null), and whether its soft limit stops the searches from now on: it does
    // for the proof search and the shortening, not for the extraction of a line.
    void obey_time_limit(const dfpn_time_limit* limit) { time_limit_ = limit; }
    void stop_at_soft_limit(bool on) { soft_applies_ = on; }
    bool time_limited() const { return time_limit_ != nullptr; }
    // Whether the last search stopped for the nodes, the stop byte or the time.
    bool out_of_time_or_nodes() const { return counter < 0 || table_.stop_requested(); }
    bool past_soft_limit() const { return time_limit_ != nullptr && time_limit_->now() >= time_limit_->soft; }
    // The counter as the last search left it, for the nodes it used: where the time stopped it, the count then.
    long long counter_left() {
        const long long left = counter < 0 && stopped_at_ >= 0 ? stopped_at_ : counter;
        stopped_at_ = -1;
        return left;
    }
    // The ply limit that reset_path and limit_plies set: no line of these searches reaches it.
    int ply_limit() const { return max_ply_; }
    // True when some node of the searches since reset_path stood at the ply limit.
    bool cut_by_ply_limit() const { return cut_by_ply_limit_; }
    // The evasion by which the last search from a defender's node found that node not mated (within its
    // bound), or the null move.
    move_word escape() const { return escape_; }

    int search_or(int ply, std::uint32_t& pn, std::uint32_t& dn, const position_key& key, shogiban& b,
                  hand_word& proof_hand, move_list& line);
    int search_and(int ply, std::uint32_t& pn, std::uint32_t& dn, const position_key& key, shogiban& b,
                   hand_word& proof_hand, move_list& line);
    // A position the caller ruled out: no mate with exactly its hands (`key` as the caller knows it).
    void store_ruled_out(const position_key& key) {
        const position_key k = counting_ ? in_counting_space(key) : key;
        put(k, DFPN_PN_INFINITY, 0, 0, 0, NO_EXTRA, k.hand);
    }
    // A disproof found by the search that holds while the attacker holds no more than `widest` (a hand word
    // of the attacker's counts): stored under the widest such hand, which `extra` keeps for the nodes above.
    void store_disproof(const shogiban& b, const position_key& key, hand_word widest);
    // The move the table's proofs give in the board's position (key `key`) when it is proved there with a
    // shorter mate than `bound`, the proved mate of the step before (which it then becomes): the attacker's
    // proof move, or the legal evasion with the longest proved mate when every legal evasion is proved.
    // Else the null move.
    move_word proved_step(shogiban& b, const position_key& key, int& bound);
    // The positions of a line being extracted, plies 0 .. `plies` - 1, become the path of the searches that
    // go on from its end (at ply `plies`), so that these do not lead the line back to them; taken off again.
    void put_line_on_path(const position_key* keys, const move_word* moves, int plies) {
        for (int i = 0; i < plies; ++i) {
            path_keys_[i] = keys[i];
            path_moves_[i] = moves[i];
            path_boards_.add(keys[i]);
        }
    }
    void take_line_off_path(const position_key* keys, int plies) {
        for (int i = 0; i < plies; ++i) path_boards_.remove(keys[i]);
    }

private:
    bool out_of_nodes() const { return counter < 0 || table_.stop_requested(); }
    // Counts a node; false when the budget was already spent, the stop byte is raised or the time is up (the
    // clock read once in 1024 nodes: the budget then reads as spent).
    bool count_node() {
        if (counter < 0 || table_.stop_requested()) return false;
        if ((counter & 1023) == 0 && time_limit_ != nullptr && out_of_time()) {
            stopped_at_ = counter;
            counter = -1;
            return false;
        }
        --counter;
        return true;
    }
    // Probes a node's record, pn and dn serving as the thresholds, and returns true when it ends the visit,
    // outcome then the node's result: proved (line = the stored move, a null one kept only when keep_null),
    // disproved, or numbers reaching the thresholds. Else false, outcome 4 (numbers below) or 0 (no record).
    bool probe_ends(int ply, const position_key& key, std::uint32_t& pn, std::uint32_t& dn, hand_word& proof_hand,
                    move_list& line, bool keep_null, int& outcome) {
        int result = 0;
        move_word m = 0;
        outcome = probe(ply, key, pn, dn, pn, dn, result, proof_hand, m);
        switch (outcome) {
            case 1:
                line.clear();
                if (keep_null || !is_null_move(m)) line.push_back(m);
                outcome = result;
                return true;
            case 2: outcome = MATE_NONE; return true;
            case 3: outcome = MATE_NOT_SETTLED; return true;
            default: return false;
        }
    }
    // Table probe of a node: 1 proved, 2 disproved, 3 numbers reaching a threshold, 4 numbers below the
    // thresholds, 0 no record.
    int probe(int ply, const position_key& key, std::uint32_t pn_threshold, std::uint32_t dn_threshold,
              std::uint32_t& pn, std::uint32_t& dn, int& result, hand_word& hand, move_word& move) const;
    void store_proof(const shogiban& b, const position_key& key, int length, move_word move, hand_word hand) {
        put(key, 0, DFPN_DN_INFINITY, static_cast<std::uint32_t>(length), move, hand,
            dfpn_proof_key(b, key, hand, attacker_).hand);
    }
    // Stores a node's unsettled numbers; `fresh` when a child was counted as new; `visit_start` the counter
    // when the node's visit began (the table weighs records by the nodes searched for them).
    void store_numbers(const position_key& key, std::uint32_t pn, std::uint32_t dn, int ply, bool fresh,
                       long long visit_start) {
        put(key, std::min(pn, TABLE_PN_LIMIT), std::min(dn, NUMBER_LIMIT),
            static_cast<std::uint32_t>(fresh ? ply : std::max(ply - 1, 0)), 0, NO_EXTRA, key.hand,
            nodes_since(visit_start));
    }
    // A check refuted only through the path (a repetition below it) gets no disproof, yet the node would walk
    // down to the same repetition at each of its later visits, as its record still holds the numbers from
    // before: the record takes the threshold the check failed at as its pn, at most four times what it held,
    // so that the check waits until the other checks' numbers reach that far. Reached by another path, where
    // it may well mate, it is searched again once its pn comes round.
    void store_path_refuted(const position_key& key, std::uint32_t given_pn, std::uint32_t tried_pn,
                            std::uint32_t tried_dn, int ply, long long visit_start) {
        const long long pn = std::min<long long>(given_pn, 4LL * tried_pn + 1);
        put(key, cap(pn, TABLE_PN_LIMIT), std::max<std::uint32_t>(tried_dn, 1), static_cast<std::uint32_t>(ply), 0,
            NO_EXTRA, key.hand, nodes_since(visit_start));
    }
    // The nodes searched since the counter stood at `start` (it counts down), at least one.
    std::uint64_t nodes_since(long long start) const {
        return static_cast<std::uint64_t>(std::max(start - counter, 1LL));
    }
    // A store under the board of `key` with the first player's hand `stored_hand` (a settled record's wider or
    // narrower hand), that, when the table is full, makes room once in a while and tries again.
    void put(const position_key& key, std::uint32_t pn, std::uint32_t dn, std::uint32_t length, move_word move,
             std::uint32_t extra, hand_word stored_hand, std::uint64_t work = 0);
    // A node at the ply limit: disproved on this path only.
    int at_ply_limit(std::uint32_t& pn, std::uint32_t& dn) {
        cut_by_ply_limit_ = true;
        loop_ply = LOOP_CUT;
        return disproved(pn, dn, PATH_DEPENDENT);
    }
    // First look at a child: its table record or, when there is none, its estimate. Inlined into the two walks
    // that look children up, where the call cost more than the look when the record is at hand.
    [[gnu::always_inline]] inline void look_up_child(shogiban& b, int ply, dfpn_child& c, bool or_node);
    // The attacker's hand after `move` (not yet made on `b`).
    hand_word attacker_hand_after(const shogiban& b, move_word move) const {
        const hand_word h = side_hand_word(b, attacker_);
        if (b.side() != attacker_ || is_null_move(move)) return h;
        if (is_drop(move)) return hand_remove(h, hand_index_of(move_kind(move)));
        const int captured = b.kind_at(move_to(move));
        return captured != 0 ? hand_add(h, hand_index_of(unpromoted_kind(captured))) : h;
    }
    // The widest attacker's hand for which an attacker's node whose every check `children` holds is refuted
    // stays refuted: within each check's own bound (a drop needs its piece, a capture brings one), and no
    // piece the attacker lacks, whose drops were never tried.
    hand_word or_disproof_hand(const shogiban& b, const dfpn_child_list& children) const {
        hand_word widest = FULL_HAND;
        for (const dfpn_child& c : children) {
            hand_word h = c.proof_hand;
            if (is_drop(c.move)) h = hand_add(h, hand_index_of(move_kind(c.move)));
            else if (const int captured = b.kind_at(move_to(c.move)); captured != 0)
                h = hand_remove(h, hand_index_of(unpromoted_kind(captured)));
            widest = hand_intersection(widest, h);
        }
        for (int i = H_ROOK; i <= H_PAWN; ++i)
            if (b.hand_count(attacker_, i) == 0)
                while (hand_count(widest, i) > 0) widest = hand_remove(widest, i);
        return widest;
    }
    // A check the defender answers in many ways is harder to prove. `area` is read at the node's first call.
    void complete_estimate(const shogiban& b, dfpn_child& c, dfpn_king_area& area, bool& area_read) const {
        if (!area_read) {
            area = dfpn_king_area_of(b, attacker_);
            area_read = true;
        }
        const int ways = dfpn_ways_out(b, attacker_, c.move, area);
        if (ways > 1) c.pn += static_cast<std::uint32_t>(ways - 1);
        c.estimate_pending = false;
    }
    bool futile_interposition(int ply, const position_key& key, shogiban& b, move_word drop,
                              std::uint32_t pn_threshold, std::uint32_t dn_threshold, int& rests_on,
                              dfpn_child& tested);
    int count_lengthening_interpositions(shogiban& b, int ply, dfpn_child_list& children, int result);
    // Whether the node's other evasions, the longest proved to end at ply `result`, have no mate that ends sooner
    // (searched within SIBLING_CHECK_NODES): only then is an interposition whose capture mates two plies after
    // them futile.
    bool others_last_as_proved(shogiban& b, int ply, dfpn_child_list& children, int result);
    // A search of the evasion `c` of the node at `ply` whose lines must end below `max_ply`, within
    // SIBLING_CHECK_NODES: its result (a proof's hand in `proof_hand` where given), MATE_NOT_SETTLED where it ran
    // out or where finding no mate rests on an uncertain judgement.
    int bounded_search_of(shogiban& b, int ply, const dfpn_child& c, int max_ply, hand_word* proof_hand = nullptr);
    // The ply of the path position that the child `child` of a node at `ply` repeats the board of with more in
    // the attacker's hand (so less in the defender's), or -1. Such a child is mated wherever that position is:
    // the attacker plays on from it as from the earlier one, every move still legal and the defender's replies
    // fewer, and each round that comes back to the board takes a piece more from the defender, which it can
    // only do a bounded number of times. The proof rests on the earlier position until that one is proved: it
    // is passed up (`rests_on`) and stored by no node below it. Its length is taken as one round more, a guess
    // that no search bounded in plies may use, so those do not take such repetitions.
    int superior_repetition(int ply, const position_key& child) {
        if (!superior_repetitions_ || bounded_ || !path_boards_.may_hold(child)) return -1;
        int at = -1;
        if (dfpn_repetition(attacker_, ply, path_keys_, child, &at) != 3) return -1;
        took_superior_ = true;
        return at;
    }
    // The result of a proof that rests on the position at ply `at` reached again at `ply`: a round more.
    // At least a ply more: a defender's node reads a child proved at the next ply as an illegal evasion.
    int superior_result(int ply, int at) const { return std::max(std::min(2 * ply - at, max_ply_ - 1), ply + 1); }

    mate_table& table_;
    int thread_;
    int attacker_;
    bool prune_;
    int max_ply_ = MAX_DFPN_PLY;
    int room_ply_ = MAX_DFPN_PLY;  // the ply limit before limit_plies: what the path and the board leave
    bool cut_by_ply_limit_ = false;
    bool collected_ = false;
    bool bounded_ = false;
    bool probe_root_ = true;
    bool superior_repetitions_ = false;
    bool took_superior_ = false;
    // Checks found to come back only to the node they were played from: refuted from that node whatever path
    // led to it, though the position after the check may well be mated on other paths, so the table cannot hold
    // it. Without it a node that the search leaves and comes back to would walk each such loop again.
    node_child_marks loops_back_;
    // Interposed drops whose futile-interposition test failed, searched as evasions from then on in the first
    // search: the test passes where the drop stood, and where the drop is no defence but the piece in hand is
    // (a horse saw that takes a pawn a round), it fails at every visit of the node, taking as many nodes each
    // time. The evasion's search is sound either way.
    node_child_marks tested_drops_;
    bool collect_to_settled_ = false;
    bool counting_ = false;
    bool uncertain_ = false;
    int root_ply_ = 0;
    move_word escape_ = 0;
    long long last_collection_ = 0;  // the counter at the last garbage collection
    const dfpn_time_limit* time_limit_ = nullptr;
    bool soft_applies_ = true;
    long long stopped_at_ = -1;  // the counter when the time stopped a search, else -1
    bool out_of_time() const {
        const dfpn_time_limit::clock::time_point now = time_limit_->now();
        return now >= time_limit_->hard || (soft_applies_ && now >= time_limit_->soft);
    }
    move_word* path_moves_;
    position_key* path_keys_;
    path_boards& path_boards_;
    dfpn_child_stack& child_stack_;
};

// The line of a proved mate and its mending (dfpn_line.cpp).
int extract_line(dfpn_solver& solver, mate_table& table, int thread, long long budget, shogiban& board,
                 const position_key& key, int attacker, int room, int result, bool bound_by_result,
                 const std::vector<position_key>* exclusion, move_list& line, bool keep_table);
void mend_defence(dfpn_solver& solver, mate_table& table, int thread, shogiban& board,
                  const position_key& key, int attacker, int room, int proved,
                  const std::vector<position_key>* exclusion, move_list& line, long long& nodes);

}  // namespace dfpn_detail
