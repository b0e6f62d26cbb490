#pragma once
// The one hash table of the mate solvers. A slot holds the record of one attacker for one position key, so
// that a search for one attacker (every solve, and most probes) has the whole memory for its own records;
// df-pn and the depth-limited solvers keep different numbers in the same words (see mate_table.cpp).
// Open addressing with at most 15 linear probes, one lock per 32 slots (none for a table one thread uses);
// the claim counter is atomic.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "core/position_key.h"
#include "core/types.h"
#include "platform/table_memory.h"
#include "platform/threads.h"
#include "platform/slot_lock.h"

class mate_table {
public:
    static constexpr int PROBE_SLOTS = 15;
    static constexpr std::uint32_t BLOCK_SLOTS = 32;
    static constexpr std::uint32_t PROOF_INFINITY = 0xfffff;       // the 20-bit proof field's maximum
    static constexpr std::uint32_t DFPN_DISPROOF_INFINITY = 0xfffffff;

    // Six words: key, move and one attacker's numbers (the used bits tell which attacker's). A settled
    // record's other number is implied (disproof infinity for a proof, 0 for a disproof), so the word that
    // holds an unsettled record's disproof holds a settled one's extra word; an unsettled record's extra is
    // always -1.
    struct entry {
        std::uint32_t key_low, key_high;
        hand_word key_hand;
        move_word best_move;
        std::uint32_t numbers;  // proof bits 0-19, length bits 20-29, SETTLED_BIT, DISPROVED_BIT
        std::uint32_t tail;     // unsettled: the disproof; settled: extra
    };
    static constexpr std::uint32_t SETTLED_BIT = 1u << 30;
    static constexpr std::uint32_t DISPROVED_BIT = 1u << 31;
    static constexpr std::uint32_t LENGTH_LIMIT = 0x3ff;  // above any ply the solvers reach

    // Allocates the memory of n nine-word entries of two records each, and as many six-word slots of one
    // record as fit in it (about 1.5 n), all free, best moves null; throws std::bad_alloc when memory is short.
    explicit mate_table(std::uint32_t n);
    // The slots that the memory of n two-record entries, their used bits and locks holds.
    static std::uint32_t slots_for(std::uint32_t n);
    mate_table(const mate_table&) = delete;
    mate_table& operator=(const mate_table&) = delete;

    // Frees every slot (entries keep their words). Takes no lock: only while no solver runs.
    void clear();
    // Walks take no slot locks from now on: for a table that one thread alone ever uses, where the locks
    // cost a few per cent of a solver's time and guard nothing.
    void use_from_one_thread() { one_thread_ = true; }

    // The stop byte that the solvers working on this table obey: the Searcher gives its table its own stop
    // byte; a table of one's own obeys none unless given one.
    void obey(const stop_byte* stop) { stop_ = stop; }
    const stop_byte* stop_source() const { return stop_; }
    // True while the byte this table obeys is raised.
    bool stop_requested() const { return stop_ != nullptr && stop_->is_raised(); }

    // The length df-pn gives the disproofs it finds by search, telling them from the positions that callers
    // rule out (stored with length 0), which garbage collection keeps.
    static constexpr std::uint32_t SEARCHED_DISPROOF = 1;

    // Makes room in a full table while solvers run: frees the unsettled records (df-pn convention) that
    // took the fewest nodes (their `work`), about half of the claimed slots, or, when unsettled records are
    // too few, every searched disproof and every proof of a mate within two plies as well. With
    // `settled_only`, every unsettled record goes, and the settled ones stay but for the same fallback when
    // unsettled records are too few. Longer proofs and the positions callers rule out always stay. The kept
    // records move back along their probe walks so that each can still be found. Takes every lock. Returns the
    // slots freed.
    int collect_garbage(bool settled_only = false);

    // Stores a record for the attacker side word `s`. Returns false when no slot was found or claimed, or
    // when unsettled numbers would replace a settled record; true when written.
    // `work`: the nodes searched for unsettled numbers, which weigh the record when room is made (adding up
    // over the stores of one record, kept as a power of two up to 2^14).
    bool store(const position_key& key, int s, std::uint32_t proof, std::uint32_t disproof, std::uint32_t length,
               move_word move, std::uint32_t extra, std::uint64_t work = 0);

