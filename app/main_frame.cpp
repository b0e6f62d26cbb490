#include "app/main_frame.h"

#include "app/app_globals.h"
#include "app/haya_app.h"
#include "app/haya_view.h"
#include "app/pane_dock.h"
#include "app/viewing_controller.h"
#include "display/board_edit.h"
#include "res/command_table.h"
#include "res/toolbar_icons.h"
#include "game/story_game_block.h"
#include "game/user_ini.h"
#include "platform/debug_log.h"
#include "platform/folders.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/message_box.h"
#include "platform/gui/side_window.h"
#include "platform/user_file.h"
#include "app/window_layout.h"
#include "viewing/kisen.h"

#include <QAction>
#include <QByteArray>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// The two halves of a command's string resource: the status prompt and the tool tip.
QString prompt_part(int id, bool tool_tip) {
    const char* text = command_prompt(id);
    if (!text)
        return tool_tip ? QString::fromUtf8(command_menu_text(id)) : QString();
    QStringList parts = QString::fromUtf8(text).split('\n');
    return tool_tip ? parts.value(1) : parts.value(0);
}

} // namespace

CMainFrame::CMainFrame()
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_bars([this](int id) { return HandlesCommand(id); }),
      m_binding(this, [this](unsigned m, wparam_t w, lparam_t l) { return OnMessage(m, w, l); }) {
    setWindowTitle(QString::fromUtf8("疾風16"));
    setWindowIcon(program_icon());
    setAcceptDrops(true);
    // The panes stand beside the board in columns that reach from the toolbar to the status bar; tabs on top.
    setDockNestingEnabled(true);
    setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::North);

    // The panes the view hands over are fitted a moment after each change.
    m_fit_timer = new QTimer(this);
    m_fit_timer->setSingleShot(true);
    m_fit_timer->setInterval(50);
    connect(m_fit_timer, &QTimer::timeout, this, &CMainFrame::FitPanes);

    m_view = new CHayaView(this);
    setCentralWidget(m_view);
    // The frame shrinks the view when it is dragged smaller (and snaps to the size that fits), and a pane that
    // comes takes room from it: the smallest board stays whole meanwhile, and FitPanes gives the board back its
    // size.
    m_view->setMinimumSize(BoardWindowSize(0).width, BoardViewHeight(0));
    SetView(m_view);

    BuildMenus();
    HideSeasonsWithoutGames();
    BuildToolBar();
    BuildStatusBar();
    // The paste accelerator: the record window's comment box takes it when active, else the view.
    auto* paste = new QAction(this);
    paste->setShortcut(QKeySequence::Paste);
    paste->setShortcutContext(Qt::WindowShortcut);
    connect(paste, &QAction::triggered, this, [this] { OnCommand(cmd::edit_paste); });
    addAction(paste);

    resize(750, 568); // the window of board size 1 until the view places the frame
    m_created = m_view->OnCreate() == 0;

    // Initial menu state: menu items change only through explicit calls from here on.
    m_view->EnableMenuSet(true);
    for (int id : {40004, 40008, 40031, 40032, 40015, 40017})
        EnableCommand(id, false);
    for (int id : {40083, 40096, 40118}) // book editing only
        EnableCommand(id, false);
    for (int id : {40036, 40038, 40095, 40084, 40037}) // 投了, 待った, ココセ, 持将棋, 中断: a game's own
        EnableCommand(id, false);
    for (int id : BoardEditOnlyCommands())
        EnableCommand(id, false);
    EnableCommand(40090, false);
    EnableCommand(40112, false);

    m_view->SetToolbarIndeterminate(false);
    for (int id : {40036, 40037, 40038, 40090})
        SetButtonIndeterminate(id, true);

    m_view->UpdateTurnPane();
    m_view->WatchStoryCommands();

    m_settled = BoardRect();
    m_snap_timer = new QTimer(this);
    m_snap_timer->setSingleShot(true);
    m_snap_timer->setInterval(300);
    connect(m_snap_timer, &QTimer::timeout, this, &CMainFrame::SnapToBoardSize);
}

CMainFrame::~CMainFrame() {
    // The view goes with the frame; nobody may reach it through the accessors any more.
    SetView(nullptr);
    // The panes go after this part of the frame: their last changes are no longer fitted.
    for (CPaneDock* pane : m_pane_docks)
        pane->disconnect(this);
}

