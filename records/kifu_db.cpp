#include "records/kifu_db.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/text_encoding.h"
#include "platform/user_file.h"
#include "records/kifu_tree.h"
#include "records/record_loading.h"

namespace {

constexpr std::string_view data_first_line = "HBSDB 1";
constexpr std::uint64_t max_offset = std::numeric_limits<std::uint32_t>::max();

std::uint32_t get_u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void put_u32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t get_u64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(get_u32(p)) | static_cast<std::uint64_t>(get_u32(p + 4)) << 32;
}

using signature_bytes = std::array<std::uint8_t, 56>;

position_signature signature_from_bytes(const std::uint8_t* p) {
    position_signature s;
    std::copy(p, p + 40, s.codes.begin());
    s.first_mask = get_u64(p + 40);
    s.second_mask = get_u64(p + 48);
    return s;
}

std::array<std::uint8_t, kifu_db::header_size> header_bytes(const kifu_db::header& h) {
    std::array<std::uint8_t, kifu_db::header_size> out{};
    std::memcpy(out.data(), h.magic, 4);
    const std::uint32_t words[] = {h.version, h.slot_count, h.free_entry, h.free_block, h.entry_count, h.occurrence_count};
    for (int i = 0; i < 6; ++i) put_u32(out.data() + 4 + 4 * i, words[i]);
    std::copy(h.reserved.begin(), h.reserved.end(), out.begin() + 28);
    return out;
}

kifu_db::header parse_header(const std::uint8_t* p) {
    kifu_db::header h;
    std::memcpy(h.magic, p, 4);
    std::uint32_t* words[] = {&h.version, &h.slot_count, &h.free_entry, &h.free_block, &h.entry_count, &h.occurrence_count};
    for (int i = 0; i < 6; ++i) *words[i] = get_u32(p + 4 + 4 * i);
    std::copy(p + 28, p + 60, h.reserved.begin());
    return h;
}

}  // namespace

// One file of the database: its whole bytes in memory (writable), or an open file read on demand.
class kifu_db::store {
public:
    explicit store(std::string bytes) : bytes_(std::move(bytes)), in_memory_(true) {}
    explicit store(std::FILE* file) : file_(file) {
        if (std::fseek(file_, 0, SEEK_END) == 0) {
            const long end = std::ftell(file_);
            if (end > 0) size_ = static_cast<std::uint64_t>(end);
        }
    }
    ~store() {
        if (file_) std::fclose(file_);
    }
    store(const store&) = delete;
    store& operator=(const store&) = delete;

    bool writable() const { return in_memory_; }
    std::uint64_t size() const { return in_memory_ ? bytes_.size() : size_; }
    const std::string& bytes() const { return bytes_; }

    bool read(std::uint64_t offset, void* out, std::size_t n) {
        if (offset > size() || n > size() - offset) return false;
        if (in_memory_) {
            std::memcpy(out, bytes_.data() + offset, n);
            return true;
        }
        return seek(offset) && std::fread(out, 1, n, file_) == n;
    }

    bool read_u32(std::uint64_t offset, std::uint32_t& value) {
        std::uint8_t b[4];
        if (!read(offset, b, 4)) return false;
        value = get_u32(b);
        return true;
    }

    // Writes bytes at an offset; a gap past the end is filled with zero bytes. The file may not pass 32-bit
    // offsets.
    bool write(std::uint64_t offset, const void* in, std::size_t n) {
        if (!in_memory_ || offset > max_offset || n > max_offset - offset) return false;
        if (offset + n > bytes_.size()) bytes_.resize(offset + n, '\0');
        std::memcpy(bytes_.data() + offset, in, n);
        return true;
    }

    bool write_u32(std::uint64_t offset, std::uint32_t value) {
        std::uint8_t b[4];
        put_u32(b, value);
        return write(offset, b, 4);
    }

