// The viewers' data without windows: tournament files, brackets, the final table, the league and famous-game
// lists and the challenge record.
#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/text_encoding.h"
#include "platform/temp_folder.h"
#include "viewing/bracket.h"
#include "viewing/famous_list.h"
#include "viewing/final_match.h"
#include "viewing/kisen.h"
#include "viewing/league_list.h"
#include "viewing/toryo_fight.h"

#include <filesystem>

namespace {

// For fixtures that go through files; the LoadText calls in these tests take UTF-8 directly.
std::string cp932(const std::string& text) {
    return utf8_to_cp932(to_crlf(text));
}

TEST(Kisen, PlayersAndIntroductions) {
    Kisen kisen;
    // The fixture mixes the odd cases: a section line and comments that are no players, a name
    // without a comma, an empty line, and a block for an unknown key that has no closing "**"
    // before the next "*".
    kisen.LoadText("# players\n<kishi>\n青木 葉,aoki\nmidori\n\n<introduction>\n*aoki\n一行目\n# skipped\n二行目\n**\n"
                   "*nobody\nlost\n*midori\n**\n<tournament>\n");
    ASSERT_EQ(kisen.players.size(), 3u);
    EXPECT_EQ(kisen.players[0].name, "青木 葉");
    EXPECT_EQ(kisen.players[0].key, "aoki") << "the text after the comma is the key";
    EXPECT_EQ(kisen.players[1].name, "midori");
    EXPECT_EQ(kisen.players[1].key, "midori") << "no comma: both the same";
    EXPECT_EQ(kisen.players[2].key, "") << "an empty line is a player";
    EXPECT_EQ(kisen.players[0].intro, "一行目\r\n二行目\r\n");
    // The text collected under an unknown key stays and goes to the next player closed with "**".
    EXPECT_EQ(kisen.players[1].intro, "lost\r\n");

    // The shared texts fill gaps only. Both players already have an introduction, so neither text
    // may be replaced.
    kisen.LoadPlayerInfoText("*aoki\n別の紹介\n**\n*midori\n共有\n**\n");
    EXPECT_EQ(kisen.players[0].intro, "一行目\r\n二行目\r\n") << "the tournament file's introduction wins";
    EXPECT_EQ(kisen.players[1].intro, "lost\r\n");
    // A lone "*" carries an empty key and no text; the lookups after it show that the players are
    // untouched.
    kisen.LoadPlayerInfoText("*");
    EXPECT_EQ(kisen.FindPlayer("midori"), 1);
    EXPECT_EQ(kisen.FindPlayer("none"), -1);
}

TEST(Kisen, SharedIntroductionFillsAnEmptyOne) {
    Kisen kisen;
    kisen.LoadText("a\nb\n<introduction>\n*a\nfrom the season\n**\n<ban>\n");
    // Player a was introduced by the tournament file and keeps that text; player b had none and
    // takes the shared one.
    kisen.LoadPlayerInfoText("*a\nshared a\n**\n*b\nshared b\n**\n");
    EXPECT_EQ(kisen.players[0].intro, "from the season\r\n");
    EXPECT_EQ(kisen.players[1].intro, "shared b\r\n");
}

TEST(Kisen, BracketSection) {
    Kisen kisen;
    // "%end" closes a group just as "%" does, since the start of the line decides. The first group
    // is complete at that point, the second at the bare "%", and the lines after it are never
    // closed.
    kisen.LoadText("a\n<introduction>\n<tournament>\n# c\n*k1,,k2\n**L1,L2,\n+ < +\n|\n%end\n*k3,k4,\n**M1,M2\n"
                   "+>+\n%\n*dropped\n+<+\n");
    ASSERT_EQ(kisen.groups.size(), 2u) << "lines after the last '%' belong to no group";
    EXPECT_EQ(kisen.groups[0].keys, (std::vector<std::string>{"k1", "", "k2"})) << "the empty middle stays";
    EXPECT_EQ(kisen.groups[0].labels, (std::vector<std::string>{"L1", "L2"})) << "a trailing comma adds nothing";
    EXPECT_EQ(kisen.groups[0].layout, (std::vector<std::string>{"+<+", "|"})) << "spaces removed";
    EXPECT_EQ(kisen.groups[1].keys, (std::vector<std::string>{"k3", "k4"}));
    EXPECT_EQ(kisen.FindGroup("k4"), 1);
    EXPECT_EQ(kisen.FindGroup("dropped"), -1);

    Kisen open;
    open.LoadText("a\n<introduction>\n<tournament>\n*k1,k2\n**A,B\n+<+\n");
    EXPECT_TRUE(open.groups.empty()) << "no closing '%': no group";
}

TEST(Kisen, FinalMatchSection) {
    // A digit 0 or 1 is kept, another character or an unplayed place reads -1, and without a
    // result line the five entries stay 0. The order of names= and result= does not matter, and a
    // single name fills both keys.
    struct ban_case {
        const char* text;
        std::vector<int> results;
        const char* first;
        const char* second;
    } cases[] = {
        {"p\n<introduction>\n<ban>\nresult=10x\nnames=aoki,midori\n", {1, 0, -1, -1, -1}, "aoki", "midori"},
        {"p\n<introduction>\n<ban>\n\nnames=solo\n", {0, 0, 0, 0, 0}, "solo", "solo"},
        {"p\n<introduction>\n<tournament>\nresult=01101\n", {0, 1, 1, 0, 1}, "", ""},
        {"p\n", {0, 0, 0, 0, 0}, "", ""},  // no introduction: the rest is empty
    };
    for (const ban_case& c : cases) {
        Kisen_Ban ban;
        // The third case has its result under <tournament> instead of <ban> and is read all the
        // same.
        ban.LoadText(c.text);
        EXPECT_EQ(ban.results, c.results) << c.text;
        EXPECT_EQ(ban.keys[0], c.first) << c.text;
        EXPECT_EQ(ban.keys[1], c.second) << c.text;
    }
}

TEST(Kisen, FilesAreCp932AndFoldersBySeason) {
    TempFolder folder;
    const std::string program = folder.path() + "/";
    std::filesystem::create_directories(program + "kumoya/2009H");
    std::filesystem::create_directories(program + "kumoya/kishi");
    write_file_atomic(program + "kumoya/2009H/joshi_open.txt",
                      cp932("表示,key\n<introduction>\n<tournament>\n*key,k2\n**表示,二\n+>+\n%\n"));
    write_file_atomic(program + "kumoya/kishi/kishi_info.txt", cp932("*key\n紹介文\n**\n"));
    // The year is 2006 plus the season, so 3 gives 2009 and 17 gives 2023; the letters Y, H and B
    // follow the parts 0, 1 and 2.
    EXPECT_EQ(KansyoFolderName(3, 1), "2009H/");
    EXPECT_EQ(KansyoFolderName(17, 2), "2023B/");
    EXPECT_EQ(KansyoFolderName(1, 0), "2007Y/");
    std::unique_ptr<Kisen_Base> kisen = LoadKisen(program, 3, 1);
    ASSERT_EQ(kisen->players.size(), 1u);
    EXPECT_EQ(kisen->players[0].name, "表示");
    // The tournament file has no introduction for this player, so the text comes from the shared
    // file in the kishi folder.
    EXPECT_EQ(kisen->players[0].intro, "紹介文\r\n");
    // Part 1 yields a bracket and part 2 a final match. The reference cast throws on any other
    // type, which fails the test.
    EXPECT_EQ(dynamic_cast<Kisen&>(*kisen).groups.size(), 1u);
    // A season without files gives an empty object, not a null pointer, so the lines below may use
    // it unchecked.
    std::unique_ptr<Kisen_Base> missing = LoadKisen(program, 4, 2);
    EXPECT_TRUE(missing->players.empty());
    EXPECT_EQ(dynamic_cast<Kisen_Ban&>(*missing).results, std::vector<int>(5, 0));
}

// The labels are copied before the keys are moved; the other way round they would be empty and the
// group would fail the check of keys against labels.
KisenGroup group_of(std::vector<std::string> keys, std::vector<std::string> layout) {
    KisenGroup g;
    g.labels = keys;
    g.keys = std::move(keys);
    g.layout = std::move(layout);
    return g;
}

TEST(Bracket, TwoEntrantsOneGame) {
    // In a width of 460 the entrants stand from x = 30 to x = 430, a margin of 30 on both sides,
    // and the game sits halfway between its two players.
    const BracketDrawing d = LayOutBracket(group_of({"a", "b"}, {"+>+"}), 460);
    ASSERT_TRUE(d.valid);
    ASSERT_EQ(d.games.size(), 1u);
    const BracketGame& g = d.games[0];
    EXPECT_EQ(g.number, 0);
    EXPECT_EQ(g.level, 1);
    EXPECT_EQ(g.winner, "a") << "'>' the left-hand player won";
    EXPECT_EQ(g.loser, "b");
    EXPECT_EQ(g.x, (30 + 430) / 2);
    EXPECT_EQ(g.y, 55);
    // Group 0 becomes "1", the level follows, and a game numbered 0 gets no letter.
    EXPECT_EQ(BracketFileName(0, g, ""), "1-1.kif");
    EXPECT_EQ(BracketTitle(0, 0, g.level), "予選１組 １回戦");
    EXPECT_EQ(d.labels[1].x, 430);
    EXPECT_EQ(d.labels[1].y, 115);
}

TEST(Bracket, LevelsNumberFromTheRight) {
    // Four entrants: two games, then a final with the winners; a fifth goes on without a game at level 1.
    const BracketDrawing d = LayOutBracket(group_of({"a", "b", "c", "d", "e"}, {"+<++<+|", "+>+|", "+j<+"}), 460);
    ASSERT_TRUE(d.valid);
    ASSERT_EQ(d.games.size(), 4u);
    EXPECT_EQ(d.games[0].number, 2) << "the left game of +<++<+";
    EXPECT_EQ(d.games[1].number, 1) << "the right game";
    EXPECT_EQ(d.games[0].winner, "b");
    EXPECT_EQ(d.games[1].winner, "d");
    EXPECT_EQ(d.games[2].winner, "b");
    EXPECT_EQ(d.games[2].loser, "d");
    // The single game of a level is numbered 0, even with a waiting player beside it. Where a
    // level has two games, they count 1, 2 from the right.
    EXPECT_EQ(d.games[2].number, 0);
    EXPECT_EQ(d.games[3].winner, "e");
    EXPECT_EQ(d.games[3].marks, "j");
    EXPECT_EQ(d.games[3].level, 3);
    // The number turns into a letter, 2 into "b" and 1 into "a", so file names also run from right
    // to left.
    EXPECT_EQ(BracketFileName(1, d.games[0], ""), "2-1-b.kif");
    EXPECT_EQ(BracketFileName(1, d.games[1], ""), "2-1-a.kif");
    // The replay suffix, here "0s", is appended directly to the level 3 and so reads as "30s".
    EXPECT_EQ(BracketFileName(0, d.games[3], ReplaySuffix(0, 's')), "1-30s.kif");
    // The top level's bar is at y = 55 and each level below it adds 50, so the first of three
    // levels is at 155.
    EXPECT_EQ(d.games[1].y, 2 * 50 + 55 - 50 + 50) << "the lowest level's bar";
    // The winner's side thick, the loser's thin.
    int thin = 0;
    for (const bracket_segment& s : d.lines) thin += !s.thick;
    // Four games give one losing side each; the places where e waits add no thin line.
    EXPECT_EQ(thin, 4);
}

TEST(Bracket, GroupsOutsideTheRulesShowEmpty) {
    // A level must use up exactly the places left by the one before. With three entrants "+<+"
    // takes two and leaves one over; with two entrants "+<+|" asks for three.
    const struct {
        KisenGroup group;
        const char* why;
    } cases[] = {
        {group_of({"a"}, {}), "one label"},
        {[] { KisenGroup g = group_of({"a", "b"}, {"+<+"}); g.keys = {"a"}; return g; }(), "fewer keys than labels"},
        {group_of({"a", "b", "c"}, {"+<+"}), "a slot left over"},
        {group_of({"a", "b"}, {"+<+|"}), "more slots used than there are"},
        {group_of({"a", "b"}, {"+<"}), "a game cut short"},
        {group_of({"a", "b"}, {"+ss"}), "no side mark"},
        {group_of({"a", "b"}, std::vector<std::string>(14, "|")), "fourteen levels"},
    };
    for (const auto& c : cases) {
        const BracketDrawing d = LayOutBracket(c.group, 460);
        EXPECT_FALSE(d.valid) << c.why;
        // A refused group must not keep the games read before the error, or clicks could select
        // them.
        EXPECT_TRUE(d.games.empty()) << c.why;
    }
    // The main tournament has at most three groups and the preliminaries thirteen; the group names
    // below run up to the same last indexes.
    EXPECT_EQ(MaxBracketGroups(1), 3);
    EXPECT_EQ(MaxBracketGroups(0), 13);
}

TEST(Bracket, ClicksReplaysAndNames) {
    // The circles are 40 pixels apart, so their hit squares overlap from x = 118 to 122. At 122
    // the first game wins; at 123 only the second is still within 22.
    std::vector<BracketGame> games(2);
    games[0].x = 100, games[0].y = 100;
    games[1].x = 140, games[1].y = 100;
    const struct {
        int x, y, hit;
    } clicks[] = {{100, 100, 0}, {122, 122, 0}, {123, 100, 1}, {125, 100, 1}, {100, 123, -1}, {77, 100, -1}};
    for (const auto& c : clicks) EXPECT_EQ(BracketHit(games, c.x, c.y), c.hit) << c.x << "," << c.y;
    games[1].x = 150 + 46;
    EXPECT_EQ(BracketHit(games, 123, 100), -1) << "between two circles, farther than 22 from both";

    const auto entries = ReplayEntries("sj");
    // Each mark gives an entry that carries it, and the deciding game follows without a mark.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].first, "第一局 (千日手)");
    EXPECT_EQ(entries[1].first, "指し直し局 (持将棋)");
    EXPECT_EQ(entries[2].first, "指し直し局");
    EXPECT_EQ(ReplaySuffix(1, entries[1].second), "1j");
    // The deciding game has no suffix whatever its row is, so it keeps the plain file name.
    EXPECT_EQ(ReplaySuffix(2, entries[2].second), "");
    // A mark other than s and j adds nothing to the text.
    EXPECT_EQ(BracketMarkText("sjx"), "千持");

    EXPECT_EQ(BracketGroupName(1, 2), "トーナメント決勝");
    EXPECT_EQ(BracketGroupName(0, 12), "第１３組");
    EXPECT_EQ(BracketTitle(1, 0, 1), "本戦右ブロック １回戦");
    // The final's title leaves out the round, although level 3 is passed.
    EXPECT_EQ(BracketTitle(1, 2, 3), "本戦トーナメント決勝");
    int group = 0, game = 0;
    DecodeBracketSelection(EncodeBracketSelection(2, 5), group, game);
    EXPECT_EQ(group, 2);
    EXPECT_EQ(game, 5);
    // A negative group or game gives -1, the value for no selection, instead of a packed number
    // that would decode to something else.
    EXPECT_EQ(EncodeBracketSelection(-1, 3), -1);
    EXPECT_EQ(EncodeBracketSelection(1, -1), -1);
}

TEST(FinalMatch, TableAndChoice) {
    Kisen_Ban ban;
    // Each entry is the index of the winner, -1 if the game was not played. A row shows the win
    // mark where the entry equals its own index, and the score counts both kinds of entry.
    ban.results = {0, 1, 0, -1, -1};
    ban.keys[0] = "aoki";
    ban.keys[1] = "midori";
    const char* first_row[] = {"○", "●", "○", "", ""};
    const char* second_row[] = {"●", "○", "●", "", ""};
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(FinalMatchMark(ban.results[j], 0), first_row[j]);
        EXPECT_EQ(FinalMatchMark(ban.results[j], 1), second_row[j]);
    }
    EXPECT_EQ(FinalMatchScore(ban.results, 0), "2 - 1");
    EXPECT_EQ(FinalMatchScore(ban.results, 1), "1 - 2");

