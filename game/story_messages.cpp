#include "game/story_messages.h"

std::string encode_story_message(unsigned msg, std::int32_t wparam, std::int32_t lparam) {
    std::string data;
    put_le32(data, static_cast<std::uint32_t>(wparam));
    put_le32(data, static_cast<std::uint32_t>(lparam));
    return encode_frame(msg, data);
}

std::optional<story_message> decode_story_message(const frame& f) {
    if (f.kind != UM_STORY_PROBLEM && f.kind != UM_STORY_END && f.kind != UM_STORY_RESULT) return std::nullopt;
    if (f.data.size() != 8) return std::nullopt;
    return story_message{f.kind, static_cast<std::int32_t>(get_le32(f.data, 0)),
                         static_cast<std::int32_t>(get_le32(f.data, 4))};
}
