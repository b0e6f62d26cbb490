#pragma once
// Comma- and blank-separated text.
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Reads the text file line by line (CR LF or LF), skips lines that begin with '#', splits every other line
// at each ',' and appends its fields, padded with empty strings to at least minimum_fields, to rows.
// Bytes are kept as stored. A file that cannot be read adds no rows; the result is always true.
bool ReadLines(const std::string& path, std::size_t minimum_fields, std::vector<std::vector<std::string>>& rows);

// Appends the pieces of text between occurrences of separator (never empty) to pieces: empty pieces between
// two separators stay; the piece after the last separator only when it is not empty. Always true.
bool SplitStringBy(const std::string& text, const std::string& separator, std::vector<std::string>& pieces);

// The decimal number at the start of text as strtol reads it (leading white space, an optional sign, digits;
// 0 without digits), saturated to the range of int: outside input never overflows an int.
int LeadingInt(std::string_view text);
// Reads the whole text as a decimal integer in [low, high] into out (command-line values); false, with out
// unchanged, for anything else.
template <typename Int>
bool ParseIntInRange(std::string_view text, std::type_identity_t<Int> low, std::type_identity_t<Int> high, Int& out) {
    Int value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < low || value > high)
        return false;
    out = value;
    return true;
}
// Reads the whole text as a decimal number in [low, high] into out (command-line values); false, with out
// unchanged, for anything else.
bool ParseDoubleInRange(std::string_view text, double low, double high, double& out);
// Replaces numbers with the blank-separated numbers of text, each read as "%d" does (0 when a piece does not
// start with a number; values beyond int are clamped).
void ParseNumberList(const std::string& text, std::vector<int>& numbers);

// The numbers written with "%d", separated by one blank; empty for an empty list.
std::string JoinNumbers(const std::vector<int>& numbers);