    // A frame 500 x 200: the band is x 250..400, y 55..145.
    const struct {
        int x, y, selected;
    } clicks[] = {
        {250, 100, 0}, {285, 55, 1}, {310, 145, 2}, {345, 100, -1}, {370, 100, -1}, {400, 100, -1},
        {249, 100, -1}, {260, 54, -1}, {260, 146, -1}, {100, 100, -1},
    };
    // The band of 150 pixels holds five columns of 30: x = 285 is 35 in, game index 1; x = 310 is
    // 60 in, index 2; x = 345 is 95 in, index 3, which was not played. The edges y = 55 and y =
    // 145 still hit.
    for (const auto& c : clicks)
        EXPECT_EQ(FinalMatchHit(500, 200, c.x, c.y, ban.results, -1), c.selected) << c.x << "," << c.y;
    EXPECT_EQ(FinalMatchHit(500, 200, 345, 100, ban.results, 1), 1) << "an unplayed game keeps the selection";

    // Index 1 is shown as game 2, and its entry 1 makes the second key the winner.
    const final_match_choice c = FinalMatchChoice(ban, 1);
    EXPECT_EQ(c.file, "2.kif");
    EXPECT_EQ(c.title, "決勝五番勝負 第２局");
    EXPECT_EQ(c.winner, "midori");
    EXPECT_EQ(c.loser, "aoki");
    EXPECT_EQ(FinalMatchChoice(ban, 0).winner, "aoki");
}

