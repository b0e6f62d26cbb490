#include "display/chudan_dialog.h"

#include "platform/gui/dialog_frame.h"
#include "platform/gui/side_window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

CChudanDialog::CChudanDialog(QWidget* parent)
    : QDialog(parent), m_message_label(new QLabel(this)), m_abort(new QPushButton(QString::fromUtf8("中断"), this)) {
    setWindowTitle(QString::fromUtf8("次の一手思考中"));
    m_message_label->setText(QString::fromUtf8("次の一手を思考中です"));
    m_message_label->setAlignment(Qt::AlignCenter);
    // Not a default button: Enter must abort through keyPressEvent, never accept.
    m_abort->setAutoDefault(false);
    m_abort->setDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message_label);
    layout->addWidget(m_abort, 0, Qt::AlignHCenter);
    connect(m_abort, &QPushButton::clicked, this, [this] { reject(); });
}

int CChudanDialog::ShowMessage(const std::string& caption, const std::string& message) {
    m_caption = caption;
    m_message = message;
    m_cancelled = false;
    OnInitDialog();
    return exec();
}

void CChudanDialog::OnInitDialog() {
    setWindowTitle(QString::fromUtf8(m_caption.c_str()));
    m_message_label->setText(QString::fromUtf8(m_message.c_str()));
    // A fixed size, wide enough for the whole title: a box the window manager offers no maximise for.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setMinimumWidth(std::max(220, TitleFitWidth(*this)));
    adjustSize();
    setFixedSize(size());
    // Over the main window's middle (not the board view's), on the screen.
    centre_on_owner(this, parentWidget());
    // The main window may still grow round a pane the work shows (the analysis graph): the box follows its
    // middle meanwhile.
    KeepCentredOnOwner(*this);
}

bool CChudanDialog::CloseDone() {
    if (m_cancelled || !isVisible()) return false;
    accept();
    return true;
}

void CChudanDialog::SetMessage(const std::string& message) {
    m_message = message;
    m_message_label->setText(QString::fromUtf8(m_message.c_str()));
    if (isVisible())
        raise();
}

void CChudanDialog::reject() {
    m_cancelled = true;
    QDialog::reject();
}

void CChudanDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
