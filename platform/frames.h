#pragma once
// Framed messages on a byte stream between our own processes: a kind and a data length as 32-bit
// little-endian words, then the data. The reader bounds the length, so a stranger cannot make it buffer
// without end.
#include <cstdint>
#include <string>
#include <string_view>

struct frame {
    std::uint32_t kind = 0;
    std::string data;
};

std::string encode_frame(std::uint32_t kind, std::string_view data);

enum class frame_status { ok, incomplete, bad };
// Takes one whole frame off the front of buffer into out. incomplete: more bytes are needed (buffer
// unchanged); bad: the length is over max_length (the sender is not one of us).
frame_status decode_frame(std::string& buffer, frame& out, std::uint32_t max_length);

// A 32-bit little-endian word at `at` of bytes (four bytes must be there), and its encoding appended to out.
std::uint32_t get_le32(std::string_view bytes, std::size_t at);
void put_le32(std::string& out, std::uint32_t value);
