#pragma once
// The float-weight model of the learning tools; the engine uses it as the container of the move-prediction
// weights ("kifuu/default.pm"): a vector of doubles read by index, written only while loading.
#include <cstddef>
#include <string>
#include <vector>

struct maxent_float_model {
    std::vector<double> w;    // the weights, widened from the file's 32-bit floats
    std::size_t num_weights = 0;
    std::string path;         // the file the weights came from

    // Empties w, then reads every little-endian 32-bit float of the file in order (a trailing partial float
    // is ignored). Returns true and records the count and path; when the file does not open, writes
    // "error: cannot open <path>" to stderr and returns false with w empty.
    bool load(const std::string& file_path);
};
