#include "mate/dfpn.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <memory>

#include "core/movegen.h"
#include "mate/child_stack.h"
#include "mate/mate_walk.h"
#include "mate/short_mates.h"

namespace {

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
constexpr std::uint32_t WIDEN_FROM = 256;
// Extraction follows the table's proofs for mates this long (longer than the shortest-mate solver reaches),
// and a defender's move named by a proof, not searched again, when the mate still to go is this long.
constexpr int FOLLOW_PROOFS_FROM = 99;
constexpr int FOLLOW_NAMED_FROM = 24;
// The nodes the searches for a shorter mate may take, however quick the first proof was (within the budget).
constexpr long long SHORTEN_MIN_NODES = 1'000'000;
// The least a check of a line's defender's node may take while the nodes for mending it last.
constexpr long long MEND_MIN_NODES = 100'000;
// A proof's `rests_on` when it rests on no position of the path (see dfpn_solver::superior_repetition).
constexpr int RESTS_ON_NOTHING = 1 << 20;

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
};

using dfpn_child_stack = child_stack<dfpn_child>;
using dfpn_child_list = dfpn_child_stack::run;

// The first of `children` with the least pn, `skip` aside; null when there is none.
dfpn_child* least_pn(const dfpn_child_list& children, const dfpn_child* skip = nullptr) {
    dfpn_child* best = nullptr;
    std::uint64_t least = std::uint64_t{1} << 32;  // above every pn
    for (dfpn_child* c = children.begin(); c != children.end(); ++c)
        if (c->pn < least && c != skip) {
            best = c;
            least = c->pn;
        }
    return best;
}

// dfpn_check_estimate, inlined into the first look at a child.
[[gnu::always_inline]] inline void estimate_check(const shogiban& b, int attacker, move_word check, std::uint32_t& pn,
                                                  std::uint32_t& dn);

// Appends a child not yet looked up, its numbers unknown.
dfpn_child* add_child(dfpn_child_list& children, move_word move, const position_key& key, int ply,
                      bool interposition) {
    dfpn_child* c = children.push_back();
    c->move = move;
    c->interposition = interposition;
    c->looked = c->fresh = c->shallow = c->estimate_pending = false;
    c->key = key;
    c->pn = c->dn = 0xffffffffu;
    c->result = ply + 1;
    c->proof_hand = 0;
    c->rests_on = RESTS_ON_NOTHING;
    return c;
}

// Sets a disproved node's numbers and returns `result` (no mate, or no mate on this path).
int disproved(std::uint32_t& pn, std::uint32_t& dn, int result = MATE_NONE) {
    pn = NUMBER_INFINITY;
    dn = 0;
    return result;
}

// Sets a proved node's numbers and returns `result`.
int proved(std::uint32_t& pn, std::uint32_t& dn, int result) {
    pn = 0;
    dn = NUMBER_INFINITY;
    return result;
}

std::uint32_t cap(long long v, std::uint32_t limit) { return v > limit ? limit : static_cast<std::uint32_t>(v); }

// The threshold of the best child when the second best stands at `second`: `step` above it, and once the
// numbers are large a quarter above it, so that two close siblings do not hand the search back and forth
// at every node.
std::uint32_t sibling_threshold(std::uint32_t threshold, std::uint32_t second, std::uint32_t step) {
    const long long above = second < WIDEN_FROM ? step : std::max<long long>(step, second / 4);
    const long long widened = static_cast<long long>(second) + above;
    return std::min(threshold, cap(widened, NUMBER_INFINITY));
}

// The child a node searches first: the smallest pn at an attacker's node, the smallest dn at a defender's;
// of equals, the one the other side finds hardest (the larger dn, the larger pn), then the first generated.
bool or_before(const dfpn_child& c, const dfpn_child& best) {
    return c.pn != best.pn ? c.pn < best.pn : c.dn > best.dn;
}
bool and_before(const dfpn_child& c, const dfpn_child& best) {
    return c.dn != best.dn ? c.dn < best.dn : c.pn > best.pn;
}

// The child an attacker's node searches first; null when there is none.
dfpn_child* first_or_child(const dfpn_child_list& children) {
    dfpn_child* best = nullptr;
    for (dfpn_child* c = children.begin(); c != children.end(); ++c)
        if (best == nullptr || or_before(*c, *best)) best = c;
    return best;
}

bool is_pawn_drop(move_word m) { return !is_null_move(m) && is_drop(m) && move_kind(m) == PAWN; }

// The proof hand before `move` given the child's: a drop needs its piece; a capture brings one piece.
hand_word hand_before(hand_word child_hand, move_word move, int captured_kind) {
    if (is_drop(move)) return hand_add(child_hand, hand_index_of(move_kind(move)));
    if (captured_kind == 0) return child_hand;
    const int h = hand_index_of(unpromoted_kind(captured_kind));
    if (hand_count(child_hand, h) > 0) return hand_remove(child_hand, h);
    // A captured rook, gold, silver or lance can do what a pawn the proof asked for would do.
    if ((h == H_ROOK || h == H_GOLD || h == H_SILVER || h == H_LANCE) && hand_count(child_hand, H_PAWN) > 0)
        return hand_remove(child_hand, H_PAWN);
    return child_hand;
}

// Every field of a the larger of a and b.
hand_word hand_union(hand_word a, hand_word b) {
    const std::uint32_t pawns = std::max(a >> 24, b >> 24);
    return ((a | b) & 0xffffff) | pawns << 24;
}

// Every field the smaller of a and b (the unary codes nest, so their bits intersect).
hand_word hand_intersection(hand_word a, hand_word b) {
    const std::uint32_t pawns = std::min(a >> 24, b >> 24);
    return (a & b & 0xffffff) | pawns << 24;
}

// The hand with every field full: a disproof that holds whatever the attacker holds.
hand_word full_hand() {
    hand_word h = 0;
    for (int i = H_ROOK; i <= H_PAWN; ++i)
        for (int n = 0; n < (i == H_PAWN ? 18 : 4); ++n) h = hand_add(h, i);
    return h;
}
const hand_word FULL_HAND = full_hand();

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
    // Whether the searches from now on collect a full table down to its settled records (see put); a solver
    // that takes superior repetitions always does.
    void collect_to_settled(bool on) { collect_to_settled_ = on; }
    // Lowers the ply limit below the one reset_path set; known proofs that end past it are not taken.
    void limit_plies(int max_ply) {
        max_ply_ = std::min(max_ply_, max_ply);
        bounded_ = true;
    }
    // The solve's time limit (none when null), and whether its soft limit stops the searches from now on: it does
    // for the proof search and the shortening, not for the extraction of a line.
    void obey_time_limit(const dfpn_time_limit* limit) { time_limit_ = limit; }
    void stop_at_soft_limit(bool on) { soft_applies_ = on; }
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
    // A position the caller ruled out: no mate with exactly its hands.
    void store_ruled_out(const position_key& key) { put(key, DFPN_PN_INFINITY, 0, 0, 0, NO_EXTRA, key.hand); }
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
                              std::uint32_t pn_threshold, std::uint32_t dn_threshold, int& rests_on);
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
    bool collect_to_settled_ = false;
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

void dfpn_solver::put(const position_key& key, std::uint32_t pn, std::uint32_t dn, std::uint32_t length,
                      move_word move, std::uint32_t extra, hand_word stored_hand, std::uint64_t work) {
    if (table_.store_settled(key, stored_hand, attacker_, pn, dn, length, move, extra, work)) return;
    // A full table is collected at most once per eighth of its size in nodes, so that a table full of
    // proofs does not turn every store into a sweep.
    const long long spacing = table_.size() / 8 + 1;
    if (table_.used_count() < table_.fill_limit() - static_cast<int>(table_.size() / 64)) return;
    if (collected_ && last_collection_ - counter < spacing) return;
    collected_ = true;
    last_collection_ = counter;
    // A search that only has to find some mate (one that takes superior repetitions, whose lengths are guesses
    // and whose solve goes on from a cleared table, and the first search of a first proof or a probe) keeps
    // every proof and disproof and lets every unsettled number start afresh, which on the long problems proves
    // sooner than keeping the heavier half (bench/README.md, seventh and eighth sessions). The others keep the
    // heavier half: the shortened mate's lengths come from where its searches run out, and they start from the
    // first search's proofs.
    if (table_.collect_garbage(superior_repetitions_ || collect_to_settled_) > 0)
        table_.store_settled(key, stored_hand, attacker_, pn, dn, length, move, extra, work);
}

