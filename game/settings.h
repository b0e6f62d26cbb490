#pragma once
// The engine settings of the "思考" page, section [computer] of "user.ini", and the getters through which
// the engine side reads them. The page edits the fields on the GUI thread while the think and ponder
// threads read them, so the integers are atomic and the "joseki_max" text sits behind its own lock.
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

    // Reads the [computer] keys, the current values being the defaults of missing keys. A thread count
    // above min(processors, 8) falls back to 0 (automatic); a negative one stays as read; "kento" is kept
    // in 0..9 (one to ten candidates).
    void LoadSettings(const std::string& path, int processors = ProcessorCount());
    // Writes the [computer] keys in one replacement of the file. Returns false when it could not be written.
    bool SaveSettings(const std::string& path) const;

    // The think-time limit of one engine move: 59500, 179500 or 999000 ms for 1, 2, 3; 29500 ms otherwise.
    int GetMaxSearchTimeMs() const;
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
