// CHayaView: the side windows around the board, the stored placements, snapping the main window to a board
// size, following the main window's moves, the View menu's toggles and the board flip.
#include "app/haya_view.h"

#include "analysis/graph_frame.h"
#include "analysis/joseki_dialog.h"
#include "analysis/kento_frame.h"
#include "analysis/kifusyu_disp_dialog.h"
#include "app/app_globals.h"
#include "app/debug_dialog.h"
#include "app/main_frame.h"
#include "app/pane_dock.h"
#include "display/ban_layout.h"
#include "display/kifu_frame.h"
#include "game/kento_table.h"
#include "game/user_ini.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/side_window.h"
#include "platform/string_utils.h"
#include "res/command_table.h"
#include "training/kouza_frame.h"
#include "viewing/kifu_kansyo_dialog.h"

#include <mutex>

namespace {

// The [window] keys of the stored placements.
constexpr const char* section_window = "window";

layout_rect stored_placement(const char* key, const layout_rect& fallback, bool main_window) {
    std::string text = ReadIniString(section_window, key, FormatPlacement(fallback));
    return ChoosePlacement(text, fallback, main_window, g_screen_size.width, g_screen_size.height);
}

bool has_stored_placement(const char* key) {
    const layout_rect none{-1, -1, -1, -1};
    return stored_placement(key, none, false) != none;
}

} // namespace

void CHayaView::CreateSideWindows() {
    QWidget* owner = this;
    m_kento_frame = new CKentoFrame(owner, handle());

    m_kifu_frame = new CKifuFrame(owner, handle());
    LayOutSideWindows(side_kifu | side_kento);

    m_joseki_dialog = new CJosekiDialog(owner, handle(), m_think->GetBook());
    m_kifusyu_dialog = new CKifusyuDispDialog(owner, handle());
    m_kifusyu_target_dir = ReadIniString("kifusyu", "target_dir", "");

    m_eval_graph = new CGraphFrame(owner, 0, handle());
    m_analysis_graph = new CGraphFrame(owner, 1, handle());
    UpdateGraph(false);
    UpdateGraph(true);

    // The stop dialog comes with the board input.

    m_kouza_frame = new CKouzaFrame(owner, handle(), m_think.get());
    LayOutSideWindows(side_kouza);

    m_kansyo_dialog = new CKifuKansyoDialog(owner, handle(), m_think.get());
    m_kansyo_juni_dialog = new CKifuKansyoJuniDialog(owner, handle(), m_think.get());
}

void CHayaView::PlaceWindows() {
    // The main window: only a rectangle of one of the board sizes, inside the screen.
    if (m_frame) {
        // The default stands at the screen's corner, title bar included.
        const layout_rect fallback = BoardWindowRect(m_board_size);
        m_frame->SetBoardRect(stored_placement("main", fallback, true));
        m_frame->repaint();
        // The side windows learn the main window's place now, before theirs are read relative to it.
        QPoint client = m_frame->ClientOrigin();
        FollowFrameMove(client.x(), client.y());
    }

    layout_rect kento = stored_placement("kento", m_kento_frame->WindowRect(), false);
    m_kento_frame->MoveWindow(kento);
    std::vector<int> current;
    for (int i = 0; i < CKentoFrame::kColumns; ++i)
        current.push_back(m_kento_frame->GetColumnWidth(i));
    std::string columns = ReadIniString(section_window, "kento_column", JoinNumbers(current));
    if (std::optional<std::vector<int>> widths = ParseColumnWidths(columns, kento.width()))
        for (int i = 0; i < CKentoFrame::kColumns; ++i)
            m_kento_frame->SetColumnWidth(i, (*widths)[i]);

    // The consideration analysis reads these two while it runs: they change under the table's lock.
    int accumulation = ReadIniInt("kento", "chikuseki", 0);
    int book_use = ReadIniInt("kento", "joseki", 0);
    kento_table& table = kento_table::instance();
    {
        std::lock_guard lock(table.lock);
        table.accumulation = accumulation;
        table.book_use = book_use;
    }
    m_kento_frame->SetAccumulation(accumulation);
    m_kento_frame->SetBookUse(book_use);

    if (m_frame) {
        HostPanes();
    } else {
        PlaceSideWindows();
        KeepSideWindowsBesideBoard(true);
    }

    int count = Settings().computer.kento + 1;
    {
        std::lock_guard lock(table.lock);
        table.wanted_count = count;
        table.record.header3 = 0;
    }
    m_kento_frame->SetCandidateCount(count);
}