    // Stores a record of attacker `s` for `key` under the key's board with `stored_hand` (a settled record's
    // proof or disproof hand, else the key's own): in the slot of attacker s's record for `key` itself when
    // there is one, so that the record it settles takes no second slot; else as store does, except that a walk
    // whose 15 slots are all taken gives up its lightest unsettled record (as garbage collection weighs
    // them, ties going by the records' own numbers, never by their slots) to a settled record, or to an
    // unsettled one whose `work` is at least of the same power of two. One board's many hands share one walk,
    // and a long mate that gathers pieces in hand fills it with them: new records must not be lost to stale
    // ones; but near the fill limit most walks are full, and a leaf's first numbers must not push out a
    // record of a searched subtree either.
    bool store_settled(const position_key& key, hand_word stored_hand, int s, std::uint32_t proof,
                       std::uint32_t disproof, std::uint32_t length, move_word move, std::uint32_t extra,
                       std::uint64_t work = 0);

    // Finds the slot of attacker s's record for the key: 1 the slot holding exactly this key for s, 2 a free
    // slot (not claimed), 0 none within 15 probes. With a `lock` given, the slot's group lock is held in it on
    // return (for 1 and 2).
    int find_slot(const position_key& key, int s, std::uint32_t& slot, std::unique_lock<slot_lock>* lock = nullptr);

    // The df-pn lookup with hand dominance. `pn` and `dn` are preset by the caller. Returns false (outputs
    // untouched) when no comparable record exists; true with a proof (pn 0, the proof hand from `extra`,
    // length and move), a disproof (pn 0xfffff, dn 0, df-pn's widest refuted hand or -1 from `extra`) or
    // the largest bounds of dominating records (no move). Of several comparable proofs or disproofs, the
    // one that answers is chosen by their contents (mate_table.cpp), not by their slots. `length` becomes
    // at most the stored lengths of unsettled comparable records.
    bool lookup_proof(const position_key& key, int s, std::uint32_t& pn, std::uint32_t& dn, std::uint32_t& length,
                      hand_word& proof_hand, move_word* move) const {
        // A walk that starts on a free slot finds nothing (read here without a lock only when none is taken).
        if (one_thread_ && slot_free(home_slot(key))) return false;
        return lookup_dominance<false>(key, s, pn, dn, length, proof_hand, move);
    }
    // The same lookup, giving the matching record's key hand where lookup_proof gives `extra`.
    bool lookup_dfpn(const position_key& key, int s, std::uint32_t& pn, std::uint32_t& dn, std::uint32_t& length,
                     hand_word& hand, move_word* move) const;
    // The depth-limited lookup: result r >= 0 a mate ending at ply r, -2 no mate, -1 searched at least
    // `min_depth` deep without a result. Returns false when nothing applies (result -999, move untouched).
    bool lookup_result(const position_key& key, int s, int min_depth, int& result, move_word& move) const;

    // Asks the processor to bring the key's home slot and its lock into the cache ahead of a lookup.
    // Always inlined: GCC takes a function that only prefetches for one without effects and drops its calls.
    [[gnu::always_inline]] void prefetch(const position_key& key) const {
        const std::uint32_t d = home_slot(key);
        // A walk reads about five slots of a table filled to its limit: the home slot's line and the two after it
        // (five slots of 24 bytes span at most three lines).
        const char* at = reinterpret_cast<const char*>(&entries_[d]);
        __builtin_prefetch(at);
        __builtin_prefetch(at + 64);
        __builtin_prefetch(at + 128);
        if (!one_thread_) __builtin_prefetch(&locks_[d / BLOCK_SLOTS]);
        __builtin_prefetch(&bits_[d / 16]);
    }

