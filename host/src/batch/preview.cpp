// The export preview: an export read back, its features and what looks
// wrong in them.
#include "batch/preview.h"

#include <cjson/cJSON.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "base/tr.h"
#include "base/utf8.h"

namespace arx::batch {

namespace bg = boost::geometry;

namespace {

using Point = bg::model::d2::point_xy<double>;
using Polygon = bg::model::polygon<Point, false, true>; // any orientation is fixed by correct()

// Lets a unique_ptr own the parsed tree, so that it is freed on each return path. Only the root is
// owned: pointers to items inside it are borrowed and end with it.
struct JsonDeleter {
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};

// Null stands for a missing object, a missing key or a value that is not a string, so callers can
// chain lookups without checking each step. The characters belong to the JSON tree and must be
// copied before it is freed.
const char* text(const cJSON* object, const char* key)
{
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsString(item) ? item->valuestring : nullptr;
}

// A geometry that is missing, has no coordinates array or is of another type leaves hasGeometry
// false, which findProblems() later reports. The reading itself does not fail.
void readRings(const cJSON* geometry, PreviewFeature& f)
{
    if (!cJSON_IsObject(geometry))
        return;
    const char* type = text(geometry, "type");
    const cJSON* coords = cJSON_GetObjectItemCaseSensitive(geometry, "coordinates");
    if (type == nullptr || !cJSON_IsArray(coords))
        return;
    // Coordinates such as [[[0,0],[9,0],[9,9],[0,0]]] add one ring of four positions.
    auto readPolygon = [&f](const cJSON* polygon) {
        const cJSON* ring = nullptr;
        cJSON_ArrayForEach(ring, polygon)
        {
            std::vector<std::pair<double, double>> positions;
            const cJSON* pos = nullptr;
            cJSON_ArrayForEach(pos, ring)
            {
                const cJSON* x = cJSON_GetArrayItem(pos, 0);
                const cJSON* y = cJSON_GetArrayItem(pos, 1);
                // A position without two numbers is dropped, so the ring sizes reported later
                // count only the positions kept. A third coordinate is ignored.
                if (cJSON_IsNumber(x) && cJSON_IsNumber(y))
                    positions.emplace_back(x->valuedouble, y->valuedouble);
            }
            f.rings.push_back(std::move(positions));
        }
    };
    const std::string t = type;
    if (t == "Polygon") {
        f.hasGeometry = true;
        readPolygon(coords);
    } else if (t == "MultiPolygon") {
        f.hasGeometry = true;
        const cJSON* polygon = nullptr;
        cJSON_ArrayForEach(polygon, coords) readPolygon(polygon);
    }
}

// Appends to preview.features, so the order of the calls sets the feature numbers. An empty array
// is accepted; only a missing one, or a value that is not an array, fails.
bool readCollection(const cJSON* root, const char* key, bool buildings, Preview& preview, std::string& why)
{
    const cJSON* collection = cJSON_GetObjectItemCaseSensitive(root, key);
    const cJSON* features = cJSON_GetObjectItemCaseSensitive(collection, "features");
    if (!cJSON_IsArray(features)) {
        why = arx::trUtf8(L"no \"%1\" feature collection", {arx::fromUtf8(key)});
        return false;
    }
    const cJSON* feature = nullptr;
    cJSON_ArrayForEach(feature, features)
    {
        PreviewFeature f;
        const cJSON* props = cJSON_GetObjectItemCaseSensitive(feature, "properties");
        if (buildings) {
            const char* name = text(props, "MonomerName");
            const char* type = text(props, "MonomerType");
            // A std::string must not be built from a null pointer, so a name that is missing or
            // not a string is replaced first.
            f.name = name != nullptr ? name : "";
            f.type = type != nullptr ? type : "";
            // A type that is missing or matches neither code still yields a feature, of kind
            // kOther, and printPreview() shows its type as written.
            f.kind = f.type == "JZDT"  ? PreviewFeature::Kind::kBuilding
                     : f.type == "DXS" ? PreviewFeature::Kind::kBasement
                                       : PreviewFeature::Kind::kOther;
        } else {
            const char* name = text(props, "Name");
            f.name = name != nullptr ? name : "";
            f.kind = PreviewFeature::Kind::kBoundary;
        }
        readRings(cJSON_GetObjectItemCaseSensitive(feature, "geometry"), f);
        preview.features.push_back(std::move(f));
    }
    return true;
}

// A feature named in a sentence: its kind and its name.
std::string label(const PreviewFeature& f)
{
    return arx::trUtf8(L"%1 \"%2\"", {arx::fromUtf8(kindText(f.kind)), arx::fromUtf8(f.name)});
}

// A closed ring repeats its first position at the end, so a triangle needs four. The ends are
// compared exactly, with no tolerance: 0.1 against 0.1000001 counts as open.
bool ringUsable(const std::vector<std::pair<double, double>>& ring)
{
    return ring.size() >= 4 && ring.front() == ring.back();
}

// The feature's polygons: the first ring of each shell with the following
// ones as holes, as the GeoJSON reads. Only features whose rings are usable.
std::vector<Polygon> polygonsOf(const PreviewFeature& f)
{
    std::vector<Polygon> result;
    if (f.rings.empty())
        return result;
    Polygon p;
    bool first = true;
    for (const auto& ring : f.rings) {
        // One unusable ring drops the whole feature. findProblems() has already reported that
        // ring, and geometry tests on a partial shape would mislead.
        if (!ringUsable(ring))
            return {};
        bg::model::ring<Point, false, true> r;
        for (const auto& [x, y] : ring)
            r.push_back(Point(x, y));
        if (first)
            p.outer().assign(r.begin(), r.end());
        else
            p.inners().push_back(bg::model::ring<Point, false, true>(r.begin(), r.end()));
        first = false;
    }
    // The polygon type expects a counter-clockwise outer ring and clockwise holes. Without this
    // step, a file that winds its rings the other way would fail is_valid() for that alone.
    bg::correct(p);
    result.push_back(std::move(p));
    return result;
}

} // namespace

std::string kindText(PreviewFeature::Kind kind)
{
    // There is no default case, so a compiler that checks enum switches can point out a kind added
    // later. kOther leaves the switch to reach the common return.
    switch (kind) {
    case PreviewFeature::Kind::kBoundary: return arx::trUtf8(L"planning boundary");
    case PreviewFeature::Kind::kBuilding: return arx::trUtf8(L"building");
    case PreviewFeature::Kind::kBasement: return arx::trUtf8(L"basement");
    case PreviewFeature::Kind::kOther: break;
    }
    return arx::trUtf8(L"outline of another type");
}

const char* kindName(PreviewFeature::Kind kind)
{
    switch (kind) {
    case PreviewFeature::Kind::kBoundary: return "planning boundary";
    case PreviewFeature::Kind::kBuilding: return "building";
    case PreviewFeature::Kind::kBasement: return "basement";
    case PreviewFeature::Kind::kOther: break;
    }
    return "outline of another type";
}

// The preview is reset first, but on failure it may already hold the code, the name and the first
// collection, so callers should use it only after true. The findings stay empty until
// findProblems() runs.
bool readPreview(const std::string& path, Preview& preview, std::string& why)
{
    preview = Preview();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = arx::trUtf8(L"cannot read %1", {arx::fromUtf8(path)});
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string s = bytes.str();
    // Parsing by length needs no terminating zero after the bytes.
    std::unique_ptr<cJSON, JsonDeleter> root(cJSON_ParseWithLength(s.data(), s.size()));
    if (!root || !cJSON_IsObject(root.get())) {
        why = arx::trUtf8(L"%1 is not JSON", {arx::fromUtf8(path)});
        return false;
    }
    // These two values are optional: without the object or its strings, code and name stay empty
    // and reading goes on.
    const cJSON* info = cJSON_GetObjectItemCaseSensitive(root.get(), "PrjInfo");
    if (const char* code = text(info, "reviewnum"))
        preview.code = code;
    if (const char* name = text(info, "CensorPrjName"))
        preview.name = name;
    // The planning boundaries are read first and so get the lowest feature numbers. If their
    // collection is missing, the second one is not tried, and why names the first.
    if (!readCollection(root.get(), "RedLineInfo", false, preview, why)
        || !readCollection(root.get(), "SubPrjInfo", true, preview, why)) {
        why = path + ": " + why;
        return false;
    }
    return true;
}

// Works in three passes: each feature's own rings, then containment, then shared names. Findings
// therefore come grouped by pass, not by feature. Clearing the old ones first lets it run again on
// the same preview without doubling them.
void findProblems(Preview& preview)
{
    preview.findings.clear();
    // A problem of one feature, said after the feature's kind and name.
    auto add = [&preview](int feature, std::string problem) {
        const PreviewFeature& f = preview.features[static_cast<std::size_t>(feature)];
        // The full text is built before problem is moved into the finding; the other way round it
        // would be built from a moved-from string.
        std::string text = arx::trUtf8(L"%1 %2", {arx::fromUtf8(label(f)), arx::fromUtf8(problem)});
        preview.findings.push_back({feature, std::move(problem), std::move(text)});
    };
    const int count = static_cast<int>(preview.features.size());
    for (int i = 0; i < count; ++i) {
        const PreviewFeature& f = preview.features[static_cast<std::size_t>(i)];
        if (!f.hasGeometry) {
            add(i, arx::trUtf8(L"has no geometry"));
            continue;
        }
        bool usable = true;
        for (std::size_t r = 0; r < f.rings.size(); ++r) {
            const auto& ring = f.rings[r];
            // The ring number is given only where there is a choice. A second ring of three
            // positions reads "ring 2 has 3 position(s), fewer than four", while a feature's sole
            // ring reads "ring has 3 position(s), fewer than four".
            const bool numbered = f.rings.size() > 1;
            const std::wstring number = std::to_wstring(r + 1);
            const std::wstring positions = std::to_wstring(ring.size());
            if (ring.size() < 4) {
                add(i, numbered ? arx::trUtf8(L"ring %1 has %2 position(s), fewer than four", {number, positions})
                                : arx::trUtf8(L"ring has %1 position(s), fewer than four", {positions}));
                usable = false;
            } else if (ring.front() != ring.back()) {
                add(i, numbered ? arx::trUtf8(L"ring %1 is not closed", {number}) : arx::trUtf8(L"ring is not closed"));
                usable = false;
            }
        }
        // All rings are checked before the feature is left, so one feature can have several ring
        // findings. The polygon tests below need every ring to be closed and long enough.
        if (!usable)
            continue;
        for (const Polygon& p : polygonsOf(f)) {
            // A ring that crosses itself has no orientation to correct, so
            // the crossing is looked for first.
            bg::validity_failure_type failure;
            if (bg::intersects(p))
                add(i, arx::trUtf8(L"crosses itself"));
            else if (!bg::is_valid(p, failure)) // Boost.Geometry's own words, in English
                add(i, arx::trUtf8(L"is not a valid polygon (%1)",
                                   {arx::fromUtf8(bg::validity_failure_type_message(failure))}));
        }
    }

    // Buildings and basements wholly inside one planning boundary.
    std::vector<Polygon> boundaries;
    // Only valid boundaries are kept, since covered_by() gives no dependable answer for invalid
    // shapes. A building that lies only in an invalid boundary is therefore reported as outside,
    // next to the finding for the boundary itself.
    for (const PreviewFeature& f : preview.features)
        if (f.kind == PreviewFeature::Kind::kBoundary)
            for (Polygon& p : polygonsOf(f))
                if (bg::is_valid(p))
                    boundaries.push_back(std::move(p));
    for (int i = 0; i < count; ++i) {
        const PreviewFeature& f = preview.features[static_cast<std::size_t>(i)];
        // Only boundaries are skipped, so outlines of kind kOther are tested for containment too.
        if (f.kind == PreviewFeature::Kind::kBoundary)
            continue;
        for (const Polygon& p : polygonsOf(f)) {
            // The first pass has already reported this polygon as invalid, so it gets no second
            // finding here.
            if (!bg::is_valid(p))
                continue;
            // covered_by() lets the outline touch the boundary's edge, which within() would also
            // allow only if the interiors meet. Each boundary is tried on its own: with boundaries
            // spanning x from 0 to 100 and from 100 to 200, a building from 90 to 110 is reported
            // although the two together cover it.
            bool inside = false;
            for (const Polygon& b : boundaries)
                inside = inside || bg::covered_by(p, b);
            if (!inside)
                add(i, arx::trUtf8(L"is not wholly inside any planning boundary"));
        }
    }

    // Names used more than once: among the boundaries, and among the
    // buildings and basements.
    std::map<std::pair<bool, std::string>, std::vector<int>> names;
    for (int i = 0; i < count; ++i) {
        const PreviewFeature& f = preview.features[static_cast<std::size_t>(i)];
        // The bool keeps boundary names apart, so a building may bear the name of its boundary.
        // Outlines of kind kOther are counted with the buildings and basements.
        names[{f.kind == PreviewFeature::Kind::kBoundary, f.name}].push_back(i);
    }
    for (const auto& [key, uses] : names) {
        if (uses.size() < 2)
            continue;
        // Indexes become numbers from 1, as printPreview() shows them: uses 1 and 4 read "2, 5".
        std::string rows;
        for (int u : uses)
            rows += (rows.empty() ? "" : ", ") + std::to_string(u + 1);
        const std::wstring name = arx::fromUtf8(key.second);
        const std::wstring features = arx::fromUtf8(rows);
        // Said of the names, not of one feature: no kind and name before it.
        std::string text =
            key.first ? arx::trUtf8(L"planning boundaries share the name \"%1\" (features %2)", {name, features})
                      : arx::trUtf8(L"buildings and basements share the name \"%1\" (features %2)", {name, features});
        // The finding is tied to the second use, the first feature that repeats the name. For uses
        // 1 and 4 that is index 4, printed as "5.". Both text fields get the same sentence because
        // it already stands alone.
        preview.findings.push_back({uses[1], text, text});
    }
}

// Only prints what is stored, so findProblems() must have run before, or "no findings" would say
// nothing about the file.
void printPreview(const Preview& preview, std::ostream& out)
{
    out << arx::trUtf8(L"export of %1 %2: %3 feature(s)", {arx::fromUtf8(preview.code), arx::fromUtf8(preview.name),
                                                           std::to_wstring(preview.features.size())})
        << "\n";
    for (std::size_t i = 0; i < preview.features.size(); ++i) {
        const PreviewFeature& f = preview.features[i];
        out << "  " << i + 1 << ". " << label(f);
        if (f.kind == PreviewFeature::Kind::kOther)
            out << arx::trUtf8(L" (type \"%1\")", {arx::fromUtf8(f.type)});
        if (!f.hasGeometry) {
            out << arx::trUtf8(L": no geometry") << "\n";
            continue;
        }
        out << ":";
        // The count includes the closing position, so a plain rectangle shows as a ring of 5.
        for (const auto& ring : f.rings)
            out << arx::trUtf8(L" ring of %1", {std::to_wstring(ring.size())});
        out << "\n";
    }
    if (preview.findings.empty()) {
        out << arx::trUtf8(L"no findings") << "\n";
        return;
    }
    out << arx::trUtf8(L"%1 finding(s):", {std::to_wstring(preview.findings.size())}) << "\n";
    // A finding with index -1 concerns the whole file and is printed without a number.
    for (const PreviewFinding& finding : preview.findings)
        out << "  " << (finding.feature >= 0 ? std::to_string(finding.feature + 1) + ". " : std::string())
            << finding.text << "\n";
}

// Options and names may come in any order. On false, args may be partly filled and should not be
// used.
bool readPreviewArguments(int argc, char** argv, PreviewArguments& args, std::string& why)
{
    args = PreviewArguments();
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            args.help = true;
        } else if (a == "--headless") {
            // An argument beginning with a dash is taken as an option, a lone "-" included, so a
            // file whose name begins with one has to be given with a path, as in `./-a.json`.
            args.headless = true;
        } else if (!a.empty() && a[0] == '-') {
            why = arx::trUtf8(L"unknown option %1", {arx::fromUtf8(a)});
            return false;
        } else {
            names.push_back(a);
        }
    }
    // Help is accepted before the names are counted, so `preview --help` needs no export file. An
    // unknown option still fails, wherever it stands.
    if (args.help)
        return true;
    if (names.empty() || names.size() > 2) {
        why = names.empty() ? arx::trUtf8(L"no export file") : arx::trUtf8(L"more than an export file and a drawing");
        return false;
    }
    args.exportFile = names[0];
    if (names.size() == 2)
        args.drawing = names[1];
    return true;
}

