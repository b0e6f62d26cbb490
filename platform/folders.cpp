#include "platform/folders.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <dirent.h>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool ends_with(const std::string& name, const std::string& ext) {
    return !ext.empty() && name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
}

std::mutex folders_mutex;
std::string program_folder_override;
std::string user_folder_override;
std::string user_folder_cache;

// The folders of an installed program below its prefix, as the install rules lay them out.
constexpr const char* kInstalledExecutableFolders[] = {HAYATEBAN_INSTALL_BIN_DIR "/", HAYATEBAN_INSTALL_TOOL_DIR "/"};
constexpr const char* kInstalledDataFolder = HAYATEBAN_INSTALL_DATA_DIR "/";

// The build's program folder a test executable named before main; function-local, so that it is made before
// any static initialiser sets it.
std::string& built_program_folder() {
    static std::string folder;
    return folder;
}

std::string with_slash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// mkdir -p; true when the folder exists afterwards.
bool make_folders(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return DirectoryExists(folder);
}

std::string real_program_folder() {
    if (!built_program_folder().empty()) return built_program_folder();
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return "./";
    return ProgramFolderOf(DirectoryPartOf(exe.string()));
}

std::string login_name() {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
    if (const char* user = std::getenv("USER"); user && *user && !std::strchr(user, '/')) return user;
    return "default";
}

std::string real_user_folder() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        base = with_slash(xdg);
    } else {
        std::string home;
        if (const char* h = std::getenv("HOME"); h && h[0] == '/') home = h;
        else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
        if (!home.empty()) base = with_slash(home) + ".local/share/";
    }
    if (!base.empty()) {
        const std::string folder = base + "hayateban16/";
        if (make_folders(folder)) return folder;
    }
    const std::string fallback = GetProgramFolder() + "users/" + login_name() + "/";
    make_folders(fallback);
    return fallback;
}

bool is_directory(const std::string& path, const dirent* entry) {
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Visits the folder's entries except "." and ".."; visit(name, full path, is folder).
template <class Visit>
void for_each_entry(const std::string& folder, Visit&& visit) {
    if (folder.empty()) return;
    std::string base = folder;
    if (base.back() == '/' && base.size() > 1) base.pop_back();
    DIR* dir = ::opendir(base.c_str());
    if (!dir) return;
    const std::string prefix = base == "/" ? base : base + "/";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string full = prefix + name;
        visit(name, full, is_directory(full, entry));
    }
    ::closedir(dir);
}

}  // namespace

std::string GetProgramFolder() {
    std::lock_guard lock(folders_mutex);
    if (!program_folder_override.empty()) return program_folder_override;
    static const std::string folder = real_program_folder();
    return folder;
}

std::string ProgramFolderOf(const std::string& exe_folder) {
    for (const std::string folder : kInstalledExecutableFolders) {
        // The whole folder name matches: "/usr/bin/" is installed, "/usr/sbin/" is not.
        if (exe_folder.size() <= folder.size() || !ends_with(exe_folder, folder) ||
            exe_folder[exe_folder.size() - folder.size() - 1] != '/')
            continue;
        const std::string data = exe_folder.substr(0, exe_folder.size() - folder.size()) + kInstalledDataFolder;
        if (DirectoryExists(data)) return data;
    }
    return exe_folder;
}

std::string GetUserFolder() {
    {
        std::lock_guard lock(folders_mutex);
        if (!user_folder_override.empty()) return user_folder_override;
        if (!user_folder_cache.empty()) return user_folder_cache;
    }
    std::string folder = real_user_folder();
    std::lock_guard lock(folders_mutex);
    if (user_folder_cache.empty()) user_folder_cache = folder;
    return user_folder_cache;
}

void SetProgramFolderForTest(const std::string& folder) {
    std::lock_guard lock(folders_mutex);
    program_folder_override = with_slash(folder);
}

void SetBuiltProgramFolder(const std::string& folder) {
    std::lock_guard lock(folders_mutex);
    built_program_folder() = with_slash(folder);
}

void SetUserFolderForTest(const std::string& folder) {
    std::lock_guard lock(folders_mutex);
    user_folder_override = with_slash(folder);
    user_folder_cache.clear();
}

bool FileExists(const std::string& path) {
    if (path.empty()) return false;
    // Non-blocking, so that a named pipe answers at once instead of waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    const bool file = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
    return file;
}

bool DirectoryExists(const std::string& path) {
    if (path.empty()) return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DirectoryPartOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string MakeRelativePath(const std::string& folder, const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path from = fs::absolute(fs::path(with_slash(folder.empty() ? "." : folder)), ec).lexically_normal();
    if (ec) return std::string();
    const fs::path to = fs::absolute(fs::path(file), ec).lexically_normal();
    if (ec) return std::string();
    std::string rel = to.lexically_relative(from).generic_string();
    if (rel.rfind("./", 0) == 0) rel.erase(0, 2);
    return rel;
}

void MakeRelativePath(const std::string& file, const std::string& folder, std::string& out) {
    out = MakeRelativePath(folder, file);
}

void ListFolder(const std::string& folder, std::vector<std::string>& files, std::vector<std::string>& subfolders,
                const std::vector<std::string>& extensions) {
    for_each_entry(folder, [&](const std::string& name, const std::string& full, bool is_folder) {
        if (is_folder) {
            subfolders.push_back(full);
            return;
        }
        for (const std::string& ext : extensions) {
            if (ends_with(name, ext)) {
                files.push_back(full);
                return;
            }
        }
    });
}

void ListFolder(const std::string& folder, std::vector<std::string>& files, std::vector<std::string>& subfolders,
                const char* const* extensions) {
    if (!extensions) return;
    std::vector<std::string> list;
    for (const char* const* e = extensions; *e; ++e) list.emplace_back(*e);
    ListFolder(folder, files, subfolders, list);
}

std::vector<std::string> EnumerateFiles(const std::string& folder, bool want_files) {
    std::vector<std::string> names;
    for_each_entry(folder, [&](const std::string& name, const std::string&, bool is_folder) {
        if (is_folder != want_files) names.push_back(name);
    });
    std::sort(names.begin(), names.end());
    return names;
}
