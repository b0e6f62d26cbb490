#pragma once
// CKentoFrame, the consideration window "検討": a status panel with the candidate count, reading
// accumulation and book-use choices above the list of candidates. Hidden until consideration mode starts; it
// follows the main window; its close box posts command 40037 (中断) to the view.
#include "platform/gui/side_window.h"

class QComboBox;
class QTreeWidget;

class CKentoFrame final : public side_window {
public:
    static constexpr int kColumns = 7;

    CKentoFrame(QWidget* owner, hwnd view);

    // Makes the rectangle of board size 0..3 the remembered one and moves there (shifted by the offset).
    void SetLayout(int board_size);
    // Keeps the main window's offset and moves to the remembered rectangle shifted by it.
    void SetOffset(int dx, int dy);
    // Shows the candidate count 1..10 in the count box.
    void SetCandidateCount(int count);
    int CandidateCount() const;
    // The consideration list's column widths; columns 7 and above do not exist (width 0, set ignored).
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    // The panel's two settings: reading accumulation (0 活用, 1 無視) and book use (0 無し, 1 有り).
    int Accumulation() const;
    void SetAccumulation(int index);
    int BookUse() const;
    void SetBookUse(int index);

    QTreeWidget* CandidateList() const { return m_list; }

protected:
    void OnCloseBox() override;

private:
    QComboBox* m_count;
    QComboBox* m_accumulation;
    QComboBox* m_book_use;
    QTreeWidget* m_list;
};
