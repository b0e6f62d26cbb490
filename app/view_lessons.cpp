// CHayaView: the opening lessons (view mode 14 with the lesson window) and the opening dojo - their commands,
// entering and leaving lesson mode, the lesson window's clicks, the dojo game and its result.
#include "app/haya_app.h"
#include "app/haya_view.h"
#include "app/main_frame.h"
#include "display/kifu_frame.h"
#include "display/record_files.h"
#include "game/levels.h"
#include "game/user_ini.h"
#include "platform/folders.h"
#include "platform/gui/message_box.h"
#include "records/kaki_kifu_filter.h"
#include "training/board_diagram.h"
#include "training/dojo_dialogs.h"
#include "training/kouza_frame.h"
#include "training/lesson_dialogs.h"
#include "training/training_host.h"

#include <QCoreApplication>
#include <QScreen>

#include <algorithm>

namespace {

constexpr const char* kLessonFileError = "講座ファイルの読み込みに失敗しました";
constexpr const char* kLessonErrorCaption = "講座ファイルエラー";

// The lesson files lie in kouza/ under the program folder, while the cache path is derived from
// the user folder. The paths are worked out again on each call, so callers may ask for them freely
// and keep no copy.
lesson_folders LessonFolders() {
    return {GetProgramFolder() + "kouza/", LessonCachePath(GetUserFolder()), UserIniPath()};
}

// Reads a lesson file of kouza/ into the record; false when it does not read.
bool ReadLessonRecord(const std::string& file, kifu_tree& record) {
    // The filter also reports a node to show. The callers find their own node from a position, so
    // it is dropped here.
    kifu_node* shown = nullptr;
    kaki_kifu_filter filter;
    return filter.read_file(GetProgramFolder() + "kouza/" + file, record, shown);
}

// The markup text counts only when the comment is empty: a comment without a bracket gives false
// even if the markup has one. ASCII and full-width opening brackets both match, and no closing
// bracket is looked for.
bool HasBracketComment(const kifu_node* node) {
    const std::string& text = node->comment.empty() ? node->markup_text : node->comment;
    return text.find('[') != std::string::npos || text.find("［") != std::string::npos;
}

} // namespace

// Without a screen the scale is worked out for 96 dpi.
double CHayaView::LessonDiagramScale() {
    const QScreen* s = screen();
    return DiagramDisplayScale(s ? s->logicalDotsPerInchX() : 96.0);
}

// The tests short-circuit, so the save question appears only when the mode would let a lesson
// open. As it can put up a dialog, call it once per command and before any work is done.
bool CHayaView::LessonCommandAllowed() {
    // Lessons replace the shown record: only when idle or in a lesson, and after the save question.
    return m_think && (m_mode == ViewMode::idle || m_mode == ViewMode::lesson) && AskBeforeDiscard(kifu_text_ask_save);
}

