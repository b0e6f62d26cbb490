#pragma once
// CKouzaFrame, the lesson window: the explanation of the shown position above the lesson's continuations.
// Created hidden with the view and shown only in lesson mode; it does not follow the main window, and every
// layout puts it back on its default rectangle. Its close box sends UM_LESSON_END to the view.
#include "platform/gui/side_window.h"

class ThinkController;
class QPlainTextEdit;
class QSplitter;
class QTreeWidget;

class CKouzaFrame final : public side_window {
public:
    CKouzaFrame(QWidget* owner, hwnd view, ThinkController* controller);

    // Places the window on the default rectangle of board size 0..3 and sizes its panes.
    void LayoutPanes(int board_size);
    // The record font's point size, taken at the next layout.
    void SetFontPointSize(int points) { m_font_points = points; }
    // The title: the lesson's label, or "定跡講座" when it is empty.
    void SetLessonTitle(const std::string& label);

protected:
    void OnCloseBox() override;

private:
    ThinkController* m_controller;
    QSplitter* m_splitter;
    QPlainTextEdit* m_comment;
    QTreeWidget* m_moves;
    int m_font_points = 9;
};
