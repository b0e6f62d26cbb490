#include "platform/string_utils.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "platform/file_io.h"
#include "platform/text_encoding.h"

bool ReadLines(const std::string& path, std::size_t minimum_fields, std::vector<std::vector<std::string>>& rows) {
    std::string bytes;
    if (!read_whole_file(path, bytes)) return true;
    const std::string text = to_lf(bytes);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line[0] == '#') continue;
        std::vector<std::string> fields;
        SplitStringBy(line, ",", fields);
        if (fields.size() < minimum_fields) fields.resize(minimum_fields);
        rows.push_back(std::move(fields));
    }
    return true;
}

bool SplitStringBy(const std::string& text, const std::string& separator, std::vector<std::string>& pieces) {
    if (separator.empty()) {
        if (!text.empty()) pieces.push_back(text);
        return true;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string::npos) break;
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    if (start < text.size()) pieces.push_back(text.substr(start));
    return true;
}

bool ParseDoubleInRange(std::string_view text, double low, double high, double& out) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || !(value >= low && value <= high)) return false;
    out = value;
    return true;
}

int LeadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    constexpr long long limit = static_cast<long long>(INT_MAX) + 1;
    long long n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) n = std::min(n * 10 + (text[i] - '0'), limit);
    return static_cast<int>(std::clamp(negative ? -n : n, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

void ParseNumberList(const std::string& text, std::vector<int>& numbers) {
    std::vector<std::string> pieces;
    SplitStringBy(text, " ", pieces);
    std::vector<int> result;
    result.reserve(pieces.size());
    for (const std::string& piece : pieces) result.push_back(LeadingInt(piece));
    numbers = std::move(result);
}

std::string JoinNumbers(const std::vector<int>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) text += ' ';
        text += std::to_string(numbers[i]);
    }
    return text;
}