    // The raw bytes of the line at offset, up to its CR LF; next receives the offset after the LF. False at
    // the end of the file or a 0xFF byte before the CR, and when the CR is not followed by LF.
    bool read_line(std::uint64_t offset, std::string& raw, std::uint64_t& next) {
        raw.clear();
        if (offset >= size()) return false;
        if (in_memory_) {
            for (std::uint64_t i = offset; i < bytes_.size(); ++i) {
                const unsigned char c = static_cast<unsigned char>(bytes_[i]);
                if (c == 0xff) return false;
                if (c == '\r') {
                    if (i + 1 >= bytes_.size() || bytes_[i + 1] != '\n') return false;
                    raw.assign(bytes_, offset, i - offset);
                    next = i + 2;
                    return true;
                }
            }
            return false;
        }
        if (!seek(offset)) return false;
        for (;;) {
            const int c = std::fgetc(file_);
            if (c == EOF || c == 0xff) return false;
            if (c == '\r') {
                if (std::fgetc(file_) != '\n') return false;
                next = offset + raw.size() + 2;
                return true;
            }
            raw.push_back(static_cast<char>(c));
        }
    }

private:
    bool seek(std::uint64_t offset) {
        return offset <= static_cast<std::uint64_t>(std::numeric_limits<long>::max()) &&
               std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0;
    }

    std::string bytes_;
    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;
    bool in_memory_ = false;
};

std::size_t kifu_db::signature_hash::operator()(const std::array<std::uint8_t, 56>& bytes) const {
    std::uint64_t h = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < 56; i += 8) {
        h ^= get_u64(bytes.data() + i);
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    return static_cast<std::size_t>(h);
}

struct kifu_db::memory_index {
    std::unordered_map<signature_bytes, std::uint32_t, signature_hash> entries;
    std::unordered_set<std::uint64_t> occurrences;  // entry offset << 32 | line offset

    static std::uint64_t occurrence(std::uint32_t entry, std::uint32_t line) {
        return static_cast<std::uint64_t>(entry) << 32 | line;
    }
};

kifu_db::kifu_db() = default;

kifu_db::~kifu_db() { close(); }

void kifu_db::reset() {
    index_.reset();
    data_.reset();
    memory_.reset();
    index_path_.clear();
    data_path_.clear();
    path_map_.clear();
    mode_ = 0;
    header_ = header{};
    dirty_ = false;
    data_position_ = 0;
}

bool kifu_db::create(const std::string& base, std::uint32_t slot_count) {
    if (is_open() || slot_count == 0 || header_size + std::uint64_t{4} * slot_count > max_offset) return false;
    header h;
    h.slot_count = slot_count;
    std::string index(header_size + std::size_t{4} * slot_count, '\0');
    const auto head = header_bytes(h);
    std::copy(head.begin(), head.end(), index.begin());
    std::string data = std::string(data_first_line) + "\r\n";
    // The empty index goes first: beside an old data file it still lists nothing.
    const std::string index_path = base + ".hbd", data_path = base + ".hbs";
    if (!write_file_atomic(index_path, index) || !write_file_atomic(data_path, data)) return false;
    index_path_ = index_path;
    data_path_ = data_path;
    index_ = std::make_unique<store>(std::move(index));
    data_ = std::make_unique<store>(std::move(data));
    memory_ = std::make_unique<memory_index>();
    header_ = h;
    mode_ = 1;
    return true;
}

bool kifu_db::open(const std::string& base, int mode) {
    if (is_open()) return false;
    if (!open_files(base, mode == 1)) {
        reset();
        return false;
    }
    return true;
}

