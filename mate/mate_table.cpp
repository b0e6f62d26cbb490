// Record conventions of the two writers:
//   df-pn and the search probe: proof = pn (0 proved, 0xfffff disproved), disproof = dn (0 disproved),
//     length = plies to the end of the mating line when proved, else the ply at which the position was met;
//     extra = the attacker's proof hand when proved, else -1.
//   depth-limited solvers: proof = result + 2 (0 no mate, 1 not settled, r + 2 mate ending at ply r),
//     disproof 99, length = remaining depth when not settled, else 99; extra -1.
#include "mate/mate_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

// Walks the probe sequence of a key holding the lock of the current slot's group of 32.
class mate_table::walker {
public:
    walker(const mate_table& t, const position_key& key) : t_(t), slot_(t.home_slot(key)) {
        if (!t_.one_thread_) lock_ = std::unique_lock<slot_lock>(t_.locks_[slot_ / BLOCK_SLOTS]);
    }
    std::uint32_t slot() const { return slot_; }
    void next() {
        const std::uint32_t following = slot_ + 1 == t_.n_ ? 0 : slot_ + 1;
        if (!t_.one_thread_ && following / BLOCK_SLOTS != slot_ / BLOCK_SLOTS) {
            lock_.unlock();
            lock_ = std::unique_lock<slot_lock>(t_.locks_[following / BLOCK_SLOTS]);
        }
        slot_ = following;
    }
    std::unique_lock<slot_lock>& lock() { return lock_; }

private:
    const mate_table& t_;
    std::uint32_t slot_;
    std::unique_lock<slot_lock> lock_;
};

namespace {

bool same_board(const mate_table::entry& e, const position_key& key) {
    return e.key_low == key.low && e.key_high == key.high;
}

// 100 equal hands, 0 the query's first-player hand dominates, -1 the entry's dominates, 99 incomparable.
int compare_hands(const position_key& query, const mate_table::entry& e) {
    return query.compare_hand(position_key{e.key_low, e.key_high, e.key_hand});
}

constexpr std::uint32_t NO_EXTRA = 0xffffffffu;

// A record's fields, from its two number words.
bool settled(const mate_table::entry& e) { return (e.numbers & mate_table::SETTLED_BIT) != 0; }
std::uint32_t proof_of(const mate_table::entry& e) { return mate_proof_of(e.numbers); }
std::uint32_t length_of(const mate_table::entry& e) { return mate_length_of(e.numbers); }
// An unsettled record's tail holds its disproof (at most the df-pn infinity, 28 bits) and above it the
// class of the search its numbers stand for (work_class).
constexpr int WORK_SHIFT = 28;
constexpr std::uint32_t DISPROOF_MASK = (1u << WORK_SHIFT) - 1;
std::uint32_t disproof_of(const mate_table::entry& e) {
    if (!settled(e)) return e.tail & DISPROOF_MASK;
    return (e.numbers & mate_table::DISPROVED_BIT) != 0 ? 0 : mate_table::DFPN_DISPROOF_INFINITY;
}
std::uint32_t extra_of(const mate_table::entry& e) { return settled(e) ? e.tail : NO_EXTRA; }
int work_of(const mate_table::entry& e) { return settled(e) ? 0 : static_cast<int>(e.tail >> WORK_SHIFT); }

// The nodes a class stands for at least, and the class of a node count: its bit width, at most 15.
std::uint64_t work_nodes(int work) { return work == 0 ? 0 : std::uint64_t{1} << (work - 1); }
int work_class(std::uint64_t nodes) { return std::min(static_cast<int>(std::bit_width(nodes)), 15); }

// Writes a record's numbers. Proofs with the disproof infinity and disproofs keep `extra` where the other
// number would stand; any other numbers keep the disproof, and their extra (the writers give -1) is not kept.
void set_numbers(mate_table::entry& e, std::uint32_t proof, std::uint32_t disproof, std::uint32_t length,
                 std::uint32_t extra, int work) {
    std::uint32_t numbers = (proof & 0xfffff) | std::min(length, mate_table::LENGTH_LIMIT) << 20;
    if (disproof == 0) numbers |= mate_table::SETTLED_BIT | mate_table::DISPROVED_BIT;
    else if (proof == 0 && disproof == mate_table::DFPN_DISPROOF_INFINITY) numbers |= mate_table::SETTLED_BIT;
    e.numbers = numbers;
    e.tail = (numbers & mate_table::SETTLED_BIT) != 0
                 ? extra
                 : (disproof & DISPROOF_MASK) | static_cast<std::uint32_t>(work) << WORK_SHIFT;
}

// The bytes of n slots of `slot_bytes`, their two used bits each and their locks; the entries rounded up
// to a cache line so that the used bits start on one.
std::size_t entries_bytes(std::uint32_t n, std::size_t slot_bytes = sizeof(mate_table::entry)) {
    return (slot_bytes * n + 63) / 64 * 64;
}
std::size_t table_bytes(std::uint32_t n, std::size_t slot_bytes) {
    return entries_bytes(n, slot_bytes) + sizeof(std::uint32_t) * ((n + 15) / 16) +
           sizeof(slot_lock) * ((n + mate_table::BLOCK_SLOTS - 1) / mate_table::BLOCK_SLOTS);
}

}  // namespace

