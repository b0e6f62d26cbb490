#include "book/joseki_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "book/joseki_io.h"

namespace {

// The notice for a journal that failed its checks.
std::string left_alone(const std::string& book_path, const std::string& problem) {
    return joseki_journal::path_for(book_path) + ": " + problem + "; left as it is";
}

}  // namespace

joseki_file::joseki_file() = default;

joseki_file::~joseki_file() {
    if (is_open()) close();
}

void joseki_file::reset_state() {
    header_.buckets = 0;
    header_.free_nodes = 0;
    header_.free_entries = 0;
    committed_length_ = 0;
    length_ = 0;
    journal_.clear();
    journaled_ = false;
    disk_journal_.abandon();
    overlay_.clear();
}

bool joseki_file::read_at(uint64_t offset, void* data, uint32_t size) {
    if (!is_open() || !full_io(::pread, fd_, static_cast<uint8_t*>(data), size, offset)) return false;
    if (!overlay_.empty()) joseki_undo_range(overlay_, offset, static_cast<uint8_t*>(data), size);
    return true;
}

bool joseki_file::write_at(uint64_t offset, const void* data, uint32_t size) {
    if (!is_update()) return false;
    // The journal on disk exists before the book's first byte changes (an append too: a rollback cuts it).
    if (journaled_ && !disk_journal_.begin(path_, committed_length_)) return false;
    if (!full_io(::pwrite, fd_, static_cast<const uint8_t*>(data), size, offset)) return false;
    length_ = std::max(length_, offset + size);
    return true;
}

bool joseki_file::read_word(uint64_t offset, uint32_t& value) {
    uint8_t b[4];
    if (!read_at(offset, b, 4)) return false;
    value = load_le(b);
    return true;
}

bool joseki_file::journal_write(uint64_t offset, const void* data, uint32_t size) {
    journal_record record{offset, size, {}};
    if (!read_at(offset, record.old, size)) return false;
    if (journaled_ && (!disk_journal_.begin(path_, committed_length_) || !disk_journal_.record(offset, record.old, size)))
        return false;
    journal_.push_back(record);
    return write_at(offset, data, size);
}

bool joseki_file::journal_word(uint64_t offset, uint32_t value) {
    uint8_t b[4];
    store_le(b, value);
    return journal_write(offset, b, 4);
}

bool joseki_file::read_header() {
    uint8_t b[header_size];
    if (!read_at(0, b, header_size)) return false;
    header_ = {load_le(b), load_le(b + 4), load_le(b + 8), load_le(b + 12), load_le(b + 16), load_le(b + 20)};
    return true;
}

bool joseki_file::write_header() {
    uint8_t b[header_size];
    store_words(b, {header_.version, header_.buckets, header_.free_nodes, header_.free_entries,
                    header_.node_count, header_.entry_count});
    return write_at(0, b, header_size);
}

// Nodes and entries lie past the bucket heads, on a 4-byte step from there, wholly inside the file.
bool joseki_file::valid_offset(uint32_t offset, uint32_t size) const {
    uint64_t start = data_start();
    return offset >= start && (offset - start) % 4 == 0 && uint64_t(offset) + size <= length_;
}

uint64_t joseki_file::chain_limit() const {
    return length_ > data_start() ? (length_ - data_start()) / entry_size + 1 : 1;
}

bool joseki_file::read_node(uint32_t offset, joseki_node& node) {
    uint8_t b[node_size];
    if (!valid_offset(offset, node_size) || !read_at(offset, b, node_size)) return false;
    node = {load_le(b), load_le(b + 4), load_le(b + 8), load_le(b + 12), load_le(b + 16)};
    return true;
}

bool joseki_file::read_entry(uint32_t offset, entry_at& entry) {
    uint8_t b[entry_size];
    if (!valid_offset(offset, entry_size) || !read_at(offset, b, entry_size)) return false;
    entry = {offset, load_le(b), load_le(b + 4), load_le(b + 8)};
    return true;
}

bool joseki_file::roll_back_for_update() {
    std::string problem;
    switch (joseki_journal::recover(path_, &problem)) {
    case joseki_journal::recovery::unsound:
        journal_notice_ = left_alone(path_, problem) + "; the book cannot be edited until it is moved away";
        return false;
    case joseki_journal::recovery::failed:
        journal_notice_ = joseki_journal::path_for(path_) + ": the book could not be rolled back with it";
        return false;
    case joseki_journal::recovery::busy:
        return true;  // a live writer: its journal keeps this one's edits out
    default:
        overlay_.clear();
        return true;
    }
}