void CHayaView::OnLessonContents(int id) {
    if (!LessonCommandAllowed())
        return;
    // The command id selects what the dialog opens with: 40127 passes 0, 40129 passes 2.
    CKouzaMokujiDialog dialog(LessonFolders(), id - 40127, LessonDiagramScale(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The label is looked up in this copy, because ShowLessonRecord needs a node that belongs to
    // the very tree it is given and changes.
    kifu_tree record(dialog.Record());
    const std::string name = LessonFileForPosition(LessonFolders().cache, dialog.ChosenFile());
    kifu_node* node = record.find_label(dialog.ChosenLabel());
    // A label that the record does not have leaves the view as it was, with no message.
    if (node)
        ShowLessonRecord(record, node, name, dialog.ChosenLabel());
}

void CHayaView::OnOpenLessonFile(int) {
    if (!LessonCommandAllowed())
        return;
    // The position on the board now is the search key, and later the point at which the found
    // lesson is opened.
    kifu_position position;
    m_think->record().set_position_at(m_think->current_node(), position);
    // The lesson list names the found lesson: make sure it is current.
    lesson_contents contents;
    std::vector<std::string> unreadable;
    LoadOrBuildLessonContents(LessonFolders().kouza, LessonFolders().cache, contents, unreadable);
    CKouzaSearchDialog dialog(LessonFolders(), position, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    kifu_tree record;
    // An unreadable file and a lesson that cannot be extended from this position both give a null
    // node, so they share one message.
    kifu_node* node = ReadLessonRecord(dialog.FoundFile(), record) ? record.extend_from_source(position) : nullptr;
    if (!node) {
        message_box(kLessonFileError, kLessonErrorCaption, MB_OK | MB_ICONERROR);
        return;
    }
    ShowLessonRecord(record, node, dialog.FoundName(), "");
}

// Contents, search and dojo jump all end here. The node must lie in the given record, which is
// changed in place. The record is prepared first, then the menus and the mode are switched, and
// the windows are refreshed once the painter has the new record.
void CHayaView::ShowLessonRecord(kifu_tree& record, kifu_node* node, const std::string& name, const std::string& label) {
    if (!m_think || !node)
        return;
    // The line through the node is chosen and the markup parsed before SetKifu, so that the
    // painter receives the record already prepared.
    record.select_line(node);
    record.parse_problem_markup();
    DismissEvalGraph();
    DismissAnalysisGraph();
    if (m_frame) {
        m_frame->CheckCommand(40098, false);
        m_frame->CheckCommand(40099, false);
    }
    // The general switch comes before the single commands, so the exceptions below have the last
    // word. OnLessonEnd follows the same order and enables the first group of six again.
    EnableMenuSet(false);
    if (m_frame) {
        m_frame->EnableCommand(40032, false);
        m_frame->EnableCommand(40040, true);
        for (int id : {40106, 40105, 40114, 40116, 40117, 40110})
            m_frame->EnableCommand(id, false);
        // These stay enabled because LessonCommandAllowed accepts lesson mode too: one lesson can
        // be opened from another.
        for (int id : {40127, 40128, 40129, 40130})
            m_frame->EnableCommand(id, true);
    }
    SetToolbarIndeterminate(true);
    if (m_frame)
        for (int id : {40086, 40087, 40089, 40091, 40092, 40093})
            m_frame->SetButtonIndeterminate(id, false);
    // The view and the painter each hold a mode, and both must be changed together, here as in
    // OnLessonEnd.
    SetMode(ViewMode::lesson);
    m_painter.SetMode(ViewMode::lesson);
    m_painter.SetKifu(record, node);
    // The lesson is not the user's record: leaving it asks nothing.
    if (CHayaApp* app = CHayaApp::Instance())
        app->ask_to_save = false;
    if (m_frame)
        m_frame->setWindowTitle(QString::fromStdString("定跡講座: " + name + " - 疾風16"));
    if (m_kouza_frame) {
        // The label is empty when the lesson came from the search or the dojo. The move list is
        // refreshed only now, with the lesson already set as the shown record.
        m_kouza_frame->SetLessonTitle(label);
        m_kouza_frame->RefreshMoveList();
        m_kouza_frame->show();
    }
    m_painter.Redraw();
    update();
    if (m_kifu_frame)
        m_kifu_frame->Rebuild();
    UpdateTurnPane();
}

// Leaves lesson mode but keeps the lesson's record on the board: the record shown before it is not
// brought back.
void CHayaView::OnLessonEnd() {
    if (m_mode != ViewMode::lesson)
        return;
    // A running replay is stopped while the mode is still lesson, so that it does not run on into
    // idle mode.
    if (ReplayRunning())
        OnReplayStop(40090);
    if (m_kouza_frame)
        m_kouza_frame->hide();
    EnableMenuSet(true);
    if (m_frame) {
        for (int id : {40017, 40083, 40096, 40118})
            m_frame->EnableCommand(id, false);
        for (int id : {40106, 40105, 40114, 40116, 40117, 40110})
            m_frame->EnableCommand(id, true);
    }
    SetToolbarIndeterminate(false);
    if (m_frame)
        for (int id : {40036, 40037, 40038, 40090})
            m_frame->SetButtonIndeterminate(id, true);
    SetMode(ViewMode::idle);
    m_painter.SetMode(ViewMode::idle);
}

// A nonzero wparam steps back one ply; zero plays the move chosen in the lesson window. For a
// chosen move, lparam must be nonzero for the animation to run, and the graphic setting must allow
// it too.
void CHayaView::OnLessonListClick(wparam_t wparam, lparam_t lparam) {
    if (m_mode != ViewMode::lesson || !m_think || !m_kouza_frame)
        return;
    if (wparam != 0) {
        // At ply 0 this gives -1, and there is nothing to step back to.
        const int ply = m_painter.Ply() - 1;
        if (ply < 0)
            return;
        if (m_kifu_frame)
            m_kifu_frame->SelectPly(ply);
        OnGotoPly(ply, 0);
        return;
    }
    kifu_node* node = m_think->current_node();
    // Only moves the lesson already holds can be followed; another move finds no child and is
    // ignored.
    kifu_node* child = node ? node->find_child(m_kouza_frame->ChosenMove()) : nullptr;
    if (!child)
        return;
    const int ply = m_painter.Ply();
    // A side variation must first become the shown line. At ply 5, a child other than the current
    // continuation is spliced in at ply 6, and the move list is refilled from row 6.
    if (node->next() != child) {
        m_painter.SpliceLine(ply + 1, child);
        if (m_kifu_frame)
            m_kifu_frame->RefillFrom(ply + 1);
    }
    // The move is drawn before OnGotoPly, while the board still stands before it and side() is
    // still the mover.
    m_painter.ShowMove(child->engine_move(), m_think->board().side(), Settings().graphic.animation != 0 && lparam != 0,
                       false);
    OnGotoPly(ply + 1, 3);
}

void CHayaView::RefreshLessonWindow() {
    if (m_mode == ViewMode::lesson && m_kouza_frame)
        m_kouza_frame->RefreshMoveList();
}

void CHayaView::OnJosekiDojo(int) {
    if (!m_think || m_mode != ViewMode::idle)
        return;
    CDojoDialog dialog(GetProgramFolder(), GetUserFolder(), UserIniPath(), LessonDiagramScale(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const kifu_tree game(dialog.Record());
    // Neither branch has asked about saving yet; each does so itself, so the user gets one
    // question.
    if (dialog.JumpToLesson())
        JumpToLesson(game);
    else
        StartDojoGame(game, dialog.GameKey(), dialog.Teban(), dialog.Level());
}

void CHayaView::JumpToLesson(const kifu_tree& game) {
    if (!LessonCommandAllowed())
        return;
    kifu_tree copy(game);
    kifu_position position;
    // The position at the end of the game's line is what the lessons are searched for.
    copy.set_position_at(copy.root().line_end(), position);
    std::vector<std::string> hits;
    SearchLessonDatabase(LessonFolders().kouza + "index", true, position, hits);
    if (hits.empty()) {
        message_box("対応する講座が見つかりませんでした", kLessonErrorCaption, MB_OK | MB_ICONERROR);
        return;
    }
    // Of several lessons, the one whose node here carries a bracketed heading teaches the position.
    std::string file = hits.front();
    // A single hit is taken without reading it here. With several, the first hit having a
    // bracketed node wins; if none has one, the front hit stands. An unreadable file leaves nodes
    // empty and is passed over.
    if (hits.size() > 1)
        for (const std::string& hit : hits) {
            kifu_tree lesson;
            std::vector<kifu_node*> nodes;
            if (ReadLessonRecord(hit, lesson))
                lesson.prepare_lesson(position, nodes);
            if (std::any_of(nodes.begin(), nodes.end(), HasBracketComment)) {
                file = hit;
                break;
            }
        }
    lesson_contents contents;
    std::vector<std::string> unreadable;
    // Brought up to date first, because the name below is looked up through the cache.
    LoadOrBuildLessonContents(LessonFolders().kouza, LessonFolders().cache, contents, unreadable);
    const std::string name = LessonFileForPosition(LessonFolders().cache, file);
    // The chosen file is read again, since the trees of the loop above are gone and the nodes must
    // point into a tree that is still alive.
    kifu_tree lesson;
    std::vector<kifu_node*> nodes;
    if (ReadLessonRecord(file, lesson))
        lesson.prepare_lesson(position, nodes);
    if (nodes.empty()) {
        message_box(kLessonFileError, kLessonErrorCaption, MB_OK | MB_ICONERROR);
        return;
    }
    kifu_node* node = nodes.front();
    // There is no break, so the last bracketed node wins: of three nodes with brackets on the
    // second and third, the third is shown. Without brackets the first one stays.
    for (kifu_node* n : nodes)
        if (HasBracketComment(n))
            node = n;
    ShowLessonRecord(lesson, node, name, "");
}

// Shows the opening, by replay unless that is switched off, and then starts a game from its last
// position with the user on the side given by teban.
void CHayaView::StartDojoGame(const kifu_tree& game, const std::string& key, int teban, int level) {
    if (!AskBeforeDiscard(kifu_text_ask_save))
        return;
    m_painter.SetKifu(game, &game.root());
    if (Settings().saigen.replayskip == 0) {
        CDojoSaigenDialog replay(
            [this] { OnReplayStop(40090); },
            [this](bool never) {
                // Setting and ini file are written together, so the choice holds at once and after
                // a restart.
                Settings().saigen.replayskip = never ? 1 : 0;
                WriteIniInt("dojo", "replayskip", never ? 1 : 0);
            },
            this);
        replay.setModal(false);
        replay.show();
        if (m_kifu_frame)
            m_kifu_frame->Rebuild();
        OnGotoPly(0, 3);
        // Events are handled here until the replay ends, so the game setup waits for it. The
        // dialog is not modal, and its stop callback runs inside this loop.
        if (StartReplayRun(true))
            while (ReplayRunning())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        replay.hide();
    }
    // Whether the replay finished, was stopped or was skipped, the game goes on from the last ply,
    // which kKeepPosition below retains.
    m_painter.GotoPly(m_painter.LastPly());
    if (m_kifu_frame)
        m_kifu_frame->Rebuild();

    const int user = teban == 1 ? 1 : 0;
    GameSetup setup;
    setup.handicap = GameSetup::kKeepPosition;
    setup.player_kind[user] = GameSetup::kHuman;
    setup.player_kind[1 - user] = GameSetup::kComputer;
    setup.strength[user] = 0;
    // Dojo levels are shifted by two against the general levels: dojo level 0 uses the rating and
    // name of level 2.
    setup.strength[1 - user] = static_cast<double>(LevelRating(level + 2));
    setup.name[user] = "あなた";
    setup.name[1 - user] = "疾風　" + std::string(LevelName(level + 2));
    setup.main_time = {-1, -1};
    // The engine ponders from dojo level 3 up (3 + 2 > 4), and then only if the setting allows it.
    setup.ponder = level + 2 > 4 && Settings().computer.yosouyomi != 0;
    setup.search_threads = Settings().computer.search_parallel_num;

    ViewModeFlags::dojo_state& dojo = m_flags.dojo;
    dojo.active = true;
    dojo.problem_name = key;
    // Sides are stored as 0 and -1, not as the index 0 and 1 used above; JosekiDojoResult turns
    // them back.
    dojo.user_side = user == 0 ? 0 : -1;
    dojo.level = level;
    // Zero in both fields marks a game whose result counts: JosekiDojoResult skips problem -1 and
    // kind 1.
    dojo.problem = 0;
    dojo.problem_kind = 0;
    SyncThinkViewState();
    StartTrainingGame(setup);
}

void CHayaView::JosekiDojoResult() {
    const ViewModeFlags::dojo_state& dojo = m_flags.dojo;
    if (!dojo.active || dojo.problem == -1 || dojo.problem_kind == 1)
        return;
    const int user = dojo.user_side == 0 ? 0 : 1;
    // The winner is read from the last node of the record and judged from the user's side, so the
    // game's end must already be recorded.
    const int result = DojoGameResult(m_think->record().root().line_end()->result_winner(), user);
    dojo_records records(GetUserFolder());
    if (!records.UpdateResult(dojo.problem_name, user, dojo.level, result))
        message_box("定跡道場の戦績保存に失敗しました。");
    // The dialog comes back with the new result.
    m_training_rerun = 40131;
}