// Errors go to err, while the preview and the requested help go to out. Since status 1 covers both
// findings and unreadable input, the stream tells the two apart.
int runPreviewCommand(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    const std::string usage = arx::trUtf8(L"usage: arxhost preview [--headless] EXPORT.json [DRAWING]") + "\n";
    PreviewArguments args;
    std::string bad;
    if (!readPreviewArguments(argc, argv, args, bad)) {
        err << "arxhost preview: " << bad << "\n" << usage;
        return 2;
    }
    if (args.help) {
        out << usage;
        return 0;
    }
    Preview preview;
    std::string why;
    if (!readPreview(args.exportFile, preview, why)) {
        err << "arxhost preview: " << why << "\n";
        return 1;
    }
    if (!args.drawing.empty()) {
        // Printed there is nothing to draw the features over; the drawing
        // only has to be there.
        std::ifstream drawing(args.drawing, std::ios::binary);
        if (!drawing) {
            err << "arxhost preview: " << arx::trUtf8(L"cannot read the drawing %1", {arx::fromUtf8(args.drawing)})
                << "\n";
            return 1;
        }
    }
    // This must come before both the printing and the return value, which read the findings it
    // fills in.
    findProblems(preview);
    printPreview(preview, out);
    return preview.findings.empty() ? 0 : 1;
}

} // namespace arx::batch