std::uint32_t mate_table::slots_for(std::uint32_t n) {
    n = std::max<std::uint32_t>(n, 1);
    // The memory of n entries of nine words, two used bits and a share of a lock each.
    const std::size_t budget = table_bytes(n, 9 * sizeof(std::uint32_t));
    auto slots = static_cast<std::uint64_t>(budget / (sizeof(entry) + 0.25 + sizeof(slot_lock) / 32.0));
    while (slots > n && table_bytes(static_cast<std::uint32_t>(slots), sizeof(entry)) > budget) --slots;
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(slots, n));
}

mate_table::mate_table(std::uint32_t n)
    : n_(slots_for(n)),
      fill_limit_(static_cast<int>(n_ * 0.7)),
      memory_(allocate_table_memory(entries_bytes(n_) + sizeof(std::uint32_t) * ((n_ + 15) / 16))),
      // Zeroed memory holds zeroed entries and bits: both are plain words (implicit-lifetime types).
      entries_(static_cast<entry*>(memory_.get())),
      bits_(reinterpret_cast<std::uint32_t*>(static_cast<char*>(memory_.get()) + entries_bytes(n_))),
      locks_(new slot_lock[(n_ + BLOCK_SLOTS - 1) / BLOCK_SLOTS]) {}

void mate_table::clear() {
    used_ = 0;
    std::memset(bits_, 0, sizeof(std::uint32_t) * ((n_ + 15) / 16));
}

namespace {

// How a record is kept by garbage collection: 0 kept (a proof of a mate longer than two plies, or a disproof
// with length 0: a position a caller ruled out, or any disproof of a writer that does not mark its own),
// 1 found again by a search (a proof of a mate within two plies, a disproof df-pn marked with length 1),
// 2 unsettled.
int record_class(const mate_table::entry& e) {
    if (disproof_of(e) == 0) return length_of(e) == mate_table::SEARCHED_DISPROOF ? 1 : 0;
    if (proof_of(e) == 0) return length_of(e) <= 2 ? 1 : 0;
    return 2;
}

// The search an unsettled record stands for: the class of the nodes searched below it.
int record_weight(const mate_table::entry& e) { return work_of(e); }

}  // namespace

int mate_table::slot_weight(std::uint32_t d, bool short_proofs) const {
    if (slot_free(d)) return 0;
    const entry& e = entries_[d];
    const int c = record_class(e);
    if (c == 0 || (c == 1 && !short_proofs)) return 99;
    return c == 2 ? record_weight(e) : 0;
}

