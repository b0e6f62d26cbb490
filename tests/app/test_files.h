#pragma once
// A scratch folder for one test, removed with the object.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

struct scratch_folder {
    std::filesystem::path path;
    scratch_folder() {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() / ("hayateban-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~scratch_folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // The folder as the program's folder functions give it: ending with '/'.
    std::string folder() const { return path.string() + "/"; }
    // Writes a file of `size` bytes (or with `text`) under the folder and returns its full path.
    std::string file(const std::string& name, std::uintmax_t size) const {
        std::filesystem::path p = path / name;
        std::filesystem::create_directories(p.parent_path());
        { std::ofstream(p, std::ios::binary); }
        std::filesystem::resize_file(p, size);
        return p.string();
    }
};
