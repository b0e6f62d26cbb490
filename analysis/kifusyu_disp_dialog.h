#pragma once
// CKifusyuDispDialog, the collection-analysis result window "棋譜集解析結果": shown after a game-collection
// analysis; created hidden with the view and placed by itself. Its close box posts UM_KIFUSYU_CLOSED.
#include "platform/gui/side_window.h"

class CKifusyuDispDialog final : public side_window {
public:
    CKifusyuDispDialog(QWidget* owner, hwnd view);

protected:
    void OnCloseBox() override;
};