int mate_table::collect_garbage(bool settled_only) {
    std::vector<std::unique_lock<slot_lock>> held;
    held.reserve((n_ + BLOCK_SLOTS - 1) / BLOCK_SLOTS);
    for (std::uint32_t g = 0; g < (n_ + BLOCK_SLOTS - 1) / BLOCK_SLOTS; ++g) held.emplace_back(locks_[g]);
    int used = 0;
    int by_weight[34] = {};
    for (std::uint32_t d = 0; d < n_; ++d) {
        if (slot_free(d)) continue;
        ++used;
        const int w = slot_weight(d, false);
        if (w < 99) ++by_weight[w];
    }
    int freeable = 0, limit = -1;
    for (int w = 0; w < 34 && freeable < used / 2; ++w) {
        freeable += by_weight[w];
        limit = w;
    }
    // Too few unsettled records to make room (a table that a long search or many probes filled with settled
    // ones), for either kind of collection: the records a search finds again go as well, lest every store sweep.
    const bool short_proofs = freeable < used / 4;
    if (short_proofs || settled_only) limit = 33;
    int freed = 0;
    for (std::uint32_t d = 0; d < n_; ++d) {
        if (slot_free(d) || slot_weight(d, short_proofs) > limit) continue;
        set_slot_bits(d, 0);
        ++freed;
    }
    close_gaps();
    int kept = 0;
    for (std::uint32_t d = 0; d < n_; ++d) kept += slot_free(d) ? 0 : 1;
    used_ = kept;
    return freed;
}

void mate_table::close_gaps() {
    for (int pass = 0; pass < 4; ++pass) {
        bool moved = false;
        for (std::uint32_t i = 0; i < n_; ++i) {
            if (slot_free(i)) continue;
            const entry& e = entries_[i];
            const std::uint32_t home = home_slot(e.key_low, e.key_high, n_);
            for (std::uint32_t j = home; j != i; j = j + 1 == n_ ? 0 : j + 1) {
                if (!slot_free(j)) continue;
                entries_[j] = e;
                set_slot_bits(j, slot_bits(i));
                set_slot_bits(i, 0);
                moved = true;
                break;
            }
        }
        if (!moved) return;
    }
}

int mate_table::used_count() const {
    return used_.load(std::memory_order_relaxed);
}

int mate_table::find_slot(const position_key& key, int s, std::uint32_t& slot, std::unique_lock<slot_lock>* lock) {
    walker w(*this, key);
    for (int i = 0; i < PROBE_SLOTS; ++i, w.next()) {
        const std::uint32_t d = w.slot();
        int found = 0;
        if (slot_free(d)) found = 2;
        else if (used_bit(d, s) && same_board(entries_[d], key) && entries_[d].key_hand == key.hand) found = 1;
        if (found != 0) {
            slot = d;
            if (lock != nullptr) *lock = std::move(w.lock());
            return found;
        }
    }
    return 0;
}

bool mate_table::store(const position_key& key, int s, std::uint32_t proof, std::uint32_t disproof,
                       std::uint32_t length, move_word move, std::uint32_t extra, std::uint64_t work) {
    return store_in_walk(key, s, proof, disproof, length, move, extra, work, false);
}

bool mate_table::store_in_walk(const position_key& key, int s, std::uint32_t proof, std::uint32_t disproof,
                               std::uint32_t length, move_word move, std::uint32_t extra, std::uint64_t work,
                               bool replace) {
    std::uint32_t d = 0;
    std::unique_lock<slot_lock> lock;
    const int found = find_slot(key, s, d, &lock);
    if (found == 0) {
        // A full walk keeps the records that stand for more search: a new unsettled record gives way to the
        // walk's when every one of them took more search than it.
        const bool settles = proof == 0 || disproof == 0;
        const int below = settles ? 99 : work_class(work) + 1;
        if (!replace || !take_lightest(key, d, lock, below)) return false;
    } else if (found == 2) {
        // Claimed without a lock of its own (every thread's every new record counts here), never past the limit.
        int used = used_.load(std::memory_order_relaxed);
        do {
            if (used >= fill_limit_) return false;
        } while (!used_.compare_exchange_weak(used, used + 1, std::memory_order_relaxed));
    }
    if (found != 1) {
        // A claimed slot starts with the null move, not the move of the record it held before.
        entry& e = entries_[d];
        e.key_low = key.low;
        e.key_high = key.high;
        e.key_hand = key.hand;
        e.best_move = 0;
    }
    return write(d, s, proof, disproof, length, move, extra, work);
}

