#pragma once
// Shows the trophy dialog with a count and its text. The trophy dialog of the character games installs itself
// here; until then a message box shows the text.
#include <functional>
#include <string>

class QWidget;

void ShowTrophies(int count, const std::string& text, QWidget* parent);
void SetTrophyShower(std::function<void(int count, const std::string& text, QWidget* parent)> shower);