void CMainFrame::BuildMenus() {
    std::vector<QMenu*> open;
    for (const menu_entry& e : main_menu_template()) {
        switch (e.kind) {
        case menu_entry_kind::popup: {
            QString title = QString::fromUtf8(e.text);
            open.push_back(open.empty() ? menuBar()->addMenu(title) : open.back()->addMenu(title));
            break;
        }
        case menu_entry_kind::end_popup:
            open.pop_back();
            break;
        case menu_entry_kind::separator:
            open.back()->addSeparator();
            break;
        case menu_entry_kind::item: {
            int id = e.id;
            QAction* action = open.back()->addAction(QString::fromUtf8(e.text));
            action->setData(id);
            action->setStatusTip(prompt_part(id, false));
            connect(action, &QAction::triggered, this, [this, action, id] {
                // A check mark changes only through CheckCommand: undo Qt's own toggle first.
                if (action->isCheckable())
                    action->setChecked(!action->isChecked());
                OnCommand(id);
            });
            m_bars.AddMenuItem(id, action);
            break;
        }
        }
    }
    CheckCommand(cmd::view_toolbar, true);
    CheckCommand(cmd::view_status_bar, true);
    m_bars.UpdateAll();
}

// The tournament's seasons that were never played are left off the 棋譜鑑賞 menu (a season with none of its parts
// goes whole); the parts of a played season stay, greyed by the view while they can't be opened.
void CMainFrame::HideSeasonsWithoutGames() {
    const std::string program = GetProgramFolder();
    std::vector<QMenu*> seasons;
    for (int id : KansyoCommandIds()) {
        int season = 0, part = 0;
        QAction* action = MenuAction(id);
        if (!action || id == 40169 || !KansyoCommandSeason(id, season, part))
            continue;
        action->setVisible(KansyoPartHasGames(program, season, part));
        if (auto* menu = qobject_cast<QMenu*>(action->parent()); menu && std::find(seasons.begin(), seasons.end(), menu) == seasons.end())
            seasons.push_back(menu);
    }
    for (QMenu* menu : seasons) {
        const QList<QAction*> items = menu->actions();
        menu->menuAction()->setVisible(std::any_of(items.begin(), items.end(), [](QAction* a) { return a->isVisible(); }));
    }
}

void CMainFrame::BuildToolBar() {
    m_toolbar = addToolBar(QString::fromUtf8("ツール バー"));
    m_toolbar->setObjectName("toolbar128");
    m_toolbar->setIconSize(QSize(20, 20));
    m_toolbar->setMovable(true);
    m_toolbar->setAllowedAreas(Qt::AllToolBarAreas);
    for (int id : main_toolbar_buttons()) {
        if (id == 0) {
            m_toolbar->addSeparator();
            continue;
        }
        QAction* button = m_toolbar->addAction(toolbar_icon(id), prompt_part(id, true));
        button->setData(id);
        button->setToolTip(prompt_part(id, true));
        button->setStatusTip(prompt_part(id, false));
        connect(button, &QAction::triggered, this, [this, id] { OnCommand(id); });
        m_bars.AddButton(id, button);
    }
}

void CMainFrame::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    auto* message_pane = new QLabel(bar);
    bar->addWidget(message_pane, 1);
    m_bars.SetMessagePane(message_pane);
    for (const status_indicator& pane : status_indicators()) {
        auto* label = new QLabel(bar);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Sized for its text; the indicators stay blank since the lock-key states are not ours to read.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QString::fromUtf8(pane.text)) + 8);
        bar->addPermanentWidget(label);
        m_bars.AddPane(pane.id, label);
    }
}

bool CMainFrame::HandlesCommand(int id) const {
    if (m_view && m_view->HandlesCommand(id))
        return true;
    if (id == cmd::view_toolbar || id == cmd::view_status_bar)
        return true;
    if (id >= cmd::view_board_size && id < cmd::view_board_size + kBoardSizes)
        return m_view != nullptr;
    return CHayaApp::Instance() && CHayaApp::Instance()->HandlesCommand(id);
}

