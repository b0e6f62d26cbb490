#include "book/joban_hash.h"

#include "platform/debug_log.h"
#include "book/joseki_merger.h"

namespace {

bool same_key(const joban_position* p, const position_key& key) {
    return p->key_low == key.low && p->key_high == key.high && p->hand == key.hand;
}

}  // namespace

joban_hash::joban_hash(uint32_t buckets) { init(buckets); }

joban_hash::joban_hash(const joban_hash& other) {
    init(other.bucket_count());
    copy_content(other);
}

joban_hash& joban_hash::operator=(const joban_hash& other) {
    if (this == &other) return *this;
    if (other.bucket_count() == bucket_count())
        clear();
    else
        init(other.bucket_count());
    copy_content(other);
    return *this;
}

void joban_hash::init(uint32_t buckets) {
    buckets_.assign(buckets == 0 ? 1 : buckets, nullptr);
    clear();
}

void joban_hash::clear() {
    std::fill(buckets_.begin(), buckets_.end(), nullptr);
    positions_ = 0;
    position_pool_ = std::make_unique<joban_pool<joban_position>>();
    move_pool_ = std::make_unique<joban_pool<joban_move>>();
}

// Positions and moves keep their chain order, so that a copy exports exactly as the original.
void joban_hash::copy_content(const joban_hash& other) {
    for (size_t b = 0; b < other.buckets_.size(); ++b) {
        joban_position** link = &buckets_[b];
        for (const joban_position* p = other.buckets_[b]; p; p = p->next) {
            joban_position* q = position_pool_->take();
            *q = {p->key_low, p->key_high, p->hand, nullptr, nullptr};
            joban_move** move_link = &q->first;
            for (const joban_move* m = p->first; m; m = m->next) {
                joban_move* copy = move_pool_->take();
                *copy = *m;
                copy->next = nullptr;
                *move_link = copy;
                move_link = &copy->next;
            }
            *link = q;
            link = &q->next;
        }
    }
    positions_ = other.positions_;
}

joban_position* joban_hash::find_position(const position_key& key) const {
    joban_position* p = buckets_[joseki_file::bucket_of(key, bucket_count())];
    while (p && !same_key(p, key)) p = p->next;
    return p;
}

bool joban_hash::add(const position_key& key, const joseki_move_pair& pair) {
    joban_position* p = find_position(key);
    if (!p) {
        joban_position*& head = buckets_[joseki_file::bucket_of(key, bucket_count())];
        p = position_pool_->take();
        *p = {key.low, key.high, key.hand, head, nullptr};
        head = p;
        ++positions_;
    }
    joban_move** link = &p->first;
    while (*link && !joseki_same_move((*link)->move, pair.move)) link = &(*link)->next;
    if (!*link) *link = move_pool_->take();  // a new move starts with zero count and statistics
    (*link)->move = pair.move;
    (*link)->mark = pair.mark;
    return true;
}

joban_move* joban_hash::find_move(const position_key& key, uint32_t move) {
    joban_position* p = find_position(key);
    joban_move* m = p ? p->first : nullptr;
    while (m && !joseki_same_move(m->move, move)) m = m->next;
    return m;
}

bool joban_hash::remove_move(const position_key& key, uint32_t move) {
    joban_position** position_link = &buckets_[joseki_file::bucket_of(key, bucket_count())];
    while (*position_link && !same_key(*position_link, key)) position_link = &(*position_link)->next;
    joban_position* p = *position_link;
    if (!p) return false;
    joban_move** link = &p->first;
    while (*link && !joseki_same_move((*link)->move, move)) link = &(*link)->next;
    joban_move* m = *link;
    if (!m) return false;
    *link = m->next;
    move_pool_->give_back(m);
    if (!p->first) {
        *position_link = p->next;
        position_pool_->give_back(p);
        --positions_;
    }
    return true;
}

bool joban_hash::list_moves(const position_key& key, move_value_list& out) const {
    const joban_position* p = find_position(key);
    if (!p) return false;
    for (const joban_move* m = p->first; m; m = m->next) out.push_back(m->move, m->mark);
    return true;
}

bool joban_hash::collect_moves(const position_key& key, std::vector<joban_move>& out) const {
    const joban_position* p = find_position(key);
    if (!p) return false;
    for (const joban_move* m = p->first; m; m = m->next) {
        out.push_back(*m);
        out.back().next = nullptr;
    }
    return true;
}

void joban_hash::prepare_export(bool high_share, bool low_share) {
    for (joban_position* head : buckets_) {
        for (joban_position* p = head; p; p = p->next) {
            if (high_share || low_share) {
                for (joban_move* m = p->first; m; m = m->next) {
                    const uint32_t* s = m->stats;
                    uint64_t total = uint64_t(s[0]) + s[2] + s[4] + s[6];
                    if (total == 0) continue;
                    uint64_t share = (uint64_t(s[0]) + s[2]) * 100 / total;
                    if ((low_share && share < 11) || (high_share && share > 89))
                        m->mark = 2u << 30 | (m->mark & joseki_flag_mask);
                }
            }
            std::vector<uint32_t> weights;
            for (joban_move* m = p->first; m; m = m->next)
                if (m->mark < joseki_marked) weights.push_back(m->count);
            uint64_t sum = 0;
            for (uint32_t w : weights) sum += w;
            if (sum == 0) continue;
            normalize_book_weights(weights);
            size_t i = 0;
            for (joban_move* m = p->first; m; m = m->next)
                if (m->mark < joseki_marked) m->move = joseki_with_weight(m->move, weights[i++]);
        }
    }
}

bool joban_hash::export_book(const std::string& path) const {
    joseki_temp temp(path);
    joseki_file book;
    if (!temp.ok() || !book.create(temp.path(), bucket_count())) return false;
    uint64_t positions = 0;
    uint64_t moves = 0;
    for (const joban_position* head : buckets_) {
        for (const joban_position* p = head; p; p = p->next) {
            ++positions;
            for (const joban_move* m = p->first; m; m = m->next) {
                if (!book.add_move({p->key_low, p->key_high, p->hand}, {m->move, m->mark})) return false;
                ++moves;
            }
        }
    }
    GetDebugDialog() << static_cast<unsigned long long>(positions) << "局面分, " << static_cast<unsigned long long>(moves)
                     << "手の序盤ハッシュを セーブしました♪" << std::endl;
    return book.close() && temp.publish(false);
}
