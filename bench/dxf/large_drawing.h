// The large drawing the DXF load benchmark reads: a site plan of closed
// outlines with arc corners, twice as many texts, and some lines.
#pragma once

#include <filesystem>
#include <string>

namespace dxfbench {

// Outlines in the drawing; texts are twice as many, lines a tenth.
inline constexpr int kOutlines = 20000;

// Where the drawing is kept between runs: $ARX_DXF_BENCH_FILE, else
// large_drawing.dxf in the build's bench folder.
std::filesystem::path largeDrawingPath();
// Makes the drawing (saved through the host's own writer, AC1032) unless
// the file is already there. Answers an error text, empty on success.
std::string ensureLargeDrawing(const std::filesystem::path& path);

} // namespace dxfbench
