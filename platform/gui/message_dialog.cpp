/*
 * Builds a modal dialog with a text field and an OK button and returns once it is closed; while a
 * test hook is set, the hook gets the caption and text and nothing opens.
 */
#include "platform/gui/message_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

std::function<void(const std::string&, const std::string&)> g_shown_for_test;

} // namespace

void SetMessageDialogForTest(std::function<void(const std::string&, const std::string&)> shown) {
    g_shown_for_test = std::move(shown);
}

void ShowMessageDialog(QWidget* parent, const std::string& caption, const std::string& text) {
    if (g_shown_for_test) {
        g_shown_for_test(caption, text);
        return;
    }
    QDialog dialog(parent);
    dialog.setWindowTitle(QString::fromStdString(caption));
    // The widgets made with new are children of the stack dialog, so they are deleted with it on
    // return.
    auto* layout = new QVBoxLayout(&dialog);
    auto* field = new QPlainTextEdit(&dialog);
    QString body = QString::fromStdString(text);
    body.replace("\r\n", "\n");
    field->setPlainText(body);
    field->setReadOnly(true);
    field->setMinimumSize(420, 220);
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.exec();
}
