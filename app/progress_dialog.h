#pragma once
// CProgressDialog: the modal box of a background job, with a progress bar, a centred text and the button "中断".
// The job reports with UM_JOB_PROGRESS and UM_JOB_DONE; closing the box in any way stops the job, waits for its
// thread without a time limit and deletes it, so a job never outlives its dialog.
#include "app/progress_target_thread.h"
#include "platform/gui/qt_window.h"

#include <QDialog>

#include <memory>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

class CProgressDialog : public QDialog {
public:
    explicit CProgressDialog(QWidget* parent = nullptr);
    // Stops a job still running (the dialog was destroyed without being closed).
    ~CProgressDialog() override;

    // The window the job posts to.
    hwnd handle() const { return m_binding.handle(); }
    // Sets the caption and the centred text.
    void SetTexts(const std::string& caption, const std::string& text);
    // Takes the job the dialog shows; it is started by OnInitDialog. A derived dialog creates its job with
    // handle() in its own OnInitDialog and calls the base's afterwards.
    void SetJob(std::unique_ptr<progress_target_thread> job);
    // True while the dialog holds a job (it is deleted when the dialog closes).
    bool HasJob() const { return m_job != nullptr; }
    int Progress() const;
    QPushButton* CancelButton() const { return m_cancel; }

protected:
    // Runs when the dialog first shows: starts the job.
    virtual void OnInitDialog();
    void showEvent(QShowEvent* event) override;
    // "中断", Esc and the close box (reject), and the OK that UM_JOB_DONE posts (accept): stop the job, wait,
    // delete it, then end the dialog with Accepted or Rejected.
    void accept() override;
    void reject() override;

private:
    lresult_t OnMessage(unsigned msg, wparam_t wparam, lparam_t lparam);
    void EndJob();

    QProgressBar* m_bar;
    QLabel* m_text;
    QPushButton* m_cancel;
    std::unique_ptr<progress_target_thread> m_job;
    bool m_initialised = false;
    qt_window_binding m_binding;
};
