#pragma once
// Per-thread object pools and the pooled move lists built on them. List nodes never come from the
// general heap: each node kind has one pool per thread index 0..8, growing by blocks of 128 objects.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "core/types.h"

class pool {
public:
    static constexpr int BLOCK_OBJECTS = 128;

    pool() = default;
    pool(const pool&) = delete;
    pool& operator=(const pool&) = delete;
    ~pool();

    // Allocates a zeroed block of 128 objects of `node_size` bytes, chains objects 1..127 onto the
    // free list and returns object 0; throws alloc_error "cannot allocate memory in pool::alloc()".
    void* alloc(std::size_t node_size);

    // Takes one object: the free head, else a fresh block.
    void* take(std::size_t node_size) {
        if (free_head != nullptr) {
            void* node = free_head;
            free_head = *static_cast<void**>(node);
            return node;
        }
        return alloc(node_size);
    }
    // Returns one object to the free list.
    void give_back(void* node) {
        *static_cast<void**>(node) = free_head;
        free_head = node;
    }
    // Returns a chain linked through each object's first word, from `first` to `last`, in two writes.
    void give_back_chain(void* first, void* last) {
        *static_cast<void**>(last) = free_head;
        free_head = first;
    }

    void* free_head = nullptr;  // free objects are chained through their first word
    void* blocks = nullptr;     // every block, chained through a header word, used only to free them
    int block_count = 0;
    std::size_t object_size = 0;
};

// The node kinds that have pools; each has one pool per thread index.
enum class pool_family : int {
    move_list = 0,   // move generation, search, mate solvers, think control
    move_list2,      // search move ordering, searcher set-up, move-prediction model
    move_list3,      // move-prediction model
    move_list4,      // df-pn mate solver
    move_value_list, // books, merger, root probe, book and collection windows
    job,             // search worker job records
    count
};

constexpr int MAX_THREAD_INDEX = 8;

// One thread's pools, starting on a cache line of their own: the free heads change at every list node taken or
// given back, and a line shared with the next worker's row would pass between the two cores each time.
struct alignas(64) pool_row {
    pool family[static_cast<int>(pool_family::count)];
};

// The search workers' pools, by thread index 1..8.
extern pool_row worker_pools[MAX_THREAD_INDEX];

// The pool of one node kind of the thread index 0, which is thread_local: every thread that is not a search
// worker gets its own. Inline, as get_pool: the mate solvers run on index 0 and take a list at every node.
inline pool& thread_zero_pool(pool_family family) {
    thread_local pool_row pools;
    return pools.family[static_cast<int>(family)];
}

// The pool of one node kind for one thread index 0..8 (others count as 0). Inline: every list takes one.
inline pool& get_pool(pool_family family, int thread_index) {
    if (thread_index <= 0 || thread_index > MAX_THREAD_INDEX) return thread_zero_pool(family);
    return worker_pools[thread_index - 1].family[static_cast<int>(family)];
}

struct list_node {
    list_node* next;
    list_node* previous;
    move_word move;
};

struct value_list_node {
    value_list_node* next;
    value_list_node* previous;
    move_word move;
    std::int32_t value;
};

// A circular doubly linked list through a sentinel, whose nodes come from the pool of its thread index.
// Only the thread of that index may use it. The destructor returns the nodes to the pool.
template <class Node, pool_family Family>
class pooled_list {
public:
    using node_type = Node;

    // Binds to the pool of `thread_index`; empty.
    explicit pooled_list(int thread_index = 0)
        : pool_(&get_pool(Family, thread_index)), thread_index_(thread_index) {
        reset_sentinel();
    }
    pooled_list(const pooled_list&) = delete;
    pooled_list& operator=(const pooled_list&) = delete;
    ~pooled_list() { release(); }

    int thread_index() const { return thread_index_; }
    Node* sentinel() { return &sentinel_; }
    const Node* sentinel() const { return &sentinel_; }
    Node* first() const { return sentinel_.next; }
    bool empty() const { return sentinel_.next == &sentinel_; }
    // Number of nodes (walks the list).
    std::size_t size() const {
        std::size_t n = 0;
        for (const Node* p = sentinel_.next; p != &sentinel_; p = p->next) ++n;
        return n;
    }

