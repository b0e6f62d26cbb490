#pragma once
// The undo journal of a book being edited in place, kept on disk beside it ("<book>.jnl"), so that a process
// killed between two commits leaves a book that the next open brings back to its last commit. Before a range
// of the book is overwritten, its old bytes are appended here and reach the disk first; a commit makes the
// book's bytes durable and then deletes the journal. While a journal is in use its writer holds a lock on it:
// an open that finds a journal nobody holds rolls the book back with it.
#include <cstdint>
#include <string>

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
    // Appends the old bytes of a range and makes them durable. False when that fails.
    bool record(uint64_t offset, const uint8_t* old, uint32_t size);
    // Deletes the journal (after the book's bytes are durable): the book's state is now its committed one.
    bool finish();
    // Lets the journal go without deleting it (its lock goes): the next open rolls the book back with it.
    void abandon();

    enum class recovery { none, rolled_back, busy, failed };
    // Rolls the book back with a journal that no writer holds, then deletes the journal. busy: a live writer
    // holds it (the book is read as it stands); failed: the book could not be restored.
    static recovery recover(const std::string& book_path);

private:
    int fd_ = -1;
    std::string path_;
};
