// Makes the large drawing of the DXF load benchmark with the host's
// database and writer, once, into a file kept between runs.
//
// Layout: a grid of building outlines, each a closed lightweight polyline of
// eight vertices with two arc corners (one bowing out, one in), on one of
// four layers; in each, two texts (a name and a Chinese label); a road line
// between every tenth pair of columns. About 14 MB of DXF.
#include "large_drawing.h"

#include <cmath>
#include <cstdlib>

#include "arx/db.h"
#include "base/utf8.h"
#include "benchdrawing.h"
#include "dxf/dxf.h"

namespace dxfbench {

namespace {

using benchdrawing::addLayer;
using benchdrawing::append;

const wchar_t* const kLayers[] = {L"MNMRLINE", L"DXS", L"PREDLINE", L"建筑轮廓"};

// An outline of 8 vertices inside the 40 x 30 cell at (x, y), coordinates
// with fractions so that numbers take their usual room in the file.
AcDbPolyline* outline(double x, double y, int i)
{
    const double w = 31.0 + (i % 7) * 0.731;
    const double h = 22.0 + (i % 5) * 0.417;
    const double pts[8][3] = {
        {x + 1.125, y + 1.0625, 0.0},
        {x + w * 0.5, y + 1.0625, 0.0},
        {x + w, y + 1.0625, 0.4142135623730951},
        {x + w + 2.5, y + h * 0.5, 0.0},
        {x + w, y + h, 0.0},
        {x + w * 0.5, y + h, -0.198912367379658},
        {x + 4.375, y + h + 1.25, 0.0},
        {x + 1.125, y + h * 0.5, 0.0},
    };
    auto* pl = new AcDbPolyline(8);
    for (unsigned v = 0; v < 8; ++v)
        pl->addVertexAt(v, AcGePoint2d(pts[v][0], pts[v][1]), pts[v][2]);
    pl->setClosed(true);
    return pl;
}

} // namespace

std::filesystem::path largeDrawingPath()
{
    if (const char* p = std::getenv("ARX_DXF_BENCH_FILE"))
        return p;
    return std::filesystem::path(ARX_BENCH_DIR) / "large_drawing.dxf";
}

std::string ensureLargeDrawing(const std::filesystem::path& path)
{
    std::error_code ec;
    if (std::filesystem::exists(path, ec))
        return {};
    AcDbDatabase db;
    for (const wchar_t* layer : kLayers)
        addLayer(db, layer);
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, db.modelSpaceId(), AcDb::kForWrite) != Acad::eOk)
        return "model space cannot be opened";
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(kOutlines))));
    for (int i = 0; i < kOutlines; ++i) {
        const double x = (i % columns) * 40.0 + 1000.0;
        const double y = (i / columns) * 30.0 + 2000.0;
        const wchar_t* layer = kLayers[i % 4];
        append(space, outline(x, y, i), layer);
        const std::wstring name = L"B-" + std::to_wstring(i);
        append(space, new AcDbText(AcGePoint3d(x + 5.5, y + 12.25, 0), name.c_str(), AcDbObjectId::kNull, 2.5), layer);
        append(space,
               new AcDbText(AcGePoint3d(x + 5.5, y + 6.75, 0), L"住宅楼", AcDbObjectId::kNull, 1.5,
                            0.0174532925199433 * (i % 90)),
               layer);
        if (i % 10 == 0)
            append(space, new AcDbLine(AcGePoint3d(x - 0.5, y, 0), AcGePoint3d(x - 0.5, y + 29.5, 0)), L"0");
    }
    space->close();
    db.updateExt();
    std::filesystem::create_directories(path.parent_path(), ec);
    std::wstring why;
    if (arx::saveDxfFile(&db, path, &why) != Acad::eOk)
        return arx::toUtf8(why);
    std::filesystem::remove(path.string() + ".bak", ec);
    return {};
}

} // namespace dxfbench