void dfpn_solver::store_disproof(const shogiban& b, const position_key& key, hand_word widest) {
    // Counts between the attacker's own and every piece in hand; the key holds the first player's hand.
    hand_word attacker = 0, first = 0;
    for (int i = H_ROOK; i <= H_PAWN; ++i) {
        const int own = b.hand_count(attacker_, i), other = b.hand_count(~attacker_, i);
        const int n = std::clamp(hand_count(widest, i), own, own + other);
        for (int k = 0; k < n; ++k) attacker = hand_add(attacker, i);
        for (int k = attacker_ == FIRST ? n : own + other - n; k > 0; --k) first = hand_add(first, i);
    }
    put(key, DFPN_PN_INFINITY, 0, mate_table::SEARCHED_DISPROOF, 0, attacker, first);
}

int dfpn_solver::probe(int ply, const position_key& key, std::uint32_t pn_threshold, std::uint32_t dn_threshold,
                       std::uint32_t& pn, std::uint32_t& dn, int& result, hand_word& hand, move_word& move) const {
    std::uint32_t p = 1, d = 1, length = static_cast<std::uint32_t>(ply + 1);
    move_word m = 0;
    if (!table_.lookup_proof(key, attacker_, p, d, length, hand, &m)) return 0;
    if (p == 0 && bounded_ && static_cast<int>(length) + ply >= max_ply_) return 0;
    if (p == 0) {
        result = proved(pn, dn, static_cast<int>(length) + ply);
        move = m;
        return 1;
    }
    if (d == 0) {
        disproved(pn, dn);
        return 2;
    }
    if (p >= pn_threshold || d >= dn_threshold) {
        pn = p;
        dn = d;
        return 3;
    }
    return 4;
}

inline void dfpn_solver::look_up_child(shogiban& b, int ply, dfpn_child& c, bool or_node) {
    c.looked = true;
    std::uint32_t p = 1, d = 1, length = static_cast<std::uint32_t>(ply + 1);
    hand_word hand = 0;
    const bool found = table_.lookup_proof(c.key, attacker_, p, d, length, hand, nullptr);
    if (!found || (p == 0 && bounded_ && ply + 1 + static_cast<int>(length) >= max_ply_)) {
        c.fresh = true;
        if (or_node) {
            estimate_check(b, attacker_, c.move, c.pn, c.dn);
            c.estimate_pending = true;
        } else {
            c.pn = 1;
            c.dn = c.interposition ? 30 : 1;
        }
        return;
    }
    c.pn = p;
    c.dn = d;
    if (p == 0) {
        c.result = ply + 1 + static_cast<int>(length);
        c.proof_hand = hand;
    } else if (d == 0) {
        c.result = disproved(c.pn, c.dn);
        c.proof_hand = hand != NO_EXTRA ? hand : attacker_hand_after(b, c.move);
    } else if (static_cast<int>(length) > ply) {
        c.fresh = true;
    } else {
        c.shallow = true;
    }
}

int dfpn_solver::search_or(int ply, std::uint32_t& pn, std::uint32_t& dn, const position_key& key, shogiban& b,
                           hand_word& proof_hand, move_list& line) {
    if (ply >= max_ply_) return at_ply_limit(pn, dn);
    rests_on = RESTS_ON_NOTHING;
    const long long visit_start = counter;
    if (!count_node()) return MATE_NOT_SETTLED;
    const int defender = ~attacker_;
    if (king_attacked(b, defender, attacker_)) {
        proof_hand = 0;
        return proved(pn, dn, ply);
    }
    const int king = b.king_square(defender);
    if (king == 0) {
        proof_hand = FULL_HAND;
        return disproved(pn, dn);
    }
    {
        int outcome = 0;
        if ((ply != root_ply_ || probe_root_) && probe_ends(ply, key, pn, dn, proof_hand, line, true, outcome)) {
            if (outcome == MATE_NONE && proof_hand == NO_EXTRA) proof_hand = side_hand_word(b, attacker_);
            return outcome;
        }
        if (outcome != 4) {
            move_list mate(thread_);
            if (find_mate_in_one(thread_, b, mate)) {
                const move_word mm = mate.first()->move;
                proof_hand = is_drop(mm) ? hand_add(0, hand_index_of(move_kind(mm))) : 0;
                store_proof(b, key, 1, mm, proof_hand);
                line.clear();
                line.push_back(mm);
                return proved(pn, dn, ply + 1);
            }
        }
    }

    path_keys_[ply] = key;
    const path_boards::entry on_path(path_boards_, key);
    dfpn_child_list children(child_stack_);
    bool repetition = false;
    {
        move_list checks(thread_);
        generate_checks(b, checks, king, ALL_KINDS, false, false);
        if (prune_) prune_quiet_moves(b, checks, attacker_);
        for (const list_node& n : checks) {
            position_key child = key;
            child.update(b, n.move);
            if (const int at = superior_repetition(ply, child); at >= 0) {
                proof_hand = side_hand_word(b, attacker_);
                line.clear();
                line.push_back(n.move);
                rests_on = at;
                return proved(pn, dn, superior_result(ply + 1, at));
            }
            // Either kind of repetition refutes the check on this path only.
            if (path_boards_.may_hold(child) && dfpn_repetition(attacker_, ply, path_keys_, child) != 0) {
                repetition = true;
                continue;
            }
            table_.prefetch(child);
            add_child(children, n.move, child, ply, false);
        }
    }

    const std::uint32_t pn_threshold = pn, dn_threshold = dn;
    dfpn_king_area king_area;
    bool king_area_read = false;
    for (;;) {
        long long sum = 0;
        std::uint32_t shallow_max = 0;
        bool any_fresh = false;
        dfpn_child* best = nullptr;
        for (dfpn_child& c : children) {
            c.fresh = c.shallow = false;
            if (!c.looked) look_up_child(b, ply, c, true);
            if (c.fresh) any_fresh = true;
            if (c.shallow) shallow_max = std::max(shallow_max, c.dn);
            else sum += c.dn;
            if (best == nullptr || or_before(c, *best)) best = &c;
            if (best->pn == 0) break;
        }
        const std::uint32_t node_dn = sum == 0 ? shallow_max : cap(sum, NUMBER_LIMIT);
        if (best == nullptr || node_dn == 0) {
            if (repetition) return disproved(pn, dn, PATH_DEPENDENT);
            proof_hand = or_disproof_hand(b, children);
            store_disproof(b, key, proof_hand);
            return disproved(pn, dn);
        }
        if (best->pn == 0) {
            proof_hand = hand_before(best->proof_hand, best->move, b.kind_at(move_to(best->move)));
            store_proof(b, key, best->result - ply, best->move, proof_hand);
            if (line.empty()) line.push_back(best->move);
            rests_on = RESTS_ON_NOTHING;  // a proof from the table
            return proved(pn, dn, best->result);
        }
        // A pending estimate only raises pn, so a check whose partial pn is not the smallest never becomes the
        // best (ties go as or_before breaks them) or the second best by completing it.
        while (best->estimate_pending) {
            complete_estimate(b, *best, king_area, king_area_read);
            best = first_or_child(children);
        }
        if (pn_threshold <= best->pn || dn_threshold <= node_dn) {
            pn = best->pn;
            dn = node_dn;
            store_numbers(key, pn, dn, ply, any_fresh, visit_start);
            return MATE_NOT_SETTLED;
        }
        // The second best check's pn only sets the best one's threshold. A pending estimate whose partial pn already
        // lifts that threshold to the node's own is left pending: completing it could only raise its pn, and
        // sibling_threshold never falls as `second` rises and never passes the node's threshold. No check's pn is
        // below the best one's, so when that alone lifts it there, the second is not looked for at all.
        std::uint32_t second = NUMBER_INFINITY;
        while (sibling_threshold(pn_threshold, best->pn, 2) < pn_threshold) {
            dfpn_child* runner_up = least_pn(children, best);
            if (runner_up == nullptr || !runner_up->estimate_pending ||
                sibling_threshold(pn_threshold, runner_up->pn, 2) == pn_threshold) {
                if (runner_up != nullptr) second = runner_up->pn;
                break;
            }
            complete_estimate(b, *runner_up, king_area, king_area_read);
        }
        std::uint32_t child_pn = sibling_threshold(pn_threshold, second, 2);
        std::uint32_t child_dn = cap(static_cast<long long>(dn_threshold) - node_dn + best->dn, NUMBER_INFINITY);
        path_moves_[ply] = best->move;
        move_list child_line(thread_);
        hand_word child_hand = 0;
        const int captured = b.kind_at(move_to(best->move));
        const std::uint32_t given_pn = child_pn, tried_pn = best->pn, tried_dn = best->dn;
        const long long child_start = counter;
        b.do_move_fast(best->move);
        const int r = search_and(ply + 1, child_pn, child_dn, best->key, b, child_hand, child_line);
        const int child_rests_on = rests_on;
        b.undo_move_fast();
        best->pn = child_pn;
        best->dn = child_dn;
        if (r == PATH_DEPENDENT) {
            repetition = true;
            best->result = MATE_NONE;
            disproved(best->pn, best->dn);
            store_path_refuted(best->key, given_pn, tried_pn, tried_dn, ply + 1, child_start);
        } else if (r >= 0) {
            best->result = r;
            proved(best->pn, best->dn, r);
            proof_hand = hand_before(child_hand, best->move, captured);
            line.clear();
            line.push_back(best->move);
            for (const list_node& n : child_line) line.push_back(n.move);
            if (child_rests_on < ply) {
                rests_on = child_rests_on;
            } else {
                rests_on = RESTS_ON_NOTHING;
                store_proof(b, key, r - ply, best->move, proof_hand);
            }
            return proved(pn, dn, r);
        } else {
            best->result = r;
            if (r == MATE_NONE) best->proof_hand = child_hand;
        }
        if (out_of_nodes()) return MATE_NOT_SETTLED;
    }
}