    // The slot a key's probe walk starts from: both board words mixed by one multiplication, then reduced
    // by the size. The sum of the words (as the other tables use) clusters: the key generator's short
    // period leaves strong patterns in the low bits, and most slots of a walk went to other boards.
    std::uint32_t home_slot(const position_key& key) const { return home_slot(key.low, key.high, n_); }
    static std::uint32_t home_slot(std::uint32_t low, std::uint32_t high, std::uint32_t n) {
        const std::uint64_t mixed = ((std::uint64_t{high} << 32) | low) * 0x9e3779b97f4a7c15ull;
        const auto upper = static_cast<std::uint32_t>(mixed >> 32);
        // The mixed word scaled to the size: the remainder's spread without a division (tens of cycles,
        // several times a node), for any size.
        return static_cast<std::uint32_t>((std::uint64_t{upper} * n) >> 32);
    }

    std::uint32_t size() const { return n_; }
    // Slots claimed since the last clearing (one a record).
    int used_count() const;
    int fill_limit() const { return fill_limit_; }

private:
    const stop_byte* stop_ = nullptr;
    class walker;
    // The two lookups: `key_hand` gives the matching record's key hand, else its `extra`.
    template <bool key_hand>
    bool lookup_dominance(const position_key& key, int s, std::uint32_t& pn, std::uint32_t& dn,
                          std::uint32_t& length, hand_word& hand, move_word* move) const;
    // Calls visit(entry, cmp) for each used slot of side s holding key's board with a comparable hand, cmp as
    // compare_hands gives it; stops early and returns true as soon as visit does.
    template <class Visit>
    [[gnu::always_inline]] bool visit_comparable(const position_key& key, int s, Visit&& visit) const;
    bool used_bit(std::uint32_t slot, int s) const { return (bits_[slot / 16] >> (2 * (slot % 16) + 1 + s)) & 1; }
    bool slot_free(std::uint32_t slot) const { return ((bits_[slot / 16] >> (2 * (slot % 16))) & 3) == 0; }
    void set_used_bit(std::uint32_t slot, int s) { bits_[slot / 16] |= 1u << (2 * (slot % 16) + 1 + s); }
    std::uint32_t slot_bits(std::uint32_t slot) const { return (bits_[slot / 16] >> (2 * (slot % 16))) & 3; }
    void set_slot_bits(std::uint32_t slot, std::uint32_t b) {
        bits_[slot / 16] = (bits_[slot / 16] & ~(3u << (2 * (slot % 16)))) | b << (2 * (slot % 16));
    }
    // Writes the record of side s into claimed slot d, its lock held; false when unsettled numbers would
    // replace a settled record.
    bool write(std::uint32_t d, int s, std::uint32_t proof, std::uint32_t disproof, std::uint32_t length,
               move_word move, std::uint32_t extra, std::uint64_t work);
    bool store_in_walk(const position_key& key, int s, std::uint32_t proof, std::uint32_t disproof,
                       std::uint32_t length, move_word move, std::uint32_t extra, std::uint64_t work, bool replace);
    // Empties the slot of the key's walk whose record took the least search, when that record is unsettled
    // and its weight (slot_weight) is below `below`, and hands it back with its lock held; false when no
    // slot qualifies.
    bool take_lightest(const position_key& key, std::uint32_t& slot, std::unique_lock<slot_lock>& lock,
                       int below = 99);
    // 99 when a slot must stay (a settled record; with `short_proofs`, only the ones collection keeps), else
    // the bit width of the nodes searched for its unsettled record.
    int slot_weight(std::uint32_t d, bool short_proofs) const;
    // Moves kept records back towards their home slots until no record lies behind a free slot of its walk.
    void close_gaps();

    std::uint32_t n_;
    alignas(64) std::atomic<int> used_{0};  // on its own cache line: every new record of every thread adds to it
    int fill_limit_;
    std::unique_ptr<void, table_memory_release> memory_;  // the entries, then the used bits
    entry* entries_;
    std::uint32_t* bits_;  // two bits per slot: bit 2d second player, 2d + 1 first player
    std::unique_ptr<slot_lock[]> locks_;
    bool one_thread_ = false;
};

// Proof and length fields of a record's numbers word.
constexpr std::uint32_t mate_proof_of(std::uint32_t numbers) { return numbers & 0xfffff; }
constexpr std::uint32_t mate_length_of(std::uint32_t numbers) { return (numbers >> 20) & mate_table::LENGTH_LIMIT; }
