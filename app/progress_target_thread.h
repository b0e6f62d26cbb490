#pragma once
// The pattern of every long background job: the work runs on its own below-normal thread, reports to its
// progress dialog only by posted messages (UM_JOB_PROGRESS, UM_JOB_DONE) and polls a cancel flag. Qt-free: the
// dialog is CProgressDialog (progress_dialog.h).
#include "app/function_thread.h"
#include "platform/gui/window_messages.h"

#include <atomic>
#include <memory>

class progress_target_thread {
public:
    // A job that reports to the dialog window `dialog`.
    explicit progress_target_thread(hwnd dialog);
    // Stops and waits for the worker when it still runs.
    virtual ~progress_target_thread();
    progress_target_thread(const progress_target_thread&) = delete;
    progress_target_thread& operator=(const progress_target_thread&) = delete;

    // Starts the worker thread running run_job() at below-normal priority. Throws l_thread_error when the
    // thread cannot be created.
    virtual void start();
    // Posts UM_JOB_PROGRESS (percent, 0) to the dialog.
    void ReportProgress(int percent);
    // Posts UM_JOB_DONE (0, 0) to the dialog.
    void ReportDone();
    // True once the dialog asked the job to stop.
    bool IsCancelled() const { return m_cancel.load(std::memory_order_relaxed); }
    // Raises the cancel flag and waits for the worker without a time limit; does nothing more when none runs.
    void StopAndWait();
    // The dialog the job reports to.
    hwnd dialog() const { return m_dialog; }
    // The cancel flag itself, for work that polls it directly.
    const std::atomic<bool>* CancelFlag() const { return &m_cancel; }

protected:
    // The work; it polls IsCancelled between steps and ends with ReportDone unless cancelled.
    virtual void run_job() = 0;

private:
    hwnd m_dialog;
    std::atomic<bool> m_cancel{false};
    std::unique_ptr<function_thread> m_worker;
};
