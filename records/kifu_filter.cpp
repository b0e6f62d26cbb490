#include "records/kifu_filter.h"

#include "platform/file_io.h"
#include "platform/text_encoding.h"
#include "platform/user_file.h"
#include "records/csa_filter.h"
#include "records/kaki_ki2_filter.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_tree.h"

namespace {

// Byte length of the UTF-8 character starting at s[i] (1 for a stray byte).
std::size_t char_length(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 1;
    return i + n <= s.size() ? n : 1;
}

// Whether a character's CP932 form is two bytes whose second is a backslash (表, ソ, 十 ...): byte-wise
// escaping then treats that trail byte as a backslash of its own.
bool trail_is_backslash(std::string_view ch) {
    if (ch.size() < 2) return false;
    const std::string bytes = utf8_to_cp932(ch);
    return bytes.size() == 2 && bytes[1] == '\\';
}

bool starts_with_utf8_encoding_line(std::string_view bytes) {
    bytes = strip_record_marks(bytes);
    constexpr std::string_view line = "'CSA encoding=UTF-8";
    return bytes.substr(0, line.size()) == line;
}

}  // namespace

bool kifu_filter::fail(int line, const std::string& why) {
    error_ = line > 0 ? std::string("line ").append(std::to_string(line)).append(": ").append(why) : why;
    return false;
}

void kifu_filter::begin_read(kifu_tree& tree) {
    error_.clear();
    tree.first_name.clear();
    tree.second_name.clear();
    tree.reset(handicap_setup(0), 0);
}

bool read_record_bytes(const std::string& path, std::string& bytes) {
    return read_user_file(path, bytes) == user_file_problem::none;
}

bool write_record_file(const std::string& path, const std::string& text) {
    return write_file_atomic(path, utf8_to_cp932(to_crlf(text)));
}

std::string decode_record_bytes(std::string_view bytes, bool prefer_utf8) {
    if (!prefer_utf8 && !starts_with_utf8_encoding_line(bytes)) return decode_record_text(bytes);
    // UTF-8 by name or declaration, unless the bytes are clean CP932 and no UTF-8: a record saved under the
    // wrong name still reads.
    const std::string utf8 = decode_record_text_utf8(bytes);
    if (utf8 == to_lf(strip_record_marks(bytes))) return utf8;
    std::string cp932 = decode_record_text(bytes);
    return cp932.find("\xEF\xBF\xBD") == std::string::npos ? cp932 : utf8;
}

bool read_record_text(const std::string& path, std::string& text, bool prefer_utf8) {
    std::string bytes;
    if (!read_record_bytes(path, bytes)) return false;
    text = decode_record_bytes(bytes, prefer_utf8);
    return true;
}

bool kifu_filter::read_file(const std::string& path, kifu_tree& tree, kifu_node*& shown_out, bool prefer_utf8) {
    std::string bytes;
    if (const user_file_problem problem = read_user_file(path, bytes); problem != user_file_problem::none)
        return fail(0, path + ": " + user_file_problem_text(problem));
    // The error worth reporting when both readings fail is that of the encoding the bytes are valid in.
    const bool valid_utf8 = utf8_lenient(bytes) == bytes;
    std::string cp932_error, utf8_error;
    const auto parse = [&](const std::string& text, bool as_utf8) {
        if (read(text, tree, shown_out)) return true;
        (as_utf8 ? utf8_error : cp932_error) = error_;
        return false;
    };
    const std::string stripped = to_lf(strip_record_marks(bytes));
    const std::string cp932 = cp932_to_utf8(stripped);
    const std::string utf8 = utf8_lenient(stripped);
    // UTF-8 by convention, by its own declaration or by its bytes: that reading first. Valid UTF-8 beyond ASCII
    // gets no CP932 fallback: that reading is mojibake, and a reader could take it for a record of nothing.
    const bool utf8_first = prefer_utf8 || starts_with_utf8_encoding_line(bytes) || record_bytes_are_utf8(bytes);
    const bool fallback = cp932 != utf8 && !is_utf8_text(strip_record_marks(bytes));
    if (parse(utf8_first ? utf8 : cp932, utf8_first)) return true;
    if (fallback && parse(utf8_first ? cp932 : utf8, !utf8_first)) return true;
    error_ = valid_utf8 && !utf8_error.empty() ? utf8_error : !cp932_error.empty() ? cp932_error : utf8_error;
    return false;
}

