#include "play/challenge_match.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "game/levels.h"
#include "game/user_ini.h"
#include "platform/program_rng.h"

namespace {

constexpr const auto& kScoreKeys = kChallengeScoreKeys;
constexpr int kLinesPerSet = kChallengeScoreKeyCount;

struct chat_set {
    const char* key;
    const char* lines[kLinesPerSet];  // in the order of kScoreKeys
};

// The fallback set first: a set inserted later never replaces a key already held.
constexpr chat_set kChatSets[] = {
    {"meijin",
     {"よろしくお願いいたします。", "まずは１勝。好スタート！", "よし２連勝。快調！", "えっへん、３連勝だ！",
      "へー！お強いんですね。", "ずいぶん強いんですねえ。", "がーん。３連敗だ…。", "まだまだこれからですね。",
      "いい勝負ですね。", "さあ次が勝負だ！", "なかなか強いですね。", "うーん。こんなはずでは…。",
      "カド番か…困ったなあ。", "よし。これからが勝負だ。", "まだまだ頑張るぞ！", "お願い次も勝たせて。",
      "無念、負けたか…。", "油断大敵ですね。", "追い込まれてるなあ…。", "まあまあ調子いいぞ。", "さあ王手だ。",
      "さああと一息だ。", "やった！４連勝だ！", "ありがとうございました。またよろしくお願いします。",
      "参りました。ありがとうございました。"}},
    {"suzuran",
     {"清瀬です。七番勝負、楽しみにしてましたよぉ。", "ふふっ、まずは一つ頂きましたねぇ。",
      "二つ目も頂きです。調子いいですねぇ。", "あと一つで終わりですよぉ？", "あらら、先に取られちゃいましたねぇ。",
      "うーん、今日は冴えてますねぇ。", "これ以上は負けられませんねぇ…。", "一勝一敗、ここからですよぉ。",
      "並びましたねぇ。面白くなってきました。", "最終局ですねぇ。全力でいきますよぉ！",
      "むむっ、一歩リードされちゃいましたねぇ。", "追い詰められちゃいました…。", "もう後がないですねぇ…。",
      "一つ返しましたよぉ。まだまだです。", "しぶとく粘っちゃいますよぉ。", "次も勝って追いつきますからねぇ。",
      "あら、一つ返されちゃいましたねぇ。", "うっかりしましたねぇ。次は決めますよぉ。", "じわじわ来てますねぇ…。",
      "いい流れですねぇ、このまま行きますよぉ。", "さぁ、あと一勝ですねぇ。", "いよいよ決めちゃいますよぉ。",
      "ふふっ、四連勝でしたねぇ。", "ありがとうございました。いい勝負でしたねぇ。", "参りましたぁ。お見事でした。"}},
    {"ajisai",
     {"北岡です！七番勝負、思い切りいくよ！", "よーし、まず一本！", "二連勝！この勢いでいくよ！",
      "三連勝！あと一つで決まりだね！", "うわ、先手を取られちゃった！", "二連敗…これは気合い入れないと！",
      "もう負けられない…がんばる！", "一勝一敗。勝負はこれから！", "二勝二敗！熱くなってきた！",
      "最終局、力を出し切るよ！", "まだ一つ差、すぐ取り返す！", "ピンチ…でも最後まで攻めるよ！",
      "カド番かぁ…踏ん張りどころ！", "一つ返したよ！ここから巻き返し！", "まだ終わらないよ！",
      "追いついてみせるからね！", "やられた！次は取り返す！", "油断しちゃった…次で決める！", "差が詰まってきたなぁ…。",
      "いい感じ！このまま押し切るよ！", "王手だね！一気にいくよ！", "あと一勝、全力で！", "四連勝！完璧だったね！",
      "ありがとうございました！また指そうね！", "負けました…強かった！ありがとうございました！"}},
};

int rand_bit_default() { return program_rand() % 2; }

std::string results_key(int p, int h) {
    char key[32];
    std::snprintf(key, sizeof key, "results%d%d", p, h);
    return key;
}

}  // namespace