bool kifu_db::open_files(const std::string& base, bool writable) {
    index_path_ = base + ".hbd";
    data_path_ = base + ".hbs";
    if (writable) {
        std::string index, data;
        if (read_user_file(index_path_, index) != user_file_problem::none ||
            read_user_file(data_path_, data) != user_file_problem::none)
            return false;
        index_ = std::make_unique<store>(std::move(index));
        data_ = std::make_unique<store>(std::move(data));
    } else {
        // Read in place, a piece at a time: a large database is fine, a pipe or device is not.
        constexpr std::uint64_t any_size = std::numeric_limits<std::uint64_t>::max();
        if (check_user_file(index_path_, any_size) != user_file_problem::none ||
            check_user_file(data_path_, any_size) != user_file_problem::none)
            return false;
        std::FILE* index = std::fopen(index_path_.c_str(), "rb");
        if (!index) return false;
        index_ = std::make_unique<store>(index);
        std::FILE* data = std::fopen(data_path_.c_str(), "rb");
        if (!data) return false;
        data_ = std::make_unique<store>(data);
    }
    mode_ = writable ? 1 : 0;
    std::uint8_t head[header_size];
    if (!index_->read(0, head, header_size)) return false;
    header_ = parse_header(head);
    // The magic is not compared; the version, a slot table that fits and the data file's first line are.
    if (header_.version != 1 || header_.slot_count == 0 ||
        header_size + std::uint64_t{4} * header_.slot_count > index_->size())
        return false;
    std::string first;
    std::uint64_t next = 0;
    if (!data_->read_line(0, first, next) || first != data_first_line) return false;
    data_position_ = static_cast<std::uint32_t>(next);
    if (writable) {
        if (!build_memory_index()) return false;
        build_path_map();
    }
    return true;
}

bool kifu_db::close() {
    if (!is_open()) return true;
    bool ok = true;
    if (mode_ == 1 && dirty_) {
        const auto head = header_bytes(header_);
        // Adding only appends lines, so the new data file beside the old index still answers every old lookup.
        ok = index_->write(0, head.data(), head.size()) && write_file_atomic(data_path_, data_->bytes()) &&
             write_file_atomic(index_path_, index_->bytes());
    }
    reset();
    return ok;
}

// Calls visit(offset, bytes) for each record of a linked list of entries (size 64, next at 60) or blocks
// (size 8, next at 4) until it returns false. False on a failed read or a list longer than the file could
// hold (a loop in a damaged file).
template <class Visit>
bool kifu_db::walk_links(std::uint32_t first, std::uint32_t size, std::uint32_t next_at, Visit&& visit) {
    std::uint64_t budget = index_->size() / size + 1;
    for (std::uint32_t at = first; at != 0; --budget) {
        std::uint8_t bytes[entry_size];
        if (budget == 0 || !index_->read(at, bytes, size)) return false;
        if (!visit(at, static_cast<const std::uint8_t*>(bytes))) return true;
        at = get_u32(bytes + next_at);
    }
    return true;
}

bool kifu_db::read_slot_table(std::vector<std::uint32_t>& slots) {
    std::vector<std::uint8_t> bytes(std::size_t{4} * header_.slot_count);
    if (!index_->read(header_size, bytes.data(), bytes.size())) return false;
    slots.resize(header_.slot_count);
    for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = get_u32(bytes.data() + 4 * i);
    return true;
}

std::uint32_t kifu_db::slot_of(const position_signature& signature) const {
    const position_key key = signature.key();
    return (key.low + key.high) % header_.slot_count;
}

bool kifu_db::find_entry(const position_signature& signature, std::uint32_t& entry) {
    entry = 0;
    if (memory_) {
        const auto it = memory_->entries.find(signature.bytes());
        if (it == memory_->entries.end()) return false;
        entry = it->second;
        return true;
    }
    std::uint32_t first = 0;
    if (!index_->read_u32(header_size + std::uint64_t{4} * slot_of(signature), first)) return false;
    const signature_bytes wanted = signature.bytes();
    walk_links(first, entry_size, 60, [&](std::uint32_t at, const std::uint8_t* e) {
        if (!std::equal(wanted.begin(), wanted.end(), e)) return true;
        entry = at;
        return false;
    });
    return entry != 0;
}

