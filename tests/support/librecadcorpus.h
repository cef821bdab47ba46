// LibreCAD's symbol library (Debian's librecad-data) as a corpus of drawings
// written by another program: its files in a fixed order, thinned to every
// Nth, and dealt into shards that CTest runs side by side.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace arx::test {

inline constexpr const char* kLibreCadLibrary = "/usr/share/librecad/library";

// One drawing of the corpus and its place in the sorted library (names
// derived from the place stay apart across shards).
struct CorpusDrawing {
    std::size_t index;
    std::filesystem::path path;
};

// The step the environment variable `name` gives (a whole number of at
// least 1), or `fallback` when it is unset; 0 and text that is no number
// count as 1.
inline std::size_t corpusStep(const char* name, std::size_t fallback)
{
    const char* text = std::getenv(name);
    if (!text)
        return fallback;
    return std::max<std::size_t>(1, std::strtoul(text, nullptr, 10));
}

// Every .dxf / .DXF file under the library, sorted by path; empty when
// librecad-data is not installed.
inline std::vector<std::filesystem::path> libreCadDrawings()
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(kLibreCadLibrary, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const auto ext = it->path().extension().string();
        if (ext == ".dxf" || ext == ".DXF")
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Of the library's every `step`th drawing, those of shard `shard` of
// `shards`: the picked drawings are dealt round, so that each shard gets
// drawings of every folder and the shards take about as long.
inline std::vector<CorpusDrawing> corpusShard(const std::vector<std::filesystem::path>& files, std::size_t step,
                                              int shard, int shards)
{
    std::vector<CorpusDrawing> picked;
    std::size_t dealt = 0;
    for (std::size_t i = 0; i < files.size(); i += step, ++dealt)
        if (dealt % static_cast<std::size_t>(shards) == static_cast<std::size_t>(shard))
            picked.push_back({i, files[i]});
    return picked;
}

// The name of a shard's test case ("shard07").
inline std::string shardName(int shard)
{
    std::string name = shard < 10 ? "shard0" : "shard";
    name += std::to_string(shard);
    return name;
}

} // namespace arx::test
