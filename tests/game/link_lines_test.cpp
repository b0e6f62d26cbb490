// The link's framer, its line reader and writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/haya_sio.h"
#include "game/link_lines.h"
#include "platform/debug_log.h"

namespace {

// Every line a channel yields for what the peer sent.
std::vector<std::string> lines_of(MemorySio& sio) {
    std::vector<std::string> out;
    std::string line;
    while (sio.poll() > 0) {
        sio.take_line(line);
        out.push_back(line);
    }
    return out;
}

std::string log_text() {
    std::lock_guard lock(debug_log_mutex());
    return debug_log_state().buffer;
}

TEST(LinkFramer, KeepsEveryLineOfABlockInOrderAndDropsEmptyLinesAndCr) {
    struct Case {
        const char* what;
        std::vector<std::string> blocks;
        std::vector<std::string> lines;
    } cases[] = {
        {"two lines in one block", {"+7776FU\n-3334FU\n"}, {"+7776FU", "-3334FU"}},
        {"a partial line waits for its line feed", {"+77", "76FU", "\n"}, {"+7776FU"}},
        {"empty lines and lone line feeds", {"\n\n+7776FU\n\r\n\n-3334FU\n"}, {"+7776FU", "-3334FU"}},
        {"CR LF endings", {"+7776FU\r\n%TORYO\r\n"}, {"+7776FU", "%TORYO"}},
        {"a line without its line feed is not yet a line", {"%TORYO"}, {}},
        {"only the trailing CR goes", {"a\rb\r\r\n"}, {"a\rb\r"}},
    };
    for (const Case& c : cases) {
        MemorySio sio;
        sio.open("");
        std::vector<std::string> got;
        for (const std::string& b : c.blocks) {
            sio.Deliver(b);
            for (const std::string& l : lines_of(sio)) got.push_back(l);
        }
        EXPECT_EQ(got, c.lines) << c.what;
    }
}

TEST(LinkFramer, ALineOverTheLimitClosesTheLinkWithAMessageAndHoldsNoMore) {
    const std::size_t limit = LinkLineFramer::kMaxLine;
    const std::string longest(limit, 'x');
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;  // read before the link closes
    } cases[] = {
        {"the longest line (and its CR) reads", longest + "\r\n+7776FU\n", {longest, "+7776FU"}},
        {"one byte more closes the link", std::string(limit + 1, 'y') + "\n+7776FU\n", {}},
        {"a peer streaming without line feeds", std::string(8 << 20, 'z'), {}},
    };
    for (const Case& c : cases) {
        MemorySio sio;
        std::vector<std::string> reports;
        sio.SetFailureReport([&](const std::string& text) { reports.push_back(text); });
        sio.open("");
        sio.Deliver(c.bytes);
        EXPECT_EQ(lines_of(sio), c.lines) << c.what;
        if (c.lines.empty()) {
            EXPECT_FALSE(sio.is_open()) << c.what;
            EXPECT_EQ(reports, std::vector<std::string>{HayaSio::OverlongText()}) << c.what;
            // The channel stopped reading at the limit: the rest stays with the peer.
            EXPECT_GE(sio.Unread() + 2 * limit, c.bytes.size()) << c.what;
        } else {
            EXPECT_TRUE(reports.empty()) << c.what;
        }
        EXPECT_LE(sio.Held(), limit + 1) << c.what;
    }
}

TEST(LinkFramer, AtMost64LinesWaitAndNoneIsLost) {
    MemorySio sio;
    sio.open("");
    std::string flood;
    for (int i = 0; i < 300; ++i) flood += std::to_string(i) + "\n";
    sio.Deliver(flood);
    // One poll reads a block; the framer takes 64 lines of it and leaves the rest waiting.
    ASSERT_GT(sio.poll(), 0);
    EXPECT_GT(sio.Unread(), 0u);
    std::string line;
    sio.take_line(line);
    EXPECT_EQ(line, "0");
    const std::vector<std::string> rest = lines_of(sio);
    ASSERT_EQ(rest.size(), 299u);
    for (int i = 1; i < 300; ++i) EXPECT_EQ(rest[i - 1], std::to_string(i));
}

TEST(LinkFramer, AReadyLineIsNotOverwrittenByTheNextPoll) {
    MemorySio sio;
    sio.open("");
    sio.Deliver("+7776FU\n-3334FU\n");
    EXPECT_EQ(sio.poll(), 7);
    EXPECT_EQ(sio.poll(), 0);  // the line waits to be taken
    std::string line;
    EXPECT_EQ(sio.take_line(line), 7);
    EXPECT_EQ(line, "+7776FU");
    EXPECT_FALSE(sio.line_ready());
    EXPECT_EQ(sio.poll(), 7);
}

