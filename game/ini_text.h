#pragma once
// The text of a profile file ("user.ini") as raw CP932 bytes, with the lookup and replacement rules of
// Windows private-profile files: sections and keys compare case-insensitively, the first matching section
// and the first matching key in it win, blanks around names and values are ignored, one pair of
// enclosing quotes is taken off a value, and a write changes one line and keeps every other byte.
#include <optional>
#include <string>
#include <string_view>

// The value of key in section (all CP932), or nothing when the section or key is missing.
std::optional<std::string> IniLookup(std::string_view text, std::string_view section, std::string_view key);

// The text with key in section set to value (all CP932): the key's line is rewritten in place, else the key
// is added at the end of the section, else the section is added at the end. New lines end with CR LF.
// Nothing when a name is empty or a name or the value holds a line break, a name holds '=' or ']', or the key
// starts with '[' or ';' (its line would read as a section or a comment).
std::optional<std::string> IniReplace(std::string_view text, std::string_view section, std::string_view key,
                                      std::string_view value);

// An integer setting as the profile integer read gives it: blanks, an optional sign and the leading
// decimal digits ("12abc" is 12, "abc" is 0), saturated to the int range; nothing for an empty value.
std::optional<int> ParseIniInt(std::string_view value);
