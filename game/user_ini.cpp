#include "game/user_ini.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "game/ini_text.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/text_encoding.h"
#include "platform/user_file.h"

namespace {

std::mutex& ini_mutex() {
    static std::mutex m;
    return m;
}

// CP932 bytes of UTF-8 text, or nothing when some character has no CP932 form (the encoder would put a
// '?' in its place, and a path or name stored that way would come back wrong).
std::optional<std::string> to_cp932(std::string_view text) {
    std::string bytes = utf8_to_cp932(text);
    if (std::count(bytes.begin(), bytes.end(), '?') != std::count(text.begin(), text.end(), '?')) {
        return std::nullopt;
    }
    return bytes;
}

// What tells one version of a file from another without reading it: a write through a temporary file gives
// a new inode, a write in place a new size or modification time.
struct file_identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const file_identity& o) const {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

std::optional<file_identity> identity_of(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return file_identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// A profile file parsed once: read again only when the file on disk has changed. Writes change the text
// here; inside an IniWriteBatch they reach the disk once, at its end.
struct cached_file {
    bool exists = false;
    file_identity identity;
    // Changed within the last second or two: a change in the same tick of the file system's clock would keep
    // the same identity, so such a file is read again (and parsed again only when its bytes differ) until it
    // has aged.
    bool recent = false;
    std::string text;
    std::unique_ptr<IniIndex> index;  // of text; made when first needed
    std::vector<IniEdit> pending;     // a batch's writes, applied to text at its end
    bool unwritten = false;           // text or pending holds writes the file does not have yet
    bool oversized = false;           // over ini_file_limit at `identity`: not read, reads as empty, never written
};

struct ini_cache {
    std::map<std::string, cached_file> files;
    int batch_depth = 0;
    std::size_t reads = 0;
    std::string failed_path;  // the last file a write could not reach, until TakeIniWriteFailure
};

ini_cache& cache() {
    static ini_cache c;
    return c;
}

// The file's current text, read only when it changed since it was last read or written. Nothing when it
// exists but cannot be read. Under the lock.
cached_file* load(const std::string& path) {
    cached_file& f = cache().files[path];
    if (f.unwritten) return &f;
    const std::optional<file_identity> now = identity_of(path);
    if (f.exists && !f.recent && now && *now == f.identity) return &f;
    if (f.oversized && now && *now == f.identity) return nullptr;
    std::string text;
    if (!now) {
        f = cached_file{};
        // Only a missing file reads as empty: one that exists but cannot be read is no empty profile.
        std::error_code ec;
        if (std::filesystem::exists(path, ec) || ec) return nullptr;
        return &f;
    }
    ++cache().reads;
    if (const user_file_problem problem = read_user_file(path, text, ini_file_limit);
        problem != user_file_problem::none) {
        f = cached_file{};
        f.oversized = problem == user_file_problem::too_large;
        f.identity = *now;
        return nullptr;
    }
    // The parsed text stays when the bytes are the same (a file read again only because it is recent).
    if (!f.exists || text != f.text) {
        f.text = std::move(text);
        f.index.reset();
    }
    f.exists = true;
    f.oversized = false;
    f.identity = *now;
    f.recent = std::time(nullptr) - now->modified.tv_sec < 2;
    return &f;
}

// Writes the cached text to the file; false, remembering the file, when it cannot be written or the text has
// outgrown ini_file_limit (a file the next start would refuse to read). Under the lock.
bool store(const std::string& path, cached_file& f) {
    if (f.text.size() > ini_file_limit || !write_file_atomic(path, f.text)) {
        cache().failed_path = path;
        return false;
    }
    f.unwritten = false;
    f.recent = true;  // someone may write it again within the same tick of the file system's clock
    const std::optional<file_identity> now = identity_of(path);
    f.exists = now.has_value();
    if (now) f.identity = *now;
    return f.exists;
}

// The parsed text's index, made when first needed. Under the lock.
const IniIndex& index_of(cached_file& f) {
    if (!f.index) f.index = std::make_unique<IniIndex>(f.text);
    return *f.index;
}

// Whether the edits would leave the text as it is: a setting stored again unchanged costs no copy of a long
// file. Under the lock.
bool leaves_unchanged(cached_file& f, const std::vector<IniEdit>& edits) {
    const IniIndex& index = index_of(f);
    return std::all_of(edits.begin(), edits.end(),
                       [&](const IniEdit& e) { return index.Holds(e.section, e.key, e.value); });
}

// The raw value of key in section, under the lock.
std::optional<std::string> lookup(std::string_view section, std::string_view key, const std::string& path) {
    const auto section_bytes = to_cp932(section);
    const auto key_bytes = to_cp932(key);
    if (!section_bytes || !key_bytes) return std::nullopt;
    std::lock_guard lock(ini_mutex());
    cached_file* f = load(path);
    if (f == nullptr) return std::nullopt;
    if (auto edited = IniEditedValue(f->pending, *section_bytes, *key_bytes)) return edited;
    return index_of(*f).Lookup(*section_bytes, *key_bytes);
}

}  // namespace

IniWriteBatch::IniWriteBatch() {
    std::lock_guard lock(ini_mutex());
    ++cache().batch_depth;
}

IniWriteBatch::~IniWriteBatch() {
    std::lock_guard lock(ini_mutex());
    if (--cache().batch_depth > 0) return;
    for (auto& [path, f] : cache().files) {
        if (!f.unwritten) continue;
        if (!f.pending.empty()) {
            std::string changed = IniApply(f.text, f.pending);
            f.pending.clear();
            if (changed == f.text && f.exists) {
                f.unwritten = false;
                continue;
            }
            f.text = std::move(changed);
            f.index.reset();
        }
        if (!store(path, f)) {
            // The file keeps its last good state; the next read takes it from the disk again.
            f = cached_file{};
        }
    }
}

std::string TakeIniWriteFailure() {
    std::string path;
    {
        std::lock_guard lock(ini_mutex());
        path.swap(cache().failed_path);
    }
    if (path.empty()) return path;
    return "設定ファイル " + path + " に設定を保存できませんでした（書き込めないか、" +
           std::to_string(ini_file_limit >> 20) + "MB を超えます）";
}

std::size_t IniFileReads() {
    std::lock_guard lock(ini_mutex());
    return cache().reads;
}

std::string UserIniPath() { return GetUserFolder() + "user.ini"; }

std::string IniRefusalText(const std::string& path) {
    {
        std::lock_guard lock(ini_mutex());
        load(path);
        const auto found = cache().files.find(path);
        if (found == cache().files.end() || !found->second.oversized) return std::string();
    }
    return "設定ファイル " + path + " は " + std::to_string(ini_file_limit >> 20) +
           "MB を超えているため読み込みません。既定の設定で起動します（このファイルは書き換えません）";
}

int ReadIniInt(std::string_view section, std::string_view key, int default_value, const std::string& path) {
    const auto value = lookup(section, key, path);
    if (!value) return default_value;
    return ParseIniInt(*value).value_or(default_value);
}

std::string ReadIniString(std::string_view section, std::string_view key, std::string_view default_value,
                          const std::string& path) {
    const auto value = lookup(section, key, path);
    return value ? cp932_to_utf8(*value) : std::string(default_value);
}

bool WriteIniString(std::string_view section, std::string_view key, std::string_view value,
                    const std::string& path) {
    return WriteIniStrings(section, {{std::string(key), std::string(value)}}, path);
}

bool WriteIniStrings(std::string_view section, const std::vector<std::pair<std::string, std::string>>& entries,
                     const std::string& path) {
    const auto section_bytes = to_cp932(section);
    if (!section_bytes) return false;
    std::vector<IniEdit> edits;
    for (const auto& [key, value] : entries) {
        auto key_bytes = to_cp932(key);
        auto value_bytes = to_cp932(value);
        if (!key_bytes || !value_bytes || !IniEditAllowed(*section_bytes, *key_bytes, *value_bytes)) return false;
        edits.push_back({*section_bytes, std::move(*key_bytes), std::move(*value_bytes)});
    }

    std::lock_guard lock(ini_mutex());
    cached_file* f = load(path);
    if (f == nullptr) {
        cache().failed_path = path;
        return false;
    }
    if (cache().batch_depth > 0) {
        // Applied once, at the batch's end: a long file is not copied once a write.
        f->pending.insert(f->pending.end(), std::make_move_iterator(edits.begin()),
                          std::make_move_iterator(edits.end()));
        f->unwritten = true;
        return true;
    }
    if (leaves_unchanged(*f, edits)) return true;
    std::string changed = IniApply(f->text, edits);
    if (changed == f->text) return true;
    std::string before = std::move(f->text);
    f->text = std::move(changed);
    f->index.reset();
    f->unwritten = true;
    if (store(path, *f)) return true;
    f->text = std::move(before);
    f->unwritten = false;
    f->exists = false;  // read again next time
    return false;
}

bool WriteIniInt(std::string_view section, std::string_view key, int value, const std::string& path) {
    return WriteIniString(section, key, std::to_string(value), path);
}
