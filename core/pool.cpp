#include "core/pool.h"

#include <cstdlib>

#include "platform/errors.h"

namespace {

// A block starts with one header holding the previous block, aligned for any node.
constexpr std::size_t HEADER = alignof(std::max_align_t) > sizeof(void*) ? alignof(std::max_align_t) : sizeof(void*);

std::size_t round_object_size(std::size_t node_size) {
    const std::size_t a = alignof(void*);
    std::size_t size = node_size < sizeof(void*) ? sizeof(void*) : node_size;
    return (size + a - 1) / a * a;
}

}  // namespace

pool_row worker_pools[MAX_THREAD_INDEX];

pool::~pool() {
    void* block = blocks;
    while (block != nullptr) {
        void* previous = *static_cast<void**>(block);
        std::free(block);
        block = previous;
    }
}

void* pool::alloc(std::size_t node_size) {
    if (object_size == 0) object_size = round_object_size(node_size);
    auto* block = static_cast<unsigned char*>(std::calloc(1, HEADER + object_size * BLOCK_OBJECTS));
    if (block == nullptr) throw alloc_error("cannot allocate memory in pool::alloc()");
    *reinterpret_cast<void**>(block) = blocks;
    blocks = block;
    ++block_count;
    unsigned char* objects = block + HEADER;
    for (int i = 1; i < BLOCK_OBJECTS; ++i) give_back(objects + std::size_t(i) * object_size);
    return objects;
}

