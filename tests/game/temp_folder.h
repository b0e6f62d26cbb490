#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the end of the test.
#include <cstdlib>
#include <filesystem>
#include <string>

class temp_folder {
public:
    temp_folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "hb_game_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern + "/";
    }
    ~temp_folder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    // The folder, ending with '/'.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
