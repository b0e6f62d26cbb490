// Learning store files ("<level>.lea"): loading, feeding a level into a transposition table, and the round
// trip: what loads, saved and loaded again, gives the same entries.
#include "fuzz_support.h"
#include "platform/debug_log.h"
#include "platform/folders.h"
#include "learn/learn.h"
#include "search/trans_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr int level = 7;
    static const bool folder_set = (SetUserFolderForTest(fuzz_folder().path()), true);
    (void)folder_set;
    static trans_table table(1024);
    fuzz_file(std::to_string(level) + ".lea", fuzz_bytes(data, size));
    learn store;
    FUZZ_CHECK(store.load());
    store.to_trans_table(position_key{1, 2, 3}, table, level);
    const std::vector<learn_entry> loaded = store.entries(level);
    if (!loaded.empty()) {
        FUZZ_CHECK(store.save());
        learn again;
        FUZZ_CHECK(again.load());
        FUZZ_CHECK(again.entries(level) == loaded);
    }
    ClearDebugLog();
    return 0;
}