    // Appends a node holding the move (and value, for value lists) at the tail; returns it.
    Node* push_back(move_word move, std::int32_t value = 0) { return insert_before(&sentinel_, move, value); }
    // Links a node holding the move at the head; returns it.
    Node* push_front(move_word move, std::int32_t value = 0) { return insert_before(sentinel_.next, move, value); }
    // Links a new node holding the move before `position` (a node of this list or the sentinel); returns it.
    Node* insert_before(Node* position, move_word move, std::int32_t value = 0) {
        Node* node = static_cast<Node*>(pool_->take(sizeof(Node)));
        node->move = move;
        if constexpr (requires { node->value; }) node->value = value;
        (void)value;
        node->next = position;
        node->previous = position->previous;
        position->previous->next = node;
        position->previous = node;
        return node;
    }
    // Unlinks one node and returns it to the pool; returns the node that followed it.
    Node* erase(Node* node) {
        Node* following = node->next;
        node->previous->next = following;
        following->previous = node->previous;
        pool_->give_back(node);
        return following;
    }
    // Empties this list, then appends copies of the other's nodes in order from this list's own pool.
    template <class OtherList>
    void assign(const OtherList& other) {
        clear();
        for (const auto* p = other.first(); p != other.sentinel(); p = p->next) {
            if constexpr (requires { p->value; }) push_back(p->move, p->value);
            else push_back(p->move);
        }
    }
    // Returns every node to the pool in one splice and empties the list.
    void clear() {
        release();
    }
    // The same splice; the list stays valid and empty, so a later clear or the destructor is harmless.
    void release() {
        if (!empty()) pool_->give_back_chain(sentinel_.next, sentinel_.previous);
        reset_sentinel();
    }

    // Appends at the tail through local copies of the pool's free head and the list's tail, written back when it
    // ends: the compiler cannot tell a node's words from the pool's or the sentinel's, and would otherwise load and
    // store them around every node. Nothing else may read or change the list or its pool while an appender lives.
    class appender {
    public:
        explicit appender(pooled_list& list)
            : list_(list), tail_(list.sentinel_.previous), free_(list.pool_->free_head) {}
        appender(const appender&) = delete;
        appender& operator=(const appender&) = delete;
        ~appender() {
            tail_->next = &list_.sentinel_;
            list_.sentinel_.previous = tail_;
            list_.pool_->free_head = free_;
        }

        void push_back(move_word move, std::int32_t value = 0) {
            Node* node;
            if (free_ != nullptr) {
                node = static_cast<Node*>(free_);
                free_ = *static_cast<void**>(free_);
            } else {
                list_.pool_->free_head = nullptr;
                node = static_cast<Node*>(list_.pool_->alloc(sizeof(Node)));
                free_ = list_.pool_->free_head;
            }
            node->move = move;
            if constexpr (requires { node->value; }) node->value = value;
            (void)value;
            node->previous = tail_;
            tail_->next = node;
            tail_ = node;
        }

    private:
        pooled_list& list_;
        Node* tail_;
        void* free_;
    };

    class iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = Node;
        using difference_type = std::ptrdiff_t;
        using pointer = Node*;
        using reference = Node&;
        iterator() = default;
        explicit iterator(Node* n) : n_(n) {}
        Node& operator*() const { return *n_; }
        Node* operator->() const { return n_; }
        iterator& operator++() { n_ = n_->next; return *this; }
        iterator operator++(int) { iterator t = *this; n_ = n_->next; return t; }
        iterator& operator--() { n_ = n_->previous; return *this; }
        iterator operator--(int) { iterator t = *this; n_ = n_->previous; return t; }
        bool operator==(const iterator&) const = default;
        Node* node() const { return n_; }
    private:
        Node* n_ = nullptr;
    };
    iterator begin() const { return iterator(sentinel_.next); }
    iterator end() const { return iterator(const_cast<Node*>(&sentinel_)); }

private:
    void reset_sentinel() {
        sentinel_.next = &sentinel_;
        sentinel_.previous = &sentinel_;
        sentinel_.move = 0;
        if constexpr (requires { sentinel_.value; }) sentinel_.value = 0;
    }

    pool* pool_;
    int thread_index_;
    Node sentinel_;
};

// The engine's list of move words.
using move_list = pooled_list<list_node, pool_family::move_list>;
// Lists of {move, value}: book moves with weights, candidate moves with values.
using move_value_list = pooled_list<value_list_node, pool_family::move_value_list>;
