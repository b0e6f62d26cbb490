// The claim checker's verdict on true and false sentences of each kind, most of them as our writers once shipped
// them: the board, the line and the comment's ply, the sentence, and whether all its claims hold. And the
// writers' sentence of the reply that refutes the other move, as it names that reply.
#include "tools/make-mode-data/claims.h"
#include "tools/make-mode-data/explain.h"

#include "core/movegen.h"
#include "core/sfen.h"
#include "core/shogiban.h"
#include "mate/mate_table.h"

#include "support/random_games.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

const char* const kStart = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";

struct row {
    const char* what;
    claim_kind kind;
    const char* sfen;
    const char* line;  // USI moves from the position
    int ply;           // where the comment stands on the line
    const char* text;
    bool holds;
};

TEST(Claims, EachKindIsTestedOnTheBoard) {
    // tsume09 1-3, tsume07 4-18, tsume03a 4-12 and 3-10, the practice book's first problem.
    const char* tsume09 = "7pl/6+P1k/6+Pg1/9/4B4/9/9/9/9 b 2rb3g4s4n3l15p 1";
    const char* tsume09_line = "3c2c 1b2c 5e3c+ 2c1d G*1e 1d1c 1e2d 1c1b 2d2c";
    const char* t07 = "6k2/9/6g2/9/6R2/9/9/9/9 b r2b3g4s4n4l18p 1";
    const char* t07_line = "3e3c+ P*3b G*4b 3a2a 4b3b 2a1b 3b2b";
    const char* t03 = "1n4bn1/2sg5/5+B2p/6spk/9/7G1/9/7R1/1N5N1 b r2g2s4l16p 1";
    const char* t03b = "1nk1g4/1ns6/2pp+R4/9/9/9/9/9/9 b Pr2b3g3s2n4l15p 1";
    const char* renshu = "9/9/kP+L6/9/9/N8/9/9/3K5 b G2r2b3g4s3n3l17p 1";
    // Battle problems 0702, 0002, 0001 and 0110; viewer games 82 (ply 103), 20 (ply 123) and 03 (ply 66).
    const char* b0702 = "l3g4/2k3g2/p1npppbs+R/1p7/4Pn1p1/P3G1P2/1PSP4P/2g2KS2/LR5NL b BSL5Pnp 1";
    const char* b0002 = "lnsgk1snl/1r4gb1/3pp1p1p/ppp1bp1R1/9/9/PP1PPPP1P/2S2KS2/LN1G1G1NL b P2p 1";
    const char* b0001 = "l3kg1nl/1r1sgn1s1/3ppp1p1/ppp5p/9/2P1B1P2/PPS2P1PP/3GG2S1/+r3PK1NL b lpBNP 1";
    const char* b0110 = "2s1k3l/G3g2s1/n1p1pp1pp/p8/4P3P/P1PP2p2/1P1nSPN2/1S1K2Pr1/Lr1G1G2L b 2BLn3p 1";
    const char* b0115 = "l2gk2nl/3s1r1b1/ppnppg1p1/2p2pps1/P3S2Np/2P1PSP2/1P1P1P1PP/1B5R1/LN1GKG2L b - 1";
    const char* g82 = "l6+R+B/2gks4/4g3p/2sps1PB1/pPpn4P/9/PK1P5/9/LN1g4L b RS2NL8Pgp 1";
    const char* g20 = "ln6+B/1kg1s4/2s6/1ppPgnp2/p3p2P1/2PR2g1P/P1N1P+p1p1/9/LP2K3L b RBGSNL3Psp 1";
    const char* g03 = "lns5l/1p1k2g2/p1ppgps1p/6NP1/P8/1PPP5/2K1PPP1P/2+B1+s2r1/L2G2+r1L w 3Pbgs2n 1";
    const row rows[] = {
        {"the only escape where two more are legal", CLAIM_ONLY_ESCAPE, tsume09, tsume09_line, 0,
         "▲３三角成で玉の逃げ道の３二・２四・３四を押さえ、△１四玉と逃げる一手にします。", false},
        {"the only escape", CLAIM_ONLY_ESCAPE, renshu, "G*8d 9c9b 8c8b+", 0,
         "初手▲８四金で玉の逃げ道の８三を押さえ、△９二玉と逃げる一手にします。", true},
        {"a forced interposition where a king move is legal", CLAIM_INTERPOSITION, t07, t07_line, 0,
         "初手▲３三飛成の王手に、玉方は△３二歩と合駒をするしかありません。", false},
        {"a forced interposition by a piece on the board", CLAIM_INTERPOSITION, t03, "4c3b 3d2c 2h1h", 0,
         "初手▲３二馬の王手に、玉方は△２三銀と合駒をするしかありません。", true},
        {"a forced interposition", CLAIM_INTERPOSITION, t03b, "5c5a 7b6a G*6b", 0,
         "初手▲５一龍の王手に、玉方は合駒をするしかなく、△６一銀と合駒します。", true},
        {"a mate with only futile interpositions left", CLAIM_MATED, t03, "4c3b 3d2c 2h1h", 0,
         "最後は▲１八飛で詰みです。", true},
        {"mated while two king moves are legal", CLAIM_MATED, g82, "2d5a+", 1,
         "まで103手、最後は▲５一角成と成り込んで王手をかけた。後手の玉（６二）は詰んでおり、東雲 清玄が投了した。", false},
        {"an unstoppable threat no solver finds", CLAIM_UNSTOPPABLE, g20, "B*6c", 1,
         "最後は▲６三角と打って金と銀の両取りをかけた。後手の玉（８二）に受けのない詰めろがかかり、乾 伊織が投了した。", false},
        {"an unstoppable threat", CLAIM_UNSTOPPABLE, g03, "5h6i", 1,
         "最後は△６九成銀と金を取った。先手の玉（７七）に受けのない詰めろがかかり、風祭 りんかが投了した。", true},
        {"a recapture after a pawn push", CLAIM_RECAPTURE, kStart, "7g7f 3c3d 2g2f 4c4d 2f2e 2b3c 2e2d 2c2d", 8,
         "正解の△２四歩は歩を取り返して、駒の損を取り戻す手です。", false},
        {"a recapture", CLAIM_RECAPTURE, kStart, "7g7f 8c8d 7i6h 3c3d 8h2b+ 3a2b", 6,
         "正解の△２二銀は馬を取り返して、駒の損を取り戻す手です。", true},
        {"a tataki no piece can take", CLAIM_PAWN_TESUJI, b0702, "P*7d", 1,
         "正解の▲７四歩は７三の桂の頭を叩く叩きの歩で、取らせて形を乱します。", false},
        {"a tataki", CLAIM_PAWN_TESUJI, b0002, "P*2c", 1,
         "正解の▲２三歩は２二の角の頭を叩く叩きの歩で、取らせて形を乱します。", true},
        {"an attack on the piece named", CLAIM_ATTACK, b0702, "P*7d", 1, "正解の▲７四歩は桂に当てる手です。", true},
        {"an attack on a piece not attacked", CLAIM_ATTACK, b0702, "P*7d", 1, "正解の▲７四歩は飛に当てる手です。", false},
        {"a fork", CLAIM_FORK, b0001, "B*5e", 1, "正解の▲５五角は８二の飛と２二の銀の両取りです。", true},
        {"a fork of one piece", CLAIM_FORK, b0702, "P*7d", 1, "正解の▲７四歩は両取りです。", false},
        {"a pin with nothing behind", CLAIM_PIN, b0001, "B*5e", 1, "正解の▲５五角で２二の銀を釘付けにするピンです。", false},
        {"a check that is not one", CLAIM_CHECK, b0702, "P*7d", 1, "正解の▲７四歩は王手です。", false},
        {"a castle made firm", CLAIM_CASTLE, b0110, "6h7h", 1, "正解の▲７八玉は玉を金銀の囲いの中へ入れて固める手です。", true},
        {"a reply that is legal", CLAIM_REPLY, b0702, "P*7d", 1, "次善の▲３九飛には△７七金と返されます。", true},
        {"a reply that cannot be played", CLAIM_REPLY, b0702, "P*7d", 1, "次善の▲３九飛には△７七飛と返されます。", false},
        {"a recapture written 同", CLAIM_REPLY, b0115, "2g2f", 1, "次善の▲９四歩には△同歩と返されます。", true},
        {"a recapture written 同 by a piece that cannot", CLAIM_REPLY, b0115, "2g2f", 1,
         "次善の▲９四歩には△同銀と返されます。", false},
        {"a standing whose sign fits", CLAIM_SWING, kStart, "", 0, "後手有利（-506）へ傾いた。", true},
        {"a standing whose sign does not fit", CLAIM_SWING, kStart, "", 0, "先手有利（-506）へ傾いた。", false},
        {"a side's lead in negative figures", CLAIM_SWING, kStart, "", 0, "後手の差が-1181から-1417に広がった。", false},
        {"our size word that fits the swing", CLAIM_SWING, kStart, "", 0,
         "疾風の解析では悪手で、先手有利（+690）から先手優勢（+1156）へ差が広がった。", true},
        {"a slack move that lost 766", CLAIM_SWING, kStart, "", 0,
         "疾風の解析ではやや緩い手で、先手有利（+690）から先手優勢（+1456）へ差が広がった。", false},
        {"a big mistake into a mate", CLAIM_SWING, kStart, "", 0,
         "疾風の解析では大きな悪手で、後手優勢（-1006）から後手の勝ち（詰みあり）へ差が広がった。", true},
        {"a level swing", CLAIM_SWING, kStart, "", 0, "疾風の解析では悪手で、互角のまま（+256→-201）後手に傾いた。", true},
        {"a level swing called a big mistake", CLAIM_SWING, kStart, "", 0,
         "疾風の解析では大きな悪手で、互角のまま（+269→+41）後手に傾いた。", false},
        {"the older form's slack move that lost 457", CLAIM_SWING, kStart, "", 0,
         "この手はやや緩く、疾風の解析では互角の範囲ながら、+256から-201へ形勢が動いた。", false},
        {"互角 beyond its bounds", CLAIM_SWING, kStart, "", 0, "疾風の解析では悪手で、互角のまま（+256→-401）後手に傾いた。", false},
        {"a gap the values do not give", CLAIM_SWING, kStart, "", 0,
         "（指した後の形勢は手番側から見ておよそ+270点）。次善の▲６五歩ではおよそ+430点で、0点の差がつきます。", false},
    };
    mate_table table(1u << 16);
    for (const row& r : rows) {
        piece_list list;
        int side = FIRST;
        ASSERT_TRUE(parse_sfen(r.sfen, list, side)) << r.what;
        shogiban start(list, side), board(list, side);
        std::vector<move_word> line;
        std::istringstream in(r.line);
        for (std::string m; in >> m;) {
            line.push_back(legal_usi_move(board, m));
            ASSERT_NE(line.back(), 0u) << r.what << ": " << m;
            board.do_move(line.back());
        }
        const std::vector<claim_verdict> verdicts = check_comment(start, line, r.ply, r.text, table);
        bool seen = false, holds = true;
        for (const claim_verdict& v : verdicts) {
            seen = seen || v.kind == r.kind;
            holds = holds && v.holds;
        }
        EXPECT_TRUE(seen) << r.what << ": no " << claim_name(r.kind) << " claim found";
        EXPECT_EQ(holds, r.holds) << r.what;
    }
}