bool CMainFrame::OnCommand(int id) {
    if (m_view && m_view->OnCommand(id))
        return true;
    switch (id) {
    case cmd::view_toolbar:
        m_toolbar->setVisible(!m_toolbar->isVisible());
        CheckCommand(id, m_toolbar->isVisible());
        return true;
    case cmd::view_status_bar:
        statusBar()->setVisible(!statusBar()->isVisible());
        CheckCommand(id, statusBar()->isVisible());
        return true;
    default:
        break;
    }
    if (id >= cmd::view_board_size && id < cmd::view_board_size + kBoardSizes && m_view) {
        m_view->ApplyBoardSize(id - cmd::view_board_size);
        return true;
    }
    return CHayaApp::Instance() && CHayaApp::Instance()->OnCommand(id);
}

lresult_t CMainFrame::OnMessage(unsigned msg, wparam_t wparam, lparam_t lparam) {
    switch (msg) {
    case WM_COMMAND:
        return OnCommand(static_cast<int>(wparam)) ? 1 : 0;
    case WM_CLOSE:
        close();
        return 0;
    case WM_COPYDATA:
        return OnCopyData(reinterpret_cast<const copy_data_message*>(lparam));
    case UM_STORY_PROBLEM:
    case UM_STORY_END:
        // The story program's messages are the view's.
        return m_view ? send_message(m_view->handle(), msg, wparam, lparam) : 0;
    default:
        return 0;
    }
}

lresult_t CMainFrame::OnCopyData(const copy_data_message* data) {
    if (!data || !m_view)
        return 0;
    // Kinds 0 and 1 come from a second copy and are the view's to answer; kind 2 is the story program's game
    // block, taken only whole.
    if (data->kind == 0 || data->kind == 1)
        return send_message(m_view->handle(), WM_COPYDATA, 0, reinterpret_cast<lparam_t>(data));
    if (data->kind == 2) {
        if (data->size != kStoryGameBlockSize || !data->data) {
            GetDebugDialog() << "story: a game block of " << data->size << " bytes is refused" << std::endl;
            return 0;
        }
        return m_view->OnStoryGameSetup(std::string(static_cast<const char*>(data->data), data->size));
    }
    return 0;
}


void CMainFrame::closeEvent(QCloseEvent* event) {
    // The arrangement as the user left it: the close puts the thinking window and the graphs away first.
    m_state_at_close = PaneState();
    if (m_view && !m_view->CanClose()) {
        m_state_at_close.clear();
        event->ignore(); // the view has said why
        return;
    }
    if (m_view)
        m_view->SaveLayout();
    // Settings that did not reach user.ini are said to be lost, not dropped in silence.
    if (const std::string failure = TakeIniWriteFailure(); !failure.empty()) {
        DebugLog() << failure << std::endl;
        message_box(failure, "設定", MB_OK | MB_ICONWARNING);
    }
    event->accept();
    // The program ends with the frame, whatever other top-level windows (a floating pane, the thinking window)
    // are shown: Qt's quit asks each to close, and each lets the quit through.
    quit_program();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    if (OnDropFiles(event->mimeData()->urls()))
        event->acceptProposedAction();
}

void CMainFrame::keyPressEvent(QKeyEvent* event) {
    int id = 0;
    if (!(event->modifiers() & ~Qt::KeypadModifier)) {
        const int key = event->key();
        id = key == Qt::Key_Left || key == Qt::Key_Up ? cmd::replay_back
             : key == Qt::Key_Right || key == Qt::Key_Down ? cmd::replay_forward
                                                           : 0;
    }
    if (id == 0) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    if (IsCommandEnabled(id))
        OnCommand(id);
    event->accept();
}

bool CMainFrame::OnDropFiles(const QList<QUrl>& files) {
    for (const QUrl& url : files)
        if (url.isLocalFile()) {
            // The first dropped file is opened as if chosen in the file dialog.
            if (m_view)
                m_view->OpenKifuFile(recover_file_name_bytes(url.toLocalFile().toStdString()));
            return true;
        }
    return false;
}

void CMainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // A move alone (the size as settled) is no resize: the settled rectangle moves along.
    const layout_rect now = BoardRect();
    if (now.width() == m_settled.width() && now.height() == m_settled.height()) {
        m_settled = now;
        // A frame moved partly off the screen comes back once it is let go, with the panes it holds.
        const layout_rect frame = window_rect_of(this);
        if (isVisible() && ::KeepOnScreen(frame, ScreenArea()) != frame && m_snap_timer)
            m_snap_timer->start();
    }
    // The side windows that follow the main window keep their place relative to it.
    if (m_view) {
        QPoint at = ClientOrigin();
        m_view->FollowFrameMove(at.x(), at.y());
    }
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The size a fitting asked for has come (the layout has already given the view the change).
    if (m_fit_waiting)
        GivePanesTheirWidths();
    // There is no hook while the user drags an edge: the frame snaps once the resize pauses and the pointer
    // is let go. A resize of the panes' fitting, or one that comes with a pane shown or hidden, is none.
    if (BoardRect() != m_settled && m_snap_timer && !m_fitting && !m_fit_due)
        m_snap_timer->start();
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The window manager's decorations are known only once it has framed the window: then the frame is
    // checked against the screen again.
    QTimer::singleShot(300, this, [this] {
        if (m_pending_corner) {
            move(*m_pending_corner);
            m_pending_corner.reset();
        }
        KeepOnScreen();
        FitPanes();
        // Floating panes restored before the main window was framed were framed as windows of their own,
        // beneath it: shown again now, the window manager takes them as the main window's and keeps them above.
        for (CPaneDock* pane : m_pane_docks) {
            if (!pane->isFloating() || !pane->isVisible() || m_panes_remapped)
                continue;
            const QRect place = pane->geometry();
            pane->hide();
            pane->setGeometry(place);
            pane->show();
        }
        m_panes_remapped = true;
    });
}

QPoint CMainFrame::ClientOrigin() const {
    // From the bars' own heights, so that the point is the same before the frame is laid out as after.
    int bars = menuBar()->sizeHint().height();
    if (m_toolbar && !m_toolbar->isHidden() && toolBarArea(m_toolbar) == Qt::TopToolBarArea)
        bars += m_toolbar->sizeHint().height();
    return geometry().topLeft() + QPoint(0, bars);
}

QSize CMainFrame::Chrome() const {
    const QRect frame = frameGeometry();
    const QSize decorations = frame.size() - geometry().size();
    if (isVisible() && m_view)
        return frame.size() - m_view->size();
    // Not laid out yet: the bars' own heights.
    int bars = menuBar()->sizeHint().height();
    if (m_toolbar && !m_toolbar->isHidden())
        bars += m_toolbar->sizeHint().height();
    if (!statusBar()->isHidden())
        bars += statusBar()->sizeHint().height();
    return decorations + QSize(0, bars);
}

namespace {

// The board window's height beyond the view's at a board size (what the bars were given in the layout).
int bars_room(int size) {
    return BoardWindowSize(size).height - BoardViewHeight(size);
}

} // namespace

layout_rect CMainFrame::BoardRect() const {
    // Not shown, the frame is not laid out: the rectangle last given is the one it will have.
    if (!isVisible())
        return m_settled;
    const QPoint corner = frameGeometry().topLeft();
    const QSize view = m_view ? m_view->size() : size();
    const int room = bars_room(m_view ? m_view->BoardSize() : 1);
    return {corner.x(), corner.y(), corner.x() + view.width(), corner.y() + view.height() + room};
}

void CMainFrame::SizeForBoard(const layout_rect& r) {
    // The view gets the board's width and the height of the size that has this window width.
    int size = m_view ? m_view->BoardSize() : 1;
    for (int k = 0; k < kBoardSizes; ++k)
        if (BoardWindowSize(k).width == r.width())
            size = k;
    for (int k = 0; k < kBoardSizes; ++k)
        CheckCommand(cmd::view_board_size + k, k == size);
    // The smallest board's frame is narrower than the toolbar at full size: every button stays in view.
    if (m_toolbar)
        m_toolbar->setIconSize(size == 0 ? QSize(16, 16) : QSize(20, 20));
    const QSize chrome = Chrome();
    const QSize decorations = frameGeometry().size() - geometry().size();
    resize(r.width() + chrome.width() - decorations.width(),
           r.height() - bars_room(size) + chrome.height() - decorations.height());
}

void CMainFrame::SetBoardRect(const layout_rect& r) {
    SizeForBoard(r);
    m_settled = r;
    move(r.left, r.top);
}

std::string CMainFrame::Geometry() const {
    return saveGeometry().toBase64().toStdString();
}

