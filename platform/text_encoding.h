#pragma once
// Text at the file boundary: UTF-8 in memory, CP932 (Shift-JIS) on disk where a format asks for it.
#include <string>
#include <string_view>

// Decodes CP932 bytes to UTF-8. Never fails on bad bytes: a sequence that is neither CP932 nor UTF-8 becomes
// U+FFFD. The CP932 functions throw hayateban_error when the C library has no CP932 converter.
std::string cp932_to_utf8(std::string_view bytes);

// Encodes UTF-8 text as CP932. Never fails: a character CP932 cannot hold, or an invalid UTF-8 byte, becomes '?'.
std::string utf8_to_cp932(std::string_view text);

// Returns the bytes as UTF-8 with every byte that starts no valid UTF-8 sequence replaced by U+FFFD.
std::string utf8_lenient(std::string_view bytes);

// The bytes as a user may read them (a file name, which is bytes): valid UTF-8 as it is, every byte outside valid
// UTF-8 written as "\xHH".
std::string utf8_escaped(std::string_view bytes);

// Text mode on reading: every CR LF becomes LF (a lone CR stays).
std::string to_lf(std::string_view text);

// Text mode on writing: every LF becomes CR LF (as a text-mode stream writes it, even after a CR).
std::string to_crlf(std::string_view text);

// The record bytes without a leading UTF-8 BOM and without trailing Ctrl-Z (0x1A) bytes.
std::string_view strip_record_marks(std::string_view bytes);

// Whether the bytes are valid UTF-8 holding at least one character beyond ASCII. Japanese text in CP932 is
// practically never that (its lead bytes 0x81-0x9F are UTF-8 continuation bytes), so such bytes are UTF-8.
bool is_utf8_text(std::string_view bytes);
// Whether record bytes are UTF-8: a UTF-8 BOM, or is_utf8_text of the bytes without their marks.
bool record_bytes_are_utf8(std::string_view bytes);

// First reading of a record file's bytes: marks stripped, CR LF -> LF, decoded as UTF-8 when
// record_bytes_are_utf8, else as CP932. Never fails.
std::string decode_record_text(std::string_view bytes);

// The UTF-8 retry of a record whose first reading failed to parse: marks stripped, CR LF -> LF, raw UTF-8.
std::string decode_record_text_utf8(std::string_view bytes);

// Parses the record bytes with parse(const std::string& utf8_text) -> bool: first as decode_record_text gives
// them, then, when that fails and the UTF-8 reading differs, once more as raw UTF-8. Returns the last result.
template <class Parse>
bool parse_with_utf8_retry(std::string_view bytes, Parse&& parse) {
    const std::string first = decode_record_text(bytes);
    if (parse(first)) return true;
    const std::string retry = decode_record_text_utf8(bytes);
    if (retry == first) return false;
    return parse(retry);
}

// CP932 display width of UTF-8 text: 1 for ASCII and half-width katakana, 2 for every other character.
int sjis_width(std::string_view text);

// The longest leading part of text whose CP932 width is at most width; never splits a character.
std::string sjis_truncate(std::string_view text, int width);

// Text padded with blanks to at least the CP932 width (on the right, or on the left when align_right);
// longer text is returned whole, as "%-*s" does.
std::string sjis_pad(std::string_view text, int width, bool align_right = false);