move_word dfpn_solver::proved_step(shogiban& b, const position_key& key, int& bound) {
    auto proof_length = [&](const position_key& k, move_word* move) {
        std::uint32_t p = 1, d = 1, length = 0;
        hand_word hand = 0;
        if (!table_.lookup_proof(k, attacker_, p, d, length, hand, move) || p != 0) return -1;
        return static_cast<int>(length);
    };
    move_word next = 0;
    int length = -1;
    if (b.side() == attacker_) {
        length = proof_length(key, &next);
        if (length < 0 || is_null_move(next) || !b.is_legal(next) || !is_fully_legal(b, next)) return 0;
    } else {
        // The longest proved evasion when all are proved. Else (futile drops, say, are not searched) a
        // search from here finds the line, often a shorter one; but with a long mate still to go, the
        // evasion the node's own proof names is taken when that one is proved, sparing a long solve.
        move_word named = 0;
        const bool named_proof = proof_length(key, &named) >= 0;
        move_list evasions(thread_);
        generate_legal_moves(b, evasions);
        bool all_proved = true;
        int named_length = -1;
        move_word named_move = 0;
        for (const list_node& n : evasions) {
            position_key child = key;
            child.update(b, n.move);
            const int l = proof_length(child, nullptr);
            if (l < 0) all_proved = false;
            if (named_proof && l >= 0 && move_body(n.move) == move_body(named)) {
                named_length = l + 1;
                named_move = n.move;
            }
            if (l + 1 > length) {
                length = l + 1;
                next = n.move;
            }
        }
        if (evasions.empty()) return 0;
        if (!all_proved) {
            if (named_length > FOLLOW_NAMED_FROM) {
                length = named_length;
                next = named_move;
            } else if (!superior_repetitions_ || length <= FOLLOW_NAMED_FROM) {
                return 0;
            }
            // Else the longest proved evasion: with superior repetitions, a node whose proof rested on a position
            // of the search's path has no record of its own, and a search from here may not find it again (the
            // line is deeper than that search was); the rule's lines need not be the longest resistance anyway.
        }
    }
    if (length >= bound) return 0;
    bound = length;
    return next;
}

bool dfpn_solver::futile_interposition(int ply, const position_key& key, shogiban& b, move_word drop,
                                       std::uint32_t pn_threshold, std::uint32_t dn_threshold, int& rests) {
    // The pass and the capture are no plies of the line: a search bounded in plies lets the test go two
    // further, or a drop near the bound would count as a defence only because the test ran out of plies.
    struct raised_bound {
        int& max_ply;
        const int saved;
        raised_bound(int& m, bool raise, int room) : max_ply(m), saved(m) {
            if (raise) max_ply = std::min(m + 2, room);
        }
        ~raised_bound() { max_ply = saved; }
    } bound(max_ply_, bounded_, room_ply_);
    return any_capture_beyond_drop(thread_, b, key, drop, ~attacker_, path_moves_[ply], path_keys_[ply + 1],
                                   [&](const position_key& passed, move_word capture) {
                                       const path_boards::entry on_path(path_boards_, passed);
                                       position_key after = passed;
                                       after.update(b, capture);
                                       path_moves_[ply + 1] = capture;
                                       std::uint32_t p = pn_threshold, d = dn_threshold;
                                       hand_word hand = 0;
                                       move_list unused(thread_);
                                       b.do_move_fast(capture);
                                       const int r = search_and(ply + 2, p, d, after, b, hand, unused);
                                       b.undo_move_fast();
                                       if (r >= 0) rests = std::min(rests, rests_on);
                                       return r >= 0;
                                   });
}

