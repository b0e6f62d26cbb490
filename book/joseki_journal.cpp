#include "book/joseki_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "book/joseki_io.h"

namespace {

// The head: a magic naming the layout, the book's committed length, and (from layout 2) a check word over
// both. Layout 1 journals, written before the check word, are still read and held to every other check.
constexpr char kMagic1[8] = {'H', 'J', 'S', 'U', 'N', 'D', 'O', '1'};
constexpr char kMagic2[8] = {'H', 'J', 'S', 'U', 'N', 'D', 'O', '2'};
constexpr uint32_t kHead1Size = 16;    // the magic, the committed length
constexpr uint32_t kHead2Size = 20;    // the magic, the committed length, the head's check word
constexpr uint32_t kRecordHead = 12;   // offset, size; then the old bytes and a check word
constexpr uint32_t kMaxRecord = joseki_undo::max_size;
constexpr uint32_t kBookHeader = 24;   // a book's six header words
// Far more than an edit session writes between two commits; a longer file is read as damaged, not loaded.
constexpr uint64_t kMaxJournal = uint64_t(1) << 28;

// FNV-1a over a record's head and old bytes, or the journal's head: a part cut short by a crash or changed
// since does not pass.
uint32_t check_word(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

void store_u64(uint8_t* p, uint64_t v) {
    store_le(p, static_cast<uint32_t>(v));
    store_le(p + 4, static_cast<uint32_t>(v >> 32));
}

uint64_t load_u64(const uint8_t* p) { return load_le(p) | uint64_t(load_le(p + 4)) << 32; }

// Makes a new or deleted name in the folder durable.
void sync_folder(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Reads a whole regular file of at most kMaxJournal bytes; false otherwise.
bool read_all(int fd, std::vector<uint8_t>& bytes) {
    uint64_t length = 0;
    if (!file_length(fd, length) || length > kMaxJournal) return false;
    bytes.resize(length);
    return length == 0 || full_io(::pread, fd, bytes.data(), length, 0);
}

// The book's length and its first header bytes, read without changing it; false when it cannot be read.
bool read_book_head(int fd, uint64_t& length, uint8_t (&head)[kBookHeader], size_t& head_size) {
    if (fd < 0 || !file_length(fd, length)) return false;
    head_size = static_cast<size_t>(std::min<uint64_t>(length, kBookHeader));
    return full_io(::pread, fd, head, head_size, 0);
}

// Whether the bytes begin our own head: the start of either magic.
bool own_head_start(const uint8_t* bytes, size_t size) {
    const size_t n = std::min<size_t>(size, sizeof kMagic1);
    return std::memcmp(bytes, kMagic1, n) == 0 || std::memcmp(bytes, kMagic2, n) == 0;
}

}  // namespace

void joseki_undo_range(const std::vector<joseki_undo>& records, uint64_t offset, uint8_t* data, size_t size) {
    // Undone last to first, as a rollback writes them: the first record of a range holds its committed bytes.
    for (auto r = records.rbegin(); r != records.rend(); ++r) {
        const uint64_t from = std::max(offset, r->offset);
        const uint64_t to = std::min(offset + size, r->offset + r->size);
        if (from < to) std::memcpy(data + (from - offset), r->old + (from - r->offset), to - from);
    }
}

// An object that goes without finishing leaves its journal for the next open to roll back with.
joseki_journal::~joseki_journal() { abandon(); }

bool joseki_journal::begin(const std::string& book_path, uint64_t committed_length) {
    if (active()) return true;
    const std::string path = path_for(book_path);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    uint64_t length = 0;
    struct stat held, named;
    // Held by another writer, left by one that died after this book was opened, or deleted by an open that
    // took it for an empty one meanwhile: no edit may start.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !file_length(fd, length) || length != 0 || ::fstat(fd, &held) != 0 ||
        ::stat(path.c_str(), &named) != 0 || held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
        ::close(fd);
        return false;
    }
    uint8_t head[kHead2Size];
    std::memcpy(head, kMagic2, sizeof kMagic2);
    store_u64(head + 8, committed_length);
    store_le(head + 16, check_word(head, 16));
    if (!full_io(::pwrite, fd, head, kHead2Size, 0) || ::fdatasync(fd) != 0) {
        ::unlink(path.c_str());
        ::close(fd);
        return false;
    }
    sync_folder(path);
    fd_ = fd;
    path_ = path;
    return true;
}

bool joseki_journal::record(uint64_t offset, const uint8_t* old, uint32_t size) {
    if (!active() || cut_short_ || size > kMaxRecord) return false;
    uint8_t r[kRecordHead + kMaxRecord + 4];
    store_u64(r, offset);
    store_le(r + 8, size);
    std::memcpy(r + kRecordHead, old, size);
    store_le(r + kRecordHead + size, check_word(r, kRecordHead + size));
    uint64_t end = 0;
    if (!file_length(fd_, end)) return false;
    if (full_io(::pwrite, fd_, r, kRecordHead + size + 4, end) && ::fdatasync(fd_) == 0) return true;
    // Only the last record may be cut short (a recovery reads one in the middle as damage): this one goes,
    // or no record follows it.
    if (::ftruncate(fd_, static_cast<off_t>(end)) != 0) cut_short_ = true;
    return false;
}

bool joseki_journal::finish() {
    if (!active()) return true;
    // The name goes while the lock is held, so no other process can take the journal for a stale one.
    const bool ok = ::unlink(path_.c_str()) == 0;
    ::close(fd_);
    fd_ = -1;
    cut_short_ = false;
    if (ok) sync_folder(path_);
    path_.clear();
    return ok;
}

void joseki_journal::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
    cut_short_ = false;
}

