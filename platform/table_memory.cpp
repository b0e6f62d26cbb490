#include "platform/table_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace {
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
}

void table_memory_release::operator()(void* p) const {
    if (p != nullptr) munmap(p, bytes);
}

std::unique_ptr<void, table_memory_release> allocate_table_memory(std::size_t bytes) {
    const std::size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    // Mapped one huge page larger, then trimmed to a huge-page boundary at both ends.
    void* raw = mmap(nullptr, rounded + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = start + rounded + HUGE_PAGE;
    if (end > aligned + rounded) munmap(reinterpret_cast<void*>(aligned + rounded), end - (aligned + rounded));
    void* p = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(p, rounded, MADV_HUGEPAGE);  // a request only: without huge pages the table works as before
#endif
    return std::unique_ptr<void, table_memory_release>(p, table_memory_release{rounded});
}

void advise_huge_pages(void* p, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (start + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    const std::uintptr_t last = (start + bytes) / HUGE_PAGE * HUGE_PAGE;
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}
