#pragma once
// Reading a record file by its extension: ".csa", ".kif" and ".ki2" (CP932), ".kifu" and ".ki2u" (UTF-8 by
// convention). The extension is matched exactly, in lower case.
#include <string>

#include "records/kifu_filter.h"

class kifu_array;
class kifu_tree;

// Reads the file into the tree through the filter of its extension (with the encoding retry). False for
// another extension, a file that does not open and a text the reader rejects.
bool load_kifu_tree_by_extension(const std::string& path, kifu_tree& tree);
// Reads the file into a batch record through the array reader of its extension; false as above.
bool load_kifu_array_by_extension(const std::string& path, kifu_array& array);

// Reads a record file into the tree: by its extension when it has one of the five, else by trying CSA, KIF
// and KI2 in turn. Returns the format read; kifu_format::none with error_out saying why when none reads.
kifu_format read_record_file(const std::string& path, kifu_tree& tree, kifu_node*& shown_out, std::string& error_out);