TEST(LeagueList, ClassesDatesAndColumns) {
    const struct {
        const char* code;
        const char* text;
    } classes[] = {{"A", "A級"}, {"B1", "B級1組"}, {"B2", "B級2組"}, {"B", "B級2組"}, {"C1", "C級1組"},
                   {"Cx", "C級2組"}, {"M", "名人戦"}, {"Z", "XXXX"}, {"", "XXXX"}};
    // After B or C, a "1" selects the first group and anything else, or nothing, the second. An
    // unknown or empty code gives the placeholder text.
    for (const auto& c : classes) EXPECT_EQ(LeagueClassName(c.code), c.text) << c.code;
    const struct {
        const char* in;
        const char* out;
    } dates[] = {{"2008/4/9", "2008/04/09"}, {"2008/04/09", "2008/04/09"}, {"98/1/2", "0098/01/02"},
                 {"不明", "不明"}, {"2008/4", "2008/4"}};
    // Padding to four, two and two digits makes comparing dates as text the same as comparing them
    // in time. A text without three numeric parts is returned as it came.
    for (const auto& d : dates) EXPECT_EQ(NormalizeLeagueDate(d.in), d.out) << d.in;

    // Rows have ten columns, and index 6 holds who won: first mover, second mover or a draw.
    const league_row win(10, ""), first = {"", "", "", "", "", "", "先手", "", "", ""},
                     second = {"", "", "", "", "", "", "後手", "", "", ""},
                     draw = {"", "", "", "", "", "", "千日手", "", "", ""};
    EXPECT_EQ(ChallengeText(first, -1), "");
    EXPECT_EQ(ChallengeText(first, 1), "○");
    EXPECT_EQ(ChallengeText(second, 0), "×");
    // A draw shows its own mark even with a recorded success, as it is no subject for a challenge.
    EXPECT_EQ(ChallengeText(draw, 1), "－");
    // The draw is dropped together with its 1. Three decisive games remain, one of them solved,
    // and the last one has no entry at all yet counts as not solved: 1 of 3 is 33.
    EXPECT_EQ(SuccessRateText({first, draw, second, second}, {1, 1, 0}), "33 % (1 / 3)");
    EXPECT_EQ(SuccessRateText({draw}, {1}), "0 % (0 / 0)") << "no decisive game";
    // An index outside the list becomes 0, the entry for all, so a remembered filter still works
    // after the list gets shorter.
    EXPECT_EQ(ClampFilterIndex(5, 3), 0);
    EXPECT_EQ(ClampFilterIndex(-1, 3), 0);
    EXPECT_EQ(ClampFilterIndex(2, 3), 2);
}

