#include "analysis/kifusyu_disp_dialog.h"

CKifusyuDispDialog::CKifusyuDispDialog(QWidget* owner, hwnd view)
    : side_window(owner, view, "棋譜集解析結果", {100, 100, 700, 600}) {
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
}

void CKifusyuDispDialog::OnCloseBox() {
    // The collection mode ends through the view, which hides the window.
    post_message(m_view, UM_KIFUSYU_CLOSED);
}
