/*
 * Keeps the rated games of the profiles: loads and saves their text files, draws the next
 * opponent, scores a finished game and builds the texts shown for it. Almost everything works on
 * the profile selected by `current`, so code that needs another profile switches `current` first.
 * A game lives in next[current] from the draw until RateGame completes it and copies it into the
 * history. RateGame replays the record, turns what it finds into one score per skill, and
 * RatingChange converts each score into points. Nothing reaches the disk until Save is called.
 */
#include "play/rating_store.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "analysis/opening_type.h"
#include "core/movegen.h"
#include "core/shogiban.h"
#include "game/levels.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/text_encoding.h"
#include "records/kifu_array.h"
#include "records/kifu_tree.h"
#include "records/record_line_board.h"

namespace {

// Marks "no value captured yet" in RateGame. Zero cannot serve, because an engine value of 0 is a
// real, even position.
constexpr int kUnset = -200000;

// tm_mon counts from 0, hence the + 1: 7 March gives 307. The year is not kept.
int local_month_day() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

// The space-separated fields of a line; false when fewer than `count` leading fields are there or one of the
// numbers is not an integer. Fields 0-5 and 7 onwards are integers, field 6 the opponent name.
bool parse_game_line(const std::string& line, RatingGame& game, bool& has_opening) {
    // Fields are split at blanks, so a blank inside the opponent name would shift every number
    // after it.
    std::istringstream in(line);
    std::vector<std::string> f;
    for (std::string word; in >> word;) f.push_back(word);
    if (f.size() < 12) return false;
    // Slot 6 belongs to the name and stays 0; fields beyond the thirteenth are ignored.
    std::array<int, 13> n{};
    for (std::size_t i = 0; i < f.size() && i < 13; ++i) {
        if (i == 6) continue;
        char* end = nullptr;
        const long v = std::strtol(f[i].c_str(), &end, 10);
        // The bounds keep the cast to int exact. A number too long for strtol comes back as the
        // extreme long value and is refused here too.
        if (*end != '\0' || v < -2000000000L || v > 2000000000L) return false;
        n[i] = static_cast<int>(v);
    }
    // All checks lie above this point, so a refused line leaves `game` as it was.
    for (int i = 0; i < kRatingSkillCount; ++i) game.ratings.ratings[i] = n[i];
    game.ratings.review.clear();
    game.opponent = f[6];
    game.opponent_rating = n[7];
    game.side = n[8];
    game.result = n[9];
    game.date = n[10];
    game.style = n[11];
    has_opening = f.size() >= 13;
    // A twelve-field line is the form Save uses for the waiting game, which has no opening type
    // yet.
    game.opening = has_opening ? n[12] : 13;
    return true;
}

std::string ratings_text(const RatingRecord& r) {
    std::string text;
    for (int i = 0; i < kRatingSkillCount; ++i) text += (i ? " " : "") + std::to_string(r.ratings[i]);
    return text;
}

// The field order must match parse_game_line: six ratings, name, opponent rating, side, result,
// date, style and, if asked for, the opening.
std::string game_line(const RatingGame& g, bool with_opening) {
    std::string line = ratings_text(g.ratings) + " " + g.opponent + " " + std::to_string(g.opponent_rating) + " " +
                       std::to_string(g.side) + " " + std::to_string(g.result) + " " + std::to_string(g.date) + " " +
                       std::to_string(g.style);
    if (with_opening) line += " " + std::to_string(g.opening);
    return line;
}

// An unreadable file and an empty one both give no lines; `ok` tells them apart. Line ends can be
// converted before decoding because a second byte of a CP932 character is never CR or LF.
std::vector<std::string> file_lines(const std::string& path, bool& ok) {
    std::string bytes;
    ok = read_whole_file(path, bytes);
    std::vector<std::string> lines;
    if (!ok) return lines;
    std::istringstream in(cp932_to_utf8(to_lf(bytes)));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// The tanh form equals the exponential quotient but levels off at 1 or -1 for large x, where e^x
// would overflow. For x = 1 it gives about 0.46.
double RatingSquash(double x) { return std::tanh(x / 2); }

// A score is worth up to 16 points either way, plus one point for each full 25 points the opponent
// is stronger, or minus one if weaker. At 1000 against 1200 a win gives 16 + 8 = 24 and a loss -16
// + 8 = -8.
int RatingChange(double s, int rating, int opponent_rating) {
    if (s < -1.01 || s > 1.01) return 0;
    const double t = std::trunc((opponent_rating - rating) * 0.04);
    return static_cast<int>(std::trunc(s * 16 + t));
}

// The default record holds zeros, which IsSetUp would take for a profile in use, so -1 is written
// explicitly.
Rating::Rating() {
    for (RatingRecord& r : records) r = RatingRecord(-1);
}

std::string Rating::ProfileFileName(int profile) {
    return GetUserFolder() + "rating" + std::to_string(profile) + ".txt";
}

// The caller must set `current` to p first, since ChooseNextOpponent draws for the current
// profile. The lines are the review, the six ratings, the waiting game, then one line per played
// game.
bool Rating::LoadProfile(int p) {
    bool ok = false;
    const std::vector<std::string> lines = file_lines(ProfileFileName(p), ok);
    RatingRecord ratings(-1);
    std::istringstream second(lines.size() >= 2 ? lines[1] : std::string());
    bool have_ratings = ok;
    for (int i = 0; have_ratings && i < kRatingSkillCount; ++i)
        if (!(second >> ratings.ratings[i])) have_ratings = false;
    // Cleared before any exit, so loading again does not append to the old games.
    history[p].clear();
    if (!have_ratings) {
        // A file without its six ratings counts as missing: the profile is set up again.
        if (ok) DebugLog() << "Rating::bad ratings line" << std::endl;
        records[p] = RatingRecord(-1);
        ChooseNextOpponent();
        return false;
    }
    // lines[0] exists here: the ratings could only be read if there was a second line.
    ratings.review = lines[0];
    records[p] = ratings;
    bool has_opening = false;
    // records[p] is already stored at this point, which the draw of a replacement opponent relies
    // on.
    if (lines.size() < 3 || !parse_game_line(lines[2], next[p], has_opening)) {
        if (lines.size() >= 3) DebugLog() << "Rating::bad line 3" << std::endl;
        ChooseNextOpponent();
    } else if (next[p].opponent_rating < 0) {
        ChooseNextOpponent();
    }
    // A bad line costs only that game. It is not kept in memory, so the next Save drops it from
    // the file.
    for (std::size_t i = 3; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        RatingGame game;
        if (parse_game_line(lines[i], game, has_opening))
            history[p].push_back(game);
        else
            DebugLog() << "Rating::bad line " << std::to_string(i + 1) << std::endl;
    }
    return true;
}

// Goes on after a failed profile, so one bad file does not hide the others. `current` serves as
// the loop's selector for LoadProfile.
bool Rating::Load() {
    bool all = true;
    for (int p = 0; p < kRatingProfileCount; ++p) {
        current = p;
        if (!LoadProfile(p)) all = false;
    }
    bool ok = false;
    const std::vector<std::string> lines = file_lines(GetUserFolder() + "rating.txt", ok);
    // The loop leaves the last profile selected, so the default has to be restored before
    // "rating.txt" is consulted. Text that is not a number reads as 0, an out-of-range number is
    // ignored.
    current = 0;
    if (ok && !lines.empty()) {
        const int p = std::atoi(lines[0].c_str());
        if (p >= 0 && p < kRatingProfileCount) current = p;
    }
    return all;
}

// Reverses the conversions of file_lines. A failed write does not stop the remaining ones; it only
// turns the result false.
bool Rating::Save() const {
    bool all = true;
    auto write = [&](const std::string& path, const std::string& text) {
        if (write_file_atomic(path, utf8_to_cp932(to_crlf(text)))) return;
        DebugLog() << "Rating::cannot open file" << std::endl;
        all = false;
    };
    write(GetUserFolder() + "rating.txt", std::to_string(current) + "\n");
    for (int p = 0; p < kRatingProfileCount; ++p) {
        std::string text = records[p].review + "\n" + ratings_text(records[p]) + "\n";
        text += game_line(next[p], false) + "\n";
        for (const RatingGame& g : history[p]) text += game_line(g, true) + "\n";
        write(ProfileFileName(p), text);
    }
    return all;
}

// Takes the level from the overall rating's hundreds plus 0 or 1, held within 2..36: 1250 gives
// level 12 or 13, so an opponent of 1200 or 1300. The draws come in the order level, style, side,
// which matters to a replaced `random`.
void Rating::ChooseNextOpponent() {
    const int level = std::clamp(records[current].ratings[RATING_OVERALL] / 100 + random() % 2, 2, 36);
    const int style = random() % 3;
    RatingGame game;
    // A copy, not a reference: it preserves the ratings from before the game, which the history
    // shows later.
    game.ratings = records[current];
    // The gap before the level name is a full-width space, so the name remains one field in the
    // file.
    game.opponent = std::string("疾風<") + kRatingStyleNames[style] + ">　" + std::string(LevelName(level));
    game.opponent_rating = 100 * level;
    game.result = 0;
    // Side words are 0 and -1, not 0 and 1.
    game.side = -(random() & 1);
    game.style = style;
    next[current] = game;
}

// Switches `current` for the draw and restores it afterwards. The new ratings must be stored
// first, as the opponent's level is derived from them.
void Rating::SetUpProfile(int profile, int value) {
    const int keep = current;
    current = profile;
    records[profile] = RatingRecord(value);
    history[profile].clear();
    ChooseNextOpponent();
    current = keep;
}

int Rating::UpdateAfterGame(int r, const kifu_tree& record) {
    kifu_array batch;
    record.to_array(batch);
    return RateGame(r, batch);
}

// Call it once per game, since each call appends to the history. The finished game also stays in
// next[current]; drawing another opponent is left to the caller.
int Rating::RateGame(int r, kifu_array& record) {
    RatingRecord& rec = records[current];
    RatingGame& game = next[current];
    classify_opening(record);
    game.opening = record.side_number(game.side);
    game.result = r;
    game.date = today ? today() : local_month_day();
    history[current].push_back(game);

    // The replay: the engine's own values, taken from the user's side, tell the phases apart.
    int n = 0, b = kUnset, d = kUnset, state = 0;
    bool mate_found = false, got_mated = false;
    auto board = std::make_unique<shogiban>();
    record.go(0);
    record.go(3);
    if (record.set_up_board(*board)) {
        record_line_board line(*board);  // a game may outrun the board's history
        for (int ply = 1; ply < record.size() - 1; ++ply, record.go(3)) {
            const kifu_entry& e = record.entry_at(ply);
            // Stops the replay only; whatever was gathered up to here is still scored.
            if (!is_fully_legal(*board, e.move)) {
                DebugLog() << "warning: illegal_move" << std::endl;
                break;
            }
            // Odd plies belong to the starting side. -1 - x swaps the side words 0 and -1.
            const int mover = ply % 2 == 1 ? record.start_side() : -1 - record.start_side();
            // A move without a stored value (none of the engine's) says nothing about the game.
            if (mover != game.side && e.evals[0].value != kifu_no_value) {
                const int u = game.side == 0 ? e.evals[0].value : -e.evals[0].value;
                if (u == 0) n = ply;
                // The board still stands before the engine's move, so in_check() sees what the
                // user's last move did, while e.check belongs to the engine's move.
                if (u > 90000 && board->in_check()) mate_found = true;
                if (u < -90000 && e.check) got_mated = true;
                const int p = board->eval.phase();
                // A low phase value keeps the state reached so far instead of resetting it to 0.
                const int now = p > 88 ? 2 : p > 12 ? 1 : state;
                if (now > state) (state == 0 ? b : d) = u;
                state = now;
            }
            line.push(e.move);
        }
    }

    std::array<double, kRatingSkillCount> s;
    // -2 lies outside the range RatingChange accepts, so a skill without evidence keeps its
    // rating.
    s.fill(-2);
    std::array<std::string, kRatingSkillCount> c;
    char text[160];
    // A draw scores 0, which still counts: against an opponent 200 points stronger it brings 8
    // points.
    s[RATING_OVERALL] = r;
    // Scored in every game. At rating 800 the break-even is n = 12; n = 16 gives tanh(1), about
    // 0.76, or 12 points against an equal opponent.
    s[RATING_BOOK] = RatingSquash((n - rec.ratings[RATING_BOOK] / 100 - 4) * 0.5);
    if (n > 2) {
        std::snprintf(text, sizeof text, "%d手まで定跡通りの展開です", n - 1);
        c[RATING_BOOK] = text;
    }
    if (b != kUnset) {
        s[RATING_OPENING] = RatingSquash(b / 200.0);
        if (b >= 0) c[RATING_OPENING] = b == 0 ? "互角の序盤です" : "互角以上の序盤です";
    }
    // Scores the gain between the two captured values: from -200 to 200 is 400 / 400 = 1, squashed
    // to 0.46.
    if (b != kUnset && d != kUnset) {
        s[RATING_MIDDLE] = RatingSquash((d - b) / 400.0);
        if (d - b > 0)
            c[RATING_MIDDLE] = b >= 0 ? "中盤で有利を拡大しました"
                               : d > 0 ? "中盤で苦しい将棋を逆転しました"
                                       : "中盤で苦しい将棋を持ちこたえました";
    }
    // Only a result that contradicts d counts, so a draw or an expected result leaves this skill
    // alone. The sign comes from r: d = -800 and a win give +0.46.
    if (d != kUnset && static_cast<long long>(d) * r < 0) {
        s[RATING_END] = RatingSquash(std::abs(d) * r / 800.0);
        c[RATING_END] = r == 1 ? "終盤で苦しい将棋を逆転しました" : "終盤で優勢な将棋を逆転されました";
    }
    if (mate_found && r == 1) {
        s[RATING_MATE] = 1;
        c[RATING_MATE] = "相手玉の詰み筋を発見しました";
    }
    if (got_mated && r == -1) {
        s[RATING_MATE] = -1;
        c[RATING_MATE] = "相手に詰まされました";
    }

    std::array<int, kRatingSkillCount> delta{};
    // The history already holds its own copy, so raising the ratings here does not alter the game
    // just stored.
    for (int i = 0; i < kRatingSkillCount; ++i) {
        delta[i] = RatingChange(s[i], rec.ratings[i], game.opponent_rating);
        rec.ratings[i] += delta[i];
    }
    // Starts at 1, leaving out the overall rating. The breaks are written as "~~" because the
    // review must fit on the single first line of the profile file.
    std::string review;
    for (int i = 1; i < kRatingSkillCount; ++i) {
        std::snprintf(text, sizeof text, "%s %d点 (%s%d) ", kRatingSkillNames[i], rec.ratings[i],
                      delta[i] > 0 ? "+" : "", delta[i]);
        review += std::string(text) + "~~";
        review += c[i].empty() ? "~~" : "　● " + c[i] + "~~~~";
    }
    rec.review = review;
    return std::abs(delta[RATING_OVERALL]);
}

// Translates the side word into an array index, 0 to 0 and -1 to 1. The profile number also
// selects the time control, so both must keep the same order.
GameSetup Rating::MakeGameSetup(bool ponder, int search_threads) const {
    const RatingGame& game = next[current];
    const RatingTimeControl& time = kRatingTimeControls[current];
    GameSetup setup;
    setup.handicap = 0;
    const int user = game.side == 0 ? 0 : 1;
    const int engine = 1 - user;
    setup.player_kind[user] = GameSetup::kHuman;
    setup.name[user] = "あなた（" + std::to_string(records[current].ratings[RATING_OVERALL]) + "点）";
    setup.player_kind[engine] = GameSetup::kComputer;
    setup.strength[engine] = LevelRating(game.opponent_rating / 100);
    // The style may come from a file, where any integer is accepted; values outside 0..2 fall back
    // to 0.
    setup.opening_mask[engine] = game.style >= 0 && game.style <= 2 ? game.style : 0;
    setup.name[engine] = game.opponent;
    setup.main_time = {time.main_seconds, time.main_seconds};
    setup.byoyomi = {time.byoyomi_seconds, time.byoyomi_seconds};
    setup.consideration = {time.consideration_counts, time.consideration_counts};
    setup.ponder = ponder;
    setup.search_threads = search_threads;
    return setup;
}

// Reads the side from the waiting game, so it must be asked before another opponent is drawn.
int Rating::ResultForUser(int winner) const {
    if (winner != 1 && winner != 2) return 0;
    const int winner_side = winner == 1 ? 0 : -1;
    return winner_side == next[current].side ? 1 : -1;
}

namespace {

struct win_count {
    int won = 0, lost = 0, drawn = 0;
    void add(int result) { (result > 0 ? won : result < 0 ? lost : drawn)++; }
    // Draws do not enter the rate: 3 won, 1 lost and 2 drawn give 0.750. Without a decided game it
    // is 0 instead of a division by zero.
    double rate() const { return won + lost > 0 ? static_cast<double>(won) / (won + lost) : 0.0; }
    std::string text() const {
        char t[96];
        std::snprintf(t, sizeof t, "%3d勝 %3d敗 %2d分 (勝率 %5.3f)", won, lost, drawn, rate());
        return t;
    }
};

// Rounds to the nearest level: 1249 shows level 12, 1250 level 13.
std::string points_and_level(int rating) {
    return std::to_string(rating) + "点（" + std::string(LevelName((rating + 50) / 100)) + "）";
}

// A single win or loss is not yet a streak.
std::string streak_text(const char* title, const char* unit, int best, bool continuing) {
    if (best < 2) return std::string(title) + "  なし";
    return std::string(title) + "  " + std::to_string(best) + unit + (continuing ? "（継続中）" : "");
}

}  // namespace

RatingDialogTexts BuildRatingDialogTexts(const Rating& rating) {
    RatingDialogTexts t;
    const int p = rating.current;
    const std::vector<RatingGame>& games = rating.history[p];
    const int overall = rating.records[p].ratings[RATING_OVERALL];
    t.current = points_and_level(overall);
    t.next = rating.next[p].opponent + "  " + std::to_string(rating.next[p].opponent_rating) + "点";

    win_count total;
    std::array<win_count, 14> by_opening{};
    std::array<bool, 14> opening_seen{};
    std::map<int, win_count, std::greater<int>> by_opponent;
    // Stored games carry the ratings from before them, so the newest rating is found only in the
    // record and has to be the starting value.
    int best = overall;
    int run_kind = 0, run = 0, best_win = 0, best_loss = 0;
    for (const RatingGame& g : games) {
        char date[16];
        std::snprintf(date, sizeof date, "%d/%d", g.date / 100, g.date % 100);
        t.games.push_back({date, std::to_string(g.ratings.ratings[RATING_OVERALL]), opening_type_name(g.opening),
                           g.opponent, std::to_string(g.opponent_rating),
                           g.result > 0 ? "○" : g.result < 0 ? "●" : "△"});
        total.add(g.result);
        // Other opening numbers still appear in the game list and the totals, just not in this
        // table.
        if (g.opening >= 0 && g.opening < 14) {
            by_opening[g.opening].add(g.result);
            opening_seen[g.opening] = true;
        }
        by_opponent[g.opponent_rating].add(g.result);
        best = std::max(best, g.ratings.ratings[RATING_OVERALL]);
        // Runs of equal results; a draw only ends a run.
        if (g.result != 0 && g.result == run_kind) {
            ++run;
            continue;
        }
        // A run is entered into its maximum only when a different result ends it.
        if (run_kind > 0) best_win = std::max(best_win, run);
        if (run_kind < 0) best_loss = std::max(best_loss, run);
        run_kind = g.result;
        run = g.result != 0 ? 1 : 0;
    }
    // The last run was not closed by the loop. With >= an equal run counts as continuing: three
    // wins, a loss and three wins show 3 as still going on.
    const bool win_goes_on = run_kind > 0 && run >= best_win;
    if (win_goes_on) best_win = run;
    const bool loss_goes_on = run_kind < 0 && run >= best_loss;
    if (loss_goes_on) best_loss = run;

    t.best = points_and_level(best);
    char text[128];
    std::snprintf(text, sizeof text, "対局結果　　%d勝 %d敗 %d分 (勝率 %5.3f)", total.won, total.lost, total.drawn,
                  total.rate());
    t.results = text;
    t.win_streak = streak_text("連勝記録", "連勝", best_win, win_goes_on);
    t.loss_streak = streak_text("連敗記録", "連敗", best_loss, loss_goes_on);
    for (int i = 0; i < 14; ++i)
        if (opening_seen[i]) t.by_opening.push_back({opening_type_name(i), by_opening[i].text()});
    for (const auto& [opponent, count] : by_opponent)
        t.by_opponent.push_back({std::string(LevelName((opponent + 50) / 100)), count.text()});
    return t;
}