bool ChallengeMatch::Parse(const std::string& text) {
    std::istringstream in(text);
    int m = 0, w = 0, f = 0;
    std::string digits;
    if (!(in >> m >> w >> f >> digits) || m < 0 || w < 0 || (f != 0 && f != 1)) return false;
    matches = m;
    won = w;
    first = f;
    results.clear();
    // The last character is the closing "-".
    for (std::size_t i = 0; i + 1 < digits.size(); ++i)
        if (digits[i] >= '0' && digits[i] <= '2') results.push_back(digits[i] - '0');
    return true;
}

std::string ChallengeMatch::Format() const {
    std::string digits;
    for (int r : results) digits += static_cast<char>('0' + r);
    return std::to_string(matches) + " " + std::to_string(won) + " " + std::to_string(first) + " " + digits + "-";
}

int ChallengeMatch::Count(int result) const {
    return static_cast<int>(std::count(results.begin(), results.end(), result));
}

bool ChallengeMatch::Finished() const { return Count(0) == 4 || Count(1) == 4; }

std::string ChallengeScoreKey(const std::vector<int>& results) {
    if (results.empty()) return "0-0";
    const int w = static_cast<int>(std::count(results.begin(), results.end(), 1));
    const int l = static_cast<int>(std::count(results.begin(), results.end(), 0));
    const std::size_t n = results.size();
    int last = results[n - 1];
    if (n >= 2 && last == 2) last = results[n - 2];
    if (n >= 3 && last == 2) last = results[n - 3];
    std::string key = std::to_string(w) + "-" + std::to_string(l);
    if (w >= 1 && w <= 3 && l >= 1 && l <= 3 && w != l) key += last == 1 ? "o" : "x";
    if (w == 4 && l != 0) key[2] = 'n';
    if (l == 4) key[0] = 'n';
    return key;
}

const std::map<std::string, std::string>& ChallengeChatLines() {
    static const std::map<std::string, std::string> lines = [] {
        std::map<std::string, std::string> m;
        for (const chat_set& set : kChatSets)
            for (int i = 0; i < kLinesPerSet; ++i) m.emplace(std::string(set.key) + kScoreKeys[i], set.lines[i]);
        return m;
    }();
    return lines;
}

std::string ChallengeChatLine(const std::string& professional_key, const std::string& score_key) {
    const auto& lines = ChallengeChatLines();
    if (auto it = lines.find(professional_key + score_key); it != lines.end()) return it->second;
    if (auto it = lines.find("meijin" + score_key); it != lines.end()) return it->second;
    return std::string();
}

std::string ChallengeMarks(const std::vector<int>& results) {
    std::string text = "今回　　　　";
    for (int r : results) text += r == 0 ? "○" : r == 1 ? "●" : "＝";
    return text;
}

std::string ChallengePicturePath(const std::string& program_folder, const std::string& professional_key,
                                 const std::string& score_key) {
    std::string name = score_key;
    if (name.size() >= 2) name[1] = '_';
    return program_folder + "bmp/" + professional_key + "/challenge/" + name + ".bmp";
}

ChallengeRecords::ChallengeRecords(int (*rand_bit)()) : rand_bit_(rand_bit ? rand_bit : rand_bit_default) {
    for (auto& row : records)
        for (ChallengeMatch& m : row) m.first = Draw();
}

int ChallengeRecords::Draw() const { return rand_bit_() & 1; }

void ChallengeRecords::Load(const std::string& ini_path) {
    // An index outside the tables would pick no record: it keeps the value held.
    const int p = ReadIniInt("challenge", "kishi", professional, ini_path);
    if (p >= 0 && p < kChallengeProfessionalCount) professional = p;
    const int h = ReadIniInt("challenge", "teai", handicap, ini_path);
    if (h >= 0 && h < kChallengeHandicapCount) handicap = h;
    for (int i = 0; i < kChallengeProfessionalCount; ++i)
        for (int j = 0; j < kChallengeHandicapCount; ++j) {
            ChallengeMatch& m = records[i][j];
            m.Parse(ReadIniString("challenge", results_key(i, j), m.Format(), ini_path).substr(0, 1000));
        }
}

