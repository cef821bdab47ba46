// arxpo: turns a PO file of translations into the C++ table the host looks
// them up in.
//
//   arxpo CATALOG.po OUTPUT.cpp NAMESPACE
//
// Writes OUTPUT.cpp only when its text changes, so an unchanged catalog
// rebuilds nothing. Exits 1 with the PO file's line when it cannot be read.
#include <fstream>
#include <iostream>
#include <sstream>

#include "po.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: arxpo CATALOG.po OUTPUT.cpp NAMESPACE\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "arxpo: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    po::Catalog catalog;
    std::string error;
    if (!po::parse(text.str(), catalog, error)) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    const std::string out = po::generate(catalog, argv[3]);
    std::ifstream old(argv[2], std::ios::binary);
    std::ostringstream before;
    if (old)
        before << old.rdbuf();
    if (old && before.str() == out)
        return 0;
    old.close();
    std::ofstream write(argv[2], std::ios::binary | std::ios::trunc);
    write << out;
    if (!write.flush()) {
        std::cerr << "arxpo: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
