#include "app/debug_dialog.h"

#include "app/view_hwnd.h"
#include "platform/debug_log.h"
#include "platform/gui/gui_services.h"
#include "records/notation.h"
#include "res/command_table.h"
#include "search/move_text.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
CDebugDialog* g_debug_dialog = nullptr;
constexpr int pump_interval_ms = 50;
} // namespace

CDebugDialog::CDebugDialog()
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_limit(static_cast<int>(debug_log_text_limit)) {
    setWindowTitle(QString::fromUtf8("思考内容"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    QFont font(QStringLiteral("IPAGothic"));
    font.setPointSize(9);
    setFont(font);

    m_edit = new QPlainTextEdit(this);
    m_edit->setReadOnly(true);
    m_edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    m_edit->setPalette(palette);
    m_edit->installEventFilter(this);
    // The text is laid out after it is inserted: follow the growing end only while the user has not scrolled up.
    QScrollBar* bar = m_edit->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { m_at_end = value >= bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_at_end)
            bar->setValue(maximum);
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);

    // 252 x 209 dialog units of a 9-point font, at the right of the screen's top edge.
    resize(378, 314);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(std::max(area.left(), std::min(area.left() + 1065, area.right() - width())), area.top());
    }
    // The old text is taken over as it is cleared: a new window starts empty.
    std::lock_guard guard(debug_log_mutex());
    debug_log_state().new_text = false;
    debug_log_state().clear = false;
}

void CDebugDialog::PumpLog() {
    DebugLogUpdate update = TakeDebugLogText(m_at_end);
    if (!update.changed)
        return;
    if (update.clear)
        m_edit->clear();
    if (!update.text.empty()) {
        QTextDocument* document = m_edit->document();
        if (document->characterCount() > m_limit - 10000) {
            // The oldest third of the limit goes in one replacement.
            QTextCursor cut(document);
            cut.setPosition(0);
            cut.setPosition(std::min(m_limit / 3, document->characterCount() - 1), QTextCursor::KeepAnchor);
            cut.removeSelectedText();
        }
        QString text = QString::fromUtf8(update.text.data(), static_cast<qsizetype>(update.text.size()));
        text.remove('\r');
        QTextCursor end(document);
        end.movePosition(QTextCursor::End);
        end.insertText(text);
        m_edit->setTextCursor(end);
        QScrollBar* bar = m_edit->verticalScrollBar();
        bar->setValue(bar->maximum());
        m_at_end = true;
    }
}

QString CDebugDialog::Text() const {
    return m_edit->toPlainText();
}

void CDebugDialog::HideByCommand() {
    // The same command as the menu item: the view toggles the window and its check mark.
    hwnd view = GetViewHwnd();
    if (view == hwnd::none || !send_message(view, WM_COMMAND, cmd::view_think_window, 0))
        hide();
}

void CDebugDialog::closeEvent(QCloseEvent* event) {
    if (quitting()) {
        event->accept(); // the program's quit: the window goes with it
        return;
    }
    event->ignore(); // never destroyed by the user
    HideByCommand();
}

void CDebugDialog::reject() {
    HideByCommand();
}

bool CDebugDialog::eventFilter(QObject* watched, QEvent* event) {
    // Every key press is swallowed: nothing is typed, Esc and Enter do nothing.
    if (watched == m_edit && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride))
        return true;
    return QDialog::eventFilter(watched, event);
}

void DebugWindowThread::Start() {
    if (m_dialog)
        return;
    m_dialog = new CDebugDialog();
    g_debug_dialog = m_dialog;
    // The search's lines are read here: in the notation of the record window, not the engine's CSA.
    set_progress_line_writer([](std::span<const move_word> line, int side) { return pv_to_text(line, side); });
    QObject::connect(&m_timer, &QTimer::timeout, m_dialog, [this] { m_dialog->PumpLog(); });
    m_timer.start(pump_interval_ms);
}

void DebugWindowThread::Stop() {
    m_timer.stop();
    if (m_dialog) {
        g_debug_dialog = nullptr;
        delete m_dialog;
        m_dialog = nullptr;
    }
}

CDebugDialog* GetDebugWindow() {
    return g_debug_dialog;
}