int dfpn_solver::search_and(int ply, std::uint32_t& pn, std::uint32_t& dn, const position_key& key, shogiban& b,
                            hand_word& proof_hand, move_list& line) {
    if (ply >= max_ply_) return at_ply_limit(pn, dn);
    rests_on = RESTS_ON_NOTHING;
    const long long visit_start = counter;
    if (!count_node()) return MATE_NOT_SETTLED;
    const int defender = ~attacker_;
    if (!king_attacked(b, defender, attacker_) || king_attacked(b, attacker_, defender)) {
        // Refuted by the board alone, whatever the hands.
        proof_hand = FULL_HAND;
        store_disproof(b, key, proof_hand);
        return disproved(pn, dn);
    }
    {
        int outcome = 0;
        if ((ply != root_ply_ || probe_root_) && probe_ends(ply, key, pn, dn, proof_hand, line, false, outcome)) {
            if (outcome == MATE_NONE && proof_hand == NO_EXTRA) proof_hand = side_hand_word(b, attacker_);
            return outcome;
        }
    }

    path_keys_[ply] = key;
    const path_boards::entry on_path(path_boards_, key);
    dfpn_child_list children(child_stack_);
    {
        move_list evasions(thread_);
        generate_evasions(b, evasions);
        const int a = side_index(attacker_), d = side_index(defender);
        for (const list_node& n : evasions) {
            position_key child = key;
            child.update(b, n.move);
            // An evasion back to an earlier position of the path, or to its board with less in the
            // attacker's hand, escapes on this path only.
            const int superior_at = superior_repetition(ply, child);
            if (superior_at < 0 && path_boards_.may_hold(child) &&
                dfpn_repetition(attacker_, ply, path_keys_, child) != 0) {
                if (ply == root_ply_) escape_ = n.move;
                return disproved(pn, dn, PATH_DEPENDENT);
            }
            const int to = move_to(n.move);
            table_.prefetch(child);
            const bool interposition =
                superior_at < 0 && is_drop(n.move) && b.squares[to].count[a] > b.squares[to].count[d];
            dfpn_child* c = add_child(children, n.move, child, ply, interposition);
            if (superior_at >= 0) {
                // Back to a board of the path with more in the attacker's hand: mated as that position is.
                c->looked = true;
                c->result = superior_result(ply + 1, superior_at);
                c->rests_on = superior_at;
                c->proof_hand = side_hand_word(b, attacker_);
                proved(c->pn, c->dn, c->result);
            }
        }
    }
    // The shallowest path ply that the futile interpositions left out take as mated.
    int futile_rests_on = RESTS_ON_NOTHING;

    const std::uint32_t pn_threshold = pn, dn_threshold = dn;
    const move_word last = ply > 0 ? path_moves_[ply - 1] : 0;
    int best_result = -1;
    for (;;) {
        proof_hand = 0;
        long long sum = 0, counted = 0;
        std::uint32_t shallow_max = 0, largest = 0, second_largest = 0;
        bool any_interposition = false;
        bool any_fresh = false;
        dfpn_child* best = nullptr;
        for (dfpn_child& c : children) {
            c.fresh = c.shallow = false;
            if (!c.looked) look_up_child(b, ply, c, false);
            if (c.fresh) any_fresh = true;
            if (c.shallow) shallow_max = std::max(shallow_max, c.pn);
            else if (c.interposition) any_interposition = any_interposition || c.pn > 0;
            else if (c.pn > 0) {
                sum += c.pn;
                ++counted;
                second_largest = std::max(second_largest, std::min(largest, c.pn));
                largest = std::max(largest, c.pn);
            }
            if (best == nullptr || and_before(c, *best)) best = &c;
            if (c.pn == 0) {
                proof_hand = hand_union(proof_hand, c.proof_hand);
                if (c.result > best_result) {
                    best_result = c.result;
                    if (line.empty() || line.first()->move != c.move) {
                        line.clear();
                        line.push_back(c.move);
                    }
                }
            }
            if (best->dn == 0) break;
        }
        const std::uint32_t node_pn = counted > 0 ? dfpn_evasions_pn(sum, largest, counted)
                                      : any_interposition ? 1 : shallow_max;
        if (best != nullptr && best->dn == 0) {
            // The evasion escapes with any attacker's hand its own refutation allows; an interposing drop's
            // piece stays with the defender, as that bound already counts it out of the attacker's reach.
            proof_hand = best->proof_hand;
            store_disproof(b, key, proof_hand);
            if (ply == root_ply_) escape_ = best->move;
            return disproved(pn, dn);
        }
        if (best == nullptr || node_pn == 0) {
            // Mate by a pawn drop is forbidden. Not stored: the same position reached by another last move
            // is a mate.
            if (is_pawn_drop(last) && best_result <= ply + 1) {
                proof_hand = FULL_HAND;
                return disproved(pn, dn);
            }
            int result = best_result;
            if (best == nullptr || best_result == ply + 1) {
                result = ply;
                line.clear();
            }
            // Without a contact check the defender might interpose any piece the attacker holds.
            const int king = b.king_square(defender);
            const std::uint32_t head = shogiban::list_head(king, attacker_);
            bool contact = false;
            for (std::uint32_t e = b.first_entry(head); e != head; e = b.entry(e).next)
                if (square_distance(static_cast<int>(b.entry(e).attacker), king) <= 1) contact = true;
            if (!contact) proof_hand = side_hand_word(b, attacker_);
            rests_on = futile_rests_on;
            for (const dfpn_child& c : children) rests_on = std::min(rests_on, c.rests_on);
            if (rests_on >= ply) {
                rests_on = RESTS_ON_NOTHING;
                store_proof(b, key, result - ply, line.empty() ? 0 : line.first()->move, proof_hand);
            }
            return proved(pn, dn, result);
        }
        if (dn_threshold <= best->dn || pn_threshold <= node_pn) {
            pn = node_pn;
            dn = best->dn;
            store_numbers(key, pn, dn, ply, any_fresh, visit_start);
            return MATE_NOT_SETTLED;
        }
        std::uint32_t second = NUMBER_INFINITY;
        for (const dfpn_child& c : children)
            if (&c != best && c.dn < second) second = c.dn;
        const std::uint32_t child_dn = sibling_threshold(dn_threshold, second, 1);
        // The best evasion's pn may rise until the node's reaches its threshold.
        const std::uint32_t largest_other = best->pn == largest ? second_largest : largest;
        const std::uint32_t child_pn =
            !best->shallow && !best->interposition && counted > 0
                ? dfpn_evasion_threshold(pn_threshold, sum - best->pn, largest_other, counted)
                : cap(static_cast<long long>(pn_threshold) - node_pn + best->pn, NUMBER_INFINITY);
        if (best->interposition) {
            if (futile_interposition(ply, key, b, best->move, pn_threshold, dn_threshold, futile_rests_on)) {
                children.erase(best);
                if (out_of_nodes()) return MATE_NOT_SETTLED;
                continue;
            }
            best->interposition = false;
        }
        std::uint32_t p = child_pn, d = child_dn;
        path_moves_[ply] = best->move;
        move_list child_line(thread_);
        hand_word child_hand = 0;
        b.do_move_fast(best->move);
        const int r = search_or(ply + 1, p, d, best->key, b, child_hand, child_line);
        if (r >= 0) best->rests_on = rests_on;
        b.undo_move_fast();
        best->pn = p;
        best->dn = d;
        best->result = r;
        if (r < MATE_NOT_SETTLED && ply == root_ply_) escape_ = best->move;
        if (r == PATH_DEPENDENT) {
            best->result = MATE_NONE;
            return disproved(pn, dn, PATH_DEPENDENT);
        }
        if (r == MATE_NONE) {
            proof_hand = child_hand;
            store_disproof(b, key, proof_hand);
            return disproved(pn, dn);
        }
        if (r >= 0) {
            proved(best->pn, best->dn, r);
            best->proof_hand = child_hand;
            if (r > best_result) {
                best_result = r;
                line.clear();
                line.push_back(best->move);
                for (const list_node& n : child_line) line.push_back(n.move);
            }
        }
        if (out_of_nodes()) return MATE_NOT_SETTLED;
    }
}

}  // namespace

std::uint32_t dfpn_evasions_pn(long long sum, long long largest, long long count) {
    return cap(largest + std::max(count - 1, (sum - largest) / 2), NUMBER_LIMIT);
}

std::uint32_t dfpn_evasion_threshold(long long threshold, long long others, long long largest, long long count) {
    // While the best one stays at most the largest of the others, half of its rise counts.
    const long long below = 2 * (threshold - largest) - others + largest;
    if (count - 1 < threshold - largest && below <= largest) return cap(below, NUMBER_INFINITY);
    return cap(std::max(largest + 1, threshold - std::max(count - 1, others / 2)), NUMBER_INFINITY);
}

hand_word side_hand_word(const shogiban& b, int side) {
    hand_word h = 0;
    for (int i = H_ROOK; i <= H_PAWN; ++i)
        for (int n = b.hand_count(side, i); n > 0; --n) h = hand_add(h, i);
    return h;
}

void dfpn_check_estimate(const shogiban& b, int attacker, move_word check, std::uint32_t& pn, std::uint32_t& dn) {
    estimate_check(b, attacker, check, pn, dn);
}

namespace {

void estimate_check(const shogiban& b, int attacker, move_word check, std::uint32_t& pn, std::uint32_t& dn) {
    pn = dn = 1;
    const int a = side_index(attacker), d = 1 - a;
    const int defender = ~attacker;
    const int to = move_to(check);
    const int king = b.king_square(defender);
    const int attacks = static_cast<int>(b.squares[to].count[a]);
    const int defends = static_cast<int>(b.squares[to].count[d]);
    int excess = defends - (is_drop(check) ? attacks : attacks - 1);
    if (excess > 0) {
        const int diff = std::abs(to - king);
        if (attacks >= 1 && (diff == 16 || diff == 18)) {
            // Defenders pinned against their king by the attacker's sliders do not count.
            const std::uint32_t head = shogiban::list_head(to, d);
            for (std::uint32_t e = b.first_entry(head); e != head; e = b.entry(e).next) {
                const int sq = static_cast<int>(b.entry(e).attacker);
                if (key_kind(b.entry(e).key) == KING) continue;
                const int toward = unit_step(king - sq);
                if (toward == 0) continue;
                const std::uint32_t h2 = shogiban::list_head(sq, a);
                for (std::uint32_t f = b.first_entry(h2); f != h2; f = b.entry(f).next) {
                    const attack_entry& x = b.entry(f);
                    if (x.direct() && x.slides() && unit_step(sq - static_cast<int>(x.attacker)) == toward) --excess;
                }
            }
        }
        if (excess > 0) pn += static_cast<std::uint32_t>(excess);
    }
    const int kind = move_kind(check);
    if ((kind == KING || kind == ROOK || kind == DRAGON || kind == BISHOP || kind == LANCE) &&
        square_distance(to, king) > 1) {
        const int step = unit_step(to - king);
        bool defender_holds = false;
        for (int i = H_ROOK; i <= H_PAWN; ++i) defender_holds = defender_holds || b.hand_count(defender, i) > 0;
        for (int sq = king + step; step != 0 && sq != to && b.squares[sq].occupant == OCC_EMPTY; sq += step) {
            const int x = static_cast<int>(b.squares[sq].count[a]);
            const int y = static_cast<int>(b.squares[sq].count[d]);
            if (x < y && defender_holds) pn += 1;
            if (x + 1 < y) pn += static_cast<std::uint32_t>(y - x);
        }
    }
}

}  // namespace

hand_word dfpn_widen_hand(const shogiban& b, hand_word first_hand, hand_word proof) {
    hand_word h = first_hand;
    int surplus[8] = {};
    for (int i = H_ROOK; i <= H_LANCE; ++i) {
        surplus[i] = b.hand_count(SECOND, i) - hand_count(proof, i);
        for (int n = 0; n < surplus[i]; ++n) h = hand_add(h, i);
    }
    const int pawns = b.hand_count(SECOND, H_PAWN) - hand_count(proof, H_PAWN);
    for (int n = 0; n < pawns; ++n) h = hand_add(h, H_PAWN);
    int missing = -pawns;
    for (int i : {H_ROOK, H_GOLD, H_SILVER, H_LANCE}) {
        for (; missing > 0 && surplus[i] > 0; --missing, --surplus[i]) h = hand_remove(h, i);
    }
    return h;
}