void CMainFrame::RestorePlacement(const std::string& geometry, const std::optional<QPoint>& frame_corner,
                                  const layout_rect& board) {
    // Before the window manager has framed the window its decorations are unknown: a frame corner given now
    // would place the client there (the title bar above the screen, and one bar higher each restart). The
    // client's own place, as restoreGeometry sets it, is exact.
    const QByteArray stored = QByteArray::fromBase64(QByteArray::fromStdString(geometry));
    const bool restored = !stored.isEmpty() && restoreGeometry(stored);
    if (!restored)
        m_pending_corner = frame_corner;
    SizeForBoard(board);
    const QPoint corner = pos();
    m_settled = board.moved(corner.x() - board.left, corner.y() - board.top);
}

layout_rect CMainFrame::ScreenArea() {
    return {0, 0, g_screen_size.width, g_screen_size.height};
}

int CMainFrame::LargestSizeOnScreen() const {
    const layout_rect area = ScreenArea();
    const QSize chrome = Chrome();
    for (int size = kBoardSizes - 1; size > 0; --size) {
        const window_size s = BoardWindowSize(size);
        if (s.width + chrome.width() <= area.width() && BoardViewHeight(size) + chrome.height() <= area.height())
            return size;
    }
    return 0;
}

void CMainFrame::KeepOnScreen() {
    const layout_rect frame = window_rect_of(this);
    const layout_rect on_screen = ::KeepOnScreen(frame, ScreenArea());
    if (on_screen != frame)
        move(on_screen.left, on_screen.top);
}

void CMainFrame::SnapToBoardSize() {
    // A window manager overrides a resize made while the user still holds the frame's edge: wait for the
    // button to be let go.
    // Nor while the panes are being fitted: the view's size is the fitting's, not the user's.
    if (pointer_button_held() || m_fitting) {
        m_snap_timer->start();
        return;
    }
    layout_rect now = BoardRect();
    // A window manager that refused the last snap (a tiling one) put the window back where it was snapped
    // from: it keeps that size, or the two would resize each other for ever. The snap is asked once more
    // first: the last step of a drag may reach the window manager after the snap.
    const QRect actual = geometry();
    if (actual == m_snapped_from) {
        if (!m_snap_retried) {
            m_snap_retried = true;
            SetBoardRect(m_snapped_to);
            RefitPanes();
            return;
        }
        m_settled = now;
        return;
    }
    std::optional<sizing_edge> edge = DraggedEdge(m_settled, now);
    if (edge && m_view) {
        layout_rect snapped = m_view->OnFrameSizing(*edge, now, LargestSizeOnScreen());
        if (snapped != now) {
            m_snapped_from = actual;
            m_snapped_to = snapped;
            m_snap_retried = false;
            SetBoardRect(snapped);
            // A window manager may apply the drag's last step after the snap: the snap is asked again once the
            // pointer is let go, unless the frame already has it.
            QTimer::singleShot(500, this, [this, snapped] {
                if (m_snapped_to == snapped && !pointer_button_held() && BoardRect() != snapped) {
                    SetBoardRect(snapped);
                    m_settled = snapped;
                    RefitPanes();
                }
            });
        }
        now = snapped;
    }
    m_settled = now;
    KeepOnScreen();
    if (m_view)
        m_view->AfterFrameSized();
}

QMenu* CMainFrame::createPopupMenu() {
    // Qt's own menu of panes and bars would show a pane without its window and leave the 表示 marks behind:
    // the 表示 menu and the panes' close boxes do this.
    return nullptr;
}

CPaneDock* CMainFrame::AddPane(QWidget* content, const char* name, Qt::DockWidgetArea area, bool closable,
                               int toggle) {
    auto* pane = new CPaneDock(content, name, this, closable);
    if (toggle != 0)
        pane->SetOnWanted([this, toggle](bool shown) { CheckCommand(toggle, shown); });
    addDockWidget(area, pane);
    m_pane_docks.push_back(pane);
    const auto refit = [this] { RefitPanes(); };
    connect(pane, &QDockWidget::visibilityChanged, this, refit);
    connect(pane, &QDockWidget::topLevelChanged, this, refit);
    // A pane docked again takes its window with it: the keyboard comes back to the main window (the arrow keys
    // step the record), not to nowhere.
    connect(pane, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (!floating && isVisible())
            activateWindow();
    });
    // A pane the user floats stands where its column stood, and the board takes that room once the panes are
    // fitted: it goes beside the main window instead, clear of the stands, names and clocks. (One the user
    // drags off stays where it is let go: the pointer still holds it when it floats.)
    connect(pane, &QDockWidget::topLevelChanged, this, [this, pane](bool floating) {
        if (floating && isVisible() && !pointer_button_held())
            QTimer::singleShot(800, pane, [this, pane] { PlaceFloatedPane(pane); });
    });
    connect(pane, &QDockWidget::dockLocationChanged, this, refit);
    return pane;
}

