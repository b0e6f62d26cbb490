#pragma once
// The opening book on disk (".hjs"): a hash table of positions, each with a chain of weighted, marked moves.
// Writes go straight to the file; every overwritten range is journalled so that the edits since the last
// commit can be rolled back. A book opened for editing also keeps that journal on disk (joseki_journal.h), so
// that a process killed between two commits leaves a book the next open rolls back to its last commit; a
// book made by create() is a new file its maker publishes whole, and needs none. A book is outside input:
// every offset read from it is checked before use.
#include <cstdint>
#include <string>
#include <vector>

#include "core/pool.h"
#include "core/position_key.h"
#include "book/joseki_journal.h"

// A book move word carries the move's weight (0..2047) in bits 21-31, where a search move has its cost.
inline uint32_t joseki_weight(move_word move) { return static_cast<uint32_t>(move_cost(move)); }
inline move_word joseki_with_weight(move_word move, uint32_t weight) { return with_cost(move, static_cast<int>(weight)); }
// Book moves compare on their low 21 bits.
inline bool joseki_same_move(move_word a, move_word b) { return move_body(a) == move_body(b); }
// A mark word at or above this has mark 1 or 2 and takes no part in the weighting; bits 0-29 are flags.
constexpr uint32_t joseki_marked = 0x40000000u;
constexpr uint32_t joseki_flag_mask = 0x3fffffffu;
inline uint32_t joseki_mark(uint32_t mark_word) { return mark_word >> 30; }

// One move of a position: the move word (weight in bits 21-31) and the mark word.
struct joseki_move_pair {
    uint32_t move = 0;
    uint32_t mark = 0;
    bool operator==(const joseki_move_pair&) const = default;
};

// A position node as stored: the three key words, the next node of the bucket, the first move entry.
struct joseki_node {
    uint32_t key_low = 0;
    uint32_t key_high = 0;
    uint32_t hand = 0;
    uint32_t next = 0;
    uint32_t first = 0;
};

// The six header words at offset 0.
struct joseki_header {
    uint32_t version = 1;
    uint32_t buckets = 0;
    uint32_t free_nodes = 0;
    uint32_t free_entries = 0;
    uint32_t node_count = 0;
    uint32_t entry_count = 0;
};

class joseki_file {
public:
    static constexpr uint32_t header_size = 24;
    static constexpr uint32_t node_size = 20;
    static constexpr uint32_t entry_size = 12;

    joseki_file();
    ~joseki_file();
    joseki_file(const joseki_file&) = delete;
    joseki_file& operator=(const joseki_file&) = delete;

    // Opens a book for update (mode 1) or reading (mode 0). A journal left by a writer that died is rolled back
    // into the file by an open for update; an open for reading writes nothing and reads the book as that
    // rollback would leave it. A journal that fails its checks is left alone (journal_notice() says why): the
    // book is read as it stands, and an open for update fails. False when a file is already open, it cannot be
    // opened or rolled back, or its header is not that of a book (version 1, N > 0, room for the N bucket heads).
    bool open(const std::string& path, int mode);
    // Creates (or truncates) a book with N empty buckets, open for update. False when a file is open, N is 0
    // or too large for 32-bit offsets, or the file cannot be written.
    bool create(const std::string& path, uint32_t buckets);
    // Writes the header (update mode; a book opened for editing commits) and closes. False when that write or
    // the close failed.
    bool close();
    // Closes and opens the same path again in the given mode, leaving the header alone. A switch to update
    // first rolls back a journal left by a writer that died, as open() does; false (the book staying open as
    // it was) when that journal is unsound or cannot be applied.
    bool reopen(int mode);
    // Makes the edits since the last commit permanent: clears the journal, writes the header (and, for a book
    // opened for editing, makes the book durable and deletes the journal on disk). False when not in update
    // mode or a write fails.
    bool commit();
    // Undoes the edits since the last commit and cuts the file to its committed length.
    // False when not in update mode or a read or write fails.
    bool rollback();

    // Appends a copy of every position node of the bucket in chain order. False on a bad bucket or file.
    bool list_bucket(uint32_t bucket, std::vector<joseki_node>& out);
    // Appends {move word, mark word} of every move of the position. False when the position is absent.
    bool find_moves(const position_key& key, move_value_list& out);
    bool find_moves(const position_key& key, std::vector<joseki_move_pair>& out);
    // Reads the move's words into `out`. False when closed, or the position or the move is absent.
    bool get_move(const position_key& key, uint32_t move, joseki_move_pair& out);
    // Overwrites an existing move's words (update mode). False when absent or a write fails.
    bool set_move(const position_key& key, uint32_t move, const joseki_move_pair& pair);
    // Adds the move to the position (creating it at the front of its bucket), or overwrites the move's words
    // when it is there already. Update mode only; false when a read or write fails.
    bool add_move(const position_key& key, const joseki_move_pair& pair);
    // Removes the move, and the position with its last move. Update mode only; false when absent.
    bool remove_move(const position_key& key, uint32_t move);

