// Where the record dialogs open: the last folder used, else the user's documents folder (XDG), else home; never
// the program's folder.
#include "display/record_dialogs.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct saved_env {
    const char* name;
    std::string value;
    bool had;
    explicit saved_env(const char* n) : name(n), had(std::getenv(n) != nullptr) {
        if (had) value = std::getenv(n);
    }
    ~saved_env() {
        if (had) setenv(name, value.c_str(), 1);
        else unsetenv(name);
    }
};

TEST(RecordDialogFolder, LastFolderElseDocumentsElseHome) {
    const fs::path root = fs::temp_directory_path() / ("record_dialog_folder_" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path config = root / "config", documents = root / "書類", last = root / "棋譜";
    fs::create_directories(config);
    fs::create_directories(last);
    fs::create_directories(root / "\x8A\xFB");
    std::ofstream(config / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << documents.string() << "\"\n";
    saved_env keep_config("XDG_CONFIG_HOME");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    const std::string home = QDir::homePath().toStdString();
    EXPECT_EQ(RecordDialogFolder(""), home) << "no documents folder yet";
    fs::create_directories(documents);
    struct {
        std::string last;
        std::string opens;
        const char* why;
    } const cases[] = {
        {last.string(), last.string(), "the last folder used"},
        {"", documents.string(), "none used yet: the documents folder"},
        {(root / "gone").string(), documents.string(), "a last folder that is gone"},
        {(root / "\x8A\xFB").string(), (root / "\x8A\xFB").string(), "a folder named in Shift_JIS"},
    };
    for (const auto& c : cases) EXPECT_EQ(RecordDialogFolder(c.last), c.opens) << c.why;
    fs::remove_all(root);
}

}  // namespace
