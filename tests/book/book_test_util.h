/*
 * Gives book tests a private folder and raw access to the bytes of the files in it. Tests write or
 * read whole files, pick out 32-bit words by offset, and can cap file growth to make a writer fail
 * midway. A fixture with its own SetUp must run the base one first, because file() builds on the
 * folder created there.
 */
#pragma once
// Small helpers shared by the opening-book tests: a scratch folder, file bytes, words.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector, not an error.
inline bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::string& path, const bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Little-endian, whatever the host; offset + 3 must lie inside the vector, as nothing checks it.
inline uint32_t word_at(const bytes& b, size_t offset) {
    return uint32_t(b[offset]) | uint32_t(b[offset + 1]) << 8 | uint32_t(b[offset + 2]) << 16 |
           uint32_t(b[offset + 3]) << 24;
}

inline void set_word(bytes& b, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[offset + i] = uint8_t(v >> (8 * i));
}

inline bool file_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// While alive, no file of the process can grow past `bytes`: a full disk, as the writers see it.
class file_size_limit {
public:
    explicit file_size_limit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // By default this signal ends the process; ignored, the write past the limit fails with an
        // error the writer can handle.
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old_;
        // Only the soft limit drops: an unprivileged process could not raise a lowered hard limit
        // again in the destructor.
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~file_size_limit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, old_handler_);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

private:
    struct rlimit old_;
    sighandler_t old_handler_;
};

// Every test gets its own empty folder, removed afterwards.
class book_folder_test : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/hb_book_XXXXXX";
        // mkdtemp overwrites the X characters in place, so pattern holds the real name only after
        // this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    std::vector<std::string> folder_entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename());
        return names;
    }

    std::string dir_;
};
