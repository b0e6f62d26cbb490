#pragma once
// Little-endian words and whole-range positional reads and writes, shared by the book file formats.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

// Book words are little-endian on disk whatever the host.
inline uint32_t load_le(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void store_le(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

template <size_t N>
inline void store_words(uint8_t* out, const uint32_t (&words)[N]) {
    for (size_t i = 0; i < N; ++i) store_le(out + 4 * i, words[i]);
}

// pread/pwrite until the whole range is done; false on an error or the end of the file.
template <typename Byte, typename Op>
bool full_io(Op op, int fd, Byte* data, size_t size, uint64_t offset) {
    while (size > 0) {
        ssize_t n = op(fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}


// The length of a regular file; false for anything else (a folder, a pipe, a device).
inline bool file_length(int fd, uint64_t& length) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    length = static_cast<uint64_t>(st.st_size);
    return true;
}
