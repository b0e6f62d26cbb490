#include "training/trophy_hook.h"

#include "platform/gui/message_box.h"

namespace {

std::function<void(int, const std::string&, QWidget*)>& shower() {
    static std::function<void(int, const std::string&, QWidget*)> s;
    return s;
}

} // namespace

void ShowTrophies(int count, const std::string& text, QWidget* parent) {
    if (shower())
        shower()(count, text, parent);
    else
        message_box(text + "\n（トロフィー " + std::to_string(count) + " 個）", "トロフィー");
}

void SetTrophyShower(std::function<void(int, const std::string&, QWidget*)> s) { shower() = std::move(s); }
