#include "book/joseki_archive.h"

#include <fcntl.h>
#include <unistd.h>

#include "book/joseki_file.h"
#include "book/joseki_io.h"

namespace {

constexpr uint32_t head_size = 8;
constexpr uint32_t record_size = 16;
constexpr uint32_t move_size = 12;

uint64_t table_end(uint32_t buckets) { return head_size + 4ull * (uint64_t(buckets) + 1); }

}  // namespace

joseki_archive::~joseki_archive() {
    if (is_open()) close();
}

bool joseki_archive::open(const std::string& path) {
    if (is_open()) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a pipe must not block here
    if (fd < 0) return false;
    uint8_t head[head_size];
    uint64_t length = 0;
    bool ok = file_length(fd, length) && full_io(::pread, fd, head, head_size, 0) && load_le(head) == 1 &&
              load_le(head + 4) > 0 && length >= table_end(load_le(head + 4));
    if (!ok) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    buckets_ = load_le(head + 4);
    length_ = length;
    return true;
}

bool joseki_archive::close() {
    if (!is_open()) return false;
    bool ok = ::close(fd_) == 0;
    fd_ = -1;
    path_.clear();
    buckets_ = 0;
    length_ = 0;
    return ok;
}

int64_t joseki_archive::bucket_start(uint32_t i) {
    uint8_t b[4];
    if (!is_open() || i > buckets_ || !full_io(::pread, fd_, b, 4, head_size + 4ull * i)) return -1;
    return load_le(b);
}

bool joseki_archive::find_move(const position_key& key, uint32_t move, joseki_archive_move& out) {
    if (!is_open()) return false;
    uint32_t bucket = joseki_file::bucket_of(key, buckets_);
    int64_t start = bucket_start(bucket);
    int64_t end = bucket_start(bucket + 1);
    // The bucket's block lies between the start table and the end of the file.
    if (start < int64_t(table_end(buckets_)) || end < start || uint64_t(end) > length_) return false;
    uint64_t at = uint64_t(start);
    while (at + record_size <= uint64_t(end)) {
        uint8_t head[record_size];
        if (!full_io(::pread, fd_, head, record_size, at)) return false;
        uint64_t count = load_le(head + 12);
        if (count > (uint64_t(end) - at - record_size) / move_size) return false;
        at += record_size;
        if (load_le(head) == key.low && load_le(head + 4) == key.high && load_le(head + 8) == key.hand) {
            for (uint64_t i = 0; i < count; ++i, at += move_size) {
                uint8_t m[move_size];
                if (!full_io(::pread, fd_, m, move_size, at)) return false;
                if (joseki_same_move(load_le(m), move)) {
                    out = {load_le(m), load_le(m + 4), load_le(m + 8)};
                    return true;
                }
            }
            return false;
        }
        at += count * move_size;
    }
    return false;
}

struct joseki_archive_writer::state {
    explicit state(const std::string& path) : temp(path) {}
    joseki_temp temp;
    int fd = -1;
    uint32_t buckets = 0;
    uint32_t next_bucket = 0;  // the first bucket whose start is not written yet
    uint64_t length = 0;
    bool failed = false;
};

joseki_archive_writer::joseki_archive_writer() = default;

joseki_archive_writer::~joseki_archive_writer() {
    if (state_ && state_->fd >= 0) ::close(state_->fd);
}

bool joseki_archive_writer::create(const std::string& path, uint32_t buckets) {
    if (state_ || buckets == 0) return false;
    auto s = std::make_unique<state>(path);
    if (!s->temp.ok()) return false;
    s->fd = ::open(s->temp.path().c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
    if (s->fd < 0) return false;
    s->buckets = buckets;
    state_ = std::move(s);
    std::vector<uint8_t> table(table_end(buckets), 0);
    store_words(table.data(), {1u, buckets});
    return append(table.data(), static_cast<uint32_t>(table.size()));
}

bool joseki_archive_writer::append(const void* data, uint32_t size) {
    if (!state_ || state_->failed) return false;
    if (state_->length + size > UINT32_MAX ||
        !full_io(::pwrite, state_->fd, static_cast<const uint8_t*>(data), size, state_->length)) {
        state_->failed = true;
        return false;
    }
    state_->length += size;
    return true;
}

// Buckets from the next unwritten one up to (not including) up_to start at the current end: empty.
bool joseki_archive_writer::fill_starts(uint32_t up_to) {
    uint8_t b[4];
    store_le(b, static_cast<uint32_t>(state_->length));
    for (; state_->next_bucket < up_to; ++state_->next_bucket) {
        if (!full_io(::pwrite, state_->fd, b, 4, head_size + 4ull * state_->next_bucket)) {
            state_->failed = true;
            return false;
        }
    }
    return true;
}

bool joseki_archive_writer::start_bucket(uint32_t i) {
    if (!state_ || state_->failed || i < state_->next_bucket || i >= state_->buckets) return false;
    return fill_starts(i + 1);
}

bool joseki_archive_writer::add_position(const position_key& key, uint32_t move_count) {
    uint8_t b[record_size];
    store_words(b, {key.low, key.high, key.hand, move_count});
    return append(b, record_size);
}

bool joseki_archive_writer::add_move(const joseki_archive_move& move) {
    uint8_t b[move_size];
    store_words(b, {move.move, move.first, move.second});
    return append(b, move_size);
}

bool joseki_archive_writer::finish() {
    if (!state_) return false;
    uint8_t zeros[record_size] = {};
    // Slot N, the end of the last bucket, is written with the buckets left empty.
    bool ok = !state_->failed && fill_starts(state_->buckets + 1) && append(zeros, record_size);
    ok = ::close(state_->fd) == 0 && ok;
    state_->fd = -1;
    ok = ok && state_->temp.publish(false);
    state_.reset();
    return ok;
}
