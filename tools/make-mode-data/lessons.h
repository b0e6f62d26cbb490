#pragma once
// The opening lessons and the opening dojo: our UTF-8 sources laid into the program folder's kouza/ and dojo/
// as CP932 with CR LF, the lesson database built, and every record, section label and dojo position checked.
#include <string>

// Returns 0 on success; a failure is printed and gives 1.
int build_lessons(const std::string& data_folder, const std::string& program_folder);
