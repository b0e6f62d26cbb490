#pragma once
// CBranchFrame, the small caption-only window "分岐" beside the record window: the alternatives to the next
// move. It tells its owner about a change of the chosen line and whether a mouse click made it.
#include <QListWidget>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class CBranchListBox final : public QListWidget {
public:
    explicit CBranchListBox(QWidget* parent);
    // Raised by a left press, read and cleared by the owner when the selection changes.
    bool clicked = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class CBranchFrame final : public QWidget {
public:
    // A tool window owned by `owner`, 130 x 100, hidden.
    explicit CBranchFrame(QWidget* owner);

    // Fills the list and selects `selected` without reporting it; it becomes the last selected index.
    void SetChoices(const std::vector<std::string>& texts, int selected);
    // Called with the new selection (row index) and whether a mouse click made it.
    std::function<void(int selection, bool by_click)> on_selection;

    int LastSelected() const { return m_last_selected; }
    void SetLastSelected(int index) { m_last_selected = index; }
    CBranchListBox* List() const { return m_list; }

private:
    CBranchListBox* m_list;
    int m_last_selected = -1;
    bool m_filling = false;
};
