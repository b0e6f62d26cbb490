#include "app/startup_checks.h"

#include "platform/folders.h"

#include <fstream>

namespace {
constexpr const char* required_files[] = {"original.hjs"};
constexpr const char* recommended_files[] = {"html/index.html"};
} // namespace

book_check CheckStandardBook(const std::string& program_folder) {
    std::ifstream file(program_folder + "original.hjs", std::ios::binary | std::ios::ate);
    if (!file)
        return book_check::missing;
    auto size = file.tellg();
    if (size < 0)
        return book_check::missing;
    return static_cast<std::uint64_t>(size) == standard_book_size ? book_check::ok : book_check::wrong_size;
}

int CheckRequiredFiles(const std::string& program_folder, std::string& message) {
    message.clear();
    for (const char* name : required_files)
        if (!FileExists(program_folder + name)) {
            message = std::string("起動に必要なファイル(") + name + ")がありません\n再インストールしてください";
            return 1;
        }
    std::string missing;
    for (const char* name : recommended_files)
        if (!FileExists(program_folder + name)) {
            if (!missing.empty())
                missing += ", ";
            missing += name;
        }
    if (missing.empty())
        return 0;
    message = "ファイル(" + missing + ")がありません\n正常に動作しない可能性があります\n再インストールをおすすめします";
    return 2;
}