joseki_journal_scan joseki_journal::check(const uint8_t* journal, size_t size, uint64_t book_length,
                                          const uint8_t* book_head, size_t head_size) {
    joseki_journal_scan result;
    auto unsound = [&result](std::string why) {
        result.state = joseki_journal_scan::verdict::unsound;
        result.problem = std::move(why);
        result.records.clear();
        return result;
    };
    if (size == 0) return result;
    if (!own_head_start(journal, size)) return unsound("not a journal of this program");
    const bool layout2 = size >= sizeof kMagic2 && std::memcmp(journal, kMagic2, sizeof kMagic2) == 0;
    const uint32_t head = layout2 ? kHead2Size : kHead1Size;
    if (size < head) {
        // begin() makes its head durable before the book's first byte changes: there is nothing to undo.
        result.problem = "an edit's journal cut short before its head was whole: nothing to roll back";
        return result;
    }
    if (layout2 && load_le(journal + 16) != check_word(journal, 16)) return unsound("its head fails its check word");
    const uint64_t committed = load_u64(journal + 8);
    if (committed < kBookHeader)
        return unsound("its committed length " + std::to_string(committed) + " is shorter than a book's header");
    // An edit only appends to a book: its committed length lies within the book, as every recorded range does.
    if (committed > book_length)
        return unsound("its committed length " + std::to_string(committed) + " lies past the book's end (" +
                       std::to_string(book_length) + " bytes)");
    for (size_t at = head; at < size;) {
        const size_t left = size - at;
        const uint32_t record_size = left >= kRecordHead ? load_le(journal + at + 8) : 0;
        const bool whole = left >= kRecordHead + 4 && record_size <= kMaxRecord &&
                           left >= kRecordHead + record_size + 4 &&
                           load_le(journal + at + kRecordHead + record_size) ==
                               check_word(journal + at, kRecordHead + record_size);
        if (!whole) {
            // A crash can cut only the record being appended, the last: anything longer is damage.
            if (left > kRecordHead + kMaxRecord + 4)
                return unsound("its record at byte " + std::to_string(at) + " is damaged");
            break;
        }
        // What lies past the committed length is cut by the rollback: those bytes need no undoing (a rollback
        // killed after its cut leaves records past the book's end).
        joseki_undo undo;
        undo.offset = load_u64(journal + at);
        if (undo.offset < committed) {
            undo.size = static_cast<uint32_t>(std::min<uint64_t>(record_size, committed - undo.offset));
            std::memcpy(undo.old, journal + at + kRecordHead, undo.size);
            result.records.push_back(undo);
        }
        at += kRecordHead + record_size + 4;
    }
    // Rolled back, the file must still be a book, as open() requires.
    if (head_size < kBookHeader) return unsound("the book is shorter than its header");
    uint8_t header[kBookHeader];
    std::memcpy(header, book_head, kBookHeader);
    joseki_undo_range(result.records, 0, header, kBookHeader);
    const uint32_t buckets = load_le(header + 4);
    if (load_le(header) != 1 || buckets == 0 || kBookHeader + 4ull * buckets > committed)
        return unsound("rolling the book back with it would not leave a book");
    result.state = joseki_journal_scan::verdict::sound;
    result.committed_length = committed;
    return result;
}

