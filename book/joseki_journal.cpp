#include "book/joseki_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "book/joseki_io.h"

namespace {

constexpr char kMagic[8] = {'H', 'J', 'S', 'U', 'N', 'D', 'O', '1'};
constexpr uint32_t kHeaderSize = 16;   // the magic, the committed length
constexpr uint32_t kRecordHead = 12;   // offset, size; then the old bytes and a check word
constexpr uint32_t kMaxRecord = 64;    // the book writes words, nodes and entries, and its header

// FNV-1a over a record's head and old bytes: a record cut short by a crash does not pass.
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

}  // namespace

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
    uint8_t head[kHeaderSize];
    std::memcpy(head, kMagic, sizeof kMagic);
    store_u64(head + 8, committed_length);
    if (!full_io(::pwrite, fd, head, kHeaderSize, 0) || ::fdatasync(fd) != 0) {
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
    if (!active() || size > kMaxRecord) return false;
    uint8_t r[kRecordHead + kMaxRecord + 4];
    store_u64(r, offset);
    store_le(r + 8, size);
    std::memcpy(r + kRecordHead, old, size);
    store_le(r + kRecordHead + size, check_word(r, kRecordHead + size));
    uint64_t end = 0;
    if (!file_length(fd_, end)) return false;
    return full_io(::pwrite, fd_, r, kRecordHead + size + 4, end) && ::fdatasync(fd_) == 0;
}

bool joseki_journal::finish() {
    if (!active()) return true;
    // The name goes while the lock is held, so no other process can take the journal for a stale one.
    const bool ok = ::unlink(path_.c_str()) == 0;
    ::close(fd_);
    fd_ = -1;
    if (ok) sync_folder(path_);
    path_.clear();
    return ok;
}

void joseki_journal::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
}

joseki_journal::recovery joseki_journal::recover(const std::string& book_path) {
    const std::string path = path_for(book_path);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT ? recovery::none : recovery::failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return errno == EWOULDBLOCK ? recovery::busy : recovery::failed;
    }
    uint64_t length = 0;
    std::vector<uint8_t> bytes;
    bool ok = file_length(fd, length);
    if (ok) {
        bytes.resize(length);
        ok = length == 0 || full_io(::pread, fd, bytes.data(), length, 0);
    }
    // A journal shorter than its head was cut before any byte of the book was touched.
    recovery result = recovery::rolled_back;
    if (ok && length >= kHeaderSize && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0) {
        struct undo {
            uint64_t offset;
            uint32_t size;
            const uint8_t* old;
        };
        std::vector<undo> records;
        for (size_t at = kHeaderSize; at + kRecordHead + 4 <= length;) {
            const uint32_t size = load_le(bytes.data() + at + 8);
            if (size > kMaxRecord || at + kRecordHead + size + 4 > length) break;
            if (load_le(bytes.data() + at + kRecordHead + size) != check_word(bytes.data() + at, kRecordHead + size))
                break;
            records.push_back({load_u64(bytes.data() + at), size, bytes.data() + at + kRecordHead});
            at += kRecordHead + size + 4;
        }
        // The last record may be one whose range was never written: undoing it writes the same bytes back.
        const int book = ::open(book_path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        ok = book >= 0;
        for (auto r = records.rbegin(); ok && r != records.rend(); ++r)
            ok = full_io(::pwrite, book, r->old, r->size, r->offset);
        ok = ok && ::ftruncate(book, static_cast<off_t>(load_u64(bytes.data() + 8))) == 0 && ::fsync(book) == 0;
        if (book >= 0) ::close(book);
    } else if (ok && length >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        ok = false;  // not our journal: leave it and the book alone
    }
    if (!ok) result = recovery::failed;
    else ::unlink(path.c_str());
    ::close(fd);
    if (ok) sync_folder(path);
    return result;
}
