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

void CPaneDock::Sync() {
    setVisible(m_wanted);
    if (m_wanted && isFloating())
        KeepOnScreen();
}

bool CPaneDock::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_content && !m_syncing) {
        // The window's own show and hide: the pane goes with it.
        if (event->type() == QEvent::ShowToParent) {
            m_wanted = true;
            setVisible(true);
        } else if (event->type() == QEvent::HideToParent) {
            m_wanted = false;
            setVisible(false);
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

void CPaneDock::closeEvent(QCloseEvent* event) {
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
