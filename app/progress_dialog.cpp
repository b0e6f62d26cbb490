#include "app/progress_dialog.h"

#include "platform/gui/message_box.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CProgressDialog::CProgressDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      m_binding(this, [this](unsigned m, wparam_t w, lparam_t l) { return OnMessage(m, w, l); }) {
    setModal(true);
    m_text = new QLabel(this);
    m_text->setAlignment(Qt::AlignCenter);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_cancel = new QPushButton(QString::fromUtf8("中断"), this);
    connect(m_cancel, &QPushButton::clicked, this, &CProgressDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    resize(320, 120);
}

CProgressDialog::~CProgressDialog() {
    EndJob();
}

void CProgressDialog::SetTexts(const std::string& caption, const std::string& text) {
    setWindowTitle(QString::fromStdString(caption));
    m_text->setText(QString::fromStdString(text));
}

void CProgressDialog::SetJob(std::unique_ptr<progress_target_thread> job) {
    EndJob();
    m_job = std::move(job);
}

int CProgressDialog::Progress() const {
    return m_bar->value();
}

void CProgressDialog::OnInitDialog() {
    if (m_job)
        m_job->start();
}

void CProgressDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
}

lresult_t CProgressDialog::OnMessage(unsigned msg, wparam_t wparam, lparam_t /*lparam*/) {
    switch (msg) {
    case UM_JOB_PROGRESS:
        m_bar->setValue(static_cast<int>(wparam));
        return 0;
    case UM_JOB_DONE:
        // Closes like the OK button, after the messages already queued; a job already ended posts nothing more.
        if (m_job)
            post_message(handle(), WM_COMMAND, IDOK, 0);
        return 0;
    case WM_COMMAND:
        if (!m_job)
            return 0;
        if (wparam == IDOK)
            accept();
        else if (wparam == IDCANCEL)
            reject();
        return 0;
    default:
        return 0;
    }
}

void CProgressDialog::EndJob() {
    if (!m_job)
        return;
    m_job->StopAndWait();
    m_job.reset();
}

void CProgressDialog::accept() {
    EndJob();
    QDialog::accept();
}

void CProgressDialog::reject() {
    EndJob();
    QDialog::reject();
}
