#include "platform/gui/dialog_frame.h"

#include "platform/gui/side_window.h"

#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

namespace {

// What a window manager's title bar takes besides the title: its icon, the minimise and close buttons and
// the padding between them (openbox's default theme: about 22 pixels each, and a few pixels of margin).
constexpr int kTitleBarChrome = 120;

// Moves a dialog over the middle of its owner's window whenever the owner is resized or moved.
class follow_owner : public QObject {
public:
    static constexpr const char* kName = "follow_owner";

    follow_owner(QDialog& dialog, QWidget& owner) : QObject(&dialog), m_dialog(dialog), m_owner(owner) {
        setObjectName(kName);
        owner.installEventFilter(this);
    }
    ~follow_owner() override { m_owner.removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_owner && (event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
            m_dialog.isVisible())
            centre_on_owner(&m_dialog, &m_owner);
        return false;
    }

private:
    QDialog& m_dialog;
    QWidget& m_owner;
};

}  // namespace

int TitleFitWidth(const QDialog& dialog) {
    const int title = QFontMetrics(dialog.font()).horizontalAdvance(dialog.windowTitle());
    return title * 5 / 4 + kTitleBarChrome;
}

void FitMessageBoxTitle(QDialog& box) {
    // A message box sizes itself to its text when shown: a spacer across its grid sets the width it keeps.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(TitleFitWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

void KeepCentredOnOwner(QDialog& dialog) {
    QWidget* owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    if (owner && !dialog.findChild<QObject*>(follow_owner::kName, Qt::FindDirectChildrenOnly))
        new follow_owner(dialog, *owner);
}