bool kifu_db::build_memory_index() {
    memory_ = std::make_unique<memory_index>();
    std::vector<std::uint32_t> slots;
    if (!read_slot_table(slots)) return false;
    // Every record a write may touch lies past the slot table and belongs to one chain: a damaged file whose
    // chains share or overlap records would let one write change another position's records.
    const std::uint64_t floor = header_size + std::uint64_t{4} * header_.slot_count;
    std::vector<bool> claimed(index_->size());
    const auto claim = [&](std::uint32_t at, std::uint32_t size) {
        if (at < floor || at + std::uint64_t{size} > claimed.size()) return false;
        bool alone = true;
        for (std::uint64_t i = at; i < at + std::uint64_t{size}; ++i) {
            alone = alone && !claimed[i];
            claimed[i] = true;
        }
        return alone;
    };
    bool ok = true;
    for (std::uint32_t slot = 0; slot < slots.size(); ++slot) {
        const bool walked = walk_links(slots[slot], entry_size, 60, [&](std::uint32_t at, const std::uint8_t* e) {
            if (!claim(at, entry_size)) return ok = false;
            signature_bytes key;
            std::copy(e, e + key.size(), key.begin());
            // The front one of two equal entries is the one a chain walk finds. An entry that is no position
            // or lies in another slot's chain (a damaged file) is never found by a lookup, so a write must not
            // add to it either.
            const position_signature signature = signature_from_bytes(e);
            int side = 0;
            kifu_position decoded;
            if (decoded.set(signature.to_piece_list(&side), side) && slot_of(signature) == slot)
                memory_->entries.emplace(key, at);
            ok = walk_links(get_u32(e + 56), block_size, 4, [&](std::uint32_t block, const std::uint8_t* b) {
                if (!claim(block, block_size)) return ok = false;
                memory_->occurrences.insert(memory_index::occurrence(at, get_u32(b)));
                return true;
            }) && ok;
            return ok;
        });
        if (!walked || !ok) return false;
    }
    // A free list that leaves the file or reaches a record in use is forgotten: its space is only lost, where
    // taking from it would overwrite live records.
    for (std::uint32_t* head : {&header_.free_entry, &header_.free_block}) {
        const std::uint32_t size = head == &header_.free_entry ? entry_size : block_size;
        bool sound = true;
        sound = walk_links(*head, size, 0, [&](std::uint32_t at, const std::uint8_t*) {
            return sound = claim(at, size);
        }) && sound;
        if (!sound) *head = 0;
    }
    return true;
}

std::uint32_t kifu_db::allocate(std::uint32_t& free_head, std::uint32_t size) {
    if (!is_open() || mode_ != 1) return 0;
    if (free_head != 0) {
        // A free entry never lies in the header or the slot table.
        std::uint32_t next = 0;
        if (free_head < header_size + std::uint64_t{4} * header_.slot_count || !index_->read_u32(free_head, next)) return 0;
        const std::uint32_t at = free_head;
        free_head = next;
        dirty_ = true;
        return at;
    }
    const std::uint64_t end = index_->size();
    const std::uint8_t zeros[entry_size] = {};
    if (!index_->write(end, zeros, size)) return 0;
    dirty_ = true;
    return static_cast<std::uint32_t>(end);
}

std::uint32_t kifu_db::allocate_entry() { return allocate(header_.free_entry, entry_size); }

std::uint32_t kifu_db::allocate_block() { return allocate(header_.free_block, block_size); }

bool kifu_db::line_offset_of(const std::string& name, std::uint32_t& offset) {
    if (const auto it = path_map_.find(name); it != path_map_.end()) {
        offset = it->second;
        return true;
    }
    const std::uint64_t end = data_->size();
    if (end > max_offset || !write_line(static_cast<std::uint32_t>(end), name)) return false;
    offset = static_cast<std::uint32_t>(end);
    path_map_[name] = offset;
    return true;
}

