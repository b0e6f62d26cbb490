#pragma once
// The OK and Cancel buttons of the training dialogs: item numbers IDOK and IDCANCEL, OK the default button.
#include "play/init_dialog.h"
#include "platform/gui/message_box.h"

#include <QPushButton>

#include <utility>

inline std::pair<QPushButton*, QPushButton*> MakeOkCancel(QDialog* dialog, const char* ok_text, const char* cancel_text) {
    auto* ok = dialog_item(new QPushButton(qs(ok_text), dialog), IDOK);
    auto* cancel = dialog_item(new QPushButton(qs(cancel_text), dialog), IDCANCEL);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {ok, cancel};
}
