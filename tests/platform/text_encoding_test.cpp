#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// CP932 codes from the published code page table; 表, ソ and 十 have the trail byte 0x5C.
struct RoundTrip {
    const char* name;
    std::string utf8;
    std::string cp932;
};

const RoundTrip kRoundTrips[] = {
    {"move with triangle and full-width digit", "▲７六歩", "\x81\xA3\x82\x56\x98\x5A\x95\xE0"},
    {"ideographic space", "同　成香", "\x93\xAF\x81\x40\x90\xAC\x8D\x81"},
    {"backslash stays a backslash", "\\", "\x5C"},
    {"tilde stays a tilde", "~", "\x7E"},
    {"trail byte 0x5C: hyo", "表", "\x95\x5C"},
    {"trail byte 0x5C: so", "ソ", "\x83\x5C"},
    {"trail byte 0x5C: ju", "十", "\x8F\x5C"},
    {"trail bytes 0x5C then a real backslash", "表\\>", "\x95\x5C\x5C>"},
    {"half-width katakana is one byte", "ｱｲ", "\xB1\xB2"},
    {"full-width tilde", "～", "\x81\x60"},
    {"line ends pass through", "a\r\nb\n", "a\r\nb\n"},
};

TEST(Cp932, RoundTripsThroughTheCodePage) {
    for (const RoundTrip& c : kRoundTrips) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8_to_cp932(c.utf8), c.cp932);
        EXPECT_EQ(cp932_to_utf8(c.cp932), c.utf8);
    }
}

TEST(Cp932, BrokenBytesBecomeReplacementCharactersNotFailure) {
    struct Case {
        const char* name;
        std::string cp932;
        std::string utf8;
    };
    const Case cases[] = {
        {"invalid single byte", "a\xFF" "b", "a\uFFFD" "b"},
        {"lone lead byte at the end", "\x95\xE0\x81", "歩\uFFFD"},
        {"lead byte with a bad trail byte keeps the next character", "\x81\x20x", "\uFFFD x"},
        {"text after the bad byte still decodes", "\xFF\x95\x5C", "\uFFFD表"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cp932_to_utf8(c.cp932), c.utf8);
    }
}

TEST(Cp932, UnencodableTextBecomesQuestionMarks) {
    EXPECT_EQ(utf8_to_cp932("a😀b"), "a?b");
    EXPECT_EQ(utf8_to_cp932("a\xFF" "b"), "a?b");
    EXPECT_EQ(utf8_to_cp932("歩\xE6"), "\x95\xE0?");  // a UTF-8 sequence cut off at the end
}

