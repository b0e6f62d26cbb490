#pragma once
// The characters' spoken comments: the clip player with its once-only memory, and the choosers that pick a
// clip after the engine's move, as advice in a teaching game, at the game's end and with the next-move hint.
// Qt-free: the view fills a context from its controller and painter and hands over its sound queue.
#include "core/shogiban.h"
#include "core/types.h"

#include <functional>
#include <string>
#include <vector>

class kifu_tree;
class kifu_node;

// Appends a wav path to the sound player's queue (mode 0).
using voice_queue = std::function<void(const std::string& path)>;

// What the choosers read, copied or pointed to from the view's controller, painter and settings.
struct commentary_context {
    std::string program_folder;        // ends with '/'
    std::string style_key;             // the running game's character (its clips are wav/<key>/k<clip>.wav)
    std::string voice_folder;          // the read-aloud voice's folder, relative ("wav/suzuran/")
    const shogiban* board = nullptr;   // the controller's board
    std::vector<move_word> line;       // the controller's chosen line: the engine's move, then its expectation
    int value = 0;                     // the chosen line's value, from the first player's side
    move_word last_move = 0;           // the move of the record's current node
    std::string book_comment;          // the book text of the last move of the side not to move
    kifu_tree* record = nullptr;
    kifu_node* current = nullptr;      // the record's current node
    bool first_is_human = true;        // the painter's player kind of the first player
    // Whether the side to move on the board can be mated (the teacher's "there is a mate" advice); the
    // default runs df-pn with a limit of 100 nodes on a table of its own.
    std::function<bool(shogiban&)> has_mate;
    voice_queue queue;
    // Shows what the speaker says (its line of the clip, a move read within it), whether sound plays or not.
    std::function<void(const std::string& words)> say;
};

// The clip player: queues program folder + "wav/<key>/k<clip>.wav" when the file exists and, with `once`, the
// clip has not played in this process yet, and says the clip's line. A clip with a line but no file (voices
// not made) is said all the same. The clip "reset" forgets every clip played and returns true.
bool PlayCharacterClip(const commentary_context& c, const std::string& clip, bool once);
// Queues program folder + "wav/" + name, unchecked.
void QueueWav(const commentary_context& c, const std::string& name);
// The "a" half of a clip, the move read aloud in the character's voice, the "b" half; said as one sentence.
void SpeakClipWithMove(const commentary_context& c, const std::string& clip, const std::string& move_text);
// Queues the files of a move read aloud in `folder` (absolute, ends with '/'); a missing square file is logged.
void QueueMoveVoice(const voice_queue& queue, const std::string& move_text, const std::string& folder);

// Every clip name the choosers below can play (the file is "k" + name + ".wav" in the character's folder); a clip
// read around a move is listed as its two halves, name + "a" and name + "b".
std::vector<std::string> CommentClipNames();

// The next-move hint: names the piece of the line's first move.
void SpeakMisc(const commentary_context& c);
// After the engine chose its move (the human's move is the current node): a surprise at the human's move, or
// the name of the opening the human's pieces show.
void SpeakAfterEngineMove(const commentary_context& c);
// In a teaching game with the human to move: advice on the reply the engine expects.
void SpeakAfterMove(const commentary_context& c);
// At the end of a teaching game: the human's best move of a won game or worst of a lost one.
void SpeakGameEnd(const commentary_context& c);

// Turns a board around: owners exchanged, square s to 180 - s, the other side to move.
void RotateBoard(shogiban& board);
// The same move on a turned board (search-cost bits cleared).
move_word RotateMove(move_word move);
// Whether one of `side`'s direct attackers of the square is of `kind`.
bool HasAttackerOfKind(const shogiban& board, int square, int side, int kind);
// Whether a forward move of the first player makes a new or larger winning exchange on ranks 1..4.
bool IsThreatMove(shogiban& board, move_word move);
// The material balance of a board (first player minus second, hands included) in the comments' piece values.
int BoardMaterial(const shogiban& board);