bool ChallengeRecords::Save(const std::string& ini_path) const {
    std::vector<std::pair<std::string, std::string>> entries{{"kishi", std::to_string(professional)},
                                                             {"teai", std::to_string(handicap)}};
    for (int i = 0; i < kChallengeProfessionalCount; ++i)
        for (int j = 0; j < kChallengeHandicapCount; ++j)
            entries.emplace_back(results_key(i, j), records[i][j].Format());
    return WriteIniStrings("challenge", entries, ini_path);
}

int ChallengeRecords::OpponentLevel() const {
    const int z = Current().Count(0);
    const int base = 26 + std::min(z, 3);
    return professional == 0 || professional == 1 ? base + 1 : base;
}

int ChallengeRecords::UserSide() const {
    if (kChallengeHandicaps[handicap].code != 0) return 0;
    const ChallengeMatch& m = Current();
    return (static_cast<int>(m.results.size()) + m.first) % 2 == 0 ? 0 : -1;
}

std::string ChallengeRecords::LockedText() const {
    if (handicap >= kChallengeHandicapCount - 1 || records[professional][handicap + 1].won != 0) return std::string();
    return std::string(kChallengeHandicaps[handicap].text) + "で挑戦するには、" + kChallengeHandicaps[handicap + 1].text +
           "の七番勝負に勝利する必要があります。";
}

void ChallengeRecords::BeginIfFinished() {
    if (Current().Finished()) Current().BeginNew(Draw());
}

std::string ChallengeRecords::GiveUpRefusal() const {
    if (Current().results.empty()) return "七番勝負はまだ開始していません。";
    if (Current().Finished()) return "今回の七番勝負はすでに決着しています。";
    return std::string();
}

void ChallengeRecords::GiveUp() {
    ++Current().matches;
    Current().results.clear();
}

void ChallengeRecords::ResetAll() {
    for (auto& row : records)
        for (ChallengeMatch& m : row) {
            m.matches = m.won = 0;
            m.BeginNew(Draw());
        }
}

ChallengeGameOutcome ChallengeRecords::RecordGameResult(int professional_index, int handicap_index, int winner,
                                                        int user_side) {
    ChallengeGameOutcome outcome;
    if (professional_index < 0 || professional_index >= kChallengeProfessionalCount || handicap_index < 0 ||
        handicap_index >= kChallengeHandicapCount)
        return outcome;
    ChallengeMatch& m = records[professional_index][handicap_index];
    if (winner != 1 && winner != 2) {
        m.results.push_back(2);
        return outcome;
    }
    const bool user_won = (winner == 1 && user_side == 0) || (winner == 2 && user_side == -1);
    outcome.appended = user_won ? 0 : 1;
    m.results.push_back(outcome.appended);
    if (m.Count(outcome.appended) == 4) {
        ++m.matches;
        outcome.match_finished = true;
        if (user_won) {
            ++m.won;
            outcome.user_won_match = true;
        }
    }
    return outcome;
}

GameSetup ChallengeRecords::MakeGameSetup(bool ponder, int search_threads) const {
    GameSetup setup;
    setup.handicap = kChallengeHandicaps[handicap].code;
    const int user = UserSide() == 0 ? 0 : 1;
    const int pro = 1 - user;
    setup.player_kind[user] = GameSetup::kHuman;
    setup.name[user] = "あなた";
    setup.player_kind[pro] = GameSetup::kComputer;
    setup.strength[pro] = LevelRating(OpponentLevel());
    setup.opening_mask[pro] = -1;
    setup.name[pro] = kChallengeProfessionals[professional].name;
    setup.main_time = {900, 900};
    setup.byoyomi = {30, 30};
    setup.consideration = {10, 10};
    setup.ponder = ponder;
    setup.style_key = kChallengeProfessionals[professional].key;
    setup.search_threads = search_threads;
    return setup;
}

std::string MatchStartMessage(const std::array<std::string, 2>& names, int handicap) {
    const bool even = handicap == 0;
    return "「" + names[0] + (even ? "（先手） vs " : "（下手） vs ") + names[1] + (even ? "（後手）」" : "（上手）」") +
           "\n\nの対局を始めます";
}