TEST(LeagueList, FilesFiltersAndSort) {
    TempFolder folder;
    const std::string program = folder.path() + "/";
    std::filesystem::create_directories(program + "meijin");
    write_file_atomic(program + "meijin/kishilist.csv", cp932("赤井,x\n# c\n黒川,y\n"));
    write_file_atomic(program + "meijin/senkeilist.csv", cp932("矢倉\n#c\n矢倉\n"));
    write_file_atomic(program + "meijin/fightlist.csv",
                      cp932("2010,m1,2010/5/1,M,赤井,黒川,先手,90,矢倉,*\n"
                            "2009,a2,2009/12/20,A,白石,赤井,千日手,120,中飛車,\n"
                            "2009,a1,2009/06/03,B1,黒川,白石,後手,101,矢倉,\n"));
    LeagueData data;
    data.Load(program);
    ASSERT_EQ(data.players.size(), 4u);
    EXPECT_EQ(data.players[0][0], "全て");
    EXPECT_EQ(data.players[3][0], "白石") << "a player only in the games comes after the list";
    // A repeated opening in the file stays twice, the comment line is dropped, and an opening
    // found only in the games is added at the end.
    EXPECT_EQ(data.openings, (std::vector<std::string>{"全て", "矢倉", "矢倉", "中飛車"}));
    EXPECT_EQ(data.games[0][2], "2010/05/01");
    EXPECT_EQ(data.games[0][9], "あり");
    EXPECT_EQ(data.GameFileName(1), "2009/a2.dat");
    EXPECT_EQ(data.GameTitle(0), "名人戦 赤井 対 黒川 (2010/05/01)");
    // Loading must leave no temporary file beside the data.
    EXPECT_FALSE(FileExists(program + "meijin/kishilist.csv.tmp"));

    const struct {
        int p, q, o;
        std::vector<int> rows;
        const char* why;
    } filters[] = {
        {0, 0, 0, {2, 1, 0}, "all, by date"},
        {1, 0, 0, {1, 0}, "either side"},
        {1, 2, 0, {0}, "both players"},
        {2, 2, 0, {}, "the same player twice"},
        {0, 0, 1, {2, 0}, "an opening"},
        {9, 0, 7, {2, 1, 0}, "indexes past the lists read 全て"},
    };
    // The rows are positions in the file, returned in date order: row 2 is from June 2009, row 1
    // from December 2009 and row 0 from 2010. Index 0 in a filter means no restriction.
    for (const auto& f : filters) EXPECT_EQ(data.VisibleRows(f.p, f.q, f.o), f.rows) << f.why;
}

