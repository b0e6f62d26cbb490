#include "play/time_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "platform/gui/message_box.h"
#include "play/init_dialog.h"

time_controls time_controls::Make(QWidget* owner, int limit_id, int mochi_id, int kouryo_id, int byouyomi_id) {
    time_controls c;
    c.limit = dialog_item(new QCheckBox(qs("時間制限をする"), owner), limit_id);
    c.mochi = dialog_item(new QLineEdit(owner), mochi_id);
    c.mochi->setMaximumWidth(60);
    c.kouryo = dialog_item(new QComboBox(owner), kouryo_id);
    c.byouyomi = dialog_item(new QComboBox(owner), byouyomi_id);
    for (QComboBox* list : {c.kouryo, c.byouyomi}) list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (int count = 0; count <= 10; ++count) c.kouryo->addItem(QString::number(count));
    for (int index = 0; index <= 6; ++index) c.byouyomi->addItem(QString::number(index * 10));
    // The rules read the controls only: a copy of the four pointers serves.
    QObject::connect(c.limit, &QCheckBox::clicked, owner, [c]() mutable { c.OnLimitCheck(); });
    QObject::connect(c.mochi, &QLineEdit::textEdited, owner, [c]() mutable { c.OnMainTimeChanged(); });
    QObject::connect(c.kouryo, &QComboBox::activated, owner, [c]() mutable { c.OnConsiderationChanged(); });
    QObject::connect(c.byouyomi, &QComboBox::activated, owner, [c]() mutable { c.OnByoyomiChanged(); });
    return c;
}

void time_controls::Show(int limit_on, int minutes, int kouryo_row, int byouyomi_row) {
    limit->setChecked(limit_on == 1);
    mochi->setText(QString::number(minutes));
    kouryo->setCurrentIndex(kouryo_row);
    byouyomi->setCurrentIndex(byouyomi_row);
}

std::optional<int> time_controls::Minutes() const {
    bool ok = false;
    const int value = mochi->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

bool time_controls::CheckMinutes() const {
    if (Minutes()) return true;
    message_box("整数を入力してください。", app_title, MB_OK | MB_ICONWARNING);
    mochi->setFocus();
    mochi->selectAll();
    return false;
}

void time_controls::OnLimitCheck() {
    const bool on = limit->isChecked();
    mochi->setEnabled(on);
    kouryo->setEnabled(on);
    byouyomi->setEnabled(on);
}

void time_controls::OnConsiderationChanged() {
    if (kouryo->currentIndex() > 0 && byouyomi->currentIndex() == 0) byouyomi->setCurrentIndex(1);
}

void time_controls::OnByoyomiChanged() {
    if (byouyomi->currentIndex() != 0) return;
    kouryo->setCurrentIndex(0);
    if (Minutes() == 0) mochi->setText("1");
}

void time_controls::OnMainTimeChanged() {
    const std::optional<int> minutes = Minutes();
    if (!minutes) return;  // not a number (yet): the start button asks for one
    if (*minutes < 0)
        mochi->setText("1");
    else if (*minutes >= 1000)
        mochi->setText("999");
    else if (*minutes == 0 && byouyomi->currentIndex() == 0)
        byouyomi->setCurrentIndex(1);
}