TEST(LinkFramer, APeerCloseIsReportedOnceAndWhatItSentStaysReadable) {
    MemorySio sio;
    int reports = 0;
    sio.SetFailureReport([&](const std::string&) { ++reports; });
    sio.open("");
    sio.Deliver("-3334FU\n%TORYO\n");
    sio.PeerCloses();
    EXPECT_EQ(lines_of(sio), (std::vector<std::string>{"-3334FU", "%TORYO"}));
    EXPECT_FALSE(sio.is_open());
    EXPECT_EQ(sio.send_line("+7776FU"), 0);
    EXPECT_EQ(sio.poll(), 0);
    EXPECT_EQ(reports, 1);
}

TEST(LinkAddresses, TcpAndSerialForms) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
        bool listen;
    } cases[] = {
        {"127.0.0.1:4081", true, "127.0.0.1", 4081, false},
        {"localhost:4081", true, "localhost", 4081, false},
        {":4081", true, "127.0.0.1", 4081, true},
        {":4081:127.0.0.2", true, "127.0.0.2", 4081, true},
        {":4081:", false, "", 0, true},
        {"4081", true, "4081", 4081, false},  // no colon: the text is host and port
        {"host:", false, "", 0, false},
        {"host:0", false, "", 0, false},
        {"host:65536", false, "", 0, false},
        {"host:12x", false, "", 0, false},
        {"", false, "", 0, false},
    };
    for (const Case& c : cases) {
        std::string host;
        int port = 0;
        bool listen = false;
        EXPECT_EQ(ParseSockAddress(c.text, host, port, listen), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(host, c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
        EXPECT_EQ(listen, c.listen) << c.text;
    }
    EXPECT_EQ(SerialDevicePath("1"), "/dev/ttyS0");
    EXPECT_EQ(SerialDevicePath("3"), "/dev/ttyS2");
    EXPECT_EQ(SerialDevicePath("/dev/pts/7"), "/dev/pts/7");
    EXPECT_EQ(SerialDevicePath(""), "");
    EXPECT_EQ(SerialDevicePath("COM1"), "");
    EXPECT_EQ(SerialDevicePath("0"), "");
}

struct ParseCase {
    std::string_view line;
    int result;
    move_word move;
    int sign;
};

TEST(LinkLines, ParsesMovesAndWordsOnTheShownPosition) {
    const piece_list& start = start_position();
    const ParseCase cases[] = {
        {"+7776FU", kLinkLineMove, make_move(make_square(7, 7), make_square(7, 6), PAWN, false), FIRST},
        {"-0055KA", kLinkLineMove, make_drop(make_square(5, 5), BISHOP), SECOND},
        {"+0055KA", kLinkLineMove, make_drop(make_square(5, 5), BISHOP), FIRST},  // the sign plays no part in reading
        {"+2822RY", kLinkLineMove, make_move(make_square(2, 8), make_square(2, 2), DRAGON, true), FIRST},
        {"+7776TO", kLinkLineMove, make_move(make_square(7, 7), make_square(7, 6), TOKIN, true), FIRST},
        {"+  7776FU", kLinkLineMove, make_move(make_square(7, 7), make_square(7, 6), PAWN, false), FIRST},
        {"  -3334FU", kLinkLineMove, make_move(make_square(3, 3), make_square(3, 4), PAWN, false), SECOND},
        {"+7776FU,T12", kLinkLineMove, make_move(make_square(7, 7), make_square(7, 6), PAWN, false), FIRST},
        {"+7776FU \t", kLinkLineMove, make_move(make_square(7, 7), make_square(7, 6), PAWN, false), FIRST},
        // Anything else after the move: the line is no move.
        {"-3334FU -", kLinkLineUnreadable, 0, 0},
        {"+7776FUX", kLinkLineUnreadable, 0, 0},
        {"+7776FU,T", kLinkLineUnreadable, 0, 0},
        {"+7776FU,T12x", kLinkLineUnreadable, 0, 0},
        // Read failures.
        {"+7776F", kLinkLineUnreadable, 0, 0},        // six characters
        {"+ 7776", kLinkLineUnreadable, 0, 0},        // no room for the name
        {"+7776XX", kLinkLineUnreadable, 0, 0},       // no such piece name
        {"+0055DM", kLinkLineUnreadable, 0, 0},       // kind 0
        {"+0055AL", kLinkLineUnreadable, 0, 0},
        {"+7770FU", kLinkLineUnreadable, 0, 0},       // to-rank 0: the square would overflow into the kind
        {"+77A6FU", kLinkLineUnreadable, 0, 0},
        // 77 -> 96 reads: the reader does not judge moves, the board's legality test does.
        {"+7796FU", kLinkLineMove, make_move(make_square(7, 7), make_square(9, 6), PAWN, false), FIRST},
        {"+0776FU", kLinkLineUnreadable, 0, 0},       // from-file 0 without rank 0
        {"+5556FU", kLinkLineUnreadable, 0, 0},       // an empty from-square
        {"+7776KI", kLinkLineUnreadable, 0, 0},       // neither the pawn nor a tokin
        {"+5958NK", kLinkLineUnreadable, 0, 0},       // a king does not promote
        {"+2827UM", kLinkLineUnreadable, 0, 0},       // a rook does not become a horse
        // Lines without a leading sign.
        {"'* 120 -3334FU", kLinkLineNoWord, 0, 0},    // a comment with a move in it
        {"N+sente", kLinkLineNoWord, 0, 0},
        {"LOGIN x y", kLinkLineNoWord, 0, 0},
        {"%TORYO", 2, 0, 0},
        {"%MATTA", 3, 0, 0},
        {"%CHUDAN", 4, 0, 0},
        {"%SENNICHITE", 5, 0, 0},
        {"%KACHI", 10, 0, 0},
        {"%HIKIWAKE", 11, 0, 0},
        {"#RESIGN %TORYO", 2, 0, 0},                  // a word anywhere in the line
        {"%PASS", kLinkLineNoWord, 0, 0},
        // A move framed with control bytes is garbled: refused, never passed over as a line without a sign.
        {std::string_view("\0+7776FU\0", 9), kLinkLineUnreadable, 0, 0},
        {std::string_view("\0-3334FU", 8), kLinkLineUnreadable, 0, 0},
        {std::string_view("+7776FU\0", 8), kLinkLineUnreadable, 0, 0},
        {"\x01\x7f +7776FU", kLinkLineUnreadable, 0, 0},
        {std::string_view("\0\0", 2), kLinkLineNoWord, 0, 0},
    };
    for (const ParseCase& c : cases) {
        move_word move = 0;
        int sign = 7;
        const int result = ParseLinkLine(c.line, start, move, sign);
        EXPECT_EQ(result, c.result) << EscapeLinkText(c.line);
        if (c.result != kLinkLineMove) continue;
        EXPECT_EQ(move, c.move) << EscapeLinkText(c.line);
        EXPECT_EQ(sign, c.sign) << EscapeLinkText(c.line);
    }
}

TEST(LinkLines, ReceivedLinesBecomeEventsAndAreLoggedEscaped) {
    const struct {
        std::string_view line;
        LinkEvent event;
    } cases[] = {
        {"+7776FU", link_move},        {"%TORYO", link_toryo},        {"%MATTA", link_matta},
        {"%CHUDAN", link_chudan},      {"%KACHI", link_kachi},        {"%SENNICHITE", link_unreadable},
        {"%TSUMI", link_unreadable},   {"+7776F", link_bad_move},     {"hello", link_other_line},
        {"'* -3334FU", link_other_line}, {"-5555OU", link_bad_move},  {"+7776FU junk", link_bad_move},
        {std::string_view("\0+7776FU\0", 9), link_bad_move},
    };
    MemorySio sio;
    sio.open("");
    for (const auto& c : cases) {
        sio.Deliver(std::string(c.line) + "\n");
        move_word move = 0;
        int sign = 0;
        EXPECT_EQ(ReceiveLinkMessage(start_position(), sio, move, sign), c.event) << EscapeLinkText(c.line);
    }
    move_word move = 0;
    int sign = 0;
    EXPECT_EQ(ReceiveLinkMessage(start_position(), sio, move, sign), link_nothing);

    ClearDebugLog();
    sio.Deliver(std::string("%TO\x01RYO\x7f\x82\xa0", 11) + "将\n");
    ReceiveLinkMessage(start_position(), sio, move, sign);
    EXPECT_EQ(log_text(), "receive[%TO\\x01RYO\\x7F\\x82\\xA0\\x00将]\r\n");
}

TEST(LinkLines, SendsMovesAndCommands) {
    MemorySio sio;
    sio.open("");
    ClearDebugLog();
    EXPECT_EQ(SendLinkMove(0, sio, make_move(make_square(7, 7), make_square(7, 6), PAWN, false)), 1);
    EXPECT_EQ(SendLinkMove(1, sio, make_drop(make_square(5, 5), BISHOP)), 1);
    EXPECT_EQ(SendLinkMove(0, sio, make_move(make_square(2, 8), make_square(2, 2), DRAGON, true)), 1);
    EXPECT_EQ(SendLinkCommand(sio, "%TORYO"), 1);
    EXPECT_EQ(sio.sent, (std::vector<std::string>{"+7776FU", "-0055KA", "+2822RY", "%TORYO"}));
    EXPECT_EQ(log_text(), "send[+7776FU]\r\nsend[-0055KA]\r\nsend[+2822RY]\r\n");
    sio.close();
    EXPECT_EQ(SendLinkCommand(sio, "%TORYO"), 0);
    EXPECT_NE(log_text().find("コマンドは送信できませんでした。"), std::string::npos);
    EXPECT_EQ(SendLinkMove(0, sio, make_move(make_square(7, 7), make_square(7, 6), PAWN, false)), 1);
}

}  // namespace
