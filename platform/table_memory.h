#pragma once
// Memory for the large hash tables of the searches: zeroed, and on Linux backed by huge pages where the system
// grants them on request, so that a random probe costs one translation miss fewer (a table of hundreds of
// megabytes spans far more 4 KB pages than the processor's translation cache holds).
#include <cstddef>
#include <memory>

struct table_memory_release {
    std::size_t bytes = 0;
    void operator()(void* p) const;
};

// `bytes` of zeroed memory aligned to at least 64 bytes, every page backed before it returns; throws
// std::bad_alloc when memory is short.
std::unique_ptr<void, table_memory_release> allocate_table_memory(std::size_t bytes);

// Asks for huge pages under the whole 2 MB pages inside [p, p + bytes) of memory not yet touched (a large
// static array), for the same reason. A request only: without it the memory works as before.
void advise_huge_pages(void* p, std::size_t bytes);
