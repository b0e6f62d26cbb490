#pragma once
// One side's stored computer play style: four preferences that bend the engine's judgement, the opening-book
// choice and a style model file. The first player's style is section [kifuu1] of "user.ini", the second's
// [kifuu2]. The style dialog edits one of these; the think and ponder threads load one before each search.
#include <array>
#include <string>

// x as "%d" with "+" in front when above 0 and a blank in front when 0: "+7", " 0", "-7".
std::string FormatSignedInt(int x);

struct PlayStyle {
    static constexpr int kNeutral = 50;
    enum BookChoice { kUserBook = 0, kStandardBook = 1, kFileBook = 2 };

    int komadoku = kNeutral;   // "駒得": weight of material, 0..100
    int hataraki = kNeutral;   // "駒の働き": weight of piece activity, 0..100
    int yose = kNeutral;       // "寄せ": weight of the attack on the king, 0..100
    int nyugyoku = kNeutral;   // "入玉": liking for entering the king, 0..100
    int use_kifuu_file = 0;
    int side = 0;              // side word: 0 first player, -1 second player
    int joseki = kUserBook;    // opening-book choice 0..2
    std::string joseki_filename;
    std::string kifuu_filename;

    // The defaults of the side (side word 0 or -1), not yet loaded.
    explicit PlayStyle(int side_word = 0) : side(side_word) {}

    // "kifuu1" for the first player, "kifuu2" for the second.
    const char* SectionName() const;
    // Reads the side's section, the current values being the defaults ("kifuu_filename" defaults to empty).
    // The four preferences are kept in 0..100, the range of their sliders.
    void LoadSettings(const std::string& path);
    // Writes the side's section in one replacement of the file. Returns false when it could not be written.
    bool SaveSettings(const std::string& path) const;

    // True when all four preferences are 50.
    bool IsDefaultStyle() const;
    // The book to give the engine: the user's book for choice 0, joseki_filename for choice 2, and the
    // empty name (which means the standard book) for choice 1 or an unknown choice.
    std::string GetBookFileName(const std::string& user_book) const;
    // "駒得", "働き", "寄せ", "入玉" with FormatSignedInt(value - 50) and a blank for each preference
    // that is not 50, in that order; empty for the default style.
    std::string StyleText() const;
    // The search weights in 1/64: material and activity 32..96, entering king and attack 0..128, in the
    // order material, activity, entering king, attack; 64 each for the default style.
    std::array<int, 4> StyleWeights() const;
};

// The side's stored style: the defaults, then its section of the file.
PlayStyle LoadPlayStyle(int side_word, const std::string& path);
