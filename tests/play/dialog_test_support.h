#pragma once
// What the offscreen tests of the game dialogs share: screenshots into the build's test-output folder, list
// choices and typing as a user makes them, and the text a control shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <string>

inline void save_shot(QWidget& widget, const char* name) {
    const std::filesystem::path folder = HAYATEBAN_TEST_OUTPUT;
    std::filesystem::create_directories(folder);
    QImage shot = widget.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(QString::fromStdString((folder / name).string())));
}

// A list choice as the user makes it (the handlers listen to user choices only).
inline void choose(QWidget* list, int index) {
    auto* combo = qobject_cast<QComboBox*>(list);
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Replaces an edit's text by typing.
inline void type_into(QWidget* widget, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(widget);
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // Key events carrying the text, one character each: QTest's own typing knows only ASCII keys.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

inline QString text_of(QWidget* widget) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    return {};
}

inline std::string s(const QString& text) { return text.toStdString(); }
