#include "game/story_game_block.h"

#include "game/levels.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::size_t kEntryBytes = 84;
constexpr std::size_t kTitleOffset = 2 * kEntryBytes;

bool is_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The text of a zero-terminated CP932 field; without a NUL the field's end ends it, and a lead byte whose
// trail byte the end cut off is dropped.
std::string field_text(std::string_view field) {
    std::size_t end = field.find('\0');
    if (end == std::string_view::npos) {
        end = field.size();
        std::size_t i = 0;
        while (i < end) {
            if (is_lead_byte(static_cast<unsigned char>(field[i]))) {
                if (i + 1 >= end) {
                    end = i;
                    break;
                }
                i += 2;
            } else {
                ++i;
            }
        }
    }
    return cp932_to_utf8(field.substr(0, end));
}

std::int32_t read_int32(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return static_cast<std::int32_t>(v);
}

void write_int32(std::string& bytes, std::size_t at, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i) & 0xff);
}

void write_field(std::string& bytes, std::size_t at, std::size_t size, const std::string& text) {
    const std::string cp932 = utf8_to_cp932(text);
    std::copy_n(cp932.begin(), std::min(cp932.size(), size), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

std::optional<StoryGameBlock> DecodeStoryGameBlock(std::string_view bytes) {
    if (bytes.size() != kStoryGameBlockSize) return std::nullopt;
    StoryGameBlock block;
    for (std::size_t p = 0; p < 2; ++p) {
        const std::size_t at = p * kEntryBytes;
        StoryPlayerEntry& e = block.players[p];
        e.name = field_text(bytes.substr(at, kStoryNameBytes));
        e.level = read_int32(bytes, at + 64);
        e.minutes = read_int32(bytes, at + 68);
        e.consideration = read_int32(bytes, at + 72);
        e.byoyomi = read_int32(bytes, at + 76);
        e.opening_style = read_int32(bytes, at + 80);
    }
    block.title = field_text(bytes.substr(kTitleOffset, kStoryNameBytes));
    return block;
}

std::string EncodeStoryGameBlock(const StoryGameBlock& block) {
    std::string bytes(kStoryGameBlockSize, '\0');
    for (std::size_t p = 0; p < 2; ++p) {
        const std::size_t at = p * kEntryBytes;
        const StoryPlayerEntry& e = block.players[p];
        write_field(bytes, at, kStoryNameBytes, e.name);
        write_int32(bytes, at + 64, e.level);
        write_int32(bytes, at + 68, e.minutes);
        write_int32(bytes, at + 72, e.consideration);
        write_int32(bytes, at + 76, e.byoyomi);
        write_int32(bytes, at + 80, e.opening_style);
    }
    write_field(bytes, kTitleOffset, kStoryNameBytes, block.title);
    return bytes;
}

StoryGamePlan MakeStoryGamePlan(const StoryGameBlock& block, int search_threads) {
    StoryGamePlan plan;
    plan.human_index = block.players[0].level == kStoryHumanLevel ? 0 : 1;
    plan.human_second = plan.human_index == 1;
    plan.title = block.title;
    GameSetup& s = plan.setup;
    s.handicap = 0;
    for (int i = 0; i < 2; ++i) {
        const StoryPlayerEntry& e = block.players[static_cast<std::size_t>(i)];
        s.name[i] = e.name;
        s.player_book[i] = 0;
        if (i == plan.human_index) {
            s.player_kind[i] = GameSetup::kHuman;
            s.opening_mask[i] = 0;
            s.strength[i] = 0;
        } else {
            s.player_kind[i] = GameSetup::kComputer;
            s.opening_mask[i] = e.opening_style == 1 || e.opening_style == 2 ? e.opening_style : 0;
            s.strength[i] = LevelRating(e.level);
        }
        s.main_time[i] = e.minutes < 0 ? -1 : std::min(e.minutes, kStoryMaxMinutes) * 60;
        s.byoyomi[i] = std::clamp(e.byoyomi, 0, kStoryMaxByoyomi);
        s.consideration[i] = std::clamp(e.consideration, 0, kStoryMaxConsideration);
    }
    s.ponder = true;
    s.teaching = false;
    s.search_threads = search_threads;
    return plan;
}