std::string CMainFrame::PaneState() const {
    if (!m_state_at_close.empty())
        return m_state_at_close;
    return saveState(kPaneStateVersion).toBase64().toStdString();
}

void CMainFrame::PlaceFloatedPane(CPaneDock* pane) {
    if (!pane->isFloating() || !pane->isVisible() || !m_view || !isVisible())
        return;
    if (pointer_button_held() || Settling()) {
        QTimer::singleShot(300, pane, [this, pane] { PlaceFloatedPane(pane); });
        return;
    }
    const QPoint corner = m_view->mapToGlobal(QPoint(0, 0));
    const layout_rect board{corner.x(), corner.y(), corner.x() + m_view->width(), corner.y() + m_view->height()};
    const layout_rect now = window_rect_of(pane);
    const layout_rect beside = BesideBoard(now, board, window_rect_of(this), ScreenArea(),
                                           pane->minimumSizeHint().width());
    if (beside != now) {
        const QSize frame_extra = pane->frameGeometry().size() - pane->size();
        pane->resize(std::max(beside.width() - frame_extra.width(), pane->minimumSizeHint().width()), pane->height());
        pane->move(beside.left, beside.top);
    }
}

std::string CMainFrame::FloatingPlaces() const {
    std::string text;
    for (const CPaneDock* pane : m_pane_docks)
        if (pane->isFloating())
            text += pane->objectName().toStdString() + "=" + pane->saveGeometry().toBase64().toStdString() + ";";
    return text;
}

void CMainFrame::RestoreFloatingPlaces(const std::string& text) {
    for (CPaneDock* pane : m_pane_docks) {
        if (!pane->isFloating())
            continue;
        const std::string key = pane->objectName().toStdString() + "=";
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find(';', at), text.size());
            if (text.compare(at, key.size(), key) == 0) {
                const QByteArray geometry = QByteArray::fromBase64(
                    QByteArray::fromStdString(text.substr(at + key.size(), end - at - key.size())));
                if (!geometry.isEmpty())
                    pane->restoreGeometry(geometry);
                break;
            }
            at = end + 1;
        }
    }
}

bool CMainFrame::RestorePaneState(const std::string& text) {
    // The floating panes belong to the main window: with its window made first, each floating pane is made
    // transient for it, and the window manager keeps it above the main window (else they start beneath it).
    winId();
    const QByteArray state = QByteArray::fromBase64(QByteArray::fromStdString(text));
    const bool restored = !state.isEmpty() && restoreState(state, kPaneStateVersion);
    // The arrangement says where the panes stand and which of the user's panes are shown; the others are shown
    // as their windows ask.
    for (CPaneDock* pane : m_pane_docks)
        pane->Sync(restored);
    return restored;
}

void CMainFrame::RefitPanes() {
    // Until then the view's size is the panes' doing, not the user's: no snap reads it.
    m_fit_due = true;
    m_fit_timer->start();
}

bool CMainFrame::Settling() const {
    return m_fitting || m_fit_due || m_fit_waiting || (m_snap_timer && m_snap_timer->isActive()) ||
           (m_fit_timer && m_fit_timer->isActive());
}

