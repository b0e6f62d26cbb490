#include "app/progress_dialog.h"
#include "gui_support/qt_test_app.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct job_record {
    std::atomic<bool> ran_to_end{false};
    std::atomic<bool> deleted{false};
    std::atomic<int> steps{0};
    int result = -1; // written by the job, read after the dialog closed
};

// Reports a step every millisecond; finishes after `length` steps (never, when length < 0).
class counting_job final : public progress_target_thread {
public:
    counting_job(hwnd dialog, job_record& record, int length) : progress_target_thread(dialog), m_r(record), m_length(length) {}
    ~counting_job() override {
        StopAndWait();
        m_r.deleted = true;
    }

private:
    void run_job() override {
        for (int i = 0; m_length < 0 || i < m_length; ++i) {
            if (IsCancelled()) {
                m_r.ran_to_end = true;
                return; // a cancelled job posts nothing more
            }
            ReportProgress(m_length < 0 ? 50 : 100 * (i + 1) / m_length);
            ++m_r.steps;
            std::this_thread::sleep_for(1ms);
        }
        m_r.result = m_r.steps;
        m_r.ran_to_end = true;
        ReportDone();
    }
    job_record& m_r;
    int m_length;
};

// A job dialog as the job Parts derive it: texts, then the job, then the base's initialisation.
class counting_dialog final : public CProgressDialog {
public:
    counting_dialog(job_record& record, int length) : m_r(record), m_length(length) {}

private:
    void OnInitDialog() override {
        SetTexts("テスト", "数えています");
        SetJob(std::make_unique<counting_job>(handle(), m_r, m_length));
        CProgressDialog::OnInitDialog();
    }
    job_record& m_r;
    int m_length;
};

TEST(ProgressDialog, CancelStopsTheJobBeforeTheDialogCloses) {
    qt_test_app();
    job_record record;
    counting_dialog dialog(record, -1);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (dialog.Progress() == 50 && record.steps > 5)
            dialog.CancelButton()->click();
    });
    poll.start(5);
    int code = dialog.exec();
    EXPECT_EQ(code, QDialog::Rejected);
    EXPECT_TRUE(record.ran_to_end) << "the worker had ended when exec returned";
    EXPECT_TRUE(record.deleted) << "the dialog deleted its job";
    EXPECT_FALSE(dialog.HasJob());
    EXPECT_EQ(record.result, -1) << "a cancelled job stores nothing";
    EXPECT_EQ(dialog.CancelButton()->text(), QString::fromUtf8("中断"));
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("テスト"));
}

TEST(ProgressDialog, AFinishedJobClosesItsDialogWithOk) {
    qt_test_app();
    job_record record;
    counting_dialog dialog(record, 20);
    int code = dialog.exec();
    EXPECT_EQ(code, QDialog::Accepted);
    EXPECT_EQ(record.result, 20);
    EXPECT_TRUE(record.deleted);
    EXPECT_EQ(dialog.Progress(), 100) << "every report before the end was shown";
    // Messages left in the queue after the close change nothing.
    QApplication::processEvents();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(ProgressDialog, DestroyedWhileRunningStopsTheJob) {
    qt_test_app();
    job_record record;
    {
        counting_dialog dialog(record, -1);
        dialog.show();
        ASSERT_TRUE(pump_until([&] { return record.steps > 3; }));
    }
    EXPECT_TRUE(record.ran_to_end);
    EXPECT_TRUE(record.deleted);
}

} // namespace
