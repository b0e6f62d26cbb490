#pragma once
// The data-file checks of start-up: the standard opening book's size and the required and recommended files.
#include <cstdint>
#include <string>

// The only size the standard opening book "original.hjs" may have.
inline constexpr std::uint64_t standard_book_size = 9981628;

enum class book_check { ok, missing, wrong_size };

// Opens program_folder + "original.hjs": missing when it does not open (the required-file check reports it),
// wrong_size when it is not exactly standard_book_size bytes long.
book_check CheckStandardBook(const std::string& program_folder);

// Shown when the standard book has the wrong size; start-up ends.
inline constexpr const char* wrong_book_size_text = "ファイル構成が異常です";

// Required files first ("original.hjs": a missing one fills message and returns 1, start-up ends), then the
// recommended ones ("html/index.html": the missing ones, joined with ", ", fill message and return 2, start-up
// goes on). Returns 0 with an empty message when all exist.
int CheckRequiredFiles(const std::string& program_folder, std::string& message);
