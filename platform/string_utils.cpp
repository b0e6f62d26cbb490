#include "platform/string_utils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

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

void ParseNumberList(const std::string& text, std::vector<int>& numbers) {
    std::vector<std::string> pieces;
    SplitStringBy(text, " ", pieces);
    std::vector<int> result;
    result.reserve(pieces.size());
    for (const std::string& piece : pieces) {
        errno = 0;
        char* end = nullptr;
        long value = std::strtol(piece.c_str(), &end, 10);
        if (end == piece.c_str()) value = 0;
        if (value > INT_MAX) value = INT_MAX;
        if (value < INT_MIN) value = INT_MIN;
        result.push_back(static_cast<int>(value));
    }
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
