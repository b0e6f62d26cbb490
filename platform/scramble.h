#pragma once
// The read-only ".dat" data files stored scrambled. The scheme is ours and only hides the data from casual
// viewing: the 4 bytes "HBX1", then each byte of the data XORed with the low byte of a xorshift32 stream
// (seed 0x9E3779B9; per byte: x ^= x << 13; x ^= x >> 17; x ^= x << 5; then byte ^= x & 0xFF). The XOR
// makes scrambling and unscrambling the same step; the tag lets a plain file be told from a scrambled one.
#include <string>
#include <string_view>

// The scrambled form of plain bytes (tag + scrambled data).
std::string ScrambleBytes(std::string_view plain);

// Undoes ScrambleBytes into plain. Returns false, with plain emptied, when the bytes lack the tag.
bool UnscrambleBytes(std::string_view scrambled, std::string& plain);

// Reads a scrambled data file into bytes as plain bytes. Returns false (bytes emptied) when the file cannot
// be read (read_user_file refuses it: no regular file, or too large) or is not scrambled.
bool ReadScrambledFile(const std::string& path, std::string& bytes);

// Copies a scrambled data file to a plain file (written through a temporary file). Returns false when the
// source cannot be read or unscrambled or the destination cannot be written; a failed copy leaves any old
// destination as it was.
bool ScrambleCopyFile(const std::string& source, const std::string& destination);

// Writes plain bytes as a scrambled data file (for our data generators). Returns false when it cannot.
bool WriteScrambledFile(const std::string& path, std::string_view plain);