TEST(LeagueList, AMissingPlayerListIsBuiltInMemoryOnly) {
    TempFolder folder;
    const std::string program = folder.path() + "/";
    std::filesystem::create_directories(program + "meijin");
    write_file_atomic(program + "meijin/fightlist.csv", cp932("d,f,2001/01/01,C1,甲,乙,先手,50,矢倉,\n"));
    LeagueData data;
    data.Load(program);
    // The entry for all plus the two names taken from the single game.
    ASSERT_EQ(data.players.size(), 3u);
    EXPECT_FALSE(FileExists(program + "meijin/kishilist.csv")) << "the program folder is never written";
}

TEST(FamousList, NamesKeysAndFiles) {
    TempFolder folder;
    const std::string program = folder.path() + "/";
    std::filesystem::create_directories(program + "meijin");
    write_file_atomic(program + "meijin/mei_list.csv", cp932("7,3,1950/4/1,甲,乙,先手,99,矢倉\n12,1,x,丙,甲,後手,1,y\n"));
    write_file_atomic(program + "meijin/mei_kishi.csv", cp932("甲,kou\n乙,otsu\n甲,second\n"));
    FamousData data;
    data.Load(program);
    ASSERT_EQ(data.games.size(), 2u);
    // The first number is padded to two digits in the file name, so 7 becomes "07" while 12 stays;
    // the title keeps the number unpadded.
    EXPECT_EQ(FamousGameFileName(data.games[0]), "07_3.dat");
    EXPECT_EQ(FamousGameFileName(data.games[1]), "12_1.dat");
    EXPECT_EQ(FamousGameTitle(data.games[0]), "第7期 第3局") << "shown as written";
    EXPECT_EQ(data.PictureKey(0, 0), "kou-s") << "the first line of a name counts";
    EXPECT_EQ(data.PictureKey(0, 1), "otsu-s");
    // The first player of game 1 is 丙, who has no line in the key file; the result is empty,
    // without the "-s" ending.
    EXPECT_EQ(data.PictureKey(1, 0), "") << "a name without a key";
    // The date is shown as the file has it, not padded as in the league list.
    EXPECT_EQ(data.GameTitle(0), "第7期 第3局 甲 対 乙 (1950/4/1)");
}