void CHayaView::HostPanes() {
    // By default the record window with its branch list stands in a column left of the board, the others in a
    // column right of it, one above another; the user's own arrangement, when stored, replaces it.
    m_frame->AddPane(m_kifu_frame, "kifu", Qt::LeftDockWidgetArea);
    CPaneDock* branch = m_frame->AddPane(m_kifu_frame->BranchFrame(), "branch", Qt::LeftDockWidgetArea, false);
    m_frame->splitDockWidget(m_frame->Panes().front(), branch, Qt::Vertical);
    // The thinking window is made before the main window and outlives it.
    std::vector<CPaneDock*> right;
    if (QWidget* thinking = GetDebugWindow()) {
        right.push_back(m_frame->AddPane(thinking, "thinking", Qt::RightDockWidgetArea));
        right.back()->SetBorrowed(true);
    }
    for (auto [window, key] : {std::pair<QWidget*, const char*>{m_eval_graph, "graph"}, {m_analysis_graph, "analyze"},
                               {m_kento_frame, "kento"}, {m_kouza_frame, "kouza"}, {m_kansyo_dialog, "kansyo"},
                               {m_kansyo_juni_dialog, "kansyo_juni"}}) {
        CPaneDock* pane = m_frame->AddPane(window, key, Qt::RightDockWidgetArea);
        if (!right.empty())
            m_frame->splitDockWidget(right.back(), pane, Qt::Vertical);
        right.push_back(pane);
    }
    m_frame->RestorePaneState(ReadIniString(section_window, "panes", ""));
}

void CHayaView::PlaceSideWindows() {
    struct side {
        const char* key;
        side_window* window;
    };
    for (const side& s : {side{"kifu", m_kifu_frame}, side{"graph", m_eval_graph}, side{"analyze", m_analysis_graph},
                          side{"kouza", m_kouza_frame}})
        s.window->MoveWindow(stored_placement(s.key, s.window->WindowRect(), false));
}

void CHayaView::SaveLayout() {
    if (!m_created)
        return;
    // Everything the close stores reaches "user.ini" in one replacement of the file.
    IniWriteBatch one_write;
    WriteClosingSettings();
    Sheet().SaveSettings();

    // A hidden window keeps its last rectangle, so nothing needs showing to read it. One write a section.
    std::vector<std::pair<std::string, std::string>> window;
    auto placement = [&](const char* key, const QWidget* w) {
        // A window in a pane is placed by the panes' arrangement.
        if (w->isWindow())
            window.emplace_back(key, FormatPlacement(window_rect_of(w)));
    };
    if (m_frame) {
        // The board size's rectangle at the frame's corner: a pane just shown or hidden may not be fitted yet.
        const layout_rect at = m_frame->BoardRect();
        window.emplace_back("main", FormatPlacement(BoardWindowRect(m_board_size).moved(at.left, at.top)));
        window.emplace_back("panes", m_frame->PaneState());
    }
    placement("kento", m_kento_frame);
    std::vector<int> widths;
    for (int i = 0; i < CKentoFrame::kColumns; ++i)
        widths.push_back(m_kento_frame->GetColumnWidth(i));
    window.emplace_back("kento_column", JoinNumbers(widths));
    placement("kifu", m_kifu_frame);
    placement("graph", m_eval_graph);
    placement("analyze", m_analysis_graph);
    placement("kouza", m_kouza_frame);
    WriteIniStrings(section_window, window);
    WriteIniStrings("kento", {{"chikuseki", std::to_string(m_kento_frame->Accumulation())},
                              {"joseki", std::to_string(m_kento_frame->BookUse())}});
    WriteIniString("kifu", "last_file_dir", m_last_kifu_dir);

    // These go now; the other side windows go with the main window.
    delete m_eval_graph;
    m_eval_graph = nullptr;
    delete m_analysis_graph;
    m_analysis_graph = nullptr;
    delete m_joseki_dialog;
    m_joseki_dialog = nullptr;
    delete m_kifu_frame;
    m_kifu_frame = nullptr;
}

