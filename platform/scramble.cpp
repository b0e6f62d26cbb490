#include "platform/scramble.h"

#include <cstdint>

#include "platform/file_io.h"
#include "platform/user_file.h"

namespace {

constexpr std::string_view kTag = "HBX1";

void xor_stream(std::string& bytes, std::size_t from) {
    std::uint32_t x = 0x9E3779B9u;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ (x & 0xFF));
    }
}

}  // namespace

std::string ScrambleBytes(std::string_view plain) {
    std::string out(kTag);
    out.append(plain);
    xor_stream(out, kTag.size());
    return out;
}

bool UnscrambleBytes(std::string_view scrambled, std::string& plain) {
    plain.clear();
    if (scrambled.substr(0, kTag.size()) != kTag) return false;
    plain.assign(scrambled.substr(kTag.size()));
    xor_stream(plain, 0);
    return true;
}

bool ReadScrambledFile(const std::string& path, std::string& bytes) {
    std::string raw;
    if (read_user_file(path, raw) != user_file_problem::none) {
        bytes.clear();
        return false;
    }
    return UnscrambleBytes(raw, bytes);
}

bool ScrambleCopyFile(const std::string& source, const std::string& destination) {
    std::string plain;
    return ReadScrambledFile(source, plain) && write_file_atomic(destination, plain);
}

bool WriteScrambledFile(const std::string& path, std::string_view plain) {
    return write_file_atomic(path, ScrambleBytes(plain));
}