bool kifu_filter::write_file(const std::string& path, const kifu_tree& tree, const kifu_node* node) {
    std::string text;
    if (!write(text, tree, node)) return false;
    return write_record_file(path, text);
}

bool kifu_filter::write_position_file(const std::string& path, const kifu_tree& tree, const kifu_node* node) {
    std::string text;
    if (!write_position(text, tree, node)) return false;
    return write_record_file(path, text);
}

void escape_comment(std::string_view in, std::string& out) {
    for (std::size_t i = 0; i < in.size();) {
        const std::size_t n = char_length(in, i);
        const std::string_view ch = in.substr(i, n);
        if (ch == ">" || ch == "\\") out += '\\';
        out += ch;
        // The escape put a backslash before the trail byte; decoded, it stands after the character.
        if (trail_is_backslash(ch)) out += '\\';
        i += n;
    }
}

void unescape_comment(std::string_view in, std::string& out) {
    for (std::size_t i = 0; i < in.size();) {
        const std::size_t n = char_length(in, i);
        const std::string_view ch = in.substr(i, n);
        i += n;
        if (ch == "\\") {
            // A backslash keeps the next character as it stands; a backslash at the very end is dropped.
            if (i < in.size()) {
                const std::size_t m = char_length(in, i);
                out += in.substr(i, m);
                i += m;
            }
            continue;
        }
        out += ch;
        // The trail byte of such a character is a backslash of the escape: it swallows the next backslash.
        if (trail_is_backslash(ch) && i < in.size() && in[i] == '\\') ++i;
    }
}

void split_crlf_lines(std::string_view text, std::vector<std::string>& lines_out) {
    std::size_t pos = 0;
    for (std::size_t f; (f = text.find("\r\n", pos)) != std::string_view::npos; pos = f + 2)
        lines_out.emplace_back(text.substr(pos, f - pos));
    if (pos < text.size()) lines_out.emplace_back(text.substr(pos));
}

std::vector<std::string> comment_lines(std::string_view comment) {
    // A bare LF would end the line in the file and leave the rest as a line of no known form.
    std::string normal;
    normal.reserve(comment.size());
    for (std::size_t i = 0; i < comment.size(); ++i) {
        if (comment[i] == '\n' && (i == 0 || comment[i - 1] != '\r')) normal += '\r';
        normal += comment[i];
    }
    std::vector<std::string> lines;
    split_crlf_lines(normal, lines);
    return lines;
}

bool extract_tag_block(std::string_view text, std::string_view start_tag, std::string_view end_tag,
                       std::vector<std::string>& words_out) {
    const std::size_t s = text.find(start_tag);
    if (s == std::string_view::npos) return false;
    std::size_t p = s + start_tag.size();
    const std::size_t e = text.find(end_tag, p);
    if (e == std::string_view::npos) return false;
    for (std::size_t b; (b = text.find(' ', p)) < e; p = b + 1) words_out.emplace_back(text.substr(p, b - p));
    if (p < e) words_out.emplace_back(text.substr(p, e - p));
    return true;
}

bool extract_tag_block_csa(std::string_view text, std::string_view start_tag, std::string_view end_tag,
                           std::string& text_out) {
    const std::size_t s = text.find(start_tag);
    if (s == std::string_view::npos) return false;
    const std::size_t p = s + start_tag.size();
    const std::size_t e = text.find(end_tag, p);
    if (e == std::string_view::npos) return false;
    text_out.assign(text.substr(p, e - p));
    return true;
}

std::vector<std::string> split_record_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    for (std::size_t f; (f = text.find('\n', pos)) != std::string_view::npos; pos = f + 1)
        lines.emplace_back(text.substr(pos, f - pos));
    if (pos < text.size()) lines.emplace_back(text.substr(pos));
    return lines;
}

namespace {

template <class Read>
kifu_format try_formats(Read read) {
    csa_filter csa;
    if (read(csa)) return kifu_format::csa;
    kaki_kifu_filter kif;
    if (read(kif)) return kifu_format::kif;
    kaki_ki2_filter ki2;
    if (read(ki2)) return kifu_format::ki2;
    return kifu_format::none;
}

}  // namespace

kifu_format read_kifu_text(const std::string& text, kifu_tree& tree, kifu_node*& shown_out) {
    return try_formats([&](kifu_filter& f) { return f.read(text, tree, shown_out); });
}

kifu_format read_kifu_file(const std::string& path, kifu_tree& tree, kifu_node*& shown_out) {
    return try_formats([&](kifu_filter& f) { return f.read_file(path, tree, shown_out); });
}
