#include "records/kifu_array.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr std::uint32_t low21 = 0x1fffff;

std::unique_ptr<std::vector<kifu_entry>> copy_line(const std::unique_ptr<std::vector<kifu_entry>>& line) {
    return line ? std::make_unique<std::vector<kifu_entry>>(*line) : nullptr;
}


// The next element of a chain of alternatives: element 0 of an entry's alternatives, or nullptr.
const kifu_entry* next_in_chain(const kifu_entry& e) {
    return e.alternatives && !e.alternatives->empty() ? &e.alternatives->front() : nullptr;
}

}  // namespace

kifu_entry::kifu_entry(const kifu_entry& other) : kifu_move_info(other), move(other.move) {
    // Chains of alternatives can be as long as a record has variations: copy them level by level.
    std::vector<std::pair<const kifu_entry*, kifu_entry*>> pending{{&other, this}};
    while (!pending.empty()) {
        const auto [source, copy] = pending.back();
        pending.pop_back();
        if (!source->alternatives) continue;
        copy->alternatives = std::make_unique<std::vector<kifu_entry>>();
        copy->alternatives->reserve(source->alternatives->size());
        for (const kifu_entry& e : *source->alternatives) {
            kifu_entry& c = copy->alternatives->emplace_back(e.move);
            static_cast<kifu_move_info&>(c) = e;
        }
        for (std::size_t i = 0; i < source->alternatives->size(); ++i)
            pending.emplace_back(&(*source->alternatives)[i], &(*copy->alternatives)[i]);
    }
}

kifu_entry::~kifu_entry() {
    std::vector<std::unique_ptr<std::vector<kifu_entry>>> pending;
    if (alternatives) pending.push_back(std::move(alternatives));
    while (!pending.empty()) {
        std::unique_ptr<std::vector<kifu_entry>> line = std::move(pending.back());
        pending.pop_back();
        for (kifu_entry& e : *line)
            if (e.alternatives) pending.push_back(std::move(e.alternatives));
    }
}

kifu_entry& kifu_entry::operator=(const kifu_entry& other) {
    if (this != &other) *this = kifu_entry(other);
    return *this;
}

kifu_array::kifu_array(int handicap_code, int side) {
    clear();
    set_start(handicap_setup(handicap_code), side);
}

kifu_array::kifu_array(const kifu_array& other) { copy_from(other); }

kifu_array& kifu_array::operator=(const kifu_array& other) {
    if (this != &other) copy_from(other);
    return *this;
}

void kifu_array::copy_from(const kifu_array& other) {
    handicap = other.handicap;
    carried_word = other.carried_word;
    result_code = other.result_code;
    result_side = other.result_side;
    names_ = other.names_;
    start_ = other.start_;
    start_side_ = other.start_side_;
    current_ = other.current_;
    main_ = other.main_;
    saved_ = copy_line(other.saved_);
}

void kifu_array::clear() {
    start_ = handicap_setup(0);
    for (kifu_piece& p : start_) p.square = 0;
    start_side_ = 0;
    names_ = {"先手", "後手"};
    current_ = 0;
    main_.clear();
    main_.emplace_back();
    saved_.reset();
    handicap = handicap_other;
    result_code = -1;
    result_side = 0;
}

void kifu_array::set_start(const kifu_piece_list& pieces, int side) {
    start_ = pieces;
    start_side_ = side;
    handicap = handicap_code(pieces);
}

void kifu_array::append_move(move_word m) {
    kifu_entry e(m);
    if (saved_) {
        int n = 0;
        const kifu_entry* a = saved_->empty() ? nullptr : &saved_->front();
        for (; a && ((a->move ^ m) & low21) != 0; a = next_in_chain(*a)) ++n;
        if (a) {
            const int x = current_;
            restore_line();
            select_alternative(x + 1, n);
            current_ = x + 1;
            if (size() > x + 2) save_line(x + 2);
            return;
        }
        e.alternatives = std::move(saved_);
    }
    main_.push_back(std::move(e));
    ++current_;
}

kifu_entry* kifu_array::last() { return main_.empty() ? nullptr : &main_.back(); }

void kifu_array::set_info(const kifu_move_info& info) {
    if (kifu_entry* e = last()) static_cast<kifu_move_info&>(*e) = info;
}
void kifu_array::set_notation(const std::string& text) {
    if (kifu_entry* e = last()) e->notation = text;
}
void kifu_array::set_carried_word(std::uint32_t word) {
    if (kifu_entry* e = last()) e->carried_word = word;
}
void kifu_array::set_time(std::int32_t seconds) {
    if (kifu_entry* e = last()) e->time = seconds;
}
void kifu_array::set_value(int which, std::int32_t value) {
    if (kifu_entry* e = last(); e && (which == 0 || which == 1)) e->evals[which].value = value;
}
void kifu_array::set_pv(int which, const std::vector<std::string>& pv) {
    if (kifu_entry* e = last(); e && (which == 0 || which == 1)) e->evals[which].pv = pv;
}
void kifu_array::set_key(const std::array<std::uint32_t, 3>& key) {
    if (kifu_entry* e = last()) e->key = key;
}
void kifu_array::set_check(std::uint8_t check) {
    if (kifu_entry* e = last()) e->check = check;
}
void kifu_array::set_comment(const std::string& text) {
    if (kifu_entry* e = last()) e->comment = text;
}
void kifu_array::set_comment_at(int i, const std::string& text) {
    if (i >= 0 && i < size()) main_[i].comment = text;
}

