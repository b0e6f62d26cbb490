#pragma once
// The thinking window "思考内容": shows the program-wide DebugLog. Qt widgets live on the GUI thread only, so
// instead of a window thread of its own it takes the log's new text every 50 ms from a GUI-thread timer; writers
// on any thread still only append to the log's buffer and never touch the window.
#include <QDialog>
#include <QTimer>

class QPlainTextEdit;

class CDebugDialog final : public QDialog {
public:
    CDebugDialog();

    // One pass of the window loop: moves new log text into the window (or empties it after a clear). Text
    // written while the user has scrolled up waits in the log until the last line is in view again.
    void PumpLog();
    // The text shown.
    QString Text() const;
    // The editor, for tests that scroll it.
    QPlainTextEdit* Editor() const { return m_edit; }
    // The text limit in characters: the oldest third of it goes when the text comes within 10000 of it.
    int TextLimit() const { return m_limit; }
    void SetTextLimitForTest(int limit) { m_limit = limit; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void HideByCommand();

    QPlainTextEdit* m_edit;
    int m_limit;
    bool m_at_end = true; // the last line is in view: new text keeps it there
};

// Starts and stops the thinking window: Start at start-up (the window exists hidden from then on), Stop last
// at exit. Between the two, GetDebugWindow returns the window.
class DebugWindowThread {
public:
    DebugWindowThread() = default;
    ~DebugWindowThread() { Stop(); }
    DebugWindowThread(const DebugWindowThread&) = delete;
    DebugWindowThread& operator=(const DebugWindowThread&) = delete;

    void Start();
    // Ends the 50 ms pump and destroys the window; returns at once (nothing runs elsewhere).
    void Stop();

private:
    CDebugDialog* m_dialog = nullptr;
    QTimer m_timer;
};

// The thinking window, or null before Start and after Stop.
CDebugDialog* GetDebugWindow();
