/*
 * Manages two growable blocks of C heap memory, each with a top pointer and an end set a margin
 * before the true end. Allocation starts them empty, and growth keeps the contents and top's
 * offset. Failures throw before any member changes, so the old block stays usable.
 */
#include "core/journal.h"

#include <cstdlib>
#include <cstring>

#include "platform/errors.h"

stack::~stack() { std::free(begin); }

// The new block is obtained before the old one is freed. A size within the margin is refused, as
// end would not lie past begin.
void stack::alloc(std::uint32_t words, std::uint32_t keep_margin) {
    auto* block = static_cast<std::uint32_t*>(std::calloc(words, sizeof(std::uint32_t)));
    if (block == nullptr || words <= keep_margin) {
        std::free(block);
        throw alloc_error("cannot allocate memory in stack::alloc()");
    }
    std::free(begin);
    begin = block;
    capacity = words;
    margin = keep_margin;
    end = begin + (capacity - margin);
    top = begin;
}

// The block may move, so addresses taken into it earlier become stale. Added words are zeroed here
// because std::realloc leaves them unset.
void stack::realloc(std::uint32_t words) {
    const std::size_t offset = static_cast<std::size_t>(top - begin);
    if (words <= margin || offset > words) throw alloc_error("cannot allocate memory in stack::realloc()");
    auto* block = static_cast<std::uint32_t*>(std::realloc(begin, std::size_t(words) * sizeof(std::uint32_t)));
    if (block == nullptr) throw alloc_error("cannot allocate memory in stack::realloc()");
    if (words > capacity) std::memset(block + capacity, 0, std::size_t(words - capacity) * sizeof(std::uint32_t));
    begin = block;
    capacity = words;
    end = begin + (capacity - margin);
    top = begin + offset;
}

pointer_stack::~pointer_stack() { std::free(begin); }

void pointer_stack::alloc(std::uint32_t pairs) {
    auto* block = static_cast<journal_pair*>(std::calloc(pairs, sizeof(journal_pair)));
    if (block == nullptr || pairs <= MARGIN_PAIRS) {
        std::free(block);
        throw alloc_error("cannot allocate memory in pointer_stack::alloc()");
    }
    std::free(begin);
    begin = block;
    capacity = pairs;
    end = begin + (capacity - MARGIN_PAIRS);
    top = begin;
}

// Also works on an unallocated journal: capacity 0 grows to 4096 pairs, with end at 3072.
void pointer_stack::sp_realloc() {
    const std::size_t offset = static_cast<std::size_t>(top - begin);
    std::size_t grown = std::size_t(capacity) * 2;
    if (grown < 4 * std::size_t(MARGIN_PAIRS)) grown = 4 * std::size_t(MARGIN_PAIRS);
    if (grown > 0xffffffffu) throw alloc_error("cannot allocate memory in pointer_stack::sp_realloc()");
    auto* block = static_cast<journal_pair*>(std::realloc(begin, grown * sizeof(journal_pair)));
    if (block == nullptr) throw alloc_error("cannot allocate memory in pointer_stack::sp_realloc()");
    begin = block;
    capacity = static_cast<std::uint32_t>(grown);
    end = begin + (capacity - MARGIN_PAIRS);
    top = begin + offset;
}
