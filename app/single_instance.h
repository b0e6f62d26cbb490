#pragma once
// What a second copy of the program says to the first one, and what it decides from the answers. Qt-free; the
// local-socket transport is in instance_server.h.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The copy-data kinds: 0 asks whether the first copy is idle (no data), 1 hands over the command line (its text
// and a terminating zero). Kind 2 (the story program's game block) never comes over this channel.
inline constexpr std::uint32_t copy_data_is_idle = 0;
inline constexpr std::uint32_t copy_data_command_line = 1;
// Not copy-data kinds, but the window operations around them: find answers 1 when the first copy's marked main
// window exists (restoring it when minimised), activate brings that window to the front.
inline constexpr std::uint32_t instance_find = 0xFFFF0001u;
inline constexpr std::uint32_t instance_activate = 0xFFFF0002u;

// Longest data a request may carry; a longer one is refused and the connection closed.
inline constexpr std::uint32_t copy_data_max = 1u << 20;

struct copy_data {
    std::uint32_t kind = 0;
    std::string data;
};

// A request on the wire: kind and data length as 32-bit little-endian words, then the data.
std::string encode_copy_data(std::uint32_t kind, std::string_view data);

enum class decode_status { ok, incomplete, bad };
// Takes one whole request off the front of buffer into out. incomplete: more bytes are needed (buffer
// unchanged); bad: the length is over copy_data_max (the sender is not one of us).
decode_status decode_copy_data(std::string& buffer, copy_data& out);

// An answer on the wire: one 32-bit little-endian signed word.
std::string encode_answer(std::int32_t answer);
// Takes one answer off the front of buffer; nothing when fewer than four bytes have come.
std::optional<std::int32_t> decode_answer(std::string& buffer);

// The command line that is handed over: the arguments after the program's name, joined by single spaces.
std::string JoinCommandLine(int argc, const char* const* argv);

// A text that begins with a double quote and is longer than 2 characters loses its first and last character.
std::string StripCommandLineQuotes(const std::string& text);

// The command line as the first copy needs it: a relative file name (unquoted, as StripCommandLineQuotes gives
// it) made absolute in the second copy's folder `cwd`, since the first copy's folder is another; an empty or
// absolute one as it is. Bytes are kept as they are (a file name need not be UTF-8).
std::string CommandLineForFirstCopy(const std::string& command_line, const std::string& cwd);

// A second copy's conversation with the first. send(kind, data) delivers one request and gives the answer, or
// nothing when the first copy did not answer (or cannot be reached at all).
struct hand_over_result {
    std::string message;  // to show with a warning icon; empty when the file was handed over
    bool activate_after;  // after the message, bring the first copy's window to the front
};
hand_over_result HandOverToFirstCopy(
    const std::string& command_line,
    const std::function<std::optional<std::int32_t>(std::uint32_t, const std::string&)>& send);

inline constexpr const char* second_copy_text = "二重起動はできません";
inline constexpr const char* first_copy_busy_text = "通常モードに戻してから実行して下さい";
