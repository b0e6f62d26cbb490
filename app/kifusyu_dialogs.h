#pragma once
// The game-collection dialogs: CAnalyzeKifusyuDialog "棋譜集解析" (folder, target names, three options), the
// name picker CAnalyzeKifusyuNamesDialog "解析対象者選択", the two background jobs with their progress boxes (the
// scan and the name search), the style-learning job, and CMakeKifuDBDialog "棋譜登録", which registers a folder
// of records in a game-record database.
#include "analysis/kifusyu_job.h"
#include "app/progress_dialog.h"

#include <QDialog>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

// The folder picker: a folder dialog titled `title` starting at `start`. Empty when cancelled.
std::string FolderPicker(QWidget* parent, const std::string& title, const std::string& start);
// Tests: the picker answers through `answer` (the start folder in, the chosen folder or "" out).
void SetFolderPickerForTest(std::function<std::string(const std::string& start)> answer);

class CAnalyzeKifusyuDialog final : public QDialog {
public:
    explicit CAnalyzeKifusyuDialog(QWidget* parent = nullptr);

    // The folder text before the dialog runs.
    void SetFolder(const std::string& folder);
    const std::string& Folder() const { return m_folder; }
    const std::string& NamesText() const { return m_names; }
    bool Subfolders() const { return m_subfolders; }
    bool Partial() const { return m_partial; }
    bool Others() const { return m_others; }

    // 1106: the folder picker; a chosen folder replaces the text.
    void OnBrowseFolder();
    // 1108: the name search under its progress box, then the name picker.
    void OnFindNames();
    // 解析開始: an empty folder, or empty names without 1132, is refused and the dialog stays open.
    void accept() override;

    // Tests: the name picker's answer (the names found in, the chosen ones out; false: cancelled).
    static void SetNamePickerForTest(
        std::function<bool(const std::vector<std::pair<std::string, int>>& found, std::vector<std::string>& chosen)> answer);

private:
    std::string m_folder, m_names;
    bool m_subfolders = false, m_partial = false, m_others = false;
    QLineEdit* m_folder_edit;
    QPlainTextEdit* m_names_edit;
};

class CAnalyzeKifusyuNamesDialog final : public QDialog {
public:
    CAnalyzeKifusyuNamesDialog(const std::vector<std::pair<std::string, int>>& found, QWidget* parent = nullptr);
    // The selected names in list order (after OK).
    const std::vector<std::string>& Chosen() const { return m_chosen; }
    void accept() override;
    QListWidget* List() const { return m_list; }

private:
    QListWidget* m_list;
    std::vector<std::string> m_chosen;
};

// The scan on its job thread.
class kifusyu_progress_thread final : public progress_target_thread {
public:
    kifusyu_progress_thread(hwnd dialog, kifusyu_job& job) : progress_target_thread(dialog), m_job(job) {}

protected:
    void run_job() override;

private:
    kifusyu_job& m_job;
};

class CKifusyuAnalyzeProgressDialog final : public CProgressDialog {
public:
    CKifusyuAnalyzeProgressDialog(kifusyu_job& job, QWidget* parent = nullptr);

protected:
    void OnInitDialog() override;

private:
    kifusyu_job& m_job;
};

// The name search on its job thread: the result list is filled only when it was not cancelled.
class kifusyu_findname_thread final : public progress_target_thread {
public:
    kifusyu_findname_thread(hwnd dialog, std::string folder, bool subfolders,
                            std::vector<std::pair<std::string, int>>& result)
        : progress_target_thread(dialog), m_folder(std::move(folder)), m_subfolders(subfolders), m_result(result) {}

protected:
    void run_job() override;

private:
    std::string m_folder;
    bool m_subfolders;
    std::vector<std::pair<std::string, int>>& m_result;
};

class CFindNameProgressDialog final : public CProgressDialog {
public:
    CFindNameProgressDialog(std::string folder, bool subfolders, QWidget* parent = nullptr);
    const std::vector<std::pair<std::string, int>>& Names() const { return m_names; }

protected:
    void OnInitDialog() override;

private:
    std::string m_folder;
    bool m_subfolders;
    std::vector<std::pair<std::string, int>> m_names;
};

// Style learning: walks the games, then trains and saves a text model. 1 saved, 0 failed, -1 cancelled.
int RunKifusyuStyleLearning(QWidget* parent, const std::string& path, const kifusyu_games& games);

class CMakeKifuDBDialog final : public QDialog {
public:
    explicit CMakeKifuDBDialog(QWidget* parent = nullptr);
    const std::string& Folder() const { return m_folder; }
    const std::string& DatabaseName() const { return m_database; }

    // 1203: the folder picker; its answer replaces the folder, also when cancelled (the edit is emptied).
    void OnBrowseFolder();
    // 登録: the checks, the database built, the unreadable files or a failed write reported, then OK.
    void accept() override;

private:
    std::string m_folder, m_database;
    QLineEdit* m_folder_edit;
    QLineEdit* m_database_edit;
};
