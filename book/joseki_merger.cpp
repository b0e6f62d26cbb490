#include "book/joseki_merger.h"

#include <sys/stat.h>

#include <algorithm>
#include <numeric>

void normalize_book_weights(std::vector<uint32_t>& weights) {
    if (weights.empty()) return;
    const uint64_t sum = std::accumulate(weights.begin(), weights.end(), uint64_t{0});
    if (sum == 0) {
        for (uint32_t& w : weights) w = static_cast<uint32_t>(512 / weights.size());
        return;
    }
    int64_t total = 0;
    for (uint32_t& w : weights) {
        w = std::max(1u, static_cast<uint32_t>(double(w) * 512.0 / double(sum) + 0.5));
        total += w;
    }
    std::vector<uint32_t> steps(weights.size(), 0);
    while (total != 512) {
        const bool down = total > 512;
        size_t pick = weights.size();
        for (size_t i = 0; i < weights.size(); ++i) {
            // A weight already at 0 cannot give another unit.
            if (down && weights[i] == 0) continue;
            if (pick == weights.size() || weights[i] / (1 + steps[i]) > weights[pick] / (1 + steps[pick])) pick = i;
        }
        weights[pick] += down ? -1 : 1;
        ++steps[pick];
        total += down ? -1 : 1;
    }
}

joseki_merger::joseki_merger() = default;

joseki_merger::~joseki_merger() {
    if (temp_) abort();
}

bool joseki_merger::open(const std::string& path_a, const std::string& path_b, const std::string& path_out,
                         int share) {
    struct stat st;
    if (temp_ || share < 0 || share > 100 || path_out.empty() || ::stat(path_out.c_str(), &st) == 0) return false;
    temp_ = std::make_unique<joseki_temp>(path_out);
    if (!temp_->ok() || !a_.open(path_a, 0) || !b_.open(path_b, 0) || !out_.create(temp_->path(), output_buckets)) {
        abort();
        return false;
    }
    share_ = share;
    cursor_a_ = cursor_b_ = merged_ = 0;
    done_ = failed_ = false;
    return true;
}

bool joseki_merger::add_all(const position_key& key, const std::vector<joseki_move_pair>& moves) {
    for (const joseki_move_pair& m : moves) {
        if (!out_.add_move(key, m)) return false;
    }
    return true;
}

// A's moves, mixed with B's when B has the position, go to the output.
void joseki_merger::merge_position(const position_key& key) {
    std::vector<joseki_move_pair> la, lb;
    a_.find_moves(key, la);  // a failed read counts as an absent position
    b_.find_moves(key, lb);
    if (!lb.empty()) {
        std::vector<uint32_t> wa(la.size()), wb(lb.size());
        for (size_t i = 0; i < la.size(); ++i)
            wa[i] = la[i].mark < joseki_marked ? joseki_weight(la[i].move) * share_ / 100 : joseki_weight(la[i].move);
        for (size_t i = 0; i < lb.size(); ++i)
            wb[i] = lb[i].mark < joseki_marked ? joseki_weight(lb[i].move) * (100 - share_) / 100 : joseki_weight(lb[i].move);
        for (size_t j = 0; j < lb.size(); ++j) {
            auto same = [&](const joseki_move_pair& m) { return joseki_same_move(m.move, lb[j].move); };
            auto it = std::find_if(la.begin(), la.end(), same);
            if (it == la.end()) {
                la.push_back(lb[j]);
                wa.push_back(wb[j]);
                continue;
            }
            size_t i = static_cast<size_t>(it - la.begin());
            uint32_t mark_a = joseki_mark(la[i].mark);
            uint32_t mark_b = joseki_mark(lb[j].mark);
            uint32_t mark = mark_a;
            if (mark_b == 1 || (mark_b == 2 && mark_a == 0)) mark = mark_b;
            la[i].mark = mark << 30 | ((la[i].mark | lb[j].mark) & joseki_flag_mask);
            if (mark == 0) wa[i] += wb[j];
        }
        std::vector<uint32_t> unmarked;
        for (size_t i = 0; i < la.size(); ++i)
            if (la[i].mark < joseki_marked) unmarked.push_back(wa[i]);
        normalize_book_weights(unmarked);
        for (size_t i = 0, k = 0; i < la.size(); ++i) {
            la[i].move = joseki_with_weight(la[i].move, la[i].mark < joseki_marked ? unmarked[k++] : wa[i]);
        }
        ++merged_;
    }
    if (!add_all(key, la)) failed_ = true;
    ++merged_;
}

int joseki_merger::merge() {
    if (!temp_ || failed_) return -1;
    if (done_) return 0;
    if (cursor_a_ < a_.bucket_count()) {
        uint32_t end = std::min(a_.bucket_count(), cursor_a_ + slice);
        for (; cursor_a_ < end && !failed_; ++cursor_a_) {
            std::vector<joseki_node> nodes;
            a_.list_bucket(cursor_a_, nodes);
            for (const joseki_node& n : nodes) merge_position({n.key_low, n.key_high, n.hand});
        }
    } else {
        uint32_t end = std::min(b_.bucket_count(), cursor_b_ + slice);
        for (; cursor_b_ < end && !failed_; ++cursor_b_) {
            std::vector<joseki_node> nodes;
            b_.list_bucket(cursor_b_, nodes);
            for (const joseki_node& n : nodes) {
                position_key key{n.key_low, n.key_high, n.hand};
                std::vector<joseki_move_pair> la, lb;
                if (a_.find_moves(key, la) || !b_.find_moves(key, lb)) continue;
                if (!add_all(key, lb)) failed_ = true;
                ++merged_;
            }
        }
        done_ = cursor_b_ >= b_.bucket_count();
    }
    // The merge is never rolled back: each slice is made permanent.
    if (failed_ || !out_.commit()) {
        failed_ = true;
        return -1;
    }
    return done_ ? 0 : 1;
}

int joseki_merger::progress() const {
    uint64_t positions = uint64_t(a_.position_count()) + b_.position_count();
    uint64_t merged = positions == 0 ? (cursor_a_ >= a_.bucket_count() ? 76 : 0) : uint64_t(merged_) * 76 / positions;
    uint64_t scanned = b_.bucket_count() == 0 ? 0 : uint64_t(cursor_b_) * 20 / b_.bucket_count();
    return static_cast<int>(merged + scanned);
}

bool joseki_merger::close() {
    if (!temp_) return false;
    bool ok = done_ && !failed_;
    a_.close();
    b_.close();
    ok = out_.close() && ok;
    // Published only now, and never over a file that appeared meanwhile.
    ok = ok && temp_->publish(true);
    temp_.reset();
    return ok;
}

void joseki_merger::abort() {
    if (a_.is_open()) a_.close();
    if (b_.is_open()) b_.close();
    if (out_.is_open()) out_.close();
    temp_.reset();
}
