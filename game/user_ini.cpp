#include "game/user_ini.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>

#include "game/ini_text.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/text_encoding.h"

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

// The raw value of key in section, read under the lock.
std::optional<std::string> lookup(std::string_view section, std::string_view key, const std::string& path) {
    const auto section_bytes = to_cp932(section);
    const auto key_bytes = to_cp932(key);
    if (!section_bytes || !key_bytes) return std::nullopt;
    std::string text;
    {
        std::lock_guard lock(ini_mutex());
        if (!read_whole_file(path, text)) return std::nullopt;
    }
    return IniLookup(text, *section_bytes, *key_bytes);
}

}  // namespace

std::string UserIniPath() { return GetUserFolder() + "user.ini"; }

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
    std::vector<std::pair<std::string, std::string>> encoded;
    for (const auto& [key, value] : entries) {
        auto key_bytes = to_cp932(key);
        auto value_bytes = to_cp932(value);
        if (!key_bytes || !value_bytes) return false;
        encoded.emplace_back(std::move(*key_bytes), std::move(*value_bytes));
    }

    std::lock_guard lock(ini_mutex());
    std::string text;
    if (!read_whole_file(path, text)) {
        // Only a missing file starts empty: one that exists but cannot be read must not be replaced by a
        // file holding just these keys.
        std::error_code ec;
        if (std::filesystem::exists(path, ec) || ec) return false;
    }
    std::string changed = text;
    for (const auto& [key, value] : encoded) {
        auto next = IniReplace(changed, *section_bytes, key, value);
        if (!next) return false;
        changed = std::move(*next);
    }
    if (changed == text) return true;
    return write_file_atomic(path, changed);
}

bool WriteIniInt(std::string_view section, std::string_view key, int value, const std::string& path) {
    return WriteIniString(section, key, std::to_string(value), path);
}