kifu_db::add_result kifu_db::add(const kifu_position& position, const std::string& name) {
    if (!is_open() || mode_ != 1) return add_result::failed;
    std::uint32_t line = 0;
    if (!line_offset_of(name, line)) return add_result::failed;
    const position_signature signature = position.signature();
    std::uint32_t entry = 0;
    if (!find_entry(signature, entry)) {
        entry = allocate_entry();
        const std::uint64_t slot_at = header_size + std::uint64_t{4} * slot_of(signature);
        std::uint32_t head = 0;
        if (entry == 0 || !index_->read_u32(slot_at, head)) return add_result::failed;
        std::uint8_t e[entry_size] = {};
        const signature_bytes bytes = signature.bytes();
        std::copy(bytes.begin(), bytes.end(), e);
        put_u32(e + 60, head);
        // New entries go to the front of their slot's chain.
        if (!index_->write(entry, e, sizeof e) || !index_->write_u32(slot_at, entry)) return add_result::failed;
        ++header_.entry_count;
        memory_->entries.emplace(bytes, entry);
    }
    if (memory_->occurrences.count(memory_index::occurrence(entry, line))) return add_result::duplicate;
    std::uint8_t e[entry_size];
    if (!index_->read(entry, e, sizeof e)) return add_result::failed;
    const std::uint32_t block = allocate_block();
    std::uint8_t b[block_size];
    put_u32(b, line);
    put_u32(b + 4, get_u32(e + 56));
    if (block == 0 || !index_->write(block, b, sizeof b)) return add_result::failed;
    ++header_.occurrence_count;
    // The new block heads the entry's list, so lookups give the newest record first.
    put_u32(e + 56, block);
    if (!index_->write(entry, e, sizeof e)) return add_result::failed;
    memory_->occurrences.insert(memory_index::occurrence(entry, line));
    return add_result::added;
}

bool kifu_db::add_position(const kifu_position& position, const std::string& name) {
    return add(position, name) == add_result::added;
}

bool kifu_db::add_record_file(const std::string& record_path, const std::string& base_folder) {
    if (!is_open() || mode_ != 1) return false;
    kifu_tree tree;
    if (!read_record_file_by_ext(record_path, tree)) return false;
    std::string name;
    MakeRelativePath(record_path, base_folder, name);
    // Pre-order walk over the primary children (goto links are not followed); each pending node waits with
    // the position before its move, and a node's first child is entered at once without a copy.
    const kifu_node* root = &tree.root();
    std::vector<std::pair<const kifu_node*, kifu_position>> pending;
    pending.emplace_back(root, tree.start());
    while (!pending.empty()) {
        auto [node, position] = std::move(pending.back());
        pending.pop_back();
        for (;;) {
            position.make_move(*node);
            if (node != root && add(position, name) == add_result::failed) return false;
            const kifu_node* next = nullptr;
            const auto& children = node->children();
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                if ((*it)->prev() != node) continue;
                if (next) pending.emplace_back(next, position);
                next = *it;
            }
            if (!next) break;
            node = next;
        }
    }
    return true;
}

bool kifu_db::find_position(const kifu_position& position, std::vector<std::string>& lines) {
    lines.clear();
    if (!is_open()) return false;
    std::uint32_t entry = 0;
    std::uint8_t e[entry_size];
    if (!find_entry(position.signature(), entry) || !index_->read(entry, e, sizeof e)) return false;
    bool ok = true;
    const bool walked = walk_links(get_u32(e + 56), block_size, 4, [&](std::uint32_t, const std::uint8_t* b) {
        std::string text;
        ok = read_line(get_u32(b), text);
        if (ok) lines.push_back(std::move(text));
        return ok;
    });
    return walked && ok;
}

bool kifu_db::list_positions(const kifu_position& position, std::vector<kifu_position>& out) {
    out.clear();
    if (!is_open()) return false;
    std::vector<std::uint32_t> slots;
    if (!read_slot_table(slots)) return false;
    const kifu_piece_list& wanted = position.pieces();
    for (const std::uint32_t first : slots) {
        const bool walked = walk_links(first, entry_size, 60, [&](std::uint32_t, const std::uint8_t* e) {
            int side = 0;
            const kifu_piece_list pieces = signature_from_bytes(e).to_piece_list(&side);
            if (side != position.side()) return true;
            std::array<const kifu_piece*, 181> board{};
            for (const kifu_piece& p : pieces)
                if (p.square >= 2 && p.square <= 180) board[p.square] = &p;
            for (const kifu_piece& w : wanted) {
                if (w.square < 2) continue;
                const kifu_piece* p = board[w.square];
                if (!p || p->kind != w.kind || p->owner != w.owner) return true;
            }
            kifu_position stored;
            if (stored.set(pieces, side)) out.push_back(stored);
            return true;
        });
        if (!walked) return false;
    }
    return true;
}

