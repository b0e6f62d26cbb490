#pragma once
// The program and per-user folders, tests for files and folders, path helpers and folder listings.
// Paths use '/'; folder results end with '/'.
#include <string>
#include <vector>

// The folder the program's data lies in, ending with '/': the folder of the executable (from /proc/self/exe),
// or, for an installed executable (<prefix>/bin/ or the tools' <prefix>/lib/hayateban/), <prefix>/share/hayateban/
// when that folder exists; "./" when the executable cannot be found.
std::string GetProgramFolder();

// The program folder an executable found at exe_folder (ending with '/') uses, by the rule above.
std::string ProgramFolderOf(const std::string& exe_folder);

// The per-user data folder, ending with '/': $XDG_DATA_HOME/hayateban16/ (default ~/.local/share/hayateban16/),
// created when missing; when it cannot be created, the program folder + "users/<login name or default>/".
std::string GetUserFolder();

// Test hooks: make the folder functions return the given folder ('/' appended when missing); an empty
// string returns to the real folder (the user folder is then worked out again from the environment).
void SetProgramFolderForTest(const std::string& folder);
void SetUserFolderForTest(const std::string& folder);

// Test executables are built apart from the program folder: before main each names the build's program
// folder, which then stands for the real one (what SetProgramFolderForTest("") returns to).
void SetBuiltProgramFolder(const std::string& folder);

// True when path is not empty and names something that opens for reading and is not a folder.
bool FileExists(const std::string& path);

// True when path is not empty and names a folder (a trailing '/' is allowed).
bool DirectoryExists(const std::string& path);

// The path up to and including its last '/'; empty when it has none.
std::string DirectoryPartOf(const std::string& path);

// The file's path relative to the folder ("sub/a.kif", "../b/a.kif"), worked out on the text of both paths
// (relative ones taken from the working folder) without touching the file system; never starts with "./".
std::string MakeRelativePath(const std::string& folder, const std::string& file);

// The same with the arguments in the order file, folder, and the result in out.
void MakeRelativePath(const std::string& file, const std::string& folder, std::string& out);

// Appends the full paths of the folder's subfolders to subfolders and of its files whose name ends with one
// of the extensions (with the dot, e.g. ".kif"; compared byte for byte, so ".kif" does not match "A.KIF";
// the path keeps its case) to files. Not recursive; entries in file-system order; an empty or
// unreadable folder path adds nothing. Both lists are appended to, not cleared.
void ListFolder(const std::string& folder, std::vector<std::string>& files, std::vector<std::string>& subfolders,
                const std::vector<std::string>& extensions);

// The same with a null-terminated array of extensions; a null array lists nothing.
void ListFolder(const std::string& folder, std::vector<std::string>& files, std::vector<std::string>& subfolders,
                const char* const* extensions);

// The names (without folder) of the folder's files (want_files) or subfolders (!want_files), in ascending
// byte order; empty when the folder cannot be listed.
std::vector<std::string> EnumerateFiles(const std::string& folder, bool want_files);