TEST(Utf8Lenient, KeepsValidTextAndReplacesEachBadByte) {
    EXPECT_EQ(utf8_lenient("▲７六歩"), "▲７六歩");
    EXPECT_EQ(utf8_lenient("a\x95\xE0z"), "a\uFFFD\uFFFDz");
    EXPECT_EQ(utf8_lenient("\xC0\xAF"), "\uFFFD\uFFFD");        // overlong '/'
    EXPECT_EQ(utf8_lenient("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD");  // surrogate
    EXPECT_EQ(utf8_lenient("ab\xFF" "cd歩\xE6\xAD"), "ab\uFFFDcd歩\uFFFD\uFFFD");  // a sequence cut off at the end
    EXPECT_EQ(utf8_lenient("\xFF" "a\xFF"), "\uFFFDa\uFFFD");
    EXPECT_EQ(utf8_lenient("\xF0\x9F\x98\x80\xF4\x90\x80\x80"), "\xF0\x9F\x98\x80\uFFFD\uFFFD\uFFFD\uFFFD");  // above U+10FFFF
}

TEST(Utf8Escaped, ShowsEachByteOutsideUtf8AsItsHexCode) {
    struct {
        const char* bytes;
        const char* shown;
    } const cases[] = {
        {"棋譜.kif", "棋譜.kif"},
        {"\x8A\xFB\x95\x88.kif", "\\x8A\\xFB\\x95\\x88.kif"},  // 棋譜 in Shift_JIS
        {"a\xE6\xAD", "a\\xE6\\xAD"},                               // a sequence cut off at the end
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},                            // a real U+FFFD stays one
        {"\\x41", "\\x41"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_escaped(c.bytes), c.shown) << c.bytes;
}

TEST(LineEnds, TextModeConversions) {
    struct Case {
        std::string crlf;
        std::string lf;
    };
    const Case both_ways[] = {{"a\r\nb\r\n", "a\nb\n"}, {"", ""}, {"\r\n\r\n", "\n\n"}, {"x", "x"}};
    for (const Case& c : both_ways) {
        EXPECT_EQ(to_lf(c.crlf), c.lf);
        EXPECT_EQ(to_crlf(c.lf), c.crlf);
    }
    EXPECT_EQ(to_lf("a\rb\r"), "a\rb\r");          // a lone CR is no line end
    EXPECT_EQ(to_lf("a\r\r\nb"), "a\r\nb");        // as a text-mode read gives it
    EXPECT_EQ(to_lf("\r\r\n\r\n\r"), "\r\n\n\r");
    EXPECT_EQ(to_crlf("a\r\nb"), "a\r\r\nb");      // as a text-mode write gives it
    EXPECT_EQ(to_lf(to_crlf("a\r\nb")), "a\r\nb");   // so a comment's CR LF survives a write and a read
}

TEST(RecordText, BomAndCtrlZAreIgnored) {
    EXPECT_EQ(strip_record_marks("\xEF\xBB\xBFPI\n\x1A"), "PI\n");
    EXPECT_EQ(strip_record_marks("PI\n\x1A\x1A"), "PI\n");
    EXPECT_EQ(strip_record_marks("\x1A"), "");
    EXPECT_EQ(strip_record_marks("a\x1A" "b"), "a\x1A" "b");  // only a trailing Ctrl-Z ends the text
    EXPECT_EQ(decode_record_text("\x95\xE0\r\n\x1A"), "歩\n");
    // A BOM says the bytes are UTF-8 even on the first reading.
    EXPECT_EQ(decode_record_text("\xEF\xBB\xBF▲７六歩\r\n"), "▲７六歩\n");
    EXPECT_EQ(decode_record_text_utf8("▲７六歩\r\n\x1A"), "▲７六歩\n");
}

TEST(RecordText, Utf8RetryOnlyWhenTheCp932ReadingFails) {
    const auto wants_move = [](std::vector<std::string>& seen) {
        return [&seen](const std::string& text) {
            seen.push_back(text);
            return text.find("▲７六歩") != std::string::npos;
        };
    };
    {
        std::vector<std::string> seen;
        EXPECT_TRUE(parse_with_utf8_retry("\x81\xA3\x82\x56\x98\x5A\x95\xE0\r\n", wants_move(seen)));
        EXPECT_EQ(seen.size(), 1u) << "a CP932 record parses on the first reading";
    }
    {
        std::vector<std::string> seen;
        EXPECT_TRUE(parse_with_utf8_retry("▲７六歩\r\n", wants_move(seen)));
        ASSERT_EQ(seen.size(), 1u) << "valid UTF-8 beyond ASCII is UTF-8 from the first reading";
        EXPECT_EQ(seen[0], "▲７六歩\n");
    }
    {
        std::vector<std::string> seen;
        EXPECT_FALSE(parse_with_utf8_retry("PI\r\n", wants_move(seen)));
        EXPECT_EQ(seen.size(), 1u) << "ASCII reads the same both ways: no second attempt";
    }
}

TEST(SjisWidth, CountsHalfAndFullWidth) {
    struct Case {
        const char* text;
        int width;
    };
    const Case cases[] = {
        {"", 0},          {"abc 123", 7},  {"▲７六歩", 8},       {"ｱｲｳ", 3},
        {"a歩ｱ", 4},      {"同　成香 12", 11}, {"先手：羽生", 10}, {"é", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(sjis_width(c.text), c.width) << c.text;
}

TEST(SjisWidth, TruncateNeverSplitsACharacter) {
    struct Case {
        const char* text;
        int width;
        const char* expected;
    };
    const Case cases[] = {
        {"a歩b", 2, "a"},  {"a歩b", 3, "a歩"}, {"a歩b", 4, "a歩b"}, {"abc", 0, ""},
        {"abc", -1, ""},   {"ｱ歩", 2, "ｱ"},   {"歩歩", 3, "歩"},    {"", 5, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(sjis_truncate(c.text, c.width), c.expected) << c.text << " " << c.width;
}

TEST(SjisWidth, PadFillsToTheWidthAndNeverCuts) {
    EXPECT_EQ(sjis_pad("歩", 4), "歩  ");
    EXPECT_EQ(sjis_pad("歩", 4, true), "  歩");
    EXPECT_EQ(sjis_pad("ｱ", 3), "ｱ  ");
    EXPECT_EQ(sjis_pad("▲７六歩", 4), "▲７六歩");
    EXPECT_EQ(sjis_width(sjis_pad("同　成香", 21)), 21);
}

}  // namespace
