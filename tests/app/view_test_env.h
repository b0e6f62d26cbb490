#pragma once
// What a test needs before it builds the main frame: scratch program and user folders (so "user.ini" is the
// test's own), a small engine table, and message boxes that close themselves.
#include "app/haya_view.h"
#include "gui_support/qt_test_app.h"
#include "platform/folders.h"
#include "test_files.h"

#include <cstdlib>

struct view_test_env {
    scratch_folder program;
    scratch_folder user;
    view_test_env() {
        qt_test_app();
        setenv("HAYATEBAN_AUTO_CLOSE_MESSAGE_BOXES", "1", 1);
        SetProgramFolderForTest(program.folder());
        SetUserFolderForTest(user.folder());
        CHayaView::SetEngineTableEntries(1 << 16);
    }
    ~view_test_env() {
        SetProgramFolderForTest("");
        SetUserFolderForTest("");
    }
    std::string ini() const { return user.folder() + "user.ini"; }
};