TEST(ToryoFight, DamageCheckAndClear) {
    TempFolder folder;
    // Damage means a line count that differs from the number of games, except in an empty file. In
    // the third case the empty last line counts too, so three lines match three games. The entries
    // always come out as long as the games.
    const struct {
        const char* file;
        std::vector<int> entries;
        bool damaged;
    } cases[] = {
        {"1\r\n0\r\n", {1, 0, -1}, true},          // fewer lines than games
        {"", {-1, -1, -1}, false},                 // an empty file says nothing
        {"1\r\nx\r\n\r\n", {1, -1, -1}, false},    // not numbers read -1
        {"0\r\n1\r\n1\r\n1\r\n", {0, 1, 1}, true}, // lines past the games are not kept
    };
    for (const auto& c : cases) {
        // Every case overwrites the same file, so after the loop it holds the four lines of the
        // last one.
        const std::string path = folder.write("toryofight.dat", c.file);
        ToryoFightRecord record(path, 3);
        EXPECT_EQ(record.Entries(), c.entries) << c.file;
        EXPECT_EQ(record.Damaged(), c.damaged) << c.file;
    }
    // No file at all is the normal state before the first challenge and is not reported as damage.
    ToryoFightRecord none(folder / "none.dat", 3);
    EXPECT_FALSE(none.Damaged());
    ToryoFightRecord record(folder / "toryofight.dat", 3);
    EXPECT_TRUE(record.SaveToryoFight(2, false));
    // Clearing is tried right after a save, so it has to undo both what was loaded and what was
    // just written.
    EXPECT_TRUE(record.Clear());
    EXPECT_EQ(record.Entries(), (std::vector<int>{-1, -1, -1}));
    // The "x" must disappear through the read, which proves that the file exists and is empty.
    std::string bytes = "x";
    ASSERT_TRUE(read_whole_file(folder / "toryofight.dat", bytes));
    EXPECT_EQ(bytes, "");
}

}  // namespace
