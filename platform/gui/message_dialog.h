#pragma once
// CMessageDialog: a modal box for texts too long for a message box (lists of files), shown in a read-only
// scrolling text field with an OK button.
#include <functional>
#include <string>

class QWidget;

// Shows the text (UTF-8; "\r\n" or "\n" line breaks) under the caption and waits for OK.
void ShowMessageDialog(QWidget* parent, const std::string& caption, const std::string& text);
// Tests: the dialog hands its caption and text to `shown` instead of opening; an empty function restores it.
void SetMessageDialogForTest(std::function<void(const std::string& caption, const std::string& text)> shown);
