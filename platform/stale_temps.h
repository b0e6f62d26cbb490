#pragma once
// Temporary files our own writers leave when the program is killed during a save: write_file_atomic's
// "NAME.tmp<pid>.XXXXXX", a book's "NAME.hjs.tmp<pid>.XXXXXX", and the older "NAME.tmpXXXXXX" and
// "NAME.hjs.XXXXXX" of earlier versions. They are removed at start-up from our own folders, and by a save from
// beside the file it writes, only when they belong to this user and their writer is gone: its pid names no
// live process, or (no pid in the name, or the pid taken again) the file has not changed for a while, so that a
// save still running elsewhere keeps its file.
#include <chrono>
#include <string>
#include <string_view>

// Whether a file name is one our writers give a temporary file: a non-empty name, then ".tmp" and the writer's
// pid and a dot, or the older ".tmp" or ".hjs.", then six letters or digits (what mkstemp puts in place of
// XXXXXX).
bool IsOwnTempName(std::string_view name);

// The mkstemp pattern of this process's temporary file for `path`: path + ".tmp<pid>.XXXXXX".
std::string OwnTempPattern(const std::string& path);

// Removes the regular files of `folder` and of its direct subfolders (symbolic links are not followed) whose
// name is our own temporary pattern, which belong to this user and whose writer is gone (a dead pid, or not
// modified for min_age). Returns how many went; each is logged.
int RemoveStaleTempFiles(const std::string& folder, std::chrono::seconds min_age = std::chrono::seconds(60));

// Removes the stale temporary files of one destination: those of its folder that our writers named after it.
// Returns how many went.
int RemoveStaleTempsOf(const std::string& path, std::chrono::seconds min_age = std::chrono::seconds(60));