position_key dfpn_proof_key(const shogiban& b, const position_key& key, hand_word proof, int attacker) {
    position_key k = key;
    k.hand = attacker == FIRST ? proof : dfpn_widen_hand(b, key.hand, proof);
    return k;
}

namespace {

// Each kind's steps by their difference in the first player's view (offset by 36, a knight's longest jump
// and a bit), and the bits of the unit steps it slides along, by direction index: read from the movement table
// once, so that the tests below take one look instead of a walk over the kind's moves.
struct kind_reach {
    std::array<std::array<bool, 73>, 16> steps{};
    std::array<std::uint8_t, 16> slides{};
};
constexpr kind_reach make_kind_reach() {
    kind_reach r{};
    for (int k = 0; k < 16; ++k)
        for (int w : movement_table[k]) {
            if (w == 0) break;
            if (w % 256 != 0) r.steps[k][w + 36] = true;
            else r.slides[k] |= static_cast<std::uint8_t>(1u << direction_index(w / 256));
        }
    return r;
}
constexpr kind_reach KIND_REACH = make_kind_reach();

// The king's neighbours (direction-index bits) that a piece of each kind of side index c stands on or steps onto
// from the square `offset` away from the king (offset + 36, as KIND_REACH.steps): one look for all eight.
struct neighbour_steps {
    std::array<std::array<std::array<std::uint8_t, 73>, 16>, 2> mask{};
};
constexpr neighbour_steps make_neighbour_steps() {
    neighbour_steps r{};
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 16; ++k)
            for (int offset = -36; offset <= 36; ++offset)
                for (int d = 0; d < 8; ++d) {
                    const int difference = c ? offset - direction_step[d] : direction_step[d] - offset;
                    if (difference == 0 ||
                        (difference >= -36 && difference <= 36 && KIND_REACH.steps[k][difference + 36]))
                        r.mask[c][k][offset + 36] |= static_cast<std::uint8_t>(1u << d);
                }
    return r;
}
constexpr neighbour_steps NEIGHBOUR_STEPS = make_neighbour_steps();

// True when a piece of `kind` of side index `c` standing on `from` slides to `target`, passing over `vacated`
// and `king` as if they were empty. Inlined, as `reaches`.
[[gnu::always_inline]] inline bool slides_to(const shogiban& b, int c, int kind, int from, int target, int vacated,
                                             int king) {
    const int unit = unit_step(c ? from - target : target - from);  // in the first player's view
    if (unit == 0 || !(KIND_REACH.slides[kind] >> direction_index(unit) & 1)) return false;
    const int step = c ? -unit : unit;
    for (int q = from + step; q != target; q += step)
        if (q != vacated && q != king && b.squares[q].occupant != OCC_EMPTY) return false;
    return true;
}

// True when a piece of `kind` of side index `c` standing on `from` reaches `target`, its slides passing over
// `vacated` and `king` as if they were empty.
[[gnu::always_inline]] inline bool reaches(const shogiban& b, int c, int kind, int from, int target, int vacated,
                                           int king) {
    const int difference = c ? from - target : target - from;  // in the first player's view
    if (difference >= -36 && difference <= 36 && KIND_REACH.steps[kind][difference + 36]) return true;
    return slides_to(b, c, kind, from, target, vacated, king);
}

// The lists hold a square's direct attacks first, and a list's sentinel reads as no direct attack: the walks
// over direct attacks below stop at the first entry that is not one, the sentinel included.
static_assert(key_xray(SENTINEL_KEY) != XRAY_DIRECT);

// The defender's moves onto `sq` by its pieces other than the king (an entry's key holds its piece's kind), a
// move that may promote or not counted twice.
int defenders_moving_to(const shogiban& b, int defender, int sq) {
    int n = 0;
    for (std::uint32_t e = b.first_entry(shogiban::list_head(sq, defender)); b.entry(e).direct(); e = b.entry(e).next) {
        attack_entry& x = b.entry(e);
        if (key_kind(x.key) == KING) continue;
        n += (x.promotion != PROMO_UNKNOWN ? x.promotion : x.classify(b)) == PROMO_MAY ? 2 : 1;
    }
    return n;
}

// True when the attacker keeps a direct attack on `sq` once the piece on `from` (0 for a drop) has moved to
// `to`: not the moving piece's own, nor a slide that `to` comes to block. Inlined, as `reaches`.
[[gnu::always_inline]] inline bool attacked_after(const shogiban& b, int attacker, int from, int to, int sq) {
    for (std::uint32_t e = b.first_entry(shogiban::list_head(sq, attacker)); b.entry(e).direct(); e = b.entry(e).next) {
        const attack_entry& x = b.entry(e);
        const int origin = static_cast<int>(x.attacker);
        if (origin == from) continue;
        if (x.slides()) {
            const int step = unit_step(sq - origin);
            if (step != 0 && unit_step(to - origin) == step && unit_step(sq - to) == step) continue;
        }
        return true;
    }
    return false;
}

// True when a slide that reaches `from` directly from `origin` goes on, once `from` is vacated and `to`
// occupied, to `target` beyond it, passing over `king` as if empty.
bool slides_on(const shogiban& b, int origin, int from, int to, int target, int king) {
    const int step = unit_step(from - origin);
    if (step == 0 || unit_step(target - from) != step) return false;
    for (int q = from + step; q != target; q += step)
        if (q == to || (q != king && b.squares[q].occupant != OCC_EMPTY)) return false;
    return true;
}

// Calls f(origin) for each piece of `side` whose direct slide reaches `sq`.
template <class F>
void for_each_slider_on(const shogiban& b, int side, int sq, F&& f) {
    for (std::uint32_t e = b.first_entry(shogiban::list_head(sq, side)); b.entry(e).direct(); e = b.entry(e).next) {
        const attack_entry& x = b.entry(e);
        if (x.slides()) f(static_cast<int>(x.attacker));
    }
}

// True when the defender can drop some piece of its hand on the empty `sq`.
bool defender_drops_on(const shogiban& b, int defender, int sq) {
    const int rank = side_index(defender) ? rank_of(sq) : 10 - rank_of(sq);  // 9: the defender's last rank
    if (b.hand_count(defender, H_ROOK) + b.hand_count(defender, H_BISHOP) + b.hand_count(defender, H_GOLD) +
            b.hand_count(defender, H_SILVER) > 0)
        return true;
    if (rank <= 8 && (b.hand_count(defender, H_LANCE) > 0 ||
                      (b.hand_count(defender, H_PAWN) > 0 && b.pawn_slot(defender, file_of(sq)) == 0)))
        return true;
    return rank <= 7 && b.hand_count(defender, H_KNIGHT) > 0;
}

}  // namespace

// Out of line: a node reads it at most once, and inlined it would make the node's loop keep more registers.
[[gnu::noinline]] dfpn_king_area dfpn_king_area_of(const shogiban& b, int attacker) {
    const int a = side_index(attacker);
    const int king = b.king_square(~attacker);
    // Off the board or held by the defender.
    const std::uint32_t closed = 1u << OCC_OFF | 1u << (2 - a);
    dfpn_king_area area;
    for (int d = 0; d < 8; ++d) {
        const square_record& r = b.squares[king + direction_step[d]];
        if (closed >> r.occupant & 1) continue;
        area.open |= static_cast<std::uint8_t>(1u << d);
        if (r.count[a] != 0) area.attacked |= static_cast<std::uint8_t>(1u << d);
    }
    return area;
}

int dfpn_ways_out(const shogiban& b, int attacker, move_word check) {
    return dfpn_ways_out(b, attacker, check, dfpn_king_area_of(b, attacker));
}

