#pragma once
// Files a user names - records, books, problem archives, collections, the record database - are looked at
// before they are read: only a regular file (or a link to one) of at most user_file_limit bytes is read whole.
// A named pipe blocks its reader, /dev/zero never ends, and a record of hundreds of megabytes takes minutes and
// gigabytes to parse; a long game with comments is well under 1 MB.
#include <cstdint>
#include <string>

inline constexpr std::uint64_t user_file_limit = std::uint64_t{16} << 20;

enum class user_file_problem {
    none,
    missing,      // no such file
    bad_name,     // no such file, and the name holds a character its bytes could not be decoded into
    folder,       // a folder, not a file
    not_regular,  // a pipe, device or socket
    too_large,    // more than the limit
    unreadable,   // it exists but cannot be opened or read (permissions, I/O)
};

// What stands in the way of reading the file; none when it can be read.
user_file_problem check_user_file(const std::string& path, std::uint64_t limit = user_file_limit);

// Reads the file whole when check_user_file passes; a file that grows past the limit while it is read is
// refused too. out is emptied on any problem.
user_file_problem read_user_file(const std::string& path, std::string& out, std::uint64_t limit = user_file_limit);

// A file name is bytes (a record from Windows may carry its name in Shift_JIS): the program passes the bytes
// through unchanged and shows them with utf8_escaped (text_encoding.h).

// The bytes of a path that has been through a lossy decoding (a file dialog's or the desktop's, which show each
// undecodable byte as U+FFFD): every component holding U+FFFD is replaced by the one entry of its folder that
// decodes to it (runs of U+FFFD compared as one). The path is returned as it is when it holds no U+FFFD, or a
// component matches no entry or more than one.
std::string recover_file_name_bytes(const std::string& path);

// The bytes of the path a save dialog gave back, opened with the name offered: the folder as
// recover_file_name_bytes finds it, the name as the file of that name there has it, else, for a new file whose
// name reads as the one offered (with the extension the dialog added), the offered name's own bytes.
std::string recover_saved_path_bytes(const std::string& path, const std::string& offered_name);

// Why, in a few words: English for the tools' messages, Japanese for the window's boxes. Empty for none.
std::string user_file_problem_text(user_file_problem problem);
std::string user_file_problem_text_ja(user_file_problem problem);