int kifu_array::go(int mode, int i) {
    const int last_index = size() - 1;
    switch (mode) {
    case 0: current_ = 0; break;
    case 1: current_ = std::max(last_index, 0); break;
    case 2: if (current_ > 0) --current_; break;
    case 3: if (current_ < last_index) ++current_; break;
    case 4: if (i >= 0 && i <= last_index) current_ = i; break;
    default: break;
    }
    return current_;
}

std::optional<kifu_entry> kifu_array::current_entry() const {
    if (current_ < 0 || current_ >= size()) return std::nullopt;
    return main_[current_];
}

std::int32_t kifu_array::current_time() const { return current_ >= 0 && current_ < size() ? main_[current_].time : 0; }

std::int32_t kifu_array::current_value(int which) const {
    if (current_ < 0 || current_ >= size() || (which != 0 && which != 1)) return kifu_no_value;
    return main_[current_].evals[which].value;
}

std::vector<std::string> kifu_array::current_pv(int which) const {
    if (current_ < 0 || current_ >= size() || (which != 0 && which != 1)) return {};
    return main_[current_].evals[which].pv;
}

bool kifu_array::check_at(int i) const {
    if (i == -1) i = current_;
    return i >= 0 && i < size() && main_[i].check != 0;
}

bool kifu_array::key_at(int i, std::array<std::uint32_t, 3>& key) const {
    if (i == -1) i = current_;
    if (i < 0 || i >= size()) return false;
    key = main_[i].key;
    return true;
}

move_word kifu_array::move_at(int i) const { return i >= 0 && i < size() ? main_[i].move : 0; }

std::string kifu_array::comment_at(int i) const { return i >= 0 && i < size() ? main_[i].comment : std::string(); }

std::int32_t kifu_array::time_at(int i) const { return i > 0 && i < size() ? main_[i].time : 0; }

const kifu_entry& kifu_array::entry_at(int i) const { return main_[std::clamp(i, 0, size() - 1)]; }

kifu_entry& kifu_array::entry_at(int i) { return main_[std::clamp(i, 0, size() - 1)]; }

std::optional<kifu_entry> kifu_array::last_entry() const {
    if (main_.empty()) return std::nullopt;
    return main_.back();
}

bool kifu_array::has_alternatives() const {
    return std::any_of(main_.begin(), main_.end(), [](const kifu_entry& e) { return e.alternatives != nullptr; });
}

bool kifu_array::save_line(int i) {
    int cut = -1;
    if (saved_) {
        cut = size();
        restore_line();
    }
    if (i <= 0 || i >= size()) {
        if (cut >= 0) save_line(cut);
        return false;
    }
    saved_ = std::make_unique<std::vector<kifu_entry>>(std::make_move_iterator(main_.begin() + i),
                                                       std::make_move_iterator(main_.end()));
    main_.erase(main_.begin() + i, main_.end());
    current_ = size() - 1;
    return true;
}

bool kifu_array::restore_line() {
    if (!saved_) return false;
    std::move(saved_->begin(), saved_->end(), std::back_inserter(main_));
    saved_.reset();
    current_ = size() - 1;
    return true;
}

bool kifu_array::select_alternative(int i, int n) {
    int cut = -1, x = current_;
    if (saved_) {
        cut = size();
        restore_line();
    }
    const auto resave = [&] {
        if (cut >= 0) {
            save_line(cut);
            current_ = x;
        }
    };
    if (i < 0 || i >= size() || (cut >= 0 && i > 0 && i <= x)) {
        resave();
        return false;
    }
    if (i == 0 || n <= 0) {
        resave();
        return true;
    }
    int length = 0;
    for (const kifu_entry* e = &main_[i]; e; e = next_in_chain(*e)) ++length;
    if (n >= length) {
        resave();
        return false;
    }
    // T: the tail from i, chain element 0. P: the array of element n - 1, whose first entry owns element n's Q.
    auto t = std::make_unique<std::vector<kifu_entry>>(std::make_move_iterator(main_.begin() + i),
                                                       std::make_move_iterator(main_.end()));
    main_.erase(main_.begin() + i, main_.end());
    std::vector<kifu_entry>* p = t.get();
    for (int k = 1; k < n; ++k) p = p->front().alternatives.get();
    std::unique_ptr<std::vector<kifu_entry>> q = std::move(p->front().alternatives);
    std::vector<kifu_entry>* end = q.get();
    while (next_in_chain(end->front())) end = end->front().alternatives.get();
    end->front().alternatives = std::move(t);
    std::move(q->begin(), q->end(), std::back_inserter(main_));
    current_ = std::min(current_, size() - 1);
    return true;
}

int kifu_array::find_alternative(move_word m, const kifu_entry& entry) {
    int n = 0;
    for (const kifu_entry* e = &entry; e; e = next_in_chain(*e), ++n)
        if (((e->move ^ m) & low21) == 0) return n;
    return -1;
}

void kifu_array::truncate(int i) {
    if (i < -1 || i >= size()) return;
    if (i != -1) current_ = i;
    if (current_ < 0 || current_ >= size()) return;
    if (saved_ && current_ != size() - 1) {
        const int keep = current_;
        restore_line();
        current_ = keep;
    }
    main_.erase(main_.begin() + current_ + 1, main_.end());
}
