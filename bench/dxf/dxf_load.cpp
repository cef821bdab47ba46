// dxf_load: loads one drawing with readDxfFile and reports the time, the
// entity count and the process's peak memory against the file's size.
//
// Usage: dxf_load [FILE.dxf]   (no file: the benchmark's large drawing,
// made first when missing). Exit status 1 when the drawing does not load.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "arx/db.h"
#include "base/utf8.h"
#include "db/access.h"
#include "dxf/dxf.h"
#include "large_drawing.h"

int main(int argc, char** argv)
{
    std::filesystem::path path;
    if (argc > 1) {
        path = argv[1];
    } else {
        path = dxfbench::largeDrawingPath();
        const std::string why = dxfbench::ensureLargeDrawing(path);
        if (!why.empty()) {
            std::fprintf(stderr, "dxf_load: %s\n", why.c_str());
            return 1;
        }
        // The drawing was maybe just made in this process: measure the
        // load in a fresh one.
        if (argc == 1) {
            std::string self = argv[0];
            return std::system((self + " '" + path.string() + "'").c_str()) == 0 ? 0 : 1;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    arx::DxfReadResult read = arx::readDxfFile(path);
    const auto end = std::chrono::steady_clock::now();
    if (!read.database) {
        std::fprintf(stderr, "dxf_load: %s\n", arx::toUtf8(read.errorText).c_str());
        return 1;
    }
    std::size_t entities = 0;
    AcDbBlockTableRecord* model = nullptr;
    if (acdbOpenObject(model, read.database->modelSpaceId(), AcDb::kForRead) == Acad::eOk) {
        entities = arx::db::SymbolTableAccess::entityIds(*model).size();
        model->close();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double fileMb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    const double peakMb = static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6;
    std::printf("file %s: %.2f MB, %zu model-space entities, %zu warnings\n", path.c_str(), fileMb, entities,
                read.warnings.size());
    std::printf("load %.1f ms, peak resident memory %.1f MB (%.2f x the file)\n",
                std::chrono::duration<double, std::milli>(end - start).count(), peakMb, peakMb / fileMb);
    return 0;
}
