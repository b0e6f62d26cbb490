#include "platform/stale_temps.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

#include "platform/debug_log.h"

namespace {

constexpr std::size_t kRandom = 6;

bool alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

// The parts of one of our temporary names: the destination's name, and the writer's pid (0 when the name
// carries none). False for any other name.
bool split_temp_name(std::string_view name, std::string_view& destination, long& pid) {
    pid = 0;
    if (name.size() <= kRandom) return false;
    for (const char c : name.substr(name.size() - kRandom))
        if (!alnum(c)) return false;
    std::string_view stem = name.substr(0, name.size() - kRandom);
    // ".tmp<pid>." first: its digits would read as a name's last part otherwise.
    if (stem.ends_with('.')) {
        std::size_t start = stem.size() - 1;
        while (start > 0 && digit(stem[start - 1])) --start;
        const std::size_t digits = stem.size() - 1 - start;
        if (digits > 0 && digits <= 9 && start > 4 && stem.substr(start - 4, 4) == ".tmp") {
            for (std::size_t i = start; i < stem.size() - 1; ++i) pid = pid * 10 + (stem[i] - '0');
            destination = stem.substr(0, start - 4);
            return pid > 0;
        }
    }
    for (const std::string_view mark : {std::string_view(".tmp"), std::string_view(".hjs.")}) {
        if (stem.size() > mark.size() && stem.ends_with(mark)) {
            // The older book temporary kept ".hjs" as part of the destination's name.
            destination = mark == ".tmp" ? stem.substr(0, stem.size() - 4) : stem.substr(0, stem.size() - 1);
            return true;
        }
    }
    return false;
}

// Whether a process with the pid runs on this machine (one of another user's counts as running).
bool pid_alive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

// Removes one file when it is our own stale temporary; `wanted` limits it to one destination's.
bool remove_if_stale(const std::filesystem::path& path, std::time_t now, std::chrono::seconds min_age,
                     const std::string* wanted) {
    struct stat st;
    std::string_view destination;
    long pid = 0;
    const std::string name = path.filename().string();
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() ||
        !split_temp_name(name, destination, pid) || (wanted && destination != *wanted))
        return false;
    const bool writer_gone = pid > 0 && !pid_alive(pid);
    if (!writer_gone && now - st.st_mtime < min_age.count()) return false;
    if (::unlink(path.c_str()) != 0) return false;
    DebugLog() << "removed a temporary file left by an interrupted save: " << path.string() << std::endl;
    return true;
}

// Removes the stale temporary files of one folder; with `descend`, of its direct subfolders too.
int sweep(const std::filesystem::path& folder, bool descend, std::time_t now, std::chrono::seconds min_age,
          const std::string* wanted) {
    namespace fs = std::filesystem;
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        // The name first: a save sweeps its folder, which may hold thousands of other files.
        if (IsOwnTempName(path.filename().string())) {
            removed += remove_if_stale(path, now, min_age, wanted);
        } else if (descend) {
            struct stat st;
            if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) removed += sweep(path, false, now, min_age, wanted);
        }
    }
    return removed;
}

}  // namespace

bool IsOwnTempName(std::string_view name) {
    std::string_view destination;
    long pid = 0;
    return split_temp_name(name, destination, pid) && !destination.empty();
}

std::string OwnTempPattern(const std::string& path) {
    return path + ".tmp" + std::to_string(::getpid()) + ".XXXXXX";
}

int RemoveStaleTempFiles(const std::string& folder, std::chrono::seconds min_age) {
    return sweep(folder, true, std::time(nullptr), min_age, nullptr);
}

int RemoveStaleTempsOf(const std::string& path, std::chrono::seconds min_age) {
    const std::filesystem::path p(path);
    const std::string name = p.filename().string();
    if (name.empty()) return 0;
    const std::filesystem::path folder = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
    return sweep(folder, false, std::time(nullptr), min_age, &name);
}
