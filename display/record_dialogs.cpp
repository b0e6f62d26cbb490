#include "display/record_dialogs.h"

#include "display/record_files.h"
#include "platform/user_file.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QMimeData>
#include <QRegularExpression>
#include <QStandardPaths>

#include <filesystem>

namespace {

bool run_dialog(QFileDialog& dialog, const std::string& folder, std::string& path_out) {
    // A name typed without extension takes the chosen filter's extension, as the user sees it offered.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        const qsizetype star = filter.indexOf("(*.");
        if (star < 0) return;
        const QString ext = filter.mid(star + 3).section(QRegularExpression("[ )]"), 0, 0);
        if (!ext.isEmpty() && ext != "*") dialog.setDefaultSuffix(ext);
    });
    dialog.setDirectory(QString::fromStdString(RecordDialogFolder(folder)));
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    // The dialog shows a name that is not UTF-8 with U+FFFD in it and gives it back so: the caller finds the
    // name's own bytes again.
    path_out = dialog.selectedFiles().front().toStdString();
    return true;
}

}  // namespace

std::string RecordDialogFolder(const std::string& last_folder) {
    // The folder's bytes are asked about: a folder whose name is not UTF-8 (Shift_JIS from an old disk) is one too.
    std::error_code error;
    if (!last_folder.empty() && std::filesystem::is_directory(last_folder, error)) return last_folder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists()) return documents.toStdString();
    return QDir::homePath().toStdString();
}

bool RecordOpenDialog(QWidget* parent, const std::string& folder, std::string& path_out) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QString::fromUtf8(qt_name_filters(kifu_filter_open).c_str()));
    dialog.setDefaultSuffix("csa");
    if (!run_dialog(dialog, folder, path_out)) return false;
    path_out = recover_file_name_bytes(path_out);
    return true;
}

bool RecordSaveDialog(QWidget* parent, const std::string& name, const std::string& extension, const char* filter,
                      const std::string& folder, std::string& path_out) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QString::fromUtf8(qt_name_filters(filter).c_str()));
    dialog.setDefaultSuffix(QString::fromStdString(extension));
    dialog.selectFile(QString::fromUtf8(name.c_str()));
    if (!run_dialog(dialog, folder, path_out)) return false;
    // A name offered in Shift_JIS is saved under those bytes, not under its U+FFFD, whether or not the file is
    // there yet.
    path_out = recover_saved_path_bytes(path_out, name);
    return true;
}

bool ClipboardPlainText(std::string& text_out) {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return false;
    text_out = data->text().toStdString();
    return true;
}
