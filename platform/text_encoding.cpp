#include "platform/text_encoding.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

#include "platform/errors.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Length of the valid UTF-8 sequence at pos and its code point, or 0 when the bytes there start none
// (overlong forms, surrogates and values above U+10FFFF are invalid).
std::size_t utf8_sequence_at(std::string_view s, std::size_t pos, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    std::size_t len;
    char32_t min;
    if (b0 < 0x80) { cp = b0; return 1; }
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    else return 0;
    if (pos + len > s.size()) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// One iconv descriptor per thread and direction: iconv_t keeps state and is not safe to share.
class converter {
public:
    // A missing converter is a broken installation: decoding without it would garble every record.
    converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw hayateban_error(std::string("no iconv converter from ") + from + " to " + to);
    }
    ~converter() { iconv_close(cd_); }
    converter(const converter&) = delete;
    converter& operator=(const converter&) = delete;

    // Converts the whole input; at each byte iconv rejects, on_bad(in, out) appends a substitute and returns
    // how many input bytes it consumed (at least 1).
    template <class OnBad>
    std::string run(std::string_view in, OnBad&& on_bad) {
        std::string out;
        out.reserve(in.size() * 3 / 2 + 16);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::size_t pos = 0;
        char buf[4096];
        while (pos < in.size()) {
            char* src = const_cast<char*>(in.data() + pos);
            std::size_t src_left = in.size() - pos;
            char* dst = buf;
            std::size_t dst_left = sizeof buf;
            const std::size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
            const int err = errno;
            out.append(buf, static_cast<std::size_t>(dst - buf));
            pos = in.size() - src_left;
            if (r != static_cast<std::size_t>(-1)) continue;
            if (err == E2BIG) continue;
            // EILSEQ or EINVAL (a sequence cut off by the end): substitute and go on after it.
            pos += on_bad(in, pos, out);
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t cd_;
};

converter& from_cp932() {
    thread_local converter c("UTF-8", "CP932");
    return c;
}

converter& to_cp932() {
    thread_local converter c("CP932", "UTF-8");
    return c;
}

template <class Unit>
void for_each_unit(std::string_view text, Unit&& unit) {
    // A unit is one UTF-8 character, or one byte that starts no valid sequence (kept whole, width 1).
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        std::size_t len = utf8_sequence_at(text, pos, cp);
        int width;
        if (len == 0) { len = 1; width = 1; }
        else width = (cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F)) ? 1 : 2;
        if (!unit(pos, len, width)) return;
        pos += len;
    }
}

}  // namespace

std::string utf8_lenient(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Valid stretches are copied whole: a record is mostly valid text, and a byte at a time is slow.
    std::size_t copied = 0, pos = 0;
    while (pos < bytes.size()) {
        char32_t cp;
        const std::size_t len = static_cast<unsigned char>(bytes[pos]) < 0x80 ? 1 : utf8_sequence_at(bytes, pos, cp);
        if (len != 0) {
            pos += len;
            continue;
        }
        out.append(bytes.substr(copied, pos - copied));
        out += kReplacement;
        copied = ++pos;
    }
    out.append(bytes.substr(copied));
    return out;
}

std::string utf8_escaped(std::string_view bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        char32_t cp;
        const std::size_t len = utf8_sequence_at(bytes, pos, cp);
        if (len != 0) {
            out.append(bytes.substr(pos, len));
            pos += len;
            continue;
        }
        const auto b = static_cast<unsigned char>(bytes[pos++]);
        out += "\\x";
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

std::string cp932_to_utf8(std::string_view bytes) {
    return from_cp932().run(bytes, [](std::string_view in, std::size_t pos, std::string& out) -> std::size_t {
        char32_t cp;
        const std::size_t len = utf8_sequence_at(in, pos, cp);
        if (len > 1) {  // not CP932 but valid UTF-8: keep the character
            out.append(in.substr(pos, len));
            return len;
        }
        out += kReplacement;
        return 1;
    });
}

std::string utf8_to_cp932(std::string_view text) {
    return to_cp932().run(text, [](std::string_view in, std::size_t pos, std::string& out) -> std::size_t {
        char32_t cp;
        const std::size_t len = utf8_sequence_at(in, pos, cp);
        out += '?';
        return len == 0 ? 1 : len;
    });
}

std::string to_lf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t cr = text.find("\r\n"); cr != std::string_view::npos; cr = text.find("\r\n", cr + 2)) {
        out.append(text.substr(copied, cr - copied));
        copied = cr + 1;  // the LF stays
    }
    out.append(text.substr(copied));
    return out;
}

std::string to_crlf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char ch : text) {
        if (ch == '\n') out += '\r';
        out += ch;
    }
    return out;
}

std::string_view strip_record_marks(std::string_view bytes) {
    if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) bytes.remove_prefix(kUtf8Bom.size());
    while (!bytes.empty() && bytes.back() == '\x1A') bytes.remove_suffix(1);
    return bytes;
}

bool is_utf8_text(std::string_view bytes) {
    bool wide = false;
    for (std::size_t pos = 0; pos < bytes.size();) {
        char32_t cp;
        const std::size_t len = utf8_sequence_at(bytes, pos, cp);
        if (len == 0) return false;
        wide |= len > 1;
        pos += len;
    }
    return wide;
}

bool record_bytes_are_utf8(std::string_view bytes) {
    return bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom || is_utf8_text(strip_record_marks(bytes));
}

std::string decode_record_text(std::string_view bytes) {
    const std::string text = to_lf(strip_record_marks(bytes));
    return record_bytes_are_utf8(bytes) ? utf8_lenient(text) : cp932_to_utf8(text);
}

std::string decode_record_text_utf8(std::string_view bytes) {
    return utf8_lenient(to_lf(strip_record_marks(bytes)));
}

int sjis_width(std::string_view text) {
    int total = 0;
    for_each_unit(text, [&](std::size_t, std::size_t, int width) {
        total += width;
        return true;
    });
    return total;
}

std::string sjis_truncate(std::string_view text, int width) {
    std::size_t end = 0;
    int used = 0;
    for_each_unit(text, [&](std::size_t pos, std::size_t len, int w) {
        if (used + w > width) return false;
        used += w;
        end = pos + len;
        return true;
    });
    return std::string(text.substr(0, end));
}

std::string sjis_pad(std::string_view text, int width, bool align_right) {
    const int fill = width - sjis_width(text);
    if (fill <= 0) return std::string(text);
    const std::string blanks(static_cast<std::size_t>(fill), ' ');
    return align_right ? blanks + std::string(text) : std::string(text) + blanks;
}
