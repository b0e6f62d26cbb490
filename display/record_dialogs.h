#pragma once
// The platform's dialogs and clipboard for the record files: Qt file dialogs with the table filters (no
// read-only box; the save dialog asks before overwriting) and the clipboard's plain text.
#include <string>

class QWidget;

// Where the record dialogs open: the last folder used when it still exists, else the user's documents folder
// (XDG), else the home folder; never the program's folder.
std::string RecordDialogFolder(const std::string& last_folder);
// The open dialog: filter text 3, default extension "csa", starting in RecordDialogFolder(folder). False when
// the user did not press OK; else the chosen path.
bool RecordOpenDialog(QWidget* parent, const std::string& folder, std::string& path_out);
// A save dialog with a default name, default extension (no dot), table filter (its first filter chosen) and
// starting folder as RecordDialogFolder gives it. False when the user did not press OK.
bool RecordSaveDialog(QWidget* parent, const std::string& name, const std::string& extension, const char* filter,
                      const std::string& folder, std::string& path_out);
// The clipboard's plain text (UTF-8); false when it holds none.
bool ClipboardPlainText(std::string& text_out);