void CHayaView::FollowFrameMove(int x, int y) {
    if (m_kifu_frame)
        m_kifu_frame->SetOffset(x, y);
    if (m_joseki_dialog)
        m_joseki_dialog->SetOffset(x, y);
    if (m_kento_frame)
        m_kento_frame->SetOffset(x, y);
    if (m_eval_graph)
        m_eval_graph->SetOffset(x, y);
    if (m_analysis_graph)
        m_analysis_graph->SetOffset(x, y);
    if (m_kouza_frame)
        m_kouza_frame->SetOffset(x, y);
}

layout_rect CHayaView::OnFrameSizing(sizing_edge edge, const layout_rect& proposed, int largest) {
    sizing_result snapped = FrameSizing(edge, proposed, largest);
    if (snapped.size != m_board_size) {
        wait_cursor busy;
        m_board_size = snapped.size;
        Settings().graphic.size = m_board_size;
        ReloadBoardPictures();
        // Beside the board once the frame has its new size (AfterFrameSized).
        LayOutSideWindowsAtSize(side_kifu | side_kento);
        repaint();
    }
    return snapped.rect;
}

void CHayaView::AfterFrameSized() {
    if (!m_frame)
        return;
    const QPoint at = m_frame->ClientOrigin();
    FollowFrameMove(at.x(), at.y());
    KeepSideWindowsBesideBoard(false);
    m_frame->RefitPanes();
}

layout_rect CHayaView::BoardScreenRect() const {
    const BanLayout& l = g_ban_layouts[m_board_size];
    const BanPoint first = BanSquareCell(l, false, 9, 1);
    const BanPoint last = BanSquareCell(l, false, 1, 9);
    // The board's wooden edge around the squares.
    const int edge = l.square_width / 4;
    const QPoint at = mapToGlobal(QPoint(0, 0));
    return layout_rect{first.x - edge, first.y - edge, last.x + l.square_width + edge, last.y + l.square_height + edge}
        .moved(at.x(), at.y());
}

layout_rect CHayaView::ClearOfBoard(const layout_rect& window) const {
    return BesideBoard(window, BoardScreenRect(), window_rect_of(m_frame), CMainFrame::ScreenArea(),
                       window.width() / 2);
}

void CHayaView::KeepSideWindowsBesideBoard(bool only_unstored) {
    if (!m_frame)
        return;
    struct side {
        const char* key;
        side_window* window;
    };
    for (const side& s : {side{"kifu", m_kifu_frame}, side{"kento", m_kento_frame}, side{"graph", m_eval_graph},
                          side{"analyze", m_analysis_graph}, side{"kouza", m_kouza_frame}}) {
        // A window in a pane is placed by the main window.
        if (!s.window || !s.window->isWindow() || (only_unstored && has_stored_placement(s.key)))
            continue;
        const layout_rect now = s.window->WindowRect();
        const layout_rect beside = ClearOfBoard(now);
        if (beside != now)
            s.window->MoveWindow(beside);
    }
}

void CHayaView::LayOutSideWindows(int which) {
    LayOutSideWindowsAtSize(which);
    // Once the frame is on the screen, the windows the layout placed stand beside the board.
    if (m_frame && m_frame->isVisible())
        KeepSideWindowsBesideBoard(false);
}

void CHayaView::LayOutSideWindowsAtSize(int which) {
    int points = Settings().graphic.RecordFontPointSize();
    if ((which & side_kifu) && m_kifu_frame) {
        m_kifu_frame->SetFontPointSize(points);
        m_kifu_frame->SetLayout(m_board_size);
    }
    if ((which & side_kento) && m_kento_frame)
        m_kento_frame->SetLayout(m_board_size);
    if ((which & side_kouza) && m_kouza_frame) {
        m_kouza_frame->SetFontPointSize(points);
        m_kouza_frame->LayoutPanes(m_board_size);
    }
}

