#include "app/progress_target_thread.h"

#include "app/function_thread.h"

progress_target_thread::progress_target_thread(hwnd dialog) : m_dialog(dialog) {}

progress_target_thread::~progress_target_thread() {
    // A derived job's members are gone by now, so its thread must have been stopped by StopAndWait (the dialog
    // always does); this only covers a job that was never started or already joined.
    StopAndWait();
}

void progress_target_thread::start() {
    m_worker = std::make_unique<function_thread>(true, [this] { run_job(); });
    m_worker->resume();
}

void progress_target_thread::ReportProgress(int percent) {
    post_message(m_dialog, UM_JOB_PROGRESS, percent, 0);
}

void progress_target_thread::ReportDone() {
    post_message(m_dialog, UM_JOB_DONE, 0, 0);
}

void progress_target_thread::StopAndWait() {
    m_cancel.store(true, std::memory_order_relaxed);
    if (m_worker) {
        m_worker->join();
        m_worker.reset();
    }
}