bool joseki_file::open(const std::string& path, int mode) {
    if (is_open()) return false;
    path_ = path;
    journal_notice_.clear();
    uint64_t view_length = UINT64_MAX;
    if (mode == 1) {
        if (!roll_back_for_update()) {
            path_.clear();
            return false;
        }
    } else {
        // Reading writes nothing, not even a rollback: the records are put back into what is read instead.
        joseki_journal_scan scan = joseki_journal::scan(path);
        if (scan.state == joseki_journal_scan::verdict::sound) {
            overlay_ = std::move(scan.records);
            view_length = scan.committed_length;
            journal_notice_ = joseki_journal::path_for(path) +
                              ": the journal of an edit that did not finish; the book is read as of its last "
                              "commit, and the next open for editing rolls it back";
        } else if (scan.state == joseki_journal_scan::verdict::unsound) {
            journal_notice_ = left_alone(path, scan.problem) + "; the book is read as it stands";
        } else if (!scan.problem.empty()) {
            journal_notice_ = joseki_journal::path_for(path) + ": " + scan.problem;
        }
    }
    // Non-blocking, so that a pipe opened by mistake is refused instead of waiting for a writer.
    int fd = ::open(path.c_str(), (mode == 1 ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        path_.clear();
        overlay_.clear();
        return false;
    }
    fd_ = fd;
    mode_ = mode == 1 ? 1 : 0;
    uint64_t length = 0;
    bool ok = file_length(fd_, length);
    length = std::min(length, view_length);
    length_ = length;
    ok = ok && read_header() && header_.version == 1 && header_.buckets > 0 && length >= data_start();
    if (!ok) {
        ::close(fd_);
        fd_ = -1;
        header_ = joseki_header{};
        reset_state();
        return false;
    }
    committed_length_ = length;
    journal_.clear();
    journaled_ = true;
    return true;
}

bool joseki_file::create(const std::string& path, uint32_t buckets) {
    // Offsets are 32-bit: the bucket heads must leave room for at least one node.
    if (is_open() || buckets == 0 || buckets > (UINT32_MAX - header_size - node_size) / 4) return false;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    fd_ = fd;
    mode_ = 1;
    path_ = path;
    // A reused object starts from an empty book: counters left by an earlier book would be wrong here.
    header_ = joseki_header{1, buckets, 0, 0, 0, 0};
    journal_.clear();
    length_ = 0;
    // The header, then the zero bucket heads in blocks.
    std::vector<uint8_t> block(65536, 0);
    store_words(block.data(), {1u, buckets, 0u, 0u, 0u, 0u});
    bool ok = true;
    for (uint64_t at = 0; ok && at < data_start(); at += block.size()) {
        ok = write_at(at, block.data(), static_cast<uint32_t>(std::min<uint64_t>(block.size(), data_start() - at)));
        if (at == 0) std::fill(block.begin(), block.begin() + header_size, 0);
    }
    if (!ok) {
        ::close(fd_);
        fd_ = -1;
        reset_state();
        return false;
    }
    committed_length_ = length_;
    return true;
}

bool joseki_file::close() {
    if (!is_open()) return false;
    bool ok = true;
    if (mode_ == 1) {
        ok = journaled_ ? commit() : write_header();
    } else if (disk_journal_.active()) {
        // Edits left behind by a switch to reading cannot be committed here: the book goes back to its last
        // commit instead of keeping them under a header that does not count them.
        disk_journal_.abandon();
        ok = joseki_journal::recover(path_) != joseki_journal::recovery::failed;
    }
    if (::close(fd_) != 0) ok = false;
    fd_ = -1;
    reset_state();
    return ok;
}

bool joseki_file::reopen(int mode) {
    if (!is_open()) return false;
    if (mode == 1 && mode_ == 0 && !disk_journal_.active() && !roll_back_for_update()) return false;
    ::close(fd_);
    fd_ = ::open(path_.c_str(), (mode == 1 ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) return false;
    mode_ = mode == 1 ? 1 : 0;
    uint64_t length = 0;
    if (!file_length(fd_, length)) return false;
    length_ = length;
    return true;
}

bool joseki_file::commit() {
    if (!is_update()) return false;
    if (journal_.empty() && !disk_journal_.active()) return true;
    if (journaled_) {
        // The header goes through the journal as well: until the journal is deleted, an open rolls it back
        // with the rest. The book's bytes are durable before the journal goes.
        uint8_t b[header_size];
        store_words(b, {header_.version, header_.buckets, header_.free_nodes, header_.free_entries,
                        header_.node_count, header_.entry_count});
        if (!journal_write(0, b, header_size) || ::fdatasync(fd_) != 0 || !disk_journal_.finish()) return false;
        journal_.clear();
    } else {
        journal_.clear();
        if (!write_header()) return false;
    }
    uint64_t length = 0;
    if (!file_length(fd_, length)) return false;
    committed_length_ = length;
    length_ = length;
    return true;
}

bool joseki_file::rollback() {
    if (!is_update()) return false;
    while (!journal_.empty()) {
        const journal_record& r = journal_.back();
        if (!write_at(r.offset, r.old, r.size)) return false;
        journal_.pop_back();
    }
    if (!read_header()) return false;
    if (::ftruncate(fd_, static_cast<off_t>(committed_length_)) != 0) return false;
    length_ = committed_length_;
    if (disk_journal_.active() && (::fdatasync(fd_) != 0 || !disk_journal_.finish())) return false;
    return true;
}

bool joseki_file::find_node(const position_key& key, uint32_t& offset, joseki_node& node, uint32_t* previous,
                            bool& absent) {
    absent = false;
    if (!is_open()) return false;
    uint32_t bucket = bucket_of(key, header_.buckets);
    if (!read_word(header_size + 4ull * bucket, offset)) return false;
    uint32_t prev = 0;
    for (uint64_t steps = 0; offset != 0; ++steps) {
        if (steps > chain_limit() || !read_node(offset, node)) return false;
        if (node.key_low == key.low && node.key_high == key.high && node.hand == key.hand) {
            if (previous) *previous = prev;
            return true;
        }
        prev = offset;
        offset = node.next;
    }
    absent = true;
    return false;
}

bool joseki_file::read_chain(const joseki_node& node, std::vector<entry_at>& chain) {
    uint32_t offset = node.first;
    for (uint64_t steps = 0; offset != 0; ++steps) {
        entry_at e;
        if (steps > chain_limit() || !read_entry(offset, e)) return false;
        chain.push_back(e);
        offset = e.next;
    }
    return true;
}

bool joseki_file::list_bucket(uint32_t bucket, std::vector<joseki_node>& out) {
    if (!is_open() || bucket >= header_.buckets) return false;
    uint32_t offset = 0;
    if (!read_word(header_size + 4ull * bucket, offset)) return false;
    std::vector<joseki_node> nodes;
    for (uint64_t steps = 0; offset != 0; ++steps) {
        joseki_node node;
        if (steps > chain_limit() || !read_node(offset, node)) return false;
        nodes.push_back(node);
        offset = node.next;
    }
    out.insert(out.end(), nodes.begin(), nodes.end());
    return true;
}

bool joseki_file::find_moves(const position_key& key, std::vector<joseki_move_pair>& out) {
    uint32_t offset;
    joseki_node node;
    bool absent;
    std::vector<entry_at> chain;
    if (!find_node(key, offset, node, nullptr, absent) || !read_chain(node, chain)) return false;
    for (const entry_at& e : chain) out.push_back({e.move, e.mark});
    return true;
}

bool joseki_file::find_moves(const position_key& key, move_value_list& out) {
    std::vector<joseki_move_pair> moves;
    if (!find_moves(key, moves)) return false;
    for (const joseki_move_pair& m : moves) out.push_back(m.move, m.mark);
    return true;
}

bool joseki_file::get_move(const position_key& key, uint32_t move, joseki_move_pair& out) {
    std::vector<joseki_move_pair> moves;
    if (!find_moves(key, moves)) return false;
    for (const joseki_move_pair& m : moves) {
        if (joseki_same_move(m.move, move)) {
            out = m;
            return true;
        }
    }
    return false;
}

bool joseki_file::set_move(const position_key& key, uint32_t move, const joseki_move_pair& pair) {
    if (!is_update()) return false;
    uint32_t offset;
    joseki_node node;
    bool absent;
    std::vector<entry_at> chain;
    if (!find_node(key, offset, node, nullptr, absent) || !read_chain(node, chain)) return false;
    for (const entry_at& e : chain) {
        if (joseki_same_move(e.move, move)) {
            uint8_t b[entry_size];
            store_words(b, {pair.move, pair.mark, e.next});
            return journal_write(e.offset, b, entry_size);
        }
    }
    return false;
}

uint32_t joseki_file::take_free(uint32_t& head, uint32_t size) {
    if (head != 0) {
        uint32_t offset = head;
        uint32_t next = 0;
        if (!valid_offset(offset, size) || !read_word(offset, next)) return 0;
        head = next;
        return offset;
    }
    // A record starts on a 4-byte step from the data start, as the readers require, also after a trailing
    // partial record; the gap is filled with zeros. Offsets are 32-bit: a book cannot grow past 4 GiB.
    const uint64_t offset = length_ + (4 - (length_ - data_start()) % 4) % 4;
    if (offset + size > UINT32_MAX) return 0;
    uint8_t zeros[node_size + 3] = {};
    return write_at(length_, zeros, static_cast<uint32_t>(offset - length_) + size) ? static_cast<uint32_t>(offset) : 0;
}

bool joseki_file::add_move(const position_key& key, const joseki_move_pair& pair) {
    if (!is_update()) return false;
    uint32_t node_offset;
    joseki_node node;
    bool absent;
    if (!find_node(key, node_offset, node, nullptr, absent)) {
        if (!absent) return false;
        uint64_t head_at = header_size + 4ull * bucket_of(key, header_.buckets);
        uint32_t head = 0;
        if (!read_word(head_at, head)) return false;
        node_offset = take_free(header_.free_nodes, node_size);
        if (node_offset == 0) return false;
        node = {key.low, key.high, key.hand, head, 0};
        uint8_t b[node_size];
        store_words(b, {node.key_low, node.key_high, node.hand, node.next, node.first});
        if (!journal_write(node_offset, b, node_size) || !journal_word(head_at, node_offset)) return false;
        ++header_.node_count;
    }
    std::vector<entry_at> chain;
    if (!read_chain(node, chain)) return false;
    uint32_t next = 0;
    uint32_t entry_offset = 0;
    for (const entry_at& e : chain) {
        if (joseki_same_move(e.move, pair.move)) {
            entry_offset = e.offset;
            next = e.next;
            break;
        }
    }
    if (entry_offset == 0) {
        entry_offset = take_free(header_.free_entries, entry_size);
        if (entry_offset == 0) return false;
        bool linked = chain.empty() ? journal_word(node_offset + 16ull, entry_offset)
                                    : journal_word(chain.back().offset + 8ull, entry_offset);
        if (!linked) return false;
        ++header_.entry_count;
    }
    uint8_t b[entry_size];
    store_words(b, {pair.move, pair.mark, next});
    return journal_write(entry_offset, b, entry_size);
}

bool joseki_file::remove_move(const position_key& key, uint32_t move) {
    if (!is_update()) return false;
    uint32_t node_offset;
    uint32_t previous_node = 0;
    joseki_node node;
    bool absent;
    std::vector<entry_at> chain;
    if (!find_node(key, node_offset, node, &previous_node, absent) || !read_chain(node, chain)) return false;
    size_t i = 0;
    while (i < chain.size() && !joseki_same_move(chain[i].move, move)) ++i;
    if (i == chain.size()) return false;
    const entry_at& e = chain[i];
    bool unlinked = i == 0 ? journal_word(node_offset + 16ull, e.next) : journal_word(chain[i - 1].offset + 8ull, e.next);
    if (!unlinked || !journal_word(e.offset, header_.free_entries)) return false;
    header_.free_entries = e.offset;
    --header_.entry_count;
    if (chain.size() > 1) return true;
    uint64_t link_at = previous_node == 0 ? header_size + 4ull * bucket_of(key, header_.buckets)
                                          : previous_node + 12ull;
    if (!journal_word(link_at, node.next) || !journal_word(node_offset, header_.free_nodes)) return false;
    header_.free_nodes = node_offset;
    --header_.node_count;
    return true;
}

bool joseki_file::check(std::vector<std::string>& report) {
    size_t problems = report.size();
    auto problem = [&](const std::string& text) { report.push_back(text); };
    if (!is_open()) {
        problem("not open");
        return false;
    }
    // Every record belongs to one chain: a node or entry reached twice (two positions sharing moves, a free
    // record still in use) would make an edit of one position change another. Records start on words.
    if (length_ > UINT32_MAX)
        problem("the file is " + std::to_string(length_) + " bytes, past what 32-bit offsets reach");
    // The map grows with the records reached, never with the file's length: a sparse file is not read.
    std::vector<bool> claimed;
    auto claim = [&](uint32_t offset, uint32_t size) {
        const size_t first = (offset - data_start()) / 4;
        if (first + size / 4 > claimed.size()) claimed.resize(std::max(first + size / 4, 2 * claimed.size()));
        bool alone = true;
        for (size_t w = first; w < first + size / 4; ++w) {
            alone = alone && !claimed[w];
            claimed[w] = true;
        }
        return alone;
    };
    uint64_t nodes = 0;
    uint64_t entries = 0;
    for (uint32_t b = 0; b < header_.buckets; ++b) {
        const std::string where = "bucket " + std::to_string(b) + ": ";
        std::vector<joseki_node> chain;
        uint32_t offset = 0;
        if (!list_bucket(b, chain) || !read_word(header_size + 4ull * b, offset)) {
            problem(where + "broken node chain");
            continue;
        }
        for (const joseki_node& n : chain) {
            ++nodes;
            if (!claim(offset, node_size)) problem(where + "a position record is shared");
            offset = n.next;
            position_key key{n.key_low, n.key_high, n.hand};
            if (bucket_of(key, header_.buckets) != b) problem(where + "node in the wrong bucket");
            std::vector<entry_at> moves;
            if (!read_chain(n, moves)) problem(where + "broken move chain");
            if (n.first == 0) problem(where + "position without moves");
            for (const entry_at& e : moves)
                if (!claim(e.offset, entry_size)) {
                    problem(where + "a move record is shared");
                    break;
                }
            entries += moves.size();
        }
    }
    if (nodes != header_.node_count)
        problem("header counts " + std::to_string(header_.node_count) + " positions, found " + std::to_string(nodes));
    if (entries != header_.entry_count)
        problem("header counts " + std::to_string(header_.entry_count) + " moves, found " + std::to_string(entries));
    struct free_chain { const char* name; uint32_t head; uint32_t size; };
    for (const free_chain& f : {free_chain{"free node", header_.free_nodes, node_size},
                                free_chain{"free entry", header_.free_entries, entry_size}}) {
        uint32_t offset = f.head;
        for (uint64_t steps = 0; offset != 0; ++steps) {
            if (steps > chain_limit() || !valid_offset(offset, f.size)) {
                problem(std::string(f.name) + " chain is broken");
                break;
            }
            if (!claim(offset, f.size)) {
                problem(std::string(f.name) + " chain holds a record in use");
                break;
            }
            if (!read_word(offset, offset)) {
                problem(std::string(f.name) + " chain is broken");
                break;
            }
        }
    }
    return report.size() == problems;
}

joseki_temp::joseki_temp(const std::string& destination) : destination_(destination) {
    // Named as the platform's writers name theirs (the writer's pid in it), so that a start-up sweep knows a
    // temporary whose writer was killed.
    std::string name = destination + ".tmp" + std::to_string(::getpid()) + ".XXXXXX";
    int fd = ::mkstemp(name.data());
    if (fd >= 0) {
        // mkstemp makes 0600: a replacement keeps the old file's mode, a new book is readable by all.
        struct stat old;
        ::fchmod(fd, ::stat(destination.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
        ::close(fd);
        path_ = name;
    }
}

joseki_temp::~joseki_temp() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

bool joseki_temp::publish(bool keep_existing) {
    if (path_.empty()) return false;
    // The content reaches the disk before the name does.
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::close(fd);
    int rc = keep_existing ? ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, destination_.c_str(), RENAME_NOREPLACE)
                           : ::rename(path_.c_str(), destination_.c_str());
    // Some file systems cannot refuse a replacement in the rename itself: check first, then rename.
    if (rc != 0 && keep_existing && errno == EINVAL) {
        struct stat st;
        rc = ::stat(destination_.c_str(), &st) == 0 ? -1 : ::rename(path_.c_str(), destination_.c_str());
    }
    if (rc != 0) return false;
    path_.clear();
    return true;
}

bool joseki_copy_file(const std::string& source, const std::string& destination) {
    if (source == destination) return false;
    struct stat src_stat, dst_stat;
    if (::stat(source.c_str(), &src_stat) != 0) return false;
    // Another spelling of the same path (a link, "./", "//") must not truncate the source it is reading.
    if (::stat(destination.c_str(), &dst_stat) == 0 && src_stat.st_dev == dst_stat.st_dev &&
        src_stat.st_ino == dst_stat.st_ino)
        return false;
    FILE* in = std::fopen(source.c_str(), "rb");
    if (!in) return false;
    joseki_temp temp(destination);
    FILE* out = temp.ok() ? std::fopen(temp.path().c_str(), "wb") : nullptr;
    if (!out) {
        std::fclose(in);
        return false;
    }
    bool ok = true;
    char block[1024];
    for (;;) {
        size_t n = std::fread(block, 1, sizeof block, in);
        if (n > 0 && std::fwrite(block, 1, n, out) != n) {
            ok = false;
            break;
        }
        if (n < sizeof block) {
            ok = !std::ferror(in);
            break;
        }
    }
    ok = std::fclose(out) == 0 && ok;
    std::fclose(in);
    return ok && temp.publish(false);
}
