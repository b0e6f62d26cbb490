#include "search/analysis_cache.h"

#include <algorithm>
#include <limits>

#include "book/joseki_archive.h"
#include "book/joseki_file.h"

namespace {

// Copies what a stored record holds: the header, the line count, the valid lines and the tails. The lines
// past the count in `to` keep whatever they had.
void copy_record(const analysis_record& from, analysis_record& to) {
    to.side = from.side;
    to.header2 = from.header2;
    to.header3 = from.header3;
    to.line_count = from.line_count;
    std::copy_n(from.lines.begin(), from.line_count, to.lines.begin());
    to.tail1 = from.tail1;
    to.tail2 = from.tail2;
}

}  // namespace

analysis_cache::analysis_cache()
    : slots_(std::make_unique<slot[]>(SLOTS)), locks_(std::make_unique<std::mutex[]>((SLOTS - 1) / BLOCK_SLOTS + 1)) {
    keys_.reserve(LIMIT);
}

analysis_cache::find_result analysis_cache::find(const position_key& key, std::uint32_t& index,
                                                 std::unique_lock<std::mutex>& lock,
                                                 std::uint32_t* first_removed) const {
    if (first_removed) *first_removed = SLOTS;
    std::uint32_t i = home_slot(key);
    for (int n = 0; n < PROBE_SLOTS; ++n, i = (i + 1) % SLOTS) {
        std::unique_lock<std::mutex> block(block_lock(i));
        const slot& s = slots_[i];
        if (s.state == slot_state::free || (s.state == slot_state::used && s.key == key)) {
            index = i;
            lock = std::move(block);
            return s.state == slot_state::free ? find_result::free : find_result::found;
        }
        if (s.state == slot_state::removed && first_removed && *first_removed == SLOTS) *first_removed = i;
    }
    return find_result::full;
}

bool analysis_cache::insert(const position_key& key, const analysis_record& record) {
    if (record.line_count < 0 || record.line_count > analysis_record::MAX_LINES) return false;
    std::lock_guard<std::mutex> writers(counters_lock_);
    std::uint32_t index = SLOTS, removed = SLOTS;
    std::unique_lock<std::mutex> lock;
    const find_result r = find(key, index, lock, &removed);
    if (r != find_result::found) {
        if (keys_.size() >= LIMIT) return false;
        // A removed slot before the end of the walk is reused, so removing keys gives room back. Slots change
        // state only under the writers' lock, so the slot is still removed when its block is locked again.
        if (removed != SLOTS) {
            if (lock.owns_lock()) lock.unlock();
            index = removed;
            lock = std::unique_lock<std::mutex>(block_lock(index));
        } else if (r == find_result::full) {
            return false;
        }
        keys_.push_back(key);
    }
    slot& s = slots_[index];
    s.key = key;
    copy_record(record, s.record);
    s.state = slot_state::used;
    return true;
}

bool analysis_cache::contains(const position_key& key, analysis_record& out) const {
    std::uint32_t index;
    std::unique_lock<std::mutex> lock;
    if (find(key, index, lock) != find_result::found) return false;
    copy_record(slots_[index].record, out);
    return true;
}

bool analysis_cache::remove(const position_key& key) {
    std::lock_guard<std::mutex> writers(counters_lock_);
    std::uint32_t index;
    std::unique_lock<std::mutex> lock;
    if (find(key, index, lock) != find_result::found) return false;
    // Marked removed, not free: a key stored past this slot must still be found.
    slots_[index].state = slot_state::removed;
    keys_.erase(std::find(keys_.begin(), keys_.end(), key));
    return true;
}

void analysis_cache::clear() {
    std::lock_guard<std::mutex> writers(counters_lock_);
    for (std::uint32_t first = 0; first < SLOTS; first += BLOCK_SLOTS) {
        std::lock_guard<std::mutex> block(block_lock(first));
        for (std::uint32_t i = first; i < std::min(first + BLOCK_SLOTS, SLOTS); ++i) {
            slots_[i].state = slot_state::free;
            slots_[i].record = analysis_record{};  // gives the lines' texts back
        }
    }
    keys_.clear();
}

bool analysis_cache::entry_at(std::size_t index, analysis_summary& out) const {
    position_key key;
    {
        std::lock_guard<std::mutex> list(counters_lock_);
        if (index >= keys_.size()) return false;
        key = keys_[index];
    }
    std::uint32_t slot_index;
    std::unique_lock<std::mutex> lock;
    if (find(key, slot_index, lock) != find_result::found) return false;
    analysis_record record;
    copy_record(slots_[slot_index].record, record);
    lock.unlock();

    out.key_low = key.low;
    out.key_high = key.high;
    out.hand = key.hand;
    out.header = static_cast<std::int32_t>(static_cast<std::uint32_t>(record.header2) * 400u + 1u);  // no overflow trap
    // Line 0 of a record without lines is the reset line: value 0, null move.
    const analysis_line& first = record.lines[0];
    const bool negate = record.side == -1;
    out.value = !negate ? first.value
                : first.value == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max()
                                                                          : -first.value;
    out.move = first.move;
    return true;
}

std::size_t analysis_cache::key_count() const {
    std::lock_guard<std::mutex> list(counters_lock_);
    return keys_.size();
}

analysis_line& analysis_record_from_book(analysis_line& line, const std::string& text1, const std::string& text2,
                                         std::int32_t value, move_word move, const position_key& key,
                                         joseki_archive& archive, joseki_file& book) {
    line = analysis_line{};
    line.text1 = text1;
    line.text2 = text2;
    line.value = value;
    line.move = move;
    joseki_move_pair pair;
    if (book.get_move(key, move, pair)) {
        line.book_mark = static_cast<std::int32_t>(joseki_mark(pair.mark));
        line.book_weight = move_cost(pair.move) * 100 / 512;
    }
    joseki_archive_move archived;
    if (archive.find_move(key, move, archived)) {
        line.archive_number1 = static_cast<std::int32_t>(archived.first);
        line.archive_number2 = static_cast<std::int32_t>(archived.second);
    }
    return line;
}
