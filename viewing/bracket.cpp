#include "viewing/bracket.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct slot {
    int x;
    int player;
};

}  // namespace

int MaxBracketGroups(int part) {
    return part == 1 ? 3 : 13;
}

BracketDrawing LayOutBracket(const KisenGroup& group, int width) {
    BracketDrawing d;
    const int n = static_cast<int>(group.labels.size());
    const int m = static_cast<int>(group.layout.size());
    if (n < 2 || group.keys.size() < group.labels.size() || m > kMaxBracketLevels)
        return d;
    const int spacing = (width - 60) / (n - 1);
    for (int j = 0; j < n; ++j)
        d.labels.push_back({j * spacing + 30, m * 50 + 65, group.labels[j]});

    std::vector<slot> slots;
    for (int j = 0; j < n; ++j)
        slots.push_back({j * spacing + 30, j});
    for (int f = 0; f < m; ++f) {
        const std::string& line = group.layout[f];
        const int y0 = (m - f) * 50 + 55;
        const int y1 = y0 - 50;
        std::vector<slot> next;
        std::size_t used = 0;
        const std::size_t first_game = d.games.size();
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '|') {
                if (used >= slots.size())
                    return BracketDrawing();
                d.lines.push_back({slots[used].x, y0, slots[used].x, y1, true});
                next.push_back(slots[used]);
                ++used;
            } else if (line[i] == '+') {
                std::size_t at = i + 1;
                std::string marks;
                while (at < line.size() && line[at] != '<' && line[at] != '>')
                    marks += line[at++];
                // The side mark and the one character after it must both be on the line.
                if (at + 1 >= line.size() || used + 2 > slots.size())
                    return BracketDrawing();
                const slot left = slots[used], right = slots[used + 1];
                const bool right_won = line[at] == '<';
                const slot win = right_won ? right : left, lose = right_won ? left : right;
                d.lines.push_back({left.x, y0, left.x, y1, true});
                d.lines.push_back({right.x, y0, right.x, y1, true});
                const int xm = (left.x + right.x) / 2;
                d.lines.push_back({xm, y1, win.x, y1, true});
                d.lines.push_back({xm, y1, lose.x, y1, false});
                BracketGame game;
                game.x = xm;
                game.y = y1;
                game.level = f + 1;
                game.winner = group.keys[win.player];
                game.loser = group.keys[lose.player];
                game.marks = marks;
                d.games.push_back(std::move(game));
                next.push_back({xm, win.player});
                used += 2;
                i = at + 1;
            }
        }
        if (used != slots.size())
            return BracketDrawing();
        const int count = static_cast<int>(d.games.size() - first_game);
        for (int g = 0; g < count; ++g)
            d.games[first_game + g].number = count == 1 ? 0 : count - g;
        slots = std::move(next);
    }
    if (!slots.empty())
        d.lines.push_back({slots[0].x, 55, slots[0].x, 30, true});
    d.valid = true;
    return d;
}

std::string BracketMarkText(const std::string& marks) {
    std::string text;
    for (char c : marks) {
        if (c == 'j')
            text += "持";
        else if (c == 's')
            text += "千";
    }
    return text;
}

int BracketHit(const std::vector<BracketGame>& games, int x, int y) {
    for (std::size_t i = 0; i < games.size(); ++i)
        if (std::abs(games[i].x - x) < 23 && std::abs(games[i].y - y) < 23)
            return static_cast<int>(i);
    return -1;
}

std::string BracketGroupName(int part, int group) {
    if (part == 1) {
        static const char* const blocks[] = {"右ブロック", "左ブロック", "トーナメント決勝"};
        return group >= 0 && group < 3 ? blocks[group] : std::string();
    }
    return "第" + FullWidthNumber(group + 1) + "組";
}

std::string ReplayEntryText(bool first, char letter) {
    std::string text = first ? "第一局" : "指し直し局";
    if (letter == 'j')
        text += " (持将棋)";
    else if (letter == 's')
        text += " (千日手)";
    return text;
}

std::vector<std::pair<std::string, char>> ReplayEntries(const std::string& marks) {
    std::vector<std::pair<std::string, char>> entries;
    for (char c : marks + 'n')
        entries.emplace_back(ReplayEntryText(entries.empty(), c), c);
    return entries;
}

std::string ReplaySuffix(int entry, char letter) {
    if (letter == 'n')
        return {};
    return std::to_string(entry) + letter;
}

std::string BracketFileName(int group, const BracketGame& game, const std::string& suffix) {
    char text[64];
    if (game.number == 0)
        std::snprintf(text, sizeof text, "%d-%d%s.kif", group + 1, game.level, suffix.c_str());
    else
        std::snprintf(text, sizeof text, "%d-%d-%c%s.kif", group + 1, game.level, 'a' + game.number - 1,
                      suffix.c_str());
    return text;
}

std::string BracketTitle(int part, int group, int level) {
    if (part == 1) {
        const std::string name = "本戦" + BracketGroupName(1, group);
        return level == 1 ? name + " " + FullWidthNumber(level) + "回戦" : name;
    }
    return "予選" + FullWidthNumber(group + 1) + "組 " + FullWidthNumber(level) + "回戦";
}

int EncodeBracketSelection(int group, int game) {
    if (group < 0 || game < 0)
        return -1;
    return (group << 16) + game;
}

void DecodeBracketSelection(int value, int& group, int& game) {
    group = value >> 16;
    game = value & 0xFFFF;
}
