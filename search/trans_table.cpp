#include "search/trans_table.h"

#include <limits>
#include <memory>
#include <new>

#include "core/shogiban.h"
#include "search/search_rules.h"

// Walks slots from a start index, holding the lock of the current slot's block and moving it only when the
// walk enters another block, so that at most one entry lock is held at a time.
class trans_table::slot_walker {
public:
    slot_walker(const trans_table& t, std::uint32_t start) : t_(t), i_(start), block_(start / BLOCK_ENTRIES) {
        // Taking the lock is a locked instruction, which holds back later loads: ask for the entries first, so
        // that their cache misses overlap the lock's instead of following it.
        t_.prefetch_slot(start);
        t_.blocks_[block_].lock.lock();
    }
    ~slot_walker() { t_.blocks_[block_].lock.unlock(); }
    slot_walker(const slot_walker&) = delete;
    slot_walker& operator=(const slot_walker&) = delete;

    std::uint32_t index() const { return i_; }
    void next() {
        i_ = i_ + 1 == t_.n_ ? 0 : i_ + 1;
        const std::uint32_t b = i_ / BLOCK_ENTRIES;
        if (b != block_) {
            t_.blocks_[block_].lock.unlock();
            block_ = b;
            t_.blocks_[block_].lock.lock();
        }
    }

private:
    const trans_table& t_;
    std::uint32_t i_;
    std::uint32_t block_;
};

namespace {

// A table needs at least one slot, and its byte size must fit in 32 bits like any allocation request.
std::size_t checked_entries_bytes(std::uint32_t n) {
    if (n == 0 || std::uint64_t(n) * sizeof(trans_entry) > std::numeric_limits<std::uint32_t>::max())
        throw std::bad_alloc();
    // Rounded up to a cache line, so that the block headers start on one.
    return (std::size_t(n) * sizeof(trans_entry) + 63) / 64 * 64;
}

std::size_t block_count(std::uint32_t n) {
    return (std::size_t(n) + trans_table::BLOCK_ENTRIES - 1) / trans_table::BLOCK_ENTRIES;
}

}  // namespace

trans_table::trans_table(std::uint32_t n)
    : n_(n),
      memory_(allocate_table_memory(checked_entries_bytes(n) + sizeof(block_header) * block_count(n))),
      // Zeroed memory holds zeroed entries: plain words (implicit-lifetime types).
      entries_(static_cast<trans_entry*>(memory_.get())),
      blocks_(reinterpret_cast<block_header*>(static_cast<char*>(memory_.get()) + checked_entries_bytes(n))) {
    std::uninitialized_value_construct_n(blocks_, block_count(n));
}

trans_table::~trans_table() = default;

void trans_table::add_counts(int used, int generation) {
    if (used != 0) used_count_.fetch_add(used, std::memory_order_relaxed);
    if (generation != 0) generation_count_.fetch_add(generation, std::memory_order_relaxed);
}

bool trans_table::store(const position_key& key, int depth, int value, int bound, move_word move) {
    slot_walker walk(*this, home_slot(key));
    for (int k = 0; k < STORE_SLOTS; ++k) {
        if (k > 0) walk.next();
        const std::uint32_t i = walk.index();
        trans_entry& e = entries_[i];
        bool take = false;
        if (!is_used(i)) {
            add_counts(1, 1);
            take = true;
        } else if (e.holds(key)) {
            if (e.generation < generation_) add_counts(0, 1);
        } else if (e.generation < generation_) {
            add_counts(0, 1);
            take = true;
        } else {
            continue;
        }
        if (take) {
            e.key_low = key.low;
            e.key_high = key.high;
            e.hand = key.hand;
        }
        e.depth_bound = std::uint32_t(depth) << 2 | std::uint32_t(bound);
        e.value = value;
        e.move = move;
        e.generation = generation_;
        set_used(i);
        return true;
    }
    return false;
}

bool trans_table::store_if_running(const position_key& key, int depth, int value, int bound, move_word move) {
    if (stop_ != nullptr && stop_->is_raised()) return false;
    return store(key, depth, value, bound, move);
}

