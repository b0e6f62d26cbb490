#include "app/pane_dock.h"

#include "app/window_layout.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/side_window.h"

#include <QCloseEvent>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

CPaneDock::CPaneDock(QWidget* content, const char* name, QMainWindow* frame, bool closable)
    : QDockWidget(content->windowTitle(), frame), m_content(content) {
    setObjectName(QString::fromUtf8(name));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    DockWidgetFeatures features = DockWidgetMovable | DockWidgetFloatable;
    if (closable)
        features |= DockWidgetClosable;
    setFeatures(features);
    m_wanted = content->isVisible();
    m_syncing = true;
    setWidget(content);
    content->setVisible(m_wanted);
    m_syncing = false;
    content->installEventFilter(this);
    connect(content, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (floating)
            QTimer::singleShot(0, this, [this] { KeepOnScreen(); });
    });
    setVisible(m_wanted);
}

CPaneDock::~CPaneDock() {
    if (m_borrowed && m_content) {
        m_content->removeEventFilter(this);
        m_content->hide();
        m_content->setParent(nullptr, Qt::Window);
    }
}

void CPaneDock::Sync(bool restored) {
    if (restored && m_on_wanted && m_content) {
        m_wanted = !isHidden();
        m_syncing = true;
        m_content->setVisible(m_wanted);
        m_syncing = false;
    }
    setVisible(m_wanted);
    if (m_on_wanted)
        m_on_wanted(m_wanted);
    if (m_wanted && isFloating()) {
        // A floating size stored while the pane was being torn off (a sliver of its title and frame) comes back
        // as the size its window asks for.
        const QSize wanted = sizeHint().expandedTo(minimumSizeHint());
        if (width() < wanted.width() / 2 || height() < wanted.height() / 2)
            resize(size().expandedTo(wanted));
        KeepOnScreen();
    }
}

void CPaneDock::SetOnWanted(std::function<void(bool)> changed) {
    m_on_wanted = std::move(changed);
    if (m_on_wanted)
        m_on_wanted(m_wanted);
}

bool CPaneDock::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_content && !m_syncing) {
        // The window's own show and hide: the pane goes with it.
        const QEvent::Type type = event->type();
        if (type == QEvent::ShowToParent || type == QEvent::HideToParent) {
            m_wanted = type == QEvent::ShowToParent;
            setVisible(m_wanted);
            if (m_on_wanted)
                m_on_wanted(m_wanted);
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

void CPaneDock::closeEvent(QCloseEvent* event) {
    // The program is ending (or the main window is gone): the pane goes too, nothing may hold the quit up.
    if (quitting() || !m_content || !parentWidget() || !parentWidget()->isVisible()) {
        event->accept();
        return;
    }
    // The close box closes the window as its own close box did: the window decides (it hides itself or tells
    // the view), and the pane follows its hide.
    event->ignore();
    if (m_content)
        m_content->close();
}

void CPaneDock::moveEvent(QMoveEvent* event) {
    QDockWidget::moveEvent(event);
    // A floating pane the user lets go of partly off the screen comes back once the pointer is released.
    if (isFloating())
        QTimer::singleShot(300, this, [this] { KeepOnScreen(); });
}

bool CPaneDock::InColumn() const {
    const QRect place = geometry();
    return !isFloating() && isVisible() && place.right() >= 0 && place.bottom() >= 0;
}

void CPaneDock::KeepOnScreen() {
    if (!isFloating() || !isVisible())
        return;
    if (pointer_button_held()) {
        QTimer::singleShot(300, this, [this] { KeepOnScreen(); });
        return;
    }
    const QScreen* on = screen();
    if (!on)
        return;
    const QRect area = on->availableGeometry();
    const layout_rect now = window_rect_of(this);
    const layout_rect kept =
        ::KeepOnScreen(now, {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
    if (kept != now)
        move(kept.left, kept.top);
}
