#pragma once
// Whole-file reads and crash-safe whole-file writes.
#include <string>
#include <string_view>

// Reads the whole file into out (bytes as stored). Returns false, with out emptied, when it cannot be read.
bool read_whole_file(const std::string& path, std::string& out);

// Replaces the file with bytes through a temporary file in the same folder (written, flushed to disk,
// renamed over the old one); a symbolic link is kept and its target replaced; a new file gets 0666 less
// the umask, a replaced one keeps its mode. Stale temporaries of the same file that a killed save left are
// removed first (stale_temps.h). Returns false when any step fails; the old file is then left as it was.
bool write_file_atomic(const std::string& path, std::string_view bytes);
