#pragma once
// CChudanDialog: the modal "中断" box that stands while the engine works for the user outside a game (a hint, a
// record analysis, a mate check). The work's completion closes it with OK; the user aborts it with the button,
// Enter or Escape, which raises the cancelled flag.
#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

class CChudanDialog final : public QDialog {
public:
    explicit CChudanDialog(QWidget* parent = nullptr);

    // Shows the box modally with a caption and a message; returns 1 (QDialog::Accepted) when the caller's
    // completion handler closed it, anything else when the user aborted.
    int ShowMessage(const std::string& caption, const std::string& message);
    // The completion handler's close: accepts the running box only while the user has not aborted; returns
    // whether it closed the box (false when it was cancelled, already closed or not running).
    bool CloseDone();
    // Replaces the message of the running box (a long job's count) and keeps the box above the windows.
    void SetMessage(const std::string& message);
    // Set when the user aborted the last run; cleared by every run.
    bool Cancelled() const { return m_cancelled; }

    QPushButton* AbortButton() const { return m_abort; }
    QLabel* MessageLabel() const { return m_message_label; }

protected:
    // Sets the cancelled flag, then closes with Cancel: the button, Escape and the close box.
    void reject() override;
    // Enter and Escape abort, as the button does; the key is consumed.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnInitDialog();

    bool m_cancelled = false;
    std::string m_caption;
    std::string m_message;
    QLabel* m_message_label;
    QPushButton* m_abort;
};