bool mate_table::take_lightest(const position_key& key, std::uint32_t& slot, std::unique_lock<slot_lock>& lock,
                               int below) {
    // Among records of the lightest weight, the one of least search by its own numbers goes, then the one met
    // deepest, then by its key: a rule of the records alone, not of the slots they happen to sit in.
    auto rank = [&](std::uint32_t d, int weight) {
        const entry& e = entries_[d];
        const std::uint64_t least = std::min(proof_of(e), disproof_of(e)) & 0xfffffff;
        const std::uint64_t shallower = LENGTH_LIMIT - length_of(e);
        const std::uint64_t mixed = ((e.key_low ^ e.key_hand) * 0x9e3779b1u ^ e.key_high) >> 12;
        return std::uint64_t(weight) << 58 | least << 30 | shallower << 20 | mixed;
    };
    std::uint64_t lightest = ~std::uint64_t{0};
    {
        walker w(*this, key);
        for (int i = 0; i < PROBE_SLOTS; ++i, w.next()) {
            const int weight = slot_weight(w.slot(), false);
            if (weight >= below) continue;
            const std::uint64_t r = rank(w.slot(), weight);
            if (r < lightest) {
                lightest = r;
                slot = w.slot();
            }
        }
    }
    if (lightest == ~std::uint64_t{0}) return false;
    if (!one_thread_) lock = std::unique_lock<slot_lock>(locks_[slot / BLOCK_SLOTS]);
    // Another thread may have settled a record there meanwhile; the slot stays claimed, so no walk breaks.
    if (slot_free(slot) || slot_weight(slot, false) >= below) return false;
    set_slot_bits(slot, 0);
    return true;
}

bool mate_table::write(std::uint32_t d, int s, std::uint32_t proof, std::uint32_t disproof, std::uint32_t length,
                       move_word move, std::uint32_t extra, std::uint64_t work) {
    entry& e = entries_[d];
    if (used_bit(d, s) && proof != 0 && disproof != 0) {
        // A settled record is never replaced by unsettled numbers, and unsettled lengths only shrink. The
        // search a record stands for adds up over the visits of its node.
        if (proof_of(e) == 0 || disproof_of(e) == 0) return false;
        length = std::min(length, length_of(e));
        work += work_nodes(work_of(e));
    }
    set_numbers(e, proof, disproof, length, extra, work_class(work));
    set_slot_bits(d, 1u << (1 + s));
    if (!is_null_move(move)) e.best_move = move;
    return true;
}

bool mate_table::store_settled(const position_key& key, hand_word stored_hand, int s, std::uint32_t proof,
                               std::uint32_t disproof, std::uint32_t length, move_word move, std::uint32_t extra,
                               std::uint64_t work) {
    if (stored_hand != key.hand) {
        std::uint32_t d = 0;
        std::unique_lock<slot_lock> lock;
        // Every hand of a board shares its probe walk, so the slot can take the new hand where it stands.
        if (find_slot(key, s, d, &lock) == 1) {
            entries_[d].key_hand = stored_hand;
            return write(d, s, proof, disproof, length, move, extra, work);
        }
    }
    position_key k = key;
    k.hand = stored_hand;
    return store_in_walk(k, s, proof, disproof, length, move, extra, work, true);
}

template <class Visit>
bool mate_table::visit_comparable(const position_key& key, int s, Visit&& visit) const {
    walker w(*this, key);
    for (int i = 0; i < PROBE_SLOTS; ++i, w.next()) {
        const std::uint32_t d = w.slot();
        const std::uint32_t bits = slot_bits(d);
        if (!(bits >> (1 + s) & 1)) {
            if (bits == 0) break;
            continue;
        }
        const entry& e = entries_[d];
        if (!same_board(e, key)) continue;
        const int cmp = compare_hands(key, e);
        if (cmp == 99) continue;
        if (visit(e, cmp)) return true;
    }
    return false;
}

