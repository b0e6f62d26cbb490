#pragma once
// The base of the game dialogs: controls carry their dialog item numbers, and OnInitDialog runs once when the
// dialog is first shown, after its caller has set it up; the dialog is then at least as wide as its title needs.
#include <QDialog>
#include <QLineEdit>
#include <QString>

#include <algorithm>
#include <string>

#include "platform/gui/dialog_frame.h"
#include "platform/text_encoding.h"

class CInitDialog : public QDialog {
public:
    using QDialog::QDialog;

    // The control of a dialog item number (1002, 1017, 1 ...), for tests; null for an unknown number.
    QWidget* Item(int id) const { return findChild<QWidget*>(QString::number(id)); }

protected:
    virtual void OnInitDialog() = 0;
    void showEvent(QShowEvent* event) override {
        if (!m_initialised) {
            m_initialised = true;
            OnInitDialog();
            // Wide enough that the window manager's title bar shows the whole title beside its buttons.
            const int fit = TitleFitWidth(*this);
            if (maximumWidth() < fit) setMaximumWidth(fit);
            if (width() < fit) resize(fit, height());
        }
        QDialog::showEvent(event);
    }

private:
    bool m_initialised = false;
};

// Gives a control its dialog item number.
template <class Widget>
Widget* dialog_item(Widget* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

inline QString qs(const std::string& text) { return QString::fromStdString(text); }
inline QString qs(const char* text) { return QString::fromUtf8(text); }

// Keeps a name edit within `width` bytes of CP932 text (call on every edit; the cursor stays where it was).
inline void LimitSjisWidth(QLineEdit* edit, int width) {
    const std::string text = edit->text().toStdString();
    if (sjis_width(text) <= width) return;
    const int cursor = edit->cursorPosition();
    edit->setText(qs(sjis_truncate(text, width)));
    edit->setCursorPosition(std::min(cursor, static_cast<int>(edit->text().size())));
}
