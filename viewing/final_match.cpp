#include "viewing/final_match.h"

std::string FinalMatchMark(int result, int row) {
    if (result == -1)
        return {};
    return result == row ? "○" : "●";
}

std::string FinalMatchScore(const std::vector<int>& results, int row) {
    int wins = 0, losses = 0;
    for (int v : results) {
        if (v == -1)
            continue;
        if (v == row)
            ++wins;
        else
            ++losses;
    }
    return std::to_string(wins) + " - " + std::to_string(losses);
}

int FinalMatchHit(int frame_width, int frame_height, int x, int y, const std::vector<int>& results, int selected) {
    const int w2 = frame_width / 2, h2 = frame_height / 2;
    if (y < h2 - 45 || y > h2 + 45 || x < w2 || x > w2 + 150)
        return selected;
    const int c = (x - w2) / 30;
    if (c >= 5 || c >= static_cast<int>(results.size()) || results[c] == -1)
        return selected;
    return c;
}

final_match_choice FinalMatchChoice(const Kisen_Ban& ban, int game) {
    final_match_choice c;
    c.file = std::to_string(game + 1) + ".kif";
    c.title = "決勝五番勝負 第" + FullWidthNumber(game + 1) + "局";
    const int v = game >= 0 && game < static_cast<int>(ban.results.size()) ? ban.results[game] : 0;
    const int winner = v == 1 ? 1 : 0;
    c.winner = ban.keys[winner];
    c.loser = ban.keys[1 - winner];
    return c;
}
