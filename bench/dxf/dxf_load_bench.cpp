// Loading a large drawing (about 14 MB of DXF: 20,000 closed polylines with
// arcs, 40,000 texts, 2,000 lines) with readDxfFile, against the time to
// count the same file's lines the way `wc -l` does.
//
// The drawing is made once by the host's own writer and kept (see
// large_drawing.h); BM_CountLines is the yardstick of the target "load in
// under ten times wc -l". Peak memory is measured by dxf_load (README.md).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/utf8.h"
#include "dxf/dxf.h"
#include "large_drawing.h"

namespace {

const std::filesystem::path& drawing()
{
    static const std::filesystem::path path = [] {
        const auto p = dxfbench::largeDrawingPath();
        const std::string why = dxfbench::ensureLargeDrawing(p);
        if (!why.empty())
            std::fprintf(stderr, "the large drawing cannot be made: %s\n", why.c_str());
        return p;
    }();
    return path;
}

// The same drawing as binary DXF, made from the ASCII one once.
const std::filesystem::path& binaryDrawing()
{
    static const std::filesystem::path path = [] {
        auto p = drawing();
        p.replace_filename("large_drawing_binary.dxf");
        std::error_code ec;
        if (!std::filesystem::exists(p, ec)) {
            arx::DxfReadResult read = arx::readDxfFile(drawing());
            arx::DxfWriteOptions options;
            options.binary = 1;
            std::wstring why;
            if (!read.database || arx::saveDxfFile(read.database.get(), p, &why, options) != Acad::eOk)
                std::fprintf(stderr, "the binary drawing cannot be made: %s\n", arx::toUtf8(why).c_str());
            std::filesystem::remove(p.string() + ".bak", ec);
        }
        return p;
    }();
    return path;
}

void BM_ReadDxfFile(benchmark::State& state)
{
    const auto& path = state.range(0) ? binaryDrawing() : drawing();
    const auto size = std::filesystem::file_size(path);
    double heldMb = 0.0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        arx::DxfReadResult read = arx::readDxfFile(path);
        if (!read.database) {
            state.SkipWithError(arx::toUtf8(read.errorText).c_str());
            break;
        }
        benchmark::DoNotOptimize(read.database.get());
        heldMb = static_cast<double>(mallinfo2().uordblks - before) / 1e6;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
    // The heap the loaded drawing holds (peak memory: dxf_load).
    state.counters["held_MB"] = heldMb;
}
// Argument 0: ASCII; 1: the same drawing as binary DXF.
BENCHMARK(BM_ReadDxfFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The same from bytes already in memory: the reader alone.
void BM_ReadDxfBytes(benchmark::State& state)
{
    std::ifstream in(drawing(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();
    for (auto _ : state) {
        arx::DxfReadResult read = arx::readDxfBytes(bytes);
        if (!read.database) {
            state.SkipWithError(arx::toUtf8(read.errorText).c_str());
            break;
        }
        benchmark::DoNotOptimize(read.database.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadDxfBytes)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Saving the loaded drawing back to bytes (nothing changed: the kept
// records are written as read).
void BM_WriteDxfBytes(benchmark::State& state)
{
    arx::DxfReadResult read = arx::readDxfFile(drawing());
    if (!read.database) {
        state.SkipWithError(arx::toUtf8(read.errorText).c_str());
        return;
    }
    std::size_t size = 0;
    for (auto _ : state) {
        std::string out;
        if (arx::writeDxfBytes(read.database.get(), out) != Acad::eOk) {
            state.SkipWithError("writeDxfBytes failed");
            break;
        }
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_WriteDxfBytes)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// What `wc -l` does: read the file in blocks and count the line ends.
void BM_CountLines(benchmark::State& state)
{
    const auto& path = drawing();
    std::vector<char> buffer(128 * 1024);
    std::size_t lines = 0;
    for (auto _ : state) {
        lines = 0;
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) {
            state.SkipWithError("cannot open the drawing");
            break;
        }
        std::size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
            lines += static_cast<std::size_t>(std::count(buffer.data(), buffer.data() + n, '\n'));
        std::fclose(f);
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_CountLines)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
