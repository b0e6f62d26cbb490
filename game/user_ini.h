#pragma once
// "user.ini": the settings file in the per-user folder, read and written with Windows private-profile
// semantics (see ini_text.h), CP932 on disk, UTF-8 in memory. A file is read and parsed once and read again
// only when it has changed on disk (another inode, size or time), so a lookup costs its key, not the file;
// a write replaces the file through a temporary file, so a crash never leaves a half-written file. Calls are
// serialised by one process-wide lock, so engine threads may read while the GUI thread writes.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The full path of "user.ini" in the per-user folder, built again on every call.
std::string UserIniPath();

// A profile file larger than this is not read: a settings file is a few kilobytes, and one of gigabytes
// (damaged, or not a settings file at all) would hold the start-up for seconds and the memory for good.
// Such a file reads as empty (every setting its default) and is never written, so nothing of it is lost.
inline constexpr std::size_t ini_file_limit = std::size_t{1} << 20;

// The message for a profile file that is not read because it is larger than ini_file_limit, naming the file;
// empty when the file is read (or missing).
std::string IniRefusalText(const std::string& path = UserIniPath());

// The integer of key in section: the leading digits of its value; default_value when the file, section or
// key is missing or the value is empty.
int ReadIniInt(std::string_view section, std::string_view key, int default_value,
               const std::string& path = UserIniPath());

// The text of key in section; default_value when the file, section or key is missing.
std::string ReadIniString(std::string_view section, std::string_view key, std::string_view default_value,
                          const std::string& path = UserIniPath());

// Sets key in section to value, keeping every other line. Returns false, leaving the file as it was, when
// the file exists but cannot be read (or is over ini_file_limit) or replaced, or the text cannot be stored (a line break, a character
// CP932 cannot hold, a name with '=' or ']', a key starting with '[' or ';').
bool WriteIniString(std::string_view section, std::string_view key, std::string_view value,
                    const std::string& path = UserIniPath());

// WriteIniString of the integer written as "%d".
bool WriteIniInt(std::string_view section, std::string_view key, int value, const std::string& path = UserIniPath());

// Sets several keys of one section with one read and one replacement of the file: all or nothing.
// Returns false as WriteIniString does, the file then left as it was.
bool WriteIniStrings(std::string_view section, const std::vector<std::pair<std::string, std::string>>& entries,
                     const std::string& path = UserIniPath());

// While one lives (on any thread), writes change the parsed text only; when the last one goes, each changed
// file is written once, through its temporary file. A failed write leaves that file as it was.
class IniWriteBatch {
public:
    IniWriteBatch();
    ~IniWriteBatch();
    IniWriteBatch(const IniWriteBatch&) = delete;
    IniWriteBatch& operator=(const IniWriteBatch&) = delete;
};

// The message for the last write that did not reach its file since the last call (a file that cannot be
// read or replaced, as a FIFO, a folder or a link to nowhere, or a text grown past ini_file_limit), naming the
// file; empty when every write went through. The failure is forgotten once taken.
std::string TakeIniWriteFailure();

// How many times a profile file has been read from disk (for the tests).
std::size_t IniFileReads();
