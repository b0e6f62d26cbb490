#pragma once
// What the story program and the board view say to each other over their local socket, as frames
// (platform/frames.h): the child's greeting with its one-time token, the game block (copy-data kind 2),
// UM_STORY_PROBLEM and UM_STORY_END from the child, UM_STORY_RESULT to it. Qt-free.
#include "platform/frames.h"
#include "platform/gui/window_messages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::uint32_t story_frame_hello = 1;       // data: the token
inline constexpr std::uint32_t story_frame_game_block = 2;  // data: the 232-byte game block
// UM_STORY_PROBLEM, UM_STORY_END and UM_STORY_RESULT travel as frames of their own number, data: the two
// parameters as 32-bit little-endian signed words.
inline constexpr std::uint32_t story_frame_max = 1024;

// The environment that tells the child where to connect and how to greet.
inline constexpr const char* story_socket_variable = "HAYATEBAN_STORY_SOCKET";
inline constexpr const char* story_token_variable = "HAYATEBAN_STORY_TOKEN";

struct story_message {
    unsigned msg = 0;
    std::int32_t wparam = 0;
    std::int32_t lparam = 0;
};

std::string encode_story_message(unsigned msg, std::int32_t wparam, std::int32_t lparam);
// The message of a frame of a message kind; nothing for another kind or data that is not two words.
std::optional<story_message> decode_story_message(const frame& f);
