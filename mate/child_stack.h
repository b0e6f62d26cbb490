#pragma once
// The children of the nodes on a depth-first search's path, each node's in one run of consecutive records above
// those of the nodes before it: the walks over a node's children read memory in order, and the records are reused
// from node to node and kept from search to search. The records stand in blocks that never move, so a child's
// record stays where it is while its node lives, whatever the nodes below it add.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

// `Block` records a block; a run that starts with fewer than `Room` left in its block starts in the next one
// instead (a longer run is moved there when it reaches the block's end, while its node is still adding).
template <class Record, int Block = 8192, int Room = 640>
class child_stack {
public:
    static_assert(Room > 0 && Room <= Block);

    child_stack() = default;
    child_stack(const child_stack&) = delete;
    child_stack& operator=(const child_stack&) = delete;

    // A node's children: a run opened at the top of the stack, in the order they were added. The stack goes
    // back to where it stood when the run goes; runs close in the reverse order of their opening.
    class run {
    public:
        explicit run(child_stack& stack) : stack_(stack), block_(stack.block_), top_(stack.top_), end_(stack.end_) {
            if (stack_.end_ - stack_.top_ < Room) stack_.enter_block(stack_.block_ + 1);
            first_ = last_ = stack_.top_;
        }
        ~run() {
            stack_.block_ = block_;
            stack_.top_ = top_;
            stack_.end_ = end_;
        }
        run(const run&) = delete;
        run& operator=(const run&) = delete;

        Record* begin() const { return first_; }
        Record* end() const { return last_; }
        std::ptrdiff_t size() const { return last_ - first_; }
        // Appends a record, its fields unset, and returns it. The records added
        // before may move while the node adds; a run whose node has opened a run of its own adds no more.
        Record* push_back() {
            if (last_ == stack_.end_) move_to_next_block();
            Record* r = last_++;
            stack_.top_ = last_;
            return r;
        }
        // Removes the record `r`, those after it moving up one place in order.
        void erase(Record* r) {
            std::copy(r + 1, last_, r);
            stack_.top_ = --last_;
        }

    private:
        // Out of line, as enter_block.
        [[gnu::noinline]] void move_to_next_block() {
            const std::ptrdiff_t n = last_ - first_;
            Record* const from = first_;
            stack_.enter_block(stack_.block_ + 1);
            first_ = std::copy(from, from + n, stack_.top_) - n;
            last_ = first_ + n;
            stack_.top_ = last_;
        }

        child_stack& stack_;
        int block_;
        Record* top_;
        Record* end_;
        Record* first_;
        Record* last_;
    };

    // Blocks allocated so far (they are kept until the stack goes).
    int blocks() const { return static_cast<int>(blocks_.size()); }

private:
    // Makes block `index` the current one, with the top at its start. Out of line: it runs once in many nodes,
    // and inlined, its allocation would make every caller keep more registers at every child it adds.
    [[gnu::noinline]] void enter_block(int index) {
        // Not cleared: a node writes each record it adds before any read.
        if (index == static_cast<int>(blocks_.size()))
            blocks_.push_back(std::make_unique_for_overwrite<Record[]>(Block));
        block_ = index;
        top_ = blocks_[index].get();
        end_ = top_ + Block;
    }

    std::vector<std::unique_ptr<Record[]>> blocks_;
    int block_ = -1;
    Record* top_ = nullptr;
    Record* end_ = nullptr;
};