bool kifu_db::write_line(std::uint32_t offset, const std::string& text) {
    if (!is_open() || mode_ != 1) return false;
    const std::string bytes = utf8_to_cp932(text) + "\r\n";
    if (!data_->write(offset, bytes.data(), bytes.size())) return false;
    dirty_ = true;
    data_position_ = static_cast<std::uint32_t>(offset + bytes.size());
    return true;
}

bool kifu_db::read_line(std::uint32_t offset, std::string& text) {
    text.clear();
    std::string raw;
    std::uint64_t next = 0;
    if (!is_open() || !data_->read_line(offset, raw, next)) return false;
    text = cp932_to_utf8(raw);
    data_position_ = static_cast<std::uint32_t>(next);
    return true;
}

bool kifu_db::read_lines(std::uint32_t offset, int count, std::vector<std::string>& out) {
    for (int i = 0; i < count; ++i) {
        std::string text;
        if (!read_line(offset, text)) return false;
        out.push_back(std::move(text));
        offset = data_position_;
    }
    return true;
}

void kifu_db::build_path_map() {
    if (!is_open() || mode_ != 1) return;
    path_map_.clear();
    std::string raw;
    std::uint64_t at = 0, next = 0;
    if (!data_->read_line(0, raw, next)) return;
    for (at = next; at <= max_offset && data_->read_line(at, raw, next); at = next)
        path_map_[cp932_to_utf8(raw)] = static_cast<std::uint32_t>(at);
}

std::int64_t kifu_db::data_size() const { return is_open() ? static_cast<std::int64_t>(data_->size()) : -1; }

bool read_record_file_by_ext(const std::string& path, kifu_tree& tree) { return load_kifu_tree_by_extension(path, tree); }

namespace {

constexpr const char* record_extensions[] = {".csa", ".kif", ".ki2", ".kifu", ".ki2u", nullptr};

// Adds the records under a folder: its subfolders first (a linked folder is not entered, so a link back up
// the tree cannot loop), then its files, each in name order. False when any file failed.
bool add_folder(kifu_db& db, const std::string& folder, const std::string& base_folder, std::vector<std::string>& failed) {
    std::vector<std::string> files, subfolders;
    ListFolder(folder, files, subfolders, record_extensions);
    std::sort(files.begin(), files.end());
    std::sort(subfolders.begin(), subfolders.end());
    bool ok = true;
    for (const std::string& sub : subfolders) {
        std::error_code ec;
        if (std::filesystem::is_symlink(sub, ec)) continue;
        if (!add_folder(db, sub, base_folder, failed)) ok = false;
    }
    for (const std::string& file : files) {
        if (db.add_record_file(file, base_folder)) continue;
        failed.push_back(file);
        ok = false;
    }
    return ok;
}

}  // namespace

bool build_kifu_db(const std::string& base, const std::string& folder, std::vector<std::string>& failed) {
    bool written = false;
    return build_kifu_db(base, folder, failed, written);
}

bool build_kifu_db(const std::string& base, const std::string& folder, std::vector<std::string>& failed, bool& written) {
    written = false;
    kifu_db db;
    if (!db.create(base, kifu_db::default_slot_count) || !db.close() || !db.open(base, 1)) return false;
    db.build_path_map();
    const bool added = add_folder(db, folder, DirectoryPartOf(base), failed);
    written = db.close();
    return added && written;
}

const std::string& generated_banner() {
    static const std::string banner = std::string(39, '-') + "\r\n    generated by 疾風16\r\n";
    return banner;
}