namespace {

// The order in which comparable settled records answer a lookup, whatever slots they sit in: the shorter
// proof, then the one that asks less of the attacker's hand, then the lower move; the disproof refuting the
// widest hand, then the lower move. True when `a` answers before `b`.
bool proof_before(const mate_table::entry& a, const mate_table::entry& b) {
    if (length_of(a) != length_of(b)) return length_of(a) < length_of(b);
    if (a.tail != b.tail) return a.tail < b.tail;
    if (a.key_hand != b.key_hand) return a.key_hand < b.key_hand;
    return a.best_move < b.best_move;
}
bool disproof_before(const mate_table::entry& a, const mate_table::entry& b) {
    // A disproof without a refuted hand (-1) says the least.
    const std::uint32_t ha = a.tail + 1, hb = b.tail + 1;
    if (ha != hb) return ha > hb;
    if (a.key_hand != b.key_hand) return a.key_hand > b.key_hand;
    return a.best_move < b.best_move;
}

}  // namespace

template <bool key_hand>
bool mate_table::lookup_dominance(const position_key& key, int s, std::uint32_t& pn, std::uint32_t& dn,
                                  std::uint32_t& length, hand_word& hand, move_word* move) const {
    const int other = ~s;
    std::int64_t max_pn = -1, max_dn = -1;
    bool found = false;
    // Every comparable record of the walk is read: of several that settle the query, a fixed order picks the
    // one that answers (a proof before a disproof), so that the answer does not depend on which slots the
    // records took, and with them on the table's size and its other records.
    // Copies: with several threads the slots may change once the walk has left their lock.
    entry proof{}, disproof{};
    bool proved = false, disproved = false;
    visit_comparable(key, s, [&](const entry& e, int cmp) {
        const std::uint32_t spn = proof_of(e);
        const std::uint32_t sdn = disproof_of(e);
        if (spn != 0 && sdn != 0) length = std::min(length, length_of(e));
        if (cmp == s || cmp == 100) {
            found = true;
            if (spn == 0) {
                if (!proved || proof_before(e, proof)) proof = e;
                proved = true;
            } else if (sdn != 0) {
                max_dn = std::max<std::int64_t>(max_dn, sdn);
            }
        }
        if (cmp == other || cmp == 100) {
            found = true;
            if (sdn == 0) {
                if (!disproved || disproof_before(e, disproof)) disproof = e;
                disproved = true;
            } else if (spn != 0) {
                max_pn = std::max<std::int64_t>(max_pn, spn);
            }
        }
        return false;
    });
    if (proved) {
        pn = 0;
        dn = disproof_of(proof);
        length = length_of(proof);
        hand = key_hand ? proof.key_hand : extra_of(proof);
        if (move != nullptr) *move = proof.best_move;
        return true;
    }
    if (disproved) {
        pn = PROOF_INFINITY;
        dn = 0;
        hand = key_hand ? disproof.key_hand : extra_of(disproof);
        if (move != nullptr) *move = disproof.best_move;
        return true;
    }
    if (!found) return false;
    if (max_pn != -1) pn = static_cast<std::uint32_t>(max_pn);
    if (max_dn != -1) dn = static_cast<std::uint32_t>(max_dn);
    return true;
}

template bool mate_table::lookup_dominance<false>(const position_key&, int, std::uint32_t&, std::uint32_t&,
                                                  std::uint32_t&, hand_word&, move_word*) const;

bool mate_table::lookup_dfpn(const position_key& key, int s, std::uint32_t& pn, std::uint32_t& dn,
                             std::uint32_t& length, hand_word& hand, move_word* move) const {
    return lookup_dominance<true>(key, s, pn, dn, length, hand, move);
}

bool mate_table::lookup_result(const position_key& key, int s, int min_depth, int& result, move_word& move) const {
    const int other = ~s;
    result = -999;
    bool searched = false;
    const bool settled = visit_comparable(key, s, [&](const entry& e, int cmp) {
        const int o = static_cast<int>(proof_of(e)) - 2;
        if ((cmp == s || cmp == 100) && o >= 0) {
            result = o;
            move = e.best_move;
            return true;
        }
        if (cmp == other || cmp == 100) {
            if (o == -2) {
                result = -2;
                move = e.best_move;
                return true;
            }
            if (o == -1 && static_cast<int>(length_of(e)) >= min_depth) searched = true;
        }
        return false;
    });
    if (settled) return true;
    if (!searched) return false;
    result = -1;
    return true;
}
