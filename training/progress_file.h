#pragma once
// The training modes' progress files: plain text in the per-user folder, one entry a line, fields separated by
// blanks, CP932 on disk and CR LF line ends, always written whole through a temporary file. Qt-free.
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// The lines of a progress file (CR LF or LF ends, decoded from CP932). False, with no lines, when the file
// cannot be read.
bool ReadProgressLines(const std::string& path, std::vector<std::string>& lines);

// Writes the lines, each ended by CR LF, as CP932 through a temporary file. False when writing failed; the old
// file then stays as it was.
bool WriteProgressLines(const std::string& path, const std::vector<std::string>& lines);

// Today's local date "%m/%d" from the progress clock.
std::string ProgressDate();
// The same day as month x 100 + day (1..1231).
int ProgressMonthDay();
// Tests: the progress clock gives this time (an empty function: the system clock again).
void SetProgressClockForTest(std::function<std::time_t()> clock);

// A list mode's entries: exactly `count` of them. Line k that `parse` rejects (or a missing line) gives
// make_default(k), the entry's never-tried state; extra lines are ignored. Returns false when the file could
// not be read (the caller then builds and writes the defaults).
template <class Entry, class Parse, class Default>
bool LoadProgressEntries(const std::string& path, int count, std::vector<Entry>& entries, Parse parse,
                         Default make_default) {
    std::vector<std::string> lines;
    const bool read = ReadProgressLines(path, lines);
    entries.clear();
    entries.reserve(count);
    for (int k = 0; k < count; ++k) {
        Entry e;
        if (!(read && k < static_cast<int>(lines.size()) && parse(lines[k], e)))
            e = make_default(k);
        entries.push_back(std::move(e));
    }
    return read;
}

// A progress date field: "." or two-digit month and day "%m/%d".
bool IsProgressDate(const std::string& text);
// The lines of a text at LF; a CR before the LF is dropped, and a last piece without LF is a line.
std::vector<std::string> SplitTextLines(const std::string& text);
// Splits a line at runs of blanks.
std::vector<std::string> ProgressFields(const std::string& line);
// A whole decimal field (optional '-'); false for anything else or a value outside int.
bool ParseProgressInt(const std::string& field, int& value);
