#pragma once
// The compact read-only book (".hji"): positions grouped by bucket in one block each, every move with two
// numbers that the analysis display shows beside the book weight. The archive is outside input: offsets and
// counts read from it are checked against the bucket's block and the file before use.
#include <cstdint>
#include <memory>
#include <string>

#include "core/position_key.h"

// One archived move: the move word and the two numbers stored with it.
struct joseki_archive_move {
    uint32_t move = 0;
    uint32_t first = 0;
    uint32_t second = 0;
    bool operator==(const joseki_archive_move&) const = default;
};

class joseki_archive {
public:
    joseki_archive() = default;
    ~joseki_archive();
    joseki_archive(const joseki_archive&) = delete;
    joseki_archive& operator=(const joseki_archive&) = delete;

    // Opens an archive read-only. False when one is open already, the file does not open, or its head is not
    // an archive's (version 1, N > 0, room for the N + 1 bucket starts).
    bool open(const std::string& path);
    // Closes the file; true when the close succeeded.
    bool close();
    // The start offset of bucket i (0..N); -1 when i is out of range, the archive is closed or the read fails.
    int64_t bucket_start(uint32_t i);
    // Finds the move (compared on its low 21 bits) of the position. False when closed, absent, or a read fails.
    bool find_move(const position_key& key, uint32_t move, joseki_archive_move& out);

    bool is_open() const { return fd_ >= 0; }
    uint32_t bucket_count() const { return buckets_; }

private:
    std::string path_;
    int fd_ = -1;
    uint32_t buckets_ = 0;
    uint64_t length_ = 0;
};

// Writes an archive bucket by bucket into a temporary file that becomes the archive only when finished.
class joseki_archive_writer {
public:
    joseki_archive_writer();
    ~joseki_archive_writer();
    joseki_archive_writer(const joseki_archive_writer&) = delete;
    joseki_archive_writer& operator=(const joseki_archive_writer&) = delete;

    // Starts an archive of N buckets for the path. False when N is 0 or the temporary cannot be written.
    bool create(const std::string& path, uint32_t buckets);
    // Starts bucket i at the current end of the file; skipped buckets are left empty. Buckets go in
    // increasing order: false for a bucket already started or out of range.
    bool start_bucket(uint32_t i);
    // Appends a position's head; its n moves follow with add_move.
    bool add_position(const position_key& key, uint32_t move_count);
    bool add_move(const joseki_archive_move& move);
    // Ends the last bucket, writes the closing zero record and puts the archive in place. False on a failed
    // write; then nothing is left behind.
    bool finish();

private:
    bool append(const void* data, uint32_t size);
    bool fill_starts(uint32_t up_to);

    struct state;
    std::unique_ptr<state> state_;
};