int dfpn_ways_out(const shogiban& b, int attacker, move_word check, const dfpn_king_area& area) {
    const int defender = ~attacker;
    const int a = side_index(attacker);
    const int king = b.king_square(defender);
    const int to = move_to(check), kind = move_kind(check);
    const int from = is_drop(check) ? 0 : move_from(check);
    int ways = 0;
    // The attacker's sliders that the vacated square lets through.
    int uncovered[8], n_uncovered = 0;
    if (from != 0) for_each_slider_on(b, attacker, from, [&](int origin) { uncovered[n_uncovered++ & 7] = origin; });
    // King steps onto open squares that neither the attacker's other pieces nor the checking piece cover (the
    // vacated square is open: it holds the attacker's piece).
    const int offset = to - king;
    const std::uint32_t stepped = offset >= -36 && offset <= 36 ? NEIGHBOUR_STEPS.mask[a][kind][offset + 36] : 0;
    const bool slider = KIND_REACH.slides[kind] != 0;
    for (std::uint32_t steps = area.open & ~stepped; steps != 0; steps &= steps - 1) {
        const int d = std::countr_zero(steps);
        const int q = king + direction_step[d];
        if ((area.attacked >> d & 1) && attacked_after(b, attacker, from, to, q)) continue;
        if (slider && slides_to(b, a, kind, to, q, from, king)) continue;
        bool covered = false;
        for (int i = 0; i < std::min(n_uncovered, 8) && !covered; ++i) covered = slides_on(b, uncovered[i], from, to, q, king);
        if (!covered) ++ways;
    }
    // Captures of the checking piece, also by sliders the vacated square lets through; the king's only where
    // nothing else guards it.
    ways += defenders_moving_to(b, defender, to);
    if (from != 0)
        for_each_slider_on(b, defender, from, [&](int origin) {
            if (!slides_on(b, origin, from, to, to, 0)) return;
            const bool zone = side_index(defender) ? rank_of(origin) >= 7 || rank_of(to) >= 7 : rank_of(origin) <= 3 || rank_of(to) <= 3;
            const int k = b.kind_at(origin);
            ways += (k == ROOK || k == BISHOP || k == LANCE) && zone ? 2 : 1;
        });
    const int distance = square_distance(to, king);
    if (distance == 1 && !attacked_after(b, attacker, from, to, to)) ++ways;
    // Moves and drops onto the squares between a distant slider and the king.
    if (distance > 1) {
        const int step = unit_step(king - to);
        bool drops = false;
        if (step != 0 && reaches(b, a, kind, to, king, from, 0)) {
            for (int q = to + step; q != king; q += step) {
                ways += defenders_moving_to(b, defender, q);
                drops = drops || defender_drops_on(b, defender, q);
            }
        }
        ways += drops ? 1 : 0;
    }
    return ways;
}

int dfpn_repetition(int attacker, int ply, const position_key* path_keys, const position_key& child,
                    int* superior_at) {
    if (ply <= 2) return 0;
    for (int p = ply - 3; p >= 0; p -= 2) {
        const position_key& k = path_keys[p];
        if (k.low != child.low || k.high != child.high) continue;
        if (k.hand == child.hand) return 1;
        if (child.compare_hand(k) == ~attacker) return 2;
        if (superior_at != nullptr && child.compare_hand(k) == attacker) {
            *superior_at = p;
            return 3;
        }
    }
    return 0;
}

