#pragma once
// The opening lessons (view mode lesson with the lesson window) and the opening dojo: their commands, entering
// and leaving lesson mode, the lesson window's clicks, the dojo game and its result. The view is its host: the
// painter, the lesson and record windows, the replay run, the game loop.
#include "platform/gui/window_messages.h"
#include "records/kifu_tree.h"

#include <string>

struct view_host;

class LessonController {
public:
    explicit LessonController(view_host& view) : v(view) {}

    // 40127..40129 the contents of course 0..2, 40130 the lesson database searched for the shown position: from
    // idle or a lesson, after the save question, the chosen lesson in lesson mode.
    void OnLessonContents(int id);
    void OnOpenLessonFile();
    // Lesson mode: the record at the node, the lesson window titled by the label, the window titled by the
    // lesson's name.
    void ShowLessonRecord(kifu_tree& record, kifu_node* node, const std::string& name, const std::string& label);
    // UM_LESSON_END: back to idle with the lesson still on the board.
    void OnLessonEnd();
    // UM_LESSON_LIST_CLICK: wparam 1 steps back one ply, 0 plays the lesson window's chosen continuation.
    void OnLessonListClick(wparam_t wparam, lparam_t lparam);
    // The lesson window follows the shown position (lesson mode only).
    void RefreshLessonWindow();
    // 40131 定跡道場: the dialog, then a game from the chosen position or its lesson.
    void OnJosekiDojo();
    // The game end of a dojo game: its result into "dojo.dat". True when it was a dojo game, whose dialog
    // comes back.
    bool JosekiDojoResult();

private:
    double LessonDiagramScale();
    bool LessonCommandAllowed();
    void JumpToLesson(const kifu_tree& game);
    void StartDojoGame(const kifu_tree& game, const std::string& key, int teban, int level);

    view_host& v;
};
