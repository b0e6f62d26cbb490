/*
 * Checks and reads the files a user names, and gives back the real bytes of a path whose
 * undecodable bytes were shown as U+FFFD. Reading judges the path first and then the opened
 * descriptor by the same rules, so a file exchanged in between is judged again before its bytes
 * are used. Path recovery compares names by their lossy_form, for the given name and the folder's
 * entries alike, one component at a time. A problem travels back as a user_file_problem, whose
 * value also picks its message.
 */
#include "platform/user_file.h"

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/text_encoding.h"

namespace {

constexpr const char* replacement_character = "\xEF\xBF\xBD";

// The folder test comes first because a folder would otherwise count as not_regular. A size equal
// to the limit still passes: 16777216 bytes is accepted under the default, 16777217 is not.
user_file_problem problem_of_stat(const struct stat& st, std::uint64_t limit) {
    if (S_ISDIR(st.st_mode)) return user_file_problem::folder;
    if (!S_ISREG(st.st_mode)) return user_file_problem::not_regular;
    if (static_cast<std::uint64_t>(st.st_size) > limit) return user_file_problem::too_large;
    return user_file_problem::none;
}

// Reads errno, so it has to be called straight after the failed system call. ENOTDIR counts as
// missing too: a file stands where the path needs a folder.
user_file_problem problem_of_errno(const std::string& path) {
    if (errno != ENOENT && errno != ENOTDIR) return user_file_problem::unreadable;
    return path.find(replacement_character) != std::string::npos ? user_file_problem::bad_name
                                                                  : user_file_problem::missing;
}

std::string megabytes(std::uint64_t bytes) { return std::to_string(bytes >> 20); }

// Looks at the open descriptor, not the path: what it judges is the very file that will be read.
user_file_problem check_user_fd(int fd, std::uint64_t limit) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return user_file_problem::unreadable;
    return problem_of_stat(st, limit);
}

}  // namespace

user_file_problem check_user_file(const std::string& path, std::uint64_t limit) {
    // stat before open: opening a device can do something of its own (a tape rewinds).
    struct stat st {};
    if (path.empty()) return user_file_problem::missing;
    if (::stat(path.c_str(), &st) != 0) return problem_of_errno(path);
    if (const user_file_problem problem = problem_of_stat(st, limit); problem != user_file_problem::none)
        return problem;
    if (::access(path.c_str(), R_OK) != 0) return user_file_problem::unreadable;
    return user_file_problem::none;
}

user_file_problem read_user_file(const std::string& path, std::string& out, std::uint64_t limit) {
    out.clear();
    if (const user_file_problem problem = check_user_file(path, limit); problem != user_file_problem::none)
        return problem;
    // Non-blocking: a file swapped for a pipe after the check still does not block the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return problem_of_errno(path);
    user_file_problem problem = check_user_fd(fd, limit);
    if (problem == user_file_problem::none) {
        struct stat st {};
        // The size only reserves memory. The loop reads until end of file, so a file that reports
        // 0 bytes but has content is still read.
        if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                problem = user_file_problem::unreadable;
                break;
            }
            if (n == 0) break;
            out.append(buf, static_cast<std::size_t>(n));
            // Tested after each block, so out outgrows the limit by at most one buffer, 65536
            // bytes, before the file is refused.
            if (out.size() > limit) {
                problem = user_file_problem::too_large;
                break;
            }
        }
    }
    ::close(fd);
    if (problem != user_file_problem::none) out.clear();
    return problem;
}

namespace {

struct problem_texts {
    const char* english;
    const char* japanese;
};

// By user_file_problem; "%" stands for the limit in megabytes.
constexpr problem_texts texts[] = {
    {"", ""},
    {"no such file", "ファイルが見つかりません"},
    {"no such file (its name holds characters that could not be decoded)", "ファイル名の文字コードを読み取れません"},
    {"a folder, not a file", "フォルダは開けません"},
    {"not a regular file (a pipe, device or socket)", "通常のファイルではありません"},
    {"larger than % MB", "ファイルが大きすぎます(%MBまで)"},
    {"cannot be read", "ファイルを読み込めません"},
};
// Checks the number of rows, not their order: the rows have to follow the enum. A value added
// after unreadable would slip past this line and index beyond the table.
static_assert(std::size(texts) == static_cast<std::size_t>(user_file_problem::unreadable) + 1);

// Fills in the first "%", so "larger than % MB" reads "larger than 16 MB"; a text without one
// comes back unchanged.
std::string with_limit(std::string text) {
    const auto at = text.find('%');
    if (at != std::string::npos) text.replace(at, 1, megabytes(user_file_limit));
    return text;
}

}  // namespace

namespace {

// A component's lenient decoding with each run of U+FFFD as one: a decoder may give one U+FFFD for a byte or
// for a whole broken sequence.
std::string lossy_form(std::string_view name) {
    std::string text = utf8_lenient(name);
    const std::string mark = replacement_character;
    // The search resumes at the same place after each erase, so a run of three marks shrinks to
    // two and then to one.
    for (std::size_t at = text.find(mark + mark); at != std::string::npos; at = text.find(mark + mark, at))
        text.erase(at, mark.size());
    return text;
}

}  // namespace

std::string recover_file_name_bytes(const std::string& path) {
    if (path.find(replacement_character) == std::string::npos) return path;
    std::string out;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string component = path.substr(at, end - at);
        std::string found = component;
        if (component.find(replacement_character) != std::string::npos) {
            const std::string wanted = lossy_form(component);
            std::vector<std::string> matches;
            std::error_code error;
            // out already holds recovered bytes, so the folder opened here is the real one even
            // when its own name was undecodable. For an absolute path the empty first component
            // has made it "/". A folder that cannot be opened throws nothing and yields no match.
            for (std::filesystem::directory_iterator it(out.empty() ? "." : out, error), last; !error && it != last;
                 it.increment(error)) {
                const std::string name = it->path().filename().string();
                if (lossy_form(name) == wanted) matches.push_back(name);
            }
            // Two entries that decode alike cannot be told apart, so the whole path is given back
            // as it came, without the components recovered so far.
            if (matches.size() != 1) return path;
            found = matches.front();
        }
        out += found;
        if (end == path.size()) break;
        out += '/';
        at = end + 1;
    }
    return out;
}

std::string recover_saved_path_bytes(const std::string& path, const std::string& offered_name) {
    if (path.find(replacement_character) == std::string::npos) return path;
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : recover_file_name_bytes(path.substr(0, slash)) + "/";
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string existing = recover_file_name_bytes(folder + name);
    // A changed path means an existing file was found. A name without U+FFFD has nothing left to
    // recover.
    if (existing != folder + name || name.find(replacement_character) == std::string::npos) return existing;
    const std::string offered = lossy_form(offered_name), given = lossy_form(name);
    // An empty offered name would be a prefix of any name, hence the first test.
    if (offered.empty() || given.compare(0, offered.size(), offered) != 0) return folder + name;
    // The tail is measured on the lossy forms, not on offered_name's bytes: if the offer reads as
    // "a" and U+FFFD (4 bytes) and the name adds ".kif", those last 4 bytes are appended.
    return folder + offered_name + given.substr(offered.size());
}

std::string user_file_problem_text(user_file_problem problem) {
    return with_limit(texts[static_cast<int>(problem)].english);
}

std::string user_file_problem_text_ja(user_file_problem problem) {
    return with_limit(texts[static_cast<int>(problem)].japanese);
}
