#pragma once
// Game collections: the folder analysis (command 40110) with its dialog and progress box, the collection
// result window in view mode collection_analysis and its list clicks, the end of the mode, and the
// registration of a folder in a game-record database (40132). The view is its host: the result window, the
// painter, the menus and the folder of the last analysis.
#include "analysis/kifusyu_job.h"
#include "platform/gui/window_messages.h"

#include <memory>

struct view_host;

class CollectionController {
public:
    explicit CollectionController(view_host& view) : v(view) {}

    // 40110 棋譜集解析: from idle, the folder and targets asked, the scan under its progress box, then the
    // result window and the collection mode.
    void OnKifusyuAnalyze();
    // 40112 棋譜集解析終了 and UM_KIFUSYU_CLOSED: the window hidden, its hash freed, idle.
    void OnKifusyuClosed();
    // UM_KIFUSYU_LIST_CLICK: wparam 1 steps back one ply, 0 plays the window's chosen move (lparam 1: slide).
    void OnKifusyuListClick(wparam_t wparam, lparam_t lparam);
    // 40132 棋譜登録: the database registration dialog.
    void OnRegisterKifu();

private:
    // The collection job, made at the first analysis with the folder of [kifusyu] target_dir.
    kifusyu_job& KifusyuJob();
    // Back to idle's menus and toolbar after the collection mode ends or its scan is cancelled.
    void RestoreKifusyuMenus();

    view_host& v;
    std::unique_ptr<kifusyu_job> m_kifusyu;
};
