#include "training/trophies.h"

#include <algorithm>

std::optional<trophy_award> TrophyAfterGame(int gain, int solved) {
    if (gain <= 0 || solved <= 0 || solved % 100 != 0)
        return std::nullopt;
    trophy_award a;
    a.count = std::min(10, solved / 100);
    a.text = solved >= 1000 ? "　1000問すべて解答しました。おめでとうございます！"
                            : "　" + std::to_string(solved) + "問解答しました。おめでとうございます！";
    return a;
}

std::optional<trophy_award> TrophiesHeld(int solved) {
    const int count = std::min(10, solved / 100);
    if (count <= 0)
        return std::nullopt;
    return trophy_award{count, "これまでに " + std::to_string(count) + " 個のトロフィーを獲得しました。"};
}
