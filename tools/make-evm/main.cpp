// make-evm: writes the built-in evaluation weights as a weight file, so that the program folder always has one
// until a trained file replaces it.
//   make-evm [output]   (default: <program folder>/kifuu/default.evm)
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "core/evalmodel.h"
#include "platform/folders.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))) {
        std::cerr << "usage: make-evm [output]\n"
                     "  writes the built-in evaluation weights (default: <program folder>/kifuu/default.evm)\n";
        return argc > 2 ? 2 : 0;
    }
    fs::path out;
    if (argc == 2) {
        out = argv[1];
    } else {
        out = GetProgramFolder() + "kifuu/default.evm";
    }
    if (out.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(out.parent_path(), ec);
        if (ec) {
            std::cerr << "make-evm: cannot create " << out.parent_path().string() << ": " << ec.message() << "\n";
            return 1;
        }
    }
    evalmodel::set_defaults();
    if (!evalmodel::save(out.string())) {
        std::cerr << "make-evm: cannot write " << out.string() << "\n";
        return 1;
    }
    std::cout << "wrote " << out.string() << "\n";
    return 0;
}
