#pragma once
// The list dialogs of the problem modes (mate-problem dojo, rokudan challenge, 100 levels): a report list with
// full-row selection over the mode's entries, the row stored in "user.ini" selected at start, "挑戦" refused
// without a row, and the reset question.
#include "play/init_dialog.h"

#include <string>
#include <vector>

class QTreeWidget;

class CProblemListDialog : public CInitDialog {
public:
    // `section`: the mode's "user.ini" section whose key (`key`, "problem" unless given) holds the chosen row;
    // `list_id` the list's item number.
    CProblemListDialog(std::string section, int list_id, QWidget* parent, std::string key = "problem");

    // The selected row, -1 when none.
    int SelectedRow() const;
    void SelectRow(int row);
    QTreeWidget* List() const { return m_list; }

protected:
    struct column {
        const char* title;
        int width;
        Qt::Alignment align;
    };
    // Sets the columns and the rows' texts; selects the stored row (clamped to the rows) and shows it.
    void FillList(const std::vector<column>& columns, const std::vector<std::vector<std::string>>& rows);
    void SetCell(int row, int column, const std::string& text);
    // The reset question; true on Yes.
    bool AskReset();
    // "挑戦": without a row the refusal; else the row is stored and the dialog closes with OK after `before_close`.
    void accept() override;
    virtual void BeforeClose(int /*row*/) {}
    // The selection changed (a repaint of the mode's texts and diagram).
    virtual void OnSelectionChanged() {}

private:
    std::string m_section;
    std::string m_key;
    QTreeWidget* m_list;
};

// The refusal of "挑戦" without a row, and the reset question.
inline constexpr const char* kChooseProblemText = "問題を選択してください。";
inline constexpr const char* kResetQuestionText = "全ての記録を初期化します\nよろしいですか？";
