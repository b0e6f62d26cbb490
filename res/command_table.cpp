#include "res/command_table.h"

#include <map>
#include <string>

namespace {

using k = menu_entry_kind;
constexpr menu_entry I(int id, const char* text) { return {k::item, id, text}; }
constexpr menu_entry P(const char* text) { return {k::popup, 0, text}; }
constexpr menu_entry E{k::end_popup, 0, nullptr};
constexpr menu_entry S{k::separator, 0, nullptr};

// Start layouts in handicap order, shared by the board-edit menu and the book-edit submenu.
#define HANDICAP_ITEMS(first)                                                                                    \
    I(first + 0, "平手(&H)"), I(first + 1, "香落ち(&Y)"), I(first + 2, "角落ち(&K)"),                         \
        I(first + 3, "飛車落ち(&H)"), I(first + 4, "飛香落ち(&S)"), I(first + 5, "二枚落ち(&2)"),             \
        I(first + 6, "四枚落ち(&4)"), I(first + 7, "六枚落ち(&6)"), I(first + 8, "八枚落ち(&8)"),             \
        I(first + 9, "十枚落ち(&0)")

constexpr menu_entry main_menu[] = {
    P("ファイル(&F)"),
        I(57601, "棋譜を開く(&O)..."),
        I(57603, "棋譜に名前を付けて保存(&A)..."),
        I(40121, "局面を保存(&K)..."),
        P("クリップボード(&B)"),
            I(40100, "棋譜の読み込み(&C)"),
            I(40101, "棋譜の書き出し(&P)"),
            I(40103, "対局結果の書き出し(&R)"),
            I(40102, "解析結果の書き出し(&A)"),
        E,
        S,
        // Position 5 and the separator behind it are removed at start-up.
        P("棋譜管理(&L)"),
            I(40132, "棋譜登録(&R)"),
            I(40133, "棋譜検索(&S)"),
        E,
        S,
        I(40051, "棋譜を印刷(&P)..."),
        S,
        I(40169, "クモヤ女子オープン棋譜鑑賞(&M)"),
        S,
        I(40075, "各種設定(&S)..."),
        S,
        I(40011, "終了(&X)"),
    E,
    P("対局(&P)"),
        I(40005, "通常対局(&N)..."),
        I(40052, "レーティング戦(&R)..."),
        I(40120, "女流と七番勝負(&C)..."),
        I(40104, "指導対局(&G)..."),
        S,
        I(40155, "次の一手バトル(&I)..."),
        I(40214, "実戦次の一手(&Q)..."),
        I(40175, "七段を倒せ！実戦編(&J)..."),
        I(40154, "詰棋バトル(&T)..."),
        I(40140, "実戦詰将棋道場(&D)..."),
        I(40196, "詰将棋レーティング戦(&H)..."),
        S,
        I(40036, "投了(&T)"),
        I(40038, "待った(&M)"),
        I(40095, "ココセ(&K)"),
        I(40084, "持将棋(&J)"),
        S,
        I(40037, "中断(&C)"),
        I(40032, "再開(&S)"),
    E,
    P("解析(&A)"),
        I(40040, "次の一手(&H)"),
        P("詰みチェック(&T)"),
            I(40058, "高速・先手玉(&S)"),
            I(40059, "高速・後手玉(&G)"),
            I(40060, "最短手順・先手玉(&A)"),
            I(40061, "最短手順・後手玉(&F)"),
        E,
        I(40097, "対局検討モード(&K)"),
        S,
        I(40074, "棋譜解析(&A)..."),
        I(40110, "棋譜集解析(&I)..."),
        I(40112, "棋譜集解析終了(&F)"),
    E,
    P("盤面編集(&E)"),
        I(40063, "編集開始(&B)"),
        I(40015, "編集終了(&F)"),
        S,
        HANDICAP_ITEMS(40064),
        I(40080, "詰将棋(&T)"),
        I(40227, "全て駒箱(&A)"),
        S,
        I(40082, "先後反転(&I)"),
    E,
    P("定跡(&J)"),
        P("編集開始(&S)"),
            I(40028, "現在局面(&C)"),
            S,
            HANDICAP_ITEMS(40018),
        E,
        I(40017, "編集終了(&F)"),
        I(40083, "元に戻す(&Z)"),
        P("初期化(&I)"),
            I(40096, "疾風標準定跡(&O)"),
            I(40118, "空の定跡(&E)"),
        E,
        S,
        I(40106, "定跡を開く(&O)..."),
        I(40105, "定跡を別名でコピー(&C)..."),
        I(40114, "定跡の結合(&M)..."),
        P("新規作成(&N)"),
            I(40116, "疾風標準定跡(&O)"),
            I(40117, "空の定跡(&E)"),
        E,
        S,
        I(40119, "使用中の定跡の情報(&A)"),
    E,
    P("表示(&V)"),
        I(59392, "ツール バー(&T)"),
        I(59393, "ステータス バー(&S)"),
        S,
        I(40006, "盤面反転(&U)"),
        S,
        I(40013, "棋譜ウィンドウ(&K)"),
        I(40014, "思考ウィンドウ(&T)"),
        I(40098, "形勢評価ウィンドウ(&R)"),
        I(40099, "棋譜解析ウィンドウ(&A)"),
        S,
        P("再生(&P)"),
            I(40086, "開始局面(&T)"),
            I(40087, "連続逆再生(&B)"),
            I(40089, "一手戻る(&P)"),
            I(40090, "停止(&S)"),
            I(40091, "一手進む(&N)"),
            I(40092, "連続再生(&F)"),
            I(40093, "最終局面(&E)"),
        E,
    E,
    P("ヘルプ(&H)"),
        I(40076, "目次(&C)"),
        S,
        I(40077, "クモヤ出版のWEBページ(&M)"),
        I(40078, "疾風16の製品情報ページ(&G)"),
        I(40142, "クモヤ女子オープンのWEBページ(&W)"),
        S,
        I(57664, "疾風16のバージョン情報(&A)..."),
    E,
};
#undef HANDICAP_ITEMS

constexpr int toolbar[] = {
    57601, 57603, 40051, 0,
    40034, 40035, 40036, 0,
    40037, 40038, 0,
    40040, 40039, 0,
    40086, 40087, 40089, 40090, 40091, 40092, 40093, 0,
    40075, 40076,
};

constexpr status_indicator indicators[] = {
    {turn_pane_id, "　後手番"}, // sized for the widest turn text
    {59142, "ｶﾅ"},
    {59137, "CAP"},
    {59138, "NUM"},
    {59139, "SCRL"},
};

struct prompt {
    int id;
    const char* text;
};

constexpr prompt prompts[] = {
    {40005, "通常対局（新規対局・途中対局）を行う\n通常対局"},
    {40011, "アプリケーションを終了する\n終了"},
    {40034, "新規対局を行う\n新規対局"},
    {40035, "現在局面から対局する\n途中対局"},
    {40039, "相手玉に詰みがあるかどうかを調べる\n詰みチェック"},
    {40040, "次の一手を調べる\n次の一手"},
    {40052, "レーティング戦を行う\nレーティング戦"},
    {40074, "現在の棋譜を解析する\n棋譜解析"},
    {40075, "各種設定を行う\n設定"},
    {40097, "対局中にリアルタイムに検討を行います\n検討モード"},
    {40104, "指導対局を行う\n指導対局"},
    {40120, "女流と七番勝負を行う\n女流と七番勝負"},
    {40124, "立ち上げ時にタイトル画面を表示する／しない\n立ち上げ時にタイトル画面を表示する／しない"},
    {40150, "キャラクターと対局を行う\nキャラクターと対局"},
    {40203, "100段階チャレンジを行う\n100段階チャレンジ"},
    {40223, "書籍データを追加する\n書籍追加"},
};

} // namespace

std::span<const menu_entry> main_menu_template() {
    return main_menu;
}

std::span<const int> main_toolbar_buttons() {
    return toolbar;
}

std::span<const status_indicator> status_indicators() {
    return indicators;
}

const char* command_prompt(int id) {
    for (const prompt& p : prompts)
        if (p.id == id)
            return p.text;
    return nullptr;
}

const char* command_menu_text(int id) {
    // Built once from the menu template: "棋譜を開く(&O)..." becomes "棋譜を開く".
    static const std::map<int, std::string> texts = [] {
        std::map<int, std::string> out;
        for (const menu_entry& e : main_menu)
            if (e.kind == k::item && !out.count(e.id)) {
                std::string text = e.text;
                if (auto amp = text.find("(&"); amp != std::string::npos)
                    text.erase(amp, 4);
                while (!text.empty() && text.back() == '.')
                    text.pop_back();
                out.emplace(e.id, text);
            }
        return out;
    }();
    auto it = texts.find(id);
    return it == texts.end() ? "" : it->second.c_str();
}