TEST(WriterTexts, TheReplyToTheOtherMoveIsWrittenAsARecordWritesItAndNamedOnce) {
    const struct {
        const char* what;
        const char* sfen;
        const char* other;
        const char* reply;
        const char* first_sentence;
    } rows[] = {
        {"a reply elsewhere names its square", "l3kg1nl/1r1sgn1s1/3ppp1p1/ppp5p/9/2P1B1P2/PPS2P1PP/3GG2S1/+r3PK1NL b lpBNP 1",
         "B*3g", "8b8a", "▲３七角には△８一飛と返されます。"},
        {"a recapture is 同, without the record's padding",
         "l2gk2nl/3s1r1b1/ppnppg1p1/2p2pps1/P3S2Np/2P1PSP2/1P1P1P1PP/1B5R1/LN1GKG2L b - 1", "9e9d", "9c9d",
         "▲９四歩には△同歩と返されます。"},
        {"a recapture that promotes", "1nsgkgsnl/l6b1/p1pppp1pp/6p2/9/1r2P2P1/P1PP1PP1P/1B1S1G1R1/LN1GK1SNL b Pp 1",
         "P*8g", "8f8g+", "▲８七歩には△同飛成と返されます。"},
    };
    for (const auto& r : rows) {
        piece_list list;
        int side = FIRST;
        ASSERT_TRUE(parse_sfen(r.sfen, list, side)) << r.what;
        shogiban board(list, side);
        const move_word other = legal_usi_move(board, r.other);
        ASSERT_NE(other, 0u) << r.what;
        board.do_move(other);
        const move_word reply = legal_usi_move(board, r.reply);
        board.undo_move();
        ASSERT_NE(reply, 0u) << r.what;
        const std::string text = refutation_text(board, other, reply);
        const std::string first = text.substr(0, text.find("。") + std::string("。").size());
        EXPECT_EQ(first, r.first_sentence) << r.what;
        // What the reply does follows without naming the reply a second time.
        const std::string rest = text.substr(first.size());
        EXPECT_FALSE(rest.empty()) << r.what;
        EXPECT_FALSE(rest.starts_with("△")) << r.what << ": " << rest;
    }
}

TEST(Claims, AFalseSentenceIsDroppedAndCounted) {
    piece_list list;
    int side = FIRST;
    ASSERT_TRUE(parse_sfen("l3g4/2k3g2/p1npppbs+R/1p7/4Pn1p1/P3G1P2/1PSP4P/2g2KS2/LR5NL b BSL5Pnp 1", list, side));
    shogiban board(list, side);
    const move_word drop = legal_usi_move(board, "P*7d");
    mate_table table(1u << 16);
    claim_log log;
    const std::string kept = keep_true_sentences(
        board, {drop}, 1, "正解の▲７四歩は７三の桂の頭を叩く叩きの歩です。\n次善の▲３九飛には△７七金と返されます。", table, log);
    EXPECT_EQ(kept, "\n次善の▲３九飛には△７七金と返されます。");
    EXPECT_EQ(log.counts[CLAIM_PAWN_TESUJI][3], 1);
    EXPECT_EQ(log.counts[CLAIM_REPLY][1], 1);
}

} // namespace
