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

// `bytes` of zeroed memory aligned to at least 64 bytes; throws std::bad_alloc when the system refuses the
// mapping. Its pages are backed by the system at their first stores, not here: a program opened to read a
// record never holds the memory of tables it does not search with. (Backing them all at once, here or on a
// thread of its own beside the first search, cost that search more than the pages it faults in itself:
// bench/search/first_think.)
std::unique_ptr<void, table_memory_release> allocate_table_memory(std::size_t bytes);

// Asks for huge pages under the whole 2 MB pages inside [p, p + bytes) of memory not yet touched (a large
// static array), for the same reason. A request only: without it the memory works as before.
void advise_huge_pages(void* p, std::size_t bytes);
