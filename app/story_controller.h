#pragma once
// Story mode. A separate story program (not part of this system) is started as a child process; it sends a
// game block or problem numbers over its private socket, the view plays them with its windows shown and answers
// each with the result, hiding its windows again while the story program is in charge (view mode story). The
// view is its host: the frame and side windows, the painter, the game loop.
#include "game/story_problem_set.h"
#include "play/game_loop_rules.h"
#include "platform/gui/window_messages.h"

#include <memory>
#include <optional>
#include <string>

struct view_host;
class StoryLink;
class joban_hash;

class StoryController {
public:
    explicit StoryController(view_host& view) : v(view) {}

    // 40163, 40164, 40190: LaunchStoryMode with edition 0, 1, 2.
    void OnStoryCommand(int id);
    // The edition a command starts (0-2), -1 for any other command.
    static int StoryEditionOf(int id);
    // True when the story program stands in the program folder and may be run.
    static bool StoryProgramInstalled();
    // Watches the story items: each time their menu opens, and now, they are grey with a tool tip that says why
    // when the story program is missing.
    void WatchStoryCommands();
    void UpdateStoryCommands();
    // From idle, after the save question: story mode with the windows hidden, and the story program started.
    void LaunchStoryMode(int edition);
    // Copy-data kind 2, in story mode: the story game of the block (exactly 232 bytes). Returns 1 when it
    // started.
    lresult_t OnStoryGameSetup(const std::string& block);
    // UM_STORY_PROBLEM, in story mode: problem `number`, attempt `attempt` (-1 a picture request in edition 2).
    void OnStoryProblem(int number, int attempt);
    // The game's end of a story game or problem: the result to the story program, or a retry.
    void FinishStoryProblem();
    // UM_STORY_END, in story mode: back to idle with the windows shown.
    void OnStoryEnd();
    // The game loop's story steps: a next-move problem's answer ends it; the answer line's replies; the
    // result box's text and caption; the game's end.
    std::optional<game_over> StoryMoveRule();
    const joban_hash* StoryBookContext() const;
    void StoryResultText(int loser, std::string& text, std::string& caption);
    void StoryGameOver();

private:
    // The story program ended or dropped its connection: the problem ends unsolved (nothing sent) and the
    // story mode ends.
    void OnStoryLost();
    void ShowStoryWindows(bool shown);
    bool CopyStoryPicture();

    view_host& v;
    StoryProblemSet m_story;
    std::shared_ptr<StoryLink> m_story_link;
    int m_story_edition = 0;
};