namespace {

// The line of a mate of `result` plies that the solver's search from the board's position (key `key`) proved,
// its first moves in `line`: completed to a checkmate, its length returned (or -1 where the nodes, the stop byte
// or the ply limit `room` cut it short, `line` then empty). `bound_by_result` keeps the searches from the line's
// end within the plies of `result`, for a mate that was searched for a shorter one: a search without that bound
// may follow proofs of longer mates (those of the searches before the last). The table may be cleared on the way,
// unless `keep_table`: the line is then completed by searches with the proofs in hand only.
int extract_line(dfpn_solver& solver, mate_table& table, int thread, long long budget, shogiban& board,
                 const position_key& key, int attacker, int room, int result, bool bound_by_result,
                 const std::vector<position_key>* exclusion, move_list& line, bool keep_table) {
    // The line is completed by searches from where it breaks off. A search from a cleared table tends to
    // find a shorter line than the proofs in hand; but for a mate too long for that to pay, the line
    // follows the table's proofs first, and where they run out a search with the proofs in hand goes on
    // from the position's children. Proofs found on different paths disagree on lengths, and followed
    // blindly they can lead a line round in a circle: so while the line goes on from the table, every
    // step must shorten the proved mate of the step before (`bound`), and a search from the cleared table
    // takes over where none does. The line's positions are the path of every search from its end, and
    // the proofs in hand never lead the attacker back to one of them.
    const bool follow = result >= FOLLOW_PROOFS_FROM;
    move_list work(thread);
    work.assign(line);
    line.clear();
    int played = 0;
    position_key k = key;
    position_key line_keys[PATH_SIZE];
    move_word line_moves[PATH_SIZE];
    auto repeats = [&](move_word m) {
        if (board.side() != attacker) return false;
        position_key child = k;
        child.update(board, m);
        return dfpn_repetition(attacker, played, line_keys, child) != 0;
    };
    auto play = [&](move_word m) {
        line_keys[played] = k;
        line_moves[played] = m;
        k.update(board, m);
        board.do_move_fast(m);
        line.push_back(m);
        ++played;
    };
    // A search from the line's end: results count plies from the line's start.
    auto search_here = [&](bool on_path) {
        const int start = on_path ? played : 0;
        if (on_path) solver.put_line_on_path(line_keys, line_moves, played);
        std::uint32_t p = NUMBER_INFINITY, d = NUMBER_INFINITY;
        hand_word h = 0;
        work.clear();
        const int found = board.side() != attacker ? solver.search_and(start, p, d, k, board, h, work)
                                                   : solver.search_or(start, p, d, k, board, h, work);
        if (on_path) solver.take_line_off_path(line_keys, played);
        return found >= 0 ? found + played - start : found;
    };
    auto rule_out_exclusions = [&] {
        if (exclusion != nullptr && !table.stop_requested())
            for (const position_key& x : *exclusion) solver.store_ruled_out(x);
    };
    int r = result;
    bool stalled = false;
    bool kept = false;  // the work line came from a search with the proofs in hand
    int bound = MAX_DFPN_PLY + 1;
    solver.counter = budget;
    while (r >= 0) {
        const int before = played;
        // A search's line avoids the line's positions where it can (searches from the line's end keep them
        // on their path).
        for (const list_node& n : work) {
            if (played >= room || !board.is_legal(n.move)) break;
            play(n.move);
        }
        // The work line's proved mate shortens by a ply a move.
        bound = kept ? r - played + 1 : MAX_DFPN_PLY + 1;
        bool defender_to_move = board.side() != attacker;
        // A search here that gave no move: every evasion is futile (mate), or there is nothing to follow.
        if (played == before && work.empty()) {
            if (!defender_to_move) r = MATE_NOT_SETTLED;
            break;
        }
        while (follow && played < room) {
            const move_word m = solver.proved_step(board, k, bound);
            if (is_null_move(m) || repeats(m)) break;
            play(m);
        }
        defender_to_move = board.side() != attacker;
        if (defender_to_move && is_checkmate(thread, board, line.empty() ? 0 : line.sentinel()->previous->move))
            break;
        if (played >= room) {
            r = MATE_NOT_SETTLED;
            break;
        }
        // Back on a board of the line with more in the attacker's hand, where a proof may have stopped (it takes
        // such a position as mated): the line goes round once more as it went from there, each of its moves
        // legal still but for a defender's drop of a piece it no longer holds, where a search takes over.
        if (int at = -1; solver.takes_superior_repetitions() && played > 3 &&
                         dfpn_repetition(attacker, played - 1, line_keys, k, &at) == 3 &&
                         board.is_legal(line_moves[at])) {
            work.clear();
            for (int i = at; i < played; ++i) work.push_back(line_moves[i]);
            kept = false;
            continue;
        }
        // A search that moved nothing is tried once more from the cleared table, then given up.
        if (played == before) {
            if (stalled) {
                r = MATE_NOT_SETTLED;
                break;
            }
            stalled = true;
        } else {
            stalled = false;
        }
        kept = false;
        if (follow || keep_table) {
            rule_out_exclusions();
            solver.reset_path(board, played, played);
            if (bound_by_result) solver.limit_plies(result + 1);
            solver.skip_root_record();
            r = search_here(true);
            kept = r >= 0 && r - played < bound && !work.empty();
            if (kept) continue;
            if (keep_table) r = MATE_NOT_SETTLED;
            if (solver.counter < 0 || table.stop_requested() || keep_table) break;
        }
        table.clear();
        rule_out_exclusions();
        // A short mate's line is looked for within the plies its length leaves, then without bound.
        for (const bool bounded : {bound_by_result, false}) {
            solver.reset_path(board, played, played);
            if (bounded) solver.limit_plies(result + 1);
            r = search_here(true);
            if (r >= 0 || !bounded || solver.counter < 0 || table.stop_requested()) break;
            table.clear();
        }
        // Where every mate from here would pass a position of the line (the defender may go back to one),
        // the line goes on as the position's own mate goes.
        if (r < MATE_NOT_SETTLED && solver.counter >= 0 && !table.stop_requested()) {
            table.clear();
            rule_out_exclusions();
            solver.reset_path(board, played);
            r = search_here(false);
        }
    }
    for (int i = 0; i < played; ++i) board.undo_move_fast();
    if (r < 0) {
        // A length goes only with its whole line: a mate whose line the budget or the ply limit cut short is
        // not settled. A line tried with the proofs in hand only may well fail: that is no fault.
        if (!keep_table) std::fprintf(stderr, "warning: failed in re-search\n");
        line.clear();
        return MATE_NOT_SETTLED;
    }
    return static_cast<int>(line.size());
}

// Mends the defender's choices of a mating line extracted from a proof of `proved` plies and shorter than that:
// the line follows stored proofs of different searches, whose lengths need not agree, so its defender may leave
// the proof's longest branch. From the line's end back to its start, at each defender's node with a choice, the
// line takes the evasion whose proofs, followed to a mate (completed by searches where they run out), give the
// longest line, if that is longer and within `proved`. Where none does, a search bounded at the line's end asks
// whether every evasion is mated within the plies the line leaves, and the line takes the one that escapes it.
// The searches take shares of `nodes` (what they spend is taken off). After a change the new part is checked
// anew. Where every node is settled, the line's length is a proved mate and its defender throws no plies away
// against the line's attacker; else the line comes as close to `proved` as the proofs and the nodes lead.
void mend_defence(dfpn_solver& solver, mate_table& table, int thread, long long budget, shogiban& board,
                  const position_key& key, int attacker, int room, int proved,
                  const std::vector<position_key>* exclusion, move_list& line, long long& nodes) {
    std::vector<move_word> moves;
    std::vector<position_key> keys(1, key);
    auto play = [&](move_word m) {
        moves.push_back(m);
        keys.push_back(keys.back());
        keys.back().update(board, m);
        board.do_move_fast(m);
    };
    auto back_to = [&](int ply) {
        while (static_cast<int>(moves.size()) > ply) {
            board.undo_move_fast();
            moves.pop_back();
            keys.pop_back();
        }
    };
    auto replay = [&](const move_list& l) {
        back_to(0);
        for (const list_node& n : l) play(n.move);
    };
    // The line's moves to `ply`, `evasion`, then the table's proofs while each shortens the proved mate of the
    // step before, as the extraction follows them: its length where that reaches a checkmate, else -1.
    auto followed = [&](int ply, move_word evasion, move_list& out) {
        back_to(ply);
        play(evasion);
        int bound = MAX_DFPN_PLY + 1;
        while (static_cast<int>(moves.size()) < room) {
            const move_word m = solver.proved_step(board, keys.back(), bound);
            if (is_null_move(m)) break;
            position_key child = keys.back();
            child.update(board, m);
            if (board.side() == attacker &&
                dfpn_repetition(attacker, static_cast<int>(moves.size()), keys.data(), child) != 0)
                break;
            play(m);
        }
        const bool mate = board.side() != attacker && is_checkmate(thread, board, moves.back());
        out.clear();
        for (const move_word m : moves) out.push_back(m);
        return mate ? static_cast<int>(moves.size()) : -1;
    };
    auto rule_out_exclusions = [&] {
        if (exclusion != nullptr)
            for (const position_key& x : *exclusion) solver.store_ruled_out(x);
    };
    replay(line);
    rule_out_exclusions();
    move_list candidate(thread), longest(thread);
    // The line's last defender's node before the mate, then back two plies at a time.
    for (int ply = static_cast<int>(line.size()) - 2; ply >= 1 && static_cast<int>(line.size()) < proved;) {
        const int length = static_cast<int>(line.size());
        replay(line);
        const move_word chosen = moves[ply];
        back_to(ply);
        move_list evasions(thread);
        generate_legal_moves(board, evasions);
        if (evasions.size() <= 1) {
            ply -= 2;
            continue;
        }
        // The evasion whose proofs, followed to a mate, give the longest line longer than this one: of `escape`
        // alone, or of those whose stored proofs leave room for one.
        int best = length;
        // A followed line whose proofs run out before the mate is completed by searches with the proofs in hand
        // (the table is kept for the nodes still to mend), within the plies of `proved` and a small share of the
        // nodes: such searches are many, and most that succeed do so quickly.
        auto complete = [&](move_list& out) {
            const long long share = std::min(nodes, MEND_MIN_NODES);
            if (share <= 0 || table.stop_requested()) return -1;
            back_to(0);
            const int l = extract_line(solver, table, thread, share, board, key, attacker, room, proved, true,
                                       exclusion, out, true);
            nodes -= share - std::max(solver.counter, 0LL);
            replay(line);
            back_to(ply);
            return l;
        };
        auto follow_evasions = [&](move_word escape) {
            for (const list_node& n : evasions) {
                if (n.move == chosen || (!is_null_move(escape) && n.move != escape)) continue;
                std::uint32_t p = 1, d = 1, stored = 0;
                hand_word hand = 0;
                position_key child = keys[ply];
                child.update(board, n.move);
                if (is_null_move(escape) && (!table.lookup_proof(child, attacker, p, d, stored, hand, nullptr) ||
                                             p != 0 || ply + 1 + static_cast<int>(stored) <= best))
                    continue;
                int l = followed(ply, n.move, candidate);
                back_to(ply);
                if (l < 0) l = complete(candidate);
                if (l > best && l <= proved) {
                    best = l;
                    longest.assign(candidate);
                }
            }
        };
        follow_evasions(0);
        if (best == length && nodes > 0 && !table.stop_requested()) {
            // The proofs show no longer line: a search asks whether one escapes the line's bound.
            const long long share = std::min(nodes, std::max(nodes / 8, MEND_MIN_NODES));
            solver.counter = share;
            solver.reset_path(board, ply, ply);
            solver.limit_plies(length + 1);
            std::uint32_t p = NUMBER_INFINITY, d = NUMBER_INFINITY;
            hand_word h = 0;
            move_list unused(thread);
            const int r = solver.search_and(ply, p, d, keys[ply], board, h, unused);
            nodes -= share - std::max(solver.counter, 0LL);
            const move_word escape = solver.escape();
            if (r < MATE_NOT_SETTLED && solver.counter >= 0 && !table.stop_requested() && !is_null_move(escape) &&
                board.is_legal(escape)) {
                follow_evasions(escape);
                if (best == length) {
                    // The proofs in hand do not complete the escape's line: it is extracted as the mate's is.
                    longest.clear();
                    for (int i = 0; i < ply; ++i) longest.push_back(moves[i]);
                    longest.push_back(escape);
                    back_to(0);
                    const int l = extract_line(solver, table, thread, budget, board, key, attacker, room, proved,
                                               true, exclusion, longest, false);
                    rule_out_exclusions();
                    if (l > length && l <= proved) best = l;
                }
            }
        }
        if (best > length) {
            line.assign(longest);
            ply = best - 2;
            continue;
        }
        ply -= 2;
    }
    back_to(0);
}

// One solve of the attacker to move on `board` (key `key`) by `solver`, as dfpn describes, its first search
// within `first_budget` nodes (the rest within `budget`), its search nodes in `used`. `guessed` tells whether the
// first search took a superior repetition (its lengths guesses); with `stop_on_guess`, one that did and proved a
// mate ends the solve there, its line extracted into `guess_line` (its length in `guess_length`) where that is
// given: a solve bounded in time keeps it for where the solve without the rule runs out of time. `settled` as dfpn
// says.
int solve_root(dfpn_solver& solver, mate_table& table, int thread, long long budget, long long first_budget,
               shogiban& board, const position_key& key, int attacker, move_list& line, bool extract,
               const std::vector<position_key>* exclusion, bool first_proof, bool stop_on_guess, bool& guessed,
               long long& used, bool& settled, move_list* guess_line = nullptr, int* guess_length = nullptr) {
    settled = false;
    // Callers rule the positions out before the call too; a solve from a cleared table needs it here.
    if (exclusion != nullptr)
        for (const position_key& x : *exclusion) solver.store_ruled_out(x);
    solver.counter = first_budget;
    solver.reset_path(board, 0);
    // The plies a line may take: the ply limit, or less where the board's history leaves less room.
    const int room = solver.ply_limit();
    line.clear();
    std::uint32_t pn = NUMBER_INFINITY, dn = NUMBER_INFINITY;
    hand_word hand = 0;
    solver.stop_at_soft_limit(true);
    solver.collect_to_settled(first_proof || !extract);
    int result = solver.search_or(0, pn, dn, key, board, hand, line);
    solver.collect_to_settled(false);
    long long left = solver.counter_left();
    guessed = solver.took_superior_repetition();
    if (guessed && stop_on_guess && result >= 0) {
        used = first_budget - left;
        if (guess_line != nullptr) {
            solver.stop_at_soft_limit(false);
            guess_line->assign(line);
            *guess_length = extract_line(solver, table, thread, budget, board, key, attacker, room, result, false,
                                         exclusion, *guess_line, false);
        }
        return result;
    }
    // A first search that met no superior repetition searched as one without the rule: the rest goes on so.
    if (!guessed) solver.take_superior_repetitions(false);
    if (result >= room && extract) {
        // Proofs found on different paths add up to a mate longer than a line may be. The search goes on in
        // the same table with the plies bounded, where a proof whose line would pass the limit is not taken.
        solver.reset_path(board, 0);
        solver.limit_plies(room);
        line.clear();
        pn = dn = NUMBER_INFINITY;
        result = solver.search_or(0, pn, dn, key, board, hand, line);
        // The first search proved a mate: no answer of this one says there is none.
        if (result < 0) result = MATE_NOT_SETTLED;
        left = solver.counter_left();
    }
    // A root refuted only through its paths has no mate (a mating line never needs to repeat a position),
    // unless the ply limit cut a line short: then nothing is known.
    if (result == PATH_DEPENDENT) result = solver.cut_by_ply_limit() ? MATE_NOT_SETTLED : MATE_NONE;
    if (result >= 0 && !line.empty() && !board.is_legal(line.first()->move)) {
        std::fprintf(stderr, "warning: dfpn returning an illegal move\n");
        result = MATE_NOT_SETTLED;
    }
    const bool shorten = result >= 0 && extract && !first_proof;
    // Past the time limit the proved mate's line is still extracted.
    solver.stop_at_soft_limit(false);
    // Where the searches for a shorter mate run out of nodes before they settle the length, their line follows
    // the bounded searches' proofs, which can take a longer way than the first proof's line does: so the first
    // proof's line is extracted before they start, while its proofs are in hand, and of the two lines the
    // shorter is given.
    move_list first_line(thread);
    int first_length = MATE_NOT_SETTLED;
    const int first_proved = result;
    // Whether a search bounded below the mate found none there.
    bool none_shorter = result == 1;
    if (shorten && result > 1) {
        first_line.assign(line);
        first_length = extract_line(solver, table, thread, budget, board, key, attacker, room, result, false,
                                    exclusion, first_line, false);
    }
    if (shorten) {
        // df-pn proves some mate, not the shortest: searches bounded below the length found look for a shorter
        // one until none is found. A bounded search proves a mate only where every defence ends within the
        // bound, so the length it settles on is the attacker's fastest mate against the longest defence. They
        // take up to eight times the first search's nodes and at least a million, within the budget once more:
        // a search that finds no mate within the bound cuts its lines at the bound and stores no disproof for
        // them, and may take far more than the first proof did.
        const long long start = std::min(budget, std::max(8 * (first_budget - left), SHORTEN_MIN_NODES));
        solver.counter = start;
        solver.stop_at_soft_limit(true);
        // The table keeps what the searches before found (unless the first line's extraction cleared it): a
        // bounded search takes no proof whose line would pass its bound, and a search that finds nothing
        // shorter leaves the proofs of the mate found for the line.
        while (result > 1 && solver.counter > 0 && !table.stop_requested() && !solver.past_soft_limit()) {
            if (exclusion != nullptr)
                for (const position_key& x : *exclusion) solver.store_ruled_out(x);
            solver.reset_path(board, 0);
            solver.limit_plies(result - 1);
            move_list shorter(thread);
            std::uint32_t p = NUMBER_INFINITY, d = NUMBER_INFINITY;
            hand_word h = 0;
            const int r = solver.search_or(0, p, d, key, board, h, shorter);
            if (r < 0 || r >= result || shorter.empty() || !board.is_legal(shorter.first()->move)) {
                // No mate below the bound (none, or every line cut by it), or the nodes ran out.
                none_shorter = (r == MATE_NONE || r == PATH_DEPENDENT) && solver.counter >= 0 && !table.stop_requested();
                break;
            }
            result = r;
            line.assign(shorter);
        }
        left -= start - std::max(solver.counter_left(), 0LL);
        solver.stop_at_soft_limit(false);
    }
    if (result >= 0 && extract) {
        const int mate = result;
        result = extract_line(solver, table, thread, budget, board, key, attacker, room, result, shorten, exclusion,
                              line, false);
        if (shorten) {
            // A line shorter than its proof has its defender's choices mended, within a quarter of the budget.
            long long mend_nodes = budget / 4;
            const long long mend_start = mend_nodes;
            const bool mend = !solver.past_soft_limit();
            if (mend && result >= 0 && result < mate) {
                mend_defence(solver, table, thread, budget, board, key, attacker, room, mate, exclusion, line,
                             mend_nodes);
                result = static_cast<int>(line.size());
            }
            // Unsettled, the shortened line may come out longer than the first proof, or not at all: the first
            // proof's line is given then.
            if (first_length >= 0 && (result < 0 || result > first_proved)) {
                if (mend && first_length < first_proved)
                    mend_defence(solver, table, thread, budget, board, key, attacker, room, first_proved, exclusion,
                                 first_line, mend_nodes);
                result = static_cast<int>(first_line.size());
                line.assign(first_line);
            }
            left -= mend_start - mend_nodes;
        }
        settled = result >= 0 && none_shorter && result == mate;
    } else {
        settled = result == 1;
    }
    used = first_budget - left;
    return result;
}

}  // namespace