joseki_journal_scan joseki_journal::scan(const std::string& book_path) {
    joseki_journal_scan result;
    const std::string path = path_for(book_path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT) {
            result.state = joseki_journal_scan::verdict::unsound;
            result.problem = std::string("cannot be read: ") + std::strerror(errno);
        }
        return result;
    }
    uint64_t length = 0;
    std::vector<uint8_t> bytes;
    // A shared lock only while reading, and only on a journal with bytes in it: an empty one may be a writer's
    // begin() under way, which a lock would make fail.
    bool ok = file_length(fd, length);
    if (ok && length > 0) {
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            ::close(fd);
            result.state = held ? joseki_journal_scan::verdict::busy : joseki_journal_scan::verdict::unsound;
            if (!held) result.problem = "cannot be locked";
            return result;
        }
        ok = read_all(fd, bytes);
    }
    ::close(fd);
    if (!ok) {
        result.state = joseki_journal_scan::verdict::unsound;
        result.problem = length > kMaxJournal ? "longer than any edit writes" : "cannot be read";
        return result;
    }
    const int book = ::open(book_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    uint64_t book_length = 0;
    uint8_t head[kBookHeader];
    size_t head_size = 0;
    const bool book_ok = read_book_head(book, book_length, head, head_size);
    if (book >= 0) ::close(book);
    if (!book_ok) {
        result.state = bytes.empty() ? joseki_journal_scan::verdict::none : joseki_journal_scan::verdict::unsound;
        if (!bytes.empty()) result.problem = "its book cannot be read";
        return result;
    }
    return check(bytes.data(), bytes.size(), book_length, head, head_size);
}

joseki_journal::recovery joseki_journal::recover(const std::string& book_path, std::string* problem) {
    const std::string path = path_for(book_path);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? recovery::none : recovery::failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return errno == EWOULDBLOCK ? recovery::busy : recovery::failed;
    }
    std::vector<uint8_t> bytes;
    const int book = ::open(book_path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    uint64_t book_length = 0;
    uint8_t head[kBookHeader];
    size_t head_size = 0;
    joseki_journal_scan found;
    recovery result = recovery::failed;
    if (!read_all(fd, bytes)) {
        found.state = joseki_journal_scan::verdict::unsound;
        found.problem = "cannot be read, or longer than any edit writes";
    } else if (!read_book_head(book, book_length, head, head_size)) {
        found.state = joseki_journal_scan::verdict::unsound;
        found.problem = "its book cannot be read";
    } else {
        found = check(bytes.data(), bytes.size(), book_length, head, head_size);
    }
    bool ok = false;
    switch (found.state) {
    case joseki_journal_scan::verdict::none:
        ok = true;  // empty, or cut before the book was touched
        result = recovery::none;
        break;
    case joseki_journal_scan::verdict::sound:
        // The last record may be one whose range was never written: undoing it writes the same bytes back.
        ok = true;
        for (auto r = found.records.rbegin(); ok && r != found.records.rend(); ++r)
            ok = full_io(::pwrite, book, r->old, r->size, r->offset);
        ok = ok && ::ftruncate(book, static_cast<off_t>(found.committed_length)) == 0 && ::fsync(book) == 0;
        result = ok ? recovery::rolled_back : recovery::failed;
        break;
    case joseki_journal_scan::verdict::unsound:
        result = recovery::unsound;
        if (problem) *problem = found.problem;
        break;
    case joseki_journal_scan::verdict::busy:
        break;
    }
    if (book >= 0) ::close(book);
    if (ok) ::unlink(path.c_str());
    ::close(fd);
    if (ok) sync_folder(path);
    return result;
}
