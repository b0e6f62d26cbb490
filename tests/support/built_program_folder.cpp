// Linked into every test and benchmark executable: they are built apart from the program folder, and their
// program folder is the build's.
#include "platform/folders.h"

namespace {

const bool named = (SetBuiltProgramFolder(HAYATEBAN_PROGRAM_FOLDER), true);

}  // namespace
