#pragma once
// The undo journal of a book being edited in place, kept on disk beside it ("<book>.jnl"), so that a process
// killed between two commits leaves a book that the next open for editing brings back to its last commit.
// Before a range of the book is overwritten, its old bytes are appended here and reach the disk first; a commit
// makes the book's bytes durable and then deletes the journal. While a journal is in use its writer holds a lock
// on it. A journal is outside input as well: its head carries a check word, and a journal that fails its checks
// against the book is left alone with the book as it stands, never applied.
#include <cstdint>
#include <string>
#include <vector>

// The old bytes of one book range, as a journal keeps them.
struct joseki_undo {
    static constexpr uint32_t max_size = 64;  // the book writes words, nodes and entries, and its header
    uint64_t offset = 0;
    uint32_t size = 0;
    uint8_t old[max_size] = {};
};

// What a journal says about its book, read and checked without changing either file.
struct joseki_journal_scan {
    enum class verdict {
        none,     // no journal, an empty one, or one cut before its head was whole (no book byte changed yet)
        busy,     // a live writer holds it: the book is read as it stands
        sound,    // rolling the book back with it gives a book of the committed length
        unsound,  // foreign, damaged, or not of this book: `problem` says why
    };
    verdict state = verdict::none;
    uint64_t committed_length = 0;
    std::vector<joseki_undo> records;  // in the order written; undone last to first
    std::string problem;
};

// Puts back into `data` (the bytes of the book range at `offset`) what the records say those bytes were at the
// last commit.
void joseki_undo_range(const std::vector<joseki_undo>& records, uint64_t offset, uint8_t* data, size_t size);

class joseki_journal {
public:
    joseki_journal() = default;
    ~joseki_journal();
    joseki_journal(const joseki_journal&) = delete;
    joseki_journal& operator=(const joseki_journal&) = delete;

    static std::string path_for(const std::string& book_path) { return book_path + ".jnl"; }

    // Starts a journal for the book (whose committed length is given); false when another writer holds the
    // book's journal, a journal nobody holds is still there, or the file cannot be written.
    bool begin(const std::string& book_path, uint64_t committed_length);
    bool active() const { return fd_ >= 0; }
    // Appends the old bytes of a range and makes them durable. False when that fails (the record is cut off
    // again, so that the journal still ends with its last whole record).
    bool record(uint64_t offset, const uint8_t* old, uint32_t size);
    // Deletes the journal (after the book's bytes are durable): the book's state is now its committed one.
    bool finish();
    // Lets the journal go without deleting it (its lock goes): the next open rolls the book back with it.
    void abandon();

    // Checks a journal's bytes against the book's length and its first 24 bytes (fewer when the book is
    // shorter): the head's magic and check word, the committed length within the book, only the last record
    // cut short, and a book header (version 1, N > 0, room for the N bucket heads) once the records are
    // undone. The records kept are cut to the committed length. Changes nothing.
    static joseki_journal_scan check(const uint8_t* journal, size_t size, uint64_t book_length,
                                     const uint8_t* book_head, size_t head_size);
    // Reads the book's journal and checks it, without writing either file or keeping a lock.
    static joseki_journal_scan scan(const std::string& book_path);

    enum class recovery { none, rolled_back, busy, unsound, failed };
    // Rolls the book back with a sound journal that no writer holds, then deletes the journal. busy: a live
    // writer holds it; unsound: the journal failed its checks (`problem` says why) and both files were left
    // as they were; failed: the book could not be restored.
    static recovery recover(const std::string& book_path, std::string* problem = nullptr);

private:
    int fd_ = -1;
    std::string path_;
    bool cut_short_ = false;  // a failed append could not be cut off: no record may follow it
};
