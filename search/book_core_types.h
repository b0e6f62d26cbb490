#pragma once
// Stand-ins for the position core's key and move-value list until core/ is in the tree; the books only need
// the three key words and a list of {move word, value word} pairs.
#include <cstdint>
#include <vector>

struct position_key {
    uint32_t low = 0;
    uint32_t high = 0;
    uint32_t hand = 0;
    bool operator==(const position_key&) const = default;
};

struct move_value {
    uint32_t move;
    uint32_t value;
};

class move_value_list {
public:
    void push_back(uint32_t move, uint32_t value) { items_.push_back({move, value}); }
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }
    void clear() { items_.clear(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<move_value> items_;
};