int dfpn(mate_table& table, int thread, long long budget, shogiban& board, const position_key& root_key, int attacker,
         move_list& line, bool prune, long long* nodes_used, bool extract, const std::vector<position_key>* exclusion,
         bool first_proof, bool superior_repetitions, const dfpn_time_limit* time_limit, bool* settled) {
    path_lease path;
    position_key key = root_key;
    const bool pass = board.side() != attacker;
    if (pass) {
        key.update(board, 0);
        board.do_move_fast(0);
    }
    superior_repetitions = superior_repetitions && extract;
    // For the shortest mate, superior repetitions only decide whether there is one: a proof that took one has
    // lengths that are guesses, by which no defender may choose its reply. The solve without the rule then gives
    // the mate and its line, within four times the first search's nodes (it took up to half as many again on the
    // long problems that both prove); where it runs out, the rule's own first proof and its line are given, a
    // real mate that need not be the shortest.
    const bool trial = superior_repetitions && !first_proof;
    bool guessed = false;
    bool known_shortest = false;
    long long used = 0;
    int result;
    // Within a time limit the rule's first proof is not searched again: its line is kept at once.
    move_list guess_line(thread);
    int guess_length = MATE_NOT_SETTLED;
    const bool keep_guess = trial && time_limit != nullptr;
    {
        dfpn_solver solver(table, thread, attacker, prune, path.memory());
        solver.obey_time_limit(time_limit);
        solver.take_superior_repetitions(superior_repetitions);
        result = solve_root(solver, table, thread, budget, budget, board, key, attacker, line, extract, exclusion,
                            first_proof, trial, guessed, used, known_shortest, keep_guess ? &guess_line : nullptr,
                            &guess_length);
    }
    if (trial && guessed && result >= 0) {
        long long total = used;
        bool unused = false;
        table.clear();
        dfpn_solver plain(table, thread, attacker, prune, path.memory());
        plain.obey_time_limit(time_limit);
        const long long first_budget = std::min(budget, std::max(4 * used, SHORTEN_MIN_NODES));
        result = solve_root(plain, table, thread, budget, first_budget, board, key, attacker, line, extract,
                            exclusion, false, false, unused, used, known_shortest);
        total += used;
        if (result < 0 && guess_length >= 0) {
            result = guess_length;
            line.assign(guess_line);
            known_shortest = false;
        } else if (result < 0 && !table.stop_requested()) {
            table.clear();
            dfpn_solver again(table, thread, attacker, prune, path.memory());
            // The rule's proof was found once already: past the time limit it is found again, within the hard one.
            dfpn_time_limit hard_only;
            if (time_limit != nullptr) {
                hard_only = *time_limit;
                hard_only.soft = hard_only.hard;
                again.obey_time_limit(&hard_only);
            }
            again.take_superior_repetitions(true);
            result = solve_root(again, table, thread, budget, budget, board, key, attacker, line, extract,
                                exclusion, true, false, unused, used, known_shortest);
            total += used;
        }
        used = total;
    }
    if (pass) board.undo_move_fast();
    if (nodes_used != nullptr) *nodes_used = used;
    if (settled != nullptr) *settled = result >= 0 && known_shortest;
    return result;
}

dfpn_time_limit dfpn_time_limit::after(double seconds) {
    const auto at = [](double s) {
        return clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(s));
    };
    dfpn_time_limit limit;
    limit.soft = at(seconds);
    limit.hard = at(seconds * 13 / 12);
    return limit;
}

