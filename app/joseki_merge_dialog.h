#pragma once
// The book commands' dialogs: the book file dialogs (filters 12 and 13), CJosekiMergeDialog "定跡の結合" with
// its two books, output and mixing slider, and CJosekiMergeProgressDialog, which runs the merge as a
// background job (joseki_merge_thread) under the progress box.
#include "analysis/joseki_commands.h"
#include "app/progress_dialog.h"

#include <QDialog>

#include <functional>
#include <string>

class QLineEdit;
class QSlider;

// A book file dialog with the default extension "hjs": save (filter 12, asks before overwriting) or open
// (filter 13). False when the user did not press OK.
bool BookFileDialog(QWidget* parent, bool save, std::string& path_out);
// Tests: the dialogs answer through `answer` instead of opening; an empty function restores them.
void SetBookFileDialogForTest(std::function<bool(bool save, std::string& path_out)> answer);

class CJosekiMergeDialog final : public QDialog {
public:
    CJosekiMergeDialog(const book_folders& folders, QWidget* parent = nullptr);

    int Ratio() const { return m_v; }
    const std::string& Book1() const { return m_book1; }
    const std::string& Book2() const { return m_book2; }
    const std::string& Output() const { return m_output; }

    // 結合: the checks in order; a refusal is shown and the dialog stays open.
    void accept() override;

private:
    // The slider's value into v and the label "%d : %d".
    void ExchangeSlider();
    void Browse(QLineEdit* edit, bool save);

    book_folders m_folders;
    int m_v = 50;
    std::string m_book1, m_book2, m_output;
    QLineEdit* m_edit1;
    QLineEdit* m_edit2;
    QLineEdit* m_output_edit;
    QSlider* m_slider;
    QLineEdit* m_label;
};

// The merge's slices on the worker thread: progress after each, the cancel flag polled between them.
class joseki_merge_thread final : public progress_target_thread {
public:
    joseki_merge_thread(hwnd dialog, book_merge_run& run, int& result) : progress_target_thread(dialog), m_run(run), m_result(result) {}

protected:
    void run_job() override;

private:
    book_merge_run& m_run;
    int& m_result;
};

class CJosekiMergeProgressDialog final : public CProgressDialog {
public:
    explicit CJosekiMergeProgressDialog(book_merge_run& run, QWidget* parent = nullptr);
    // -1 before the job reported, 0 finished (or a slice failed, which Finish reports), 1 cancelled.
    int Result() const { return m_result; }

protected:
    void OnInitDialog() override;

private:
    book_merge_run& m_run;
    int m_result = -1;
};
