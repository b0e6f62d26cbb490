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

// A page touched first by a search would trap into the kernel to be cleared on the searching thread: every page
// of the table is backed before the allocation returns.
TEST(TableMemory, EveryPageResidentBeforeFirstUse) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (const std::size_t bytes : {std::size_t{1}, (std::size_t{5} << 20) + 36}) {
        auto a = allocate_table_memory(bytes);
        const std::size_t pages = (bytes + page - 1) / page;
        std::vector<unsigned char> resident(pages);
        ASSERT_EQ(mincore(a.get(), pages * page, resident.data()), 0) << bytes;
        std::size_t missing = 0;
        for (unsigned char r : resident) missing += (r & 1) == 0;
        EXPECT_EQ(missing, 0u) << bytes << " bytes";
    }
}

}  // namespace
