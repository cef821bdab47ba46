// make_batch_drawings: writes COUNT drawings of BUILDINGS named buildings
// each (with a planning boundary and a basement) into FOLDER, as
// FOLDER/site-N.dxf. Three buildings give a drawing of the sample's size.
// Usage: make_batch_drawings FOLDER COUNT BUILDINGS
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "drawings.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_batch_drawings FOLDER COUNT BUILDINGS\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int count = std::atoi(argv[2]);
    const int buildings = std::atoi(argv[3]);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (int i = 1; i <= count; ++i) {
        const std::filesystem::path path = folder / ("site-" + std::to_string(i) + ".dxf");
        if (!batchtest::writeSite(path, {.buildings = buildings})) {
            std::fprintf(stderr, "make_batch_drawings: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