void CHayaView::RelayoutSideWindows() {
    LayOutSideWindows(side_kifu | side_kouza);
}

void CHayaView::ApplyBoardSize(int size) {
    if (size < 0 || size >= kBoardSizes)
        return;
    m_board_size = size;
    Settings().graphic.size = size;
    ReloadBoardPictures();
    LayOutSideWindowsAtSize(side_kifu | side_kento | side_kouza);
    if (m_frame) {
        layout_rect at = m_frame->BoardRect();
        m_frame->SetBoardRect(BoardWindowRect(size).moved(at.left, at.top));
        m_frame->KeepOnScreen();
        m_frame->repaint();
        AfterFrameSized();
    }
}

void CHayaView::UpdateGraph(bool analysis) {
    if (!m_think)
        return;
    std::vector<GraphRow> rows = BuildGraphRows(m_think->record(), analysis);
    if (analysis) {
        if (m_analysis_graph)
            m_analysis_graph->SetRows(rows);
        return;
    }
    // The evaluation graph has its own start row.
    if (!rows.empty())
        rows.erase(rows.begin());
    if (m_eval_graph)
        m_eval_graph->SetRows(rows);
}

namespace {

// Shows or hides a side window, which may be gone already (the layout is saved as the program closes).
void set_shown(QWidget* window, bool shown) {
    if (window)
        window->setVisible(shown);
}

// A View-menu toggle: the check mark is the only record of whether the window should be visible.
bool toggle_mark(CMainFrame* frame, int id) {
    bool shown = frame->IsCommandChecked(id);
    frame->CheckCommand(id, !shown);
    return !shown;
}

} // namespace

void CHayaView::ShowEvalGraph() {
    set_shown(m_eval_graph, true);
    m_frame->CheckCommand(cmd::view_eval_graph, true);
}

void CHayaView::DismissEvalGraph() {
    set_shown(m_eval_graph, false);
    m_frame->CheckCommand(cmd::view_eval_graph, false);
}

void CHayaView::ShowAnalysisGraph() {
    set_shown(m_analysis_graph, true);
    m_frame->CheckCommand(cmd::view_analysis_graph, true);
}

void CHayaView::DismissAnalysisGraph() {
    set_shown(m_analysis_graph, false);
    m_frame->CheckCommand(cmd::view_analysis_graph, false);
}

void CHayaView::ShowKifuWindow() {
    if (!m_kifu_frame)
        return;
    m_kifu_frame->setAttribute(Qt::WA_ShowWithoutActivating, true);
    m_kifu_frame->show();
}

void CHayaView::OnToggleKifuWindow(int id) {
    if (toggle_mark(m_frame, id))
        ShowKifuWindow();
    else
        set_shown(m_kifu_frame, false);
}

void CHayaView::OnToggleThinkWindow(int id) {
    set_shown(GetDebugWindow(), toggle_mark(m_frame, id));
}

void CHayaView::OnToggleEvalGraph(int id) {
    set_shown(m_eval_graph, toggle_mark(m_frame, id));
}

void CHayaView::OnToggleAnalysisGraph(int id) {
    set_shown(m_analysis_graph, toggle_mark(m_frame, id));
}

void CHayaView::OnFlipBoard(int id) {
    m_flipped = toggle_mark(m_frame, id);
    m_painter.SetFlip(m_flipped);
    if (m_painter_ready) {
        m_painter.ReloadBoardBitmap();
        m_painter.Redraw();
    }
    for (CGraphFrame* graph : {m_eval_graph, m_analysis_graph})
        if (graph)
            graph->SetSide(m_flipped ? -1 : 1);
    update();
}

void CHayaView::OnToggleTitleScreen(int) {
    // No menu item carries a mark for it (there is no title screen to offer): the stored setting is the state.
    WriteIniString(section_window, "displaytitle", ReadIniInt(section_window, "displaytitle", 1) != 0 ? "0" : "1");
}