bool trans_table::probe(const position_key& key, int& depth, int& value, int& bound, move_word& move) const {
    slot_walker walk(*this, home_slot(key));
    for (int k = 0; k < PROBE_SLOTS; ++k) {
        if (k > 0) walk.next();
        const std::uint32_t i = walk.index();
        if (!is_used(i)) return false;
        const trans_entry& e = entries_[i];
        if (e.holds(key)) {
            depth = e.depth();
            value = e.value;
            bound = e.bound();
            move = e.move;
            return true;
        }
    }
    return false;
}

bool trans_table::probe_dominance(int side, int depth, int& lower, int& upper, const position_key& key,
                                  move_word& move) const {
    slot_walker walk(*this, home_slot(key));
    for (int k = 0; k < DOMINANCE_SLOTS; ++k) {
        if (k > 0) walk.next();
        const std::uint32_t i = walk.index();
        if (!is_used(i)) break;
        const trans_entry& e = entries_[i];
        if (e.key_low == key.low && e.key_high == key.high && e.depth() >= depth) {
            const position_key stored{e.key_low, e.key_high, e.hand};
            const int order = key.compare_hand(stored);
            const int b = e.bound();
            if (order == 100) {
                if (b == BOUND_EXACT) lower = upper = e.value;
                else if (b == BOUND_LOWER) lower = std::max(lower, int(e.value));
                else if (b == BOUND_UPPER) upper = std::min(upper, int(e.value));
                move = e.move;
                if (lower == upper) break;
            } else if (order == side) {
                // The side to move holds at least the stored hand: a lower bound there is one here too.
                if (b == BOUND_EXACT || b == BOUND_LOWER) {
                    lower = std::max(lower, int(e.value));
                    move = e.move;
                }
            } else if (order == ~side) {
                // The side to move holds at most the stored hand: an upper bound there is one here too.
                if (b == BOUND_EXACT || b == BOUND_UPPER) {
                    upper = std::min(upper, int(e.value));
                    move = 0;
                }
            }
        }
        if (e.generation < generation_ - 2) break;
    }
    return true;
}

bool trans_table::remove(const position_key& key) {
    slot_walker walk(*this, home_slot(key));
    for (int k = 0; k < PROBE_SLOTS; ++k) {
        if (k > 0) walk.next();
        const std::uint32_t i = walk.index();
        if (is_used(i) && entries_[i].holds(key)) {
            clear_used(i);
            add_counts(-1, 0);
            return true;
        }
    }
    return false;
}

bool trans_table::free_slot_for(const position_key& key) {
    // The key's own slot first, looking past free slots; else the first slot in use of the sequence.
    if (remove(key)) return true;
    slot_walker walk(*this, home_slot(key));
    for (int k = 0; k < PROBE_SLOTS; ++k) {
        if (k > 0) walk.next();
        const std::uint32_t i = walk.index();
        if (is_used(i)) {
            clear_used(i);
            add_counts(-1, 0);
            return true;
        }
    }
    return false;
}

void trans_table::clear() {
    used_count_ = 0;
    generation_count_ = 0;
    for (std::size_t b = 0; b < block_count(n_); ++b) blocks_[b].used = 0;
}

void trans_table::next_generation() {
    ++generation_;
    generation_count_ = 0;
}

int trans_table::used_count() const {
    return used_count_.load(std::memory_order_relaxed);
}

int trans_table::generation_count() const {
    return generation_count_.load(std::memory_order_relaxed);
}

bool hash_cutoff(const trans_table& table, const shogiban& board, int ply, int depth, int alpha, int beta, int& value,
                 move_word& move) {
    int lower = -9999999, upper = 9999999;
    move_word found = 0;
    table.probe_dominance(board.side(), depth, lower, upper, board.key(), found);
    if (!board.is_legal(found)) return false;
    lower = value_from_table(lower, ply);
    upper = value_from_table(upper, ply);
    move = found;
    if (lower == upper) {
        value = lower;
        return true;
    }
    if (upper <= alpha) {
        value = upper;
        return true;
    }
    if (lower >= beta) {
        value = lower;
        return true;
    }
    return false;
}
