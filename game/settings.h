#pragma once
// The settings of the four pages of the sheet "各種設定", as stored in "user.ini": the engine page
// ("思考", [computer]) with the getters through which the engine side reads it, and the sound ("サウンド"),
// screen ("画面") and record ("棋譜") pages. A load takes the current values as the defaults of missing keys.
// The engine page is edited on the GUI thread while the think and ponder threads read it, so its integers
// are atomic and the "joseki_max" text sits behind its own lock; the other pages live on the GUI thread.
#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

// The number of processors the system reports, at least 1.
int ProcessorCount();

// The thread count that automatic ("自動検出", 0) means: the processor count clamped to 1..8.
int DefaultThreadCount(int processors = ProcessorCount());

// The search thread count of a game set-up: 1..8 as given; any other value is DefaultThreadCount.
int SearchThreadCount(int requested, int processors = ProcessorCount());

class ComputerSettings {
public:
    static constexpr std::string_view kSection = "computer";

    std::atomic<int> yosouyomi{1};            // think on the human's turn (pondering)
    std::atomic<int> learn{1};                // use the learning store
    std::atomic<int> hint{29};                // next-move hint strength: level hint + 2
    std::atomic<int> kento{3};                // consideration candidates minus one
    std::atomic<int> max_search_time{0};      // 0..3: 30 s, 60 s, 180 s, unlimited
    std::atomic<int> search_parallel_num{0};  // 0 automatic, n >= 1 threads
    std::atomic<int> mate_time{1};            // 詰みチェック's time limit 0..3: 30 s, 60 s, 180 s, unlimited

    // Reads the [computer] keys, the current values being the defaults of missing keys. A thread count
    // above min(processors, 8) falls back to 0 (automatic); a negative one stays as read; "kento" is kept
    // in 0..9 (one to ten candidates).
    void LoadSettings(const std::string& path, int processors = ProcessorCount());
    // Writes the [computer] keys in one replacement of the file. Returns false when it could not be written.
    bool SaveSettings(const std::string& path) const;

    // The think-time limit of one engine move: 59500, 179500 or 999000 ms for 1, 2, 3; 29500 ms otherwise.
    int GetMaxSearchTimeMs() const;
    // The time limit of a mate check in seconds: 30, 60 or 180 for 0, 1, 2; 0 (none) for 3; 60 otherwise.
    int GetMateTimeSeconds() const;
    // "joseki_max" as a number: its leading digits, 0 when it is not a number.
    int GetJosekiMax() const;
    // The hint setting, except that 35 reads as -1.
    int LevelSetting() const;

    // The "joseki_max" text as stored (the page's 3-character edit box), default "40".
    std::string joseki_max() const;
    void set_joseki_max(std::string_view text);

private:
    mutable std::mutex joseki_mutex_;
    std::string joseki_max_ = "40";
};

// The "サウンド" page, section [sound]: switches (non-zero on) and the two voice choices.
struct SoundSettings {
    static constexpr std::string_view kSection = "sound";
    // The entries of both voice combos; the index is the stored value.
    static constexpr std::array<std::string_view, 2> kVoiceNames = {"清瀬沙耶女流", "北岡里緒女流"};

    int komaoto = 1;     // piece sounds
    int aisatsu = 1;     // greetings
    int byoyomi = 1;     // byo-yomi countdown voice
    int yomiage1 = 1;    // read moves aloud during games
    int yomiage2 = 1;    // read moves aloud during replay
    int voice = 0;       // read-aloud voice, 0 or 1
    int voice_byou = 0;  // byo-yomi announcer, 0 or 1

    // A voice index outside 0..1 reads as 0.
    void LoadSettings(const std::string& path);
    bool SaveSettings(const std::string& path) const;

    // The folder of a voice's sound files under the program folder: "wav/suzuran/" or "wav/ajisai/".
    static std::string_view VoiceFolder(int voice);
};

// The "画面" page, section [graphic].
struct GraphicSettings {
    static constexpr std::string_view kSection = "graphic";
    static constexpr int kSizeUnchosen = 999;  // no board size chosen yet: the view picks the largest that fits
    static constexpr std::array<std::string_view, 5> kMojiNames = {
        "巻菱湖書　宇津木作", "水無瀬書　武市作", "錦旗書　宇津木作", "水無瀬書　洋平作　根杢", "一文字"};
    static constexpr std::array<std::string_view, 2> kNarigomaNames = {"黒", "赤"};
    static constexpr std::array<std::string_view, 4> kSizeNames = {"小", "中", "大", "特大"};
    static constexpr std::array<std::string_view, 2> kBgNames = {"畳", "絨毯"};
    // The record font's point size of each kfontsize index.
    static constexpr std::array<int, 8> kFontPointSizes = {9, 10, 11, 12, 13, 14, 15, 16};

    int size = kSizeUnchosen;  // board window size 0..3
    int moji = 0;              // piece set 0..4
    int narigoma = 1;          // promoted pieces 0 black, 1 red
    int bg = 0;                // background 0 tatami, 1 carpet
    int kfontsize = 0;         // record font size index 0..7
    int dansuji = 1;           // file and rank coordinates
    int animation = 1;         // animate piece moves
    int kao = 1;               // faces of the play styles that have one
    int komakage = 1;          // piece shadows
    int kouzaarrow = 1;        // lesson moves as arrows

    // A choice outside its list (size: 0..3 or 999) reads as its default, so no table is indexed past its end.
    void LoadSettings(const std::string& path);
    bool SaveSettings(const std::string& path) const;

    // The record font's point size that kfontsize selects.
    int RecordFontPointSize() const;
};

// The "棋譜" page: replay speed in [replay], record switches in [kifu], the dojo's replay skip in [dojo].
struct SaigenSettings {
    static constexpr int kSpeedMax = 100;  // the speed slider's range is 0..100, fast at 0

    int speed = 50;       // replay steps one move every 50 * speed + 100 ms
    int bunki = 1;        // a game continued from an earlier position makes a branch
    int haichaku = 1;     // point out the losing move when a game ends
    int regcsa = 0;       // associate ".csa" files: stored only, its control stays hidden
    int replayskip = 0;   // skip the move replay when the opening dojo starts: its control stays hidden

    // The speed is kept in the slider's range.
    void LoadSettings(const std::string& path);
    bool SaveSettings(const std::string& path) const;

    // The replay step in milliseconds.
    int ReplayStepMs() const { return 50 * speed + 100; }
};

// The four pages together, in the sheet's order.
struct SetteiSettings {
    ComputerSettings computer;
    SoundSettings sound;
    GraphicSettings graphic;
    SaigenSettings saigen;

    void LoadSettings(const std::string& path, int processors = ProcessorCount());
    // Writes every page; false when any of them could not be written.
    bool SaveSettings(const std::string& path) const;
};

// What the board window redoes after the screen page went from `before` to `after`.
enum class ScreenChange {
    none,     // nothing on the screen page that shapes the board changed
    relayout, // only the record font: the record and lesson windows lay out again
    reload,   // size, piece set, promoted colour, background or coordinates: pictures and layouts again
};
ScreenChange CompareScreenSettings(const GraphicSettings& before, const GraphicSettings& after);