void CMainFrame::FitPanes() {
    if (!m_view || !isVisible())
        return;
    // Not while the user drags a pane or the frame's edge, nor during the last fitting; a resize of the user's
    // snaps first (and fits the panes then).
    if (pointer_button_held() || m_fitting || m_snap_timer->isActive()) {
        m_fit_timer->start();
        return;
    }
    m_fit_due = false;
    const int board_size = m_view->BoardSize();
    const QSize board(BoardWindowSize(board_size).width, BoardViewHeight(board_size));
    // The width each shown docked pane is given (no narrower than its own least width: the frame makes room
    // for it, not the board), and how much each column must grow for it (less than nothing where it is to
    // become narrower).
    struct column {
        std::vector<CPaneDock*> panes;
        int grow = INT_MIN;
    };
    std::map<Qt::DockWidgetArea, column> columns;
    const int width = PaneWidth(board_size);
    for (CPaneDock* pane : m_pane_docks) {
        if (!pane->InColumn())
            continue;
        const Qt::DockWidgetArea area = dockWidgetArea(pane);
        if (area != Qt::LeftDockWidgetArea && area != Qt::RightDockWidgetArea)
            continue;
        column& c = columns[area];
        c.panes.push_back(pane);
        c.grow = std::max(c.grow, std::max(width, pane->minimumSizeHint().width()) - pane->width());
    }
    // The frame that gives the board its own size and each column its width.
    int grow = 0;
    for (const auto& [area, c] : columns)
        grow += c.grow;
    QSize target = size() + QSize(grow, 0) - (m_view->size() - board);
    // Within the screen: the columns give up what the frame cannot have, each an equal share, no narrower
    // than their panes allow.
    const QSize decorations = frameGeometry().size() - geometry().size();
    const layout_rect area = ScreenArea();
    const QSize room(area.width() - decorations.width(), area.height() - decorations.height());
    if (target.width() > room.width() && !columns.empty()) {
        int excess = target.width() - room.width();
        int share = (excess + static_cast<int>(columns.size()) - 1) / static_cast<int>(columns.size());
        for (auto& [where, c] : columns) {
            int spare = INT_MAX;
            for (CPaneDock* pane : c.panes)
                spare = std::min(spare, pane->width() + c.grow - pane->minimumSizeHint().width());
            const int cut = std::clamp(std::min(share, excess), 0, std::max(spare, 0));
            c.grow -= cut;
            excess -= cut;
            target.rwidth() -= cut;
        }
    }
    // A board that would still be cut at this size (the screen is too small for it and its panes) steps down
    // to the next size; the smallest is kept whatever the screen.
    if ((target.width() > room.width() || target.height() > room.height()) && board_size > 0) {
        m_view->ApplyBoardSize(board_size - 1);
        return;
    }
    target = target.boundedTo(room);
    QList<QDockWidget*> docks;
    QList<int> widths;
    bool docks_fit = true;
    for (const auto& [where, c] : columns)
        for (CPaneDock* pane : c.panes) {
            docks.append(pane);
            widths.append(pane->width() + c.grow);
            docks_fit = docks_fit && c.grow == 0;
        }
    if (target == size() && docks_fit) {
        m_fit_passes = 0;
        m_settled = BoardRect();
        return;
    }
    m_fitting = true;
    m_fit_docks.clear();
    for (QDockWidget* dock : docks)
        m_fit_docks.append(dock);
    m_fit_widths = widths;
    if (target == size()) {
        GivePanesTheirWidths();
        return;
    }
    // The columns take their widths once the frame has its new size (a window manager answers later), or
    // after a while when it does not.
    m_fit_waiting = true;
    const int fitting = ++m_fit_count;
    resize(target);
    QTimer::singleShot(500, this, [this, fitting] {
        if (m_fit_waiting && m_fit_count == fitting)
            GivePanesTheirWidths();
    });
}

void CMainFrame::GivePanesTheirWidths() {
    m_fit_waiting = false;
    QList<QDockWidget*> docks;
    QList<int> widths;
    for (qsizetype i = 0; i < m_fit_docks.size(); ++i)
        if (m_fit_docks[i]) {
            docks.append(m_fit_docks[i]);
            widths.append(m_fit_widths[i]);
        }
    m_fit_docks.clear();
    if (!docks.isEmpty())
        resizeDocks(docks, widths, Qt::Horizontal);
    // The layout takes the widths a moment later; the frame as fitted is the one the next resize starts from.
    QTimer::singleShot(50, this, [this] {
        m_fitting = false;
        m_settled = BoardRect();
        KeepOnScreen();
        // Where the window manager or a pane's least size left the board off its size: again, a few times at
        // most (the screen may have no room for more).
        const int size = m_view ? m_view->BoardSize() : 0;
        if (m_view && m_view->size() != QSize(BoardWindowSize(size).width, BoardViewHeight(size)) &&
            ++m_fit_passes < 3)
            RefitPanes();
        else
            m_fit_passes = 0;
    });
}
