// What the story program sends: the framed stream from its socket (greeting, game block, messages), and the
// problem files it names. The first byte chooses: the stream, or a problem file of one edition.
#include "fuzz_support.h"
#include "game/story_game_block.h"
#include "game/story_messages.h"
#include "game/story_problem_set.h"
#include "platform/debug_log.h"

#include <filesystem>

namespace {

void read_stream(std::string buffer) {
    frame f;
    for (;;) {
        const frame_status status = decode_frame(buffer, f, story_frame_max);
        if (status != frame_status::ok) return;
        FUZZ_CHECK(f.data.size() <= story_frame_max);
        if (f.kind == story_frame_game_block) {
            const std::optional<StoryGameBlock> block = DecodeStoryGameBlock(f.data);
            FUZZ_CHECK(block.has_value() == (f.data.size() == kStoryGameBlockSize));
            if (!block) continue;
            const StoryGamePlan plan = MakeStoryGamePlan(*block, 1);
            for (int i = 0; i < 2; ++i) {
                FUZZ_CHECK(plan.setup.main_time[i] <= kStoryMaxMinutes * 60);
                FUZZ_CHECK(plan.setup.byoyomi[i] >= 0 && plan.setup.byoyomi[i] <= kStoryMaxByoyomi);
                FUZZ_CHECK(plan.setup.consideration[i] >= 0 &&
                           plan.setup.consideration[i] <= kStoryMaxConsideration);
            }
            FUZZ_CHECK(plan.human_index == (plan.human_second ? 1 : 0));
        } else {
            decode_story_message(f);
        }
    }
}

void read_problem(int edition, std::string_view text) {
    std::string marker;
    const int number = edition == 2 ? 15 : 2;
    const std::string name = StoryProblemFileName(edition, number, &marker);
    FUZZ_CHECK(!name.empty());
    const std::string relative = "story/problems/" + name;
    std::filesystem::create_directories(std::filesystem::path(fuzz_folder() / relative).parent_path());
    fuzz_file(relative, text);
    StoryProblemSet set;
    set.edition = edition;
    if (set.Load(number, fuzz_folder().path() + "/") && set.type == StoryProblemSet::next_move_problem)
        FUZZ_CHECK(set.answer != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ClearDebugLog();
    if (size == 0) return 0;
    const std::string rest = fuzz_bytes(data + 1, size - 1);
    const int choice = data[0] % 4;
    if (choice == 0) read_stream(rest);
    else read_problem(choice - 1, rest);
    return 0;
}
