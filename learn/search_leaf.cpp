#include "learn/search_leaf.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "book/joseki_file.h"
#include "core/shogiban.h"
#include "mate/mate_table.h"
#include "platform/file_io.h"
#include "search/node_search.h"
#include "search/search_rules.h"
#include "search/search_state.h"
#include "search/trans_table.h"

namespace {

// A search finds few table entries here (its own node, mates): small tables clear at little cost.
constexpr std::uint32_t TABLE_ENTRIES = 1u << 12;
constexpr char CACHE_MAGIC[8] = {'H', 'B', 'S', 'L', 'E', 'A', 'F', '2'};
// A cache of the earlier leaf layout is found again, as for other weights.
constexpr char EARLIER_MAGIC[8] = {'H', 'B', 'S', 'L', 'E', 'A', 'F', '1'};

bool is_mate_value(int v) { return v > -NOT_LOSING || v < NOT_LOSING; }

std::uint64_t fnv(const void* data, std::size_t n, std::uint64_t h = 1469598103934665603ull) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// A board set afresh to `board`'s position, at ply 0, one a thread.
shogiban& fresh(const shogiban& board, int which) {
    thread_local const std::unique_ptr<shogiban> boards[2] = {std::make_unique<shogiban>(), std::make_unique<shogiban>()};
    shogiban& b = *boards[which];
    piece_list position;
    board.get_position(position);
    b.set_position(position, board.side(), true);
    return b;
}

template <typename T>
void put(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

template <typename T>
bool get(const std::string& in, std::size_t& at, T& v) {
    if (in.size() - at < sizeof v) return false;
    std::memcpy(&v, in.data() + at, sizeof v);
    at += sizeof v;
    return true;
}

}  // namespace

struct search_leaf_finder::tables {
    trans_table table{TABLE_ENTRIES};
    mate_table mates{TABLE_ENTRIES};
    joseki_file book;
    search_control control;
    reply_tables replies;
    search_settings settings;
    search_state state{table, mates, book, control, replies, settings};
};

search_leaf_finder::search_leaf_finder() : tables_(std::make_unique<tables>()) {}
search_leaf_finder::~search_leaf_finder() = default;

bool search_leaf_finder::find(const shogiban& board, move_word move, frontier_leaf& leaf, int& value) {
    tables& t = *tables_;
    t.table.clear();
    t.mates.clear();
    const search_binding bound(t.state);
    shogiban& parent = fresh(board, 0);
    parent.do_move(move);
    // The search of the position after the move as a root, as search_by_budget runs it at budget 200.
    shogiban& child = fresh(parent, 1);
    move_list line(0);
    const int searched = search_frontier(0, child, 0, -FULL_WINDOW, FULL_WINDOW, 0, -1, line, 1);
    value = -searched;
    leaf.side = parent.side() == FIRST ? SECOND : FIRST;  // the mover
    if (is_mate_value(searched)) {
        // A mate the search proves (in one or three, after a pass, or the position after the move mated) ends
        // its line wherever it ends: the value alone.
        parent.get_position(leaf.position);
        leaf.gain = value;
        leaf.fixed = true;
        return true;
    }
    if (!line.empty() && !is_null_move(line.first()->move)) {
        // The answer's own quiescence, at the ply the search reached it, after the answer as its last move.
        t.table.clear();
        child.do_move(line.first()->move);
        const int here = frontier_here(child, leaf);
        child.undo_move();
        if (here == value) return true;
    }
    t.table.clear();
    value = frontier_move(t.state, board, move, leaf);
    return false;
}

const std::vector<search_leaf_entry>* search_leaf_cache::find(std::uint32_t game, std::uint32_t ply) const {
    const auto it = entries_.find({game, ply});
    return it == entries_.end() ? nullptr : &it->second;
}

void search_leaf_cache::add(std::uint32_t game, std::uint32_t ply, std::vector<search_leaf_entry> entries) {
    entries_[{game, ply}] = std::move(entries);
    changed_ = true;
}

std::string search_leaf_cache::path_for(const std::string& folder, const std::string& contents) {
    char name[40];
    std::snprintf(name, sizeof name, "%016llx.sleaf", static_cast<unsigned long long>(fnv(contents.data(), contents.size())));
    return (std::filesystem::path(folder) / name).string();
}

bool search_leaf_cache::load(const std::string& path, std::uint64_t weights, std::string& error) {
    entries_.clear();
    weights_ = weights;
    changed_ = false;
    std::string bytes;
    if (!read_whole_file(path, bytes)) return true;
    std::size_t at = 0;
    char magic[8];
    std::uint64_t found_with = 0;
    bool ok = get(bytes, at, magic);
    if (ok && std::memcmp(magic, EARLIER_MAGIC, 8) == 0) return true;
    ok = ok && std::memcmp(magic, CACHE_MAGIC, 8) == 0 && get(bytes, at, found_with);
    if (ok && found_with != weights) return true;
    while (ok && at < bytes.size()) {
        std::uint32_t game = 0, ply = 0, count = 0;
        ok = get(bytes, at, game) && get(bytes, at, ply) && get(bytes, at, count) && count <= 1000;
        std::vector<search_leaf_entry> list(ok ? count : 0);
        for (search_leaf_entry& e : list) {
            std::uint8_t matched = 0;
            ok = ok && get(bytes, at, e.move) && get(bytes, at, matched) && get(bytes, at, e.leaf.gain) &&
                 get(bytes, at, e.leaf.position) && get(bytes, at, e.leaf.flags);
            e.matched = matched != 0;
        }
        if (ok) entries_[{game, ply}] = std::move(list);
    }
    if (!ok) {
        entries_.clear();
        error = path + ": not a whole search leaf cache";
    }
    return ok;
}

bool search_leaf_cache::save(const std::string& path, std::string& error) {
    std::string out(CACHE_MAGIC, 8);
    put(out, weights_);
    for (const auto& [key, list] : entries_) {
        put(out, key.first);
        put(out, key.second);
        put(out, static_cast<std::uint32_t>(list.size()));
        for (const search_leaf_entry& e : list) {
            put(out, e.move);
            put(out, static_cast<std::uint8_t>(e.matched));
            put(out, e.leaf.gain);
            put(out, e.leaf.position);
            put(out, e.leaf.flags);
        }
    }
    if (!write_file_atomic(path, out)) {
        error = "cannot write " + path;
        return false;
    }
    changed_ = false;
    return true;
}

std::uint64_t weights_digest(const double* w, std::size_t n) { return fnv(w, n * sizeof(double)); }
