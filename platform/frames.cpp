#include "platform/frames.h"

void put_le32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t get_le32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

std::string encode_frame(std::uint32_t kind, std::string_view data) {
    std::string out;
    put_le32(out, kind);
    put_le32(out, static_cast<std::uint32_t>(data.size()));
    out.append(data);
    return out;
}

frame_status decode_frame(std::string& buffer, frame& out, std::uint32_t max_length) {
    if (buffer.size() < 8) return frame_status::incomplete;
    const std::uint32_t length = get_le32(buffer, 4);
    if (length > max_length) return frame_status::bad;
    if (buffer.size() < 8 + static_cast<std::size_t>(length)) return frame_status::incomplete;
    out.kind = get_le32(buffer, 0);
    out.data = buffer.substr(8, length);
    buffer.erase(0, 8 + static_cast<std::size_t>(length));
    return frame_status::ok;
}
