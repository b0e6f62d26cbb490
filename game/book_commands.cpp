// The think controller's commands on the book in use and its entering-king judgement: immediate operations
// of the GUI thread on the engine's book (its Searcher's) and on the game board.
#include "game/jishogi.h"
#include "game/think_controller.h"
#include "book/joseki_file.h"

void ThinkController::CloseCurrentBook() { GetBook().close(); }

bool ThinkController::OpenCurrentBook(const std::string& path) { return GetBook().open(path, 0); }

bool ThinkController::ReopenCurrentBook(const std::string& path) {
    GetBook().close();
    return GetBook().open(path, 0);
}

bool ThinkController::ReopenBookReadOnly() { return GetBook().reopen(0); }

bool ThinkController::ReopenBookWritable() { return GetBook().reopen(1); }

std::string ThinkController::CurrentBookName() { return GetBook().path(); }

bool ThinkController::IsBookWritable() { return GetBook().is_update(); }

bool ThinkController::CopyCurrentBook(const std::string& new_path, const std::string& source_path) {
    GetBook().close();
    if (!joseki_copy_file(source_path, new_path)) return false;
    return GetBook().open(new_path, 0);
}

bool ThinkController::CopyBookFile(const std::string& source_path, const std::string& destination_path) {
    return joseki_copy_file(source_path, destination_path);
}

int ThinkController::JudgeJishogi() const { return judge_jishogi(board_); }
