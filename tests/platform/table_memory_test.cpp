#include "platform/table_memory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Sizes below, at and across the huge-page boundary the allocation rounds to and trims at: every byte asked
// for must be zero, writable and stay separate from the other allocations' bytes.
TEST(TableMemory, ZeroedAlignedAndWritableToTheLastByte) {
    const std::size_t sizes[] = {1, 4096, (std::size_t{2} << 20) - 1, std::size_t{2} << 20,
                                 (std::size_t{5} << 20) + 36};
    for (const std::size_t bytes : sizes) {
        auto a = allocate_table_memory(bytes);
        auto b = allocate_table_memory(bytes);
        auto* pa = static_cast<unsigned char*>(a.get());
        auto* pb = static_cast<unsigned char*>(b.get());
        ASSERT_NE(pa, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pa) % 64, 0u) << bytes;
        EXPECT_EQ(pa[0], 0) << bytes;
        EXPECT_EQ(pa[bytes / 2], 0) << bytes;
        EXPECT_EQ(pa[bytes - 1], 0) << bytes;
        std::memset(pa, 0xab, bytes);
        EXPECT_EQ(pb[0], 0) << bytes;
        EXPECT_EQ(pb[bytes - 1], 0) << bytes;
        EXPECT_EQ(pa[bytes - 1], 0xab) << bytes;
    }
}

// Pages resident out of the first `bytes` of a table.
std::size_t resident_pages(const std::unique_ptr<void, table_memory_release>& table, std::size_t bytes) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t pages = (bytes + page - 1) / page;
    std::vector<unsigned char> resident(pages);
    EXPECT_EQ(mincore(table.get(), pages * page, resident.data()), 0) << bytes;
    std::size_t n = 0;
    for (unsigned char r : resident) n += r & 1;
    return n;
}

// A program that never searches never holds its tables' memory: no page is backed at allocation, and a store
// backs the pages it reaches, not the others.
TEST(TableMemory, PagesBackedOnlyWhereStoredTo) {
    const std::size_t bytes = (std::size_t{64} << 20) + 36;
    auto a = allocate_table_memory(bytes);
    EXPECT_EQ(resident_pages(a, bytes), 0u);
    auto* p = static_cast<unsigned char*>(a.get());
    p[bytes - 1] = 0x5a;
    const std::size_t backed = resident_pages(a, bytes);
    EXPECT_GT(backed, 0u);
    // One page, or the huge page around it.
    EXPECT_LE(backed, (std::size_t{2} << 20) / static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(p[bytes - 1], 0x5a);
}

}  // namespace