    // Walks the whole file: every bucket chain, every move chain and both free chains, checking that each
    // node lies in the right bucket, that no record is reached twice (shared by two chains or free and in
    // use), that the header's counts match and that the file is no longer than 32-bit offsets reach.
    // Problems go to `report`; true when none.
    bool check(std::vector<std::string>& report);

    bool is_open() const { return fd_ >= 0; }
    bool is_update() const { return is_open() && mode_ == 1; }
    const std::string& path() const { return path_; }
    const joseki_header& header() const { return header_; }
    uint32_t bucket_count() const { return header_.buckets; }
    uint32_t position_count() const { return header_.node_count; }
    uint32_t move_count() const { return header_.entry_count; }
    size_t journal_size() const { return journal_.size(); }
    // What the last open or reopen found beside the book and did not apply, or read around: empty when there
    // was no journal or one that a live writer holds.
    const std::string& journal_notice() const { return journal_notice_; }
    uint64_t committed_length() const { return committed_length_; }

    // The bucket of a key in a table of N buckets: (low + high) mod N as unsigned 32-bit numbers.
    static uint32_t bucket_of(const position_key& key, uint32_t buckets) {
        return static_cast<uint32_t>(key.low + key.high) % buckets;
    }

private:
    struct journal_record {
        uint64_t offset;
        uint32_t size;     // 4 word, 20 node, 12 entry, 24 the header (journalled by a commit)
        uint8_t old[header_size];
    };
    struct entry_at {
        uint32_t offset;
        uint32_t move;
        uint32_t mark;
        uint32_t next;
    };

    bool read_at(uint64_t offset, void* data, uint32_t size);
    bool write_at(uint64_t offset, const void* data, uint32_t size);
    bool read_word(uint64_t offset, uint32_t& value);
    // Journals the range's current bytes, then writes the new ones.
    bool journal_write(uint64_t offset, const void* data, uint32_t size);
    bool journal_word(uint64_t offset, uint32_t value);
    bool valid_offset(uint32_t offset, uint32_t size) const;
    bool read_node(uint32_t offset, joseki_node& node);
    bool read_entry(uint32_t offset, entry_at& entry);
    uint64_t data_start() const { return header_size + 4ull * header_.buckets; }
    // Longest chain the file can hold: a walk past it has met a cycle.
    uint64_t chain_limit() const;
    // Finds the position: its node and offset, and the previous node in its bucket (0 when first).
    // absent is set when the walk ended cleanly without a match; false is returned on a bad file as well.
    bool find_node(const position_key& key, uint32_t& offset, joseki_node& node, uint32_t* previous,
                   bool& absent);
    // Walks the position's entries into `chain`. False on a bad chain.
    bool read_chain(const joseki_node& node, std::vector<entry_at>& chain);
    // Takes a record from a free chain or appends zero bytes; returns its offset or 0.
    uint32_t take_free(uint32_t& head, uint32_t size);
    bool write_header();
    bool read_header();
    void reset_state();
    // Rolls the book at path_ back with a dead writer's journal before edits; false (journal_notice_ set)
    // when that journal is unsound or the rollback failed.
    bool roll_back_for_update();

    std::string path_;
    int fd_ = -1;
    int mode_ = 0;
    joseki_header header_;
    std::vector<journal_record> journal_;
    uint64_t committed_length_ = 0;
    uint64_t length_ = 0;
    bool journaled_ = false;  // opened with open(): every write is journalled on disk first
    joseki_journal disk_journal_;
    // Opened for reading beside a dead writer's journal: its records, put back into every read.
    std::vector<joseki_undo> overlay_;
    std::string journal_notice_;
};

// A temporary file beside a destination, so that a book is never left half-written in its place: write the
// temporary, then publish it under the destination's name. Deleted unless published.
class joseki_temp {
public:
    explicit joseki_temp(const std::string& destination);
    ~joseki_temp();
    joseki_temp(const joseki_temp&) = delete;
    joseki_temp& operator=(const joseki_temp&) = delete;
    // False when the temporary could not be made.
    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    // Renames the temporary to the destination; with keep_existing, false when the destination exists.
    bool publish(bool keep_existing);

private:
    std::string destination_;
    std::string path_;
};

// Copies a book file in 1024-byte blocks. False when both paths name the same file (by text or by file
// identity) or a read or write fails; a failed copy leaves the destination as it was.
bool joseki_copy_file(const std::string& source, const std::string& destination);
