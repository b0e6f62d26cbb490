#pragma once
// CJosekiDialog, the opening-book window "定跡": the book moves of the shown position while the book in use
// is edited. Created hidden with the view; it places itself at its first move and then follows the main
// window. Its close box sends 40017 (編集終了) to the view.
#include "platform/gui/side_window.h"

class joseki_file;
class QTreeWidget;

class CJosekiDialog final : public side_window {
public:
    CJosekiDialog(QWidget* owner, hwnd view, joseki_file& book);

    // Keeps the main window's offset and moves to the remembered rectangle shifted by it.
    void SetOffset(int dx, int dy);
    // Before the book is closed: whether the changes may go. Nothing is edited yet, so always true.
    bool AskCommit();

    joseki_file& Book() const { return m_book; }

protected:
    void OnWindowChanged(bool moved) override;
    void OnCloseBox() override;

private:
    joseki_file& m_book;
    QTreeWidget* m_list;
};
