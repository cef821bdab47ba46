// The export document's sections, its UTF-8 texts and the writing of the file.
#include "export/exportdocument.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string>

#include "arx/fileapi.h"
#include "arx/wstr.h"
#include "editor/entityutil.h"
#include "export/jsonnumber.h"
#include "geometry/pointring.h"

namespace {

const char kCollectionText[] = "{\"type\":\"FeatureCollection\"}";

// The members whose names (and for texts, values) are literals are added
// without copies: the key through cJSON_AddItemToObjectCS, a constant text as
// a string reference. One allocation per member instead of three, for every
// feature of a large project. Each answers the new member, or null (having
// freed it) when memory runs out.
cJSON* addConstantMember(cJSON* object, const char* key, cJSON* item)
{
    if (item == nullptr || !cJSON_AddItemToObjectCS(object, key, item)) {
        cJSON_Delete(item);
        return nullptr;
    }
    return item;
}

cJSON* addConstantText(cJSON* object, const char* key, const char* text)
{
    return addConstantMember(object, key, cJSON_CreateStringReference(text));
}

// A collection {"type":"FeatureCollection","features":[]}, or null when
// memory runs out.
cJSON* newCollection()
{
    cJSON* collection = cJSON_Parse(kCollectionText);
    if (collection == nullptr)
        return nullptr;
    if (addConstantMember(collection, "features", cJSON_CreateArray()) == nullptr) {
        cJSON_Delete(collection);
        return nullptr;
    }
    return collection;
}

// A feature {"type":"Feature","properties":{},"geometry":{}}; the caller
// fills the properties. Answers null when memory runs out.
cJSON* newFeature(cJSON*& properties, cJSON*& geometry)
{
    cJSON* feature = cJSON_CreateObject();
    if (feature == nullptr)
        return nullptr;
    if (addConstantText(feature, "type", "Feature") == nullptr
        || (properties = addConstantMember(feature, "properties", cJSON_CreateObject())) == nullptr
        || (geometry = addConstantMember(feature, "geometry", cJSON_CreateObject())) == nullptr) {
        cJSON_Delete(feature);
        return nullptr;
    }
    return feature;
}

// How a geometry came out: filled, left empty (no ring, no outline in the
// block), or failed: memory ran out, the ring is too long for an int, or a
// position is not finite. A failure must fail the export rather than leave
// an empty or wrong geometry in it.
enum class Fill { kFilled, kEmpty, kFailed };

Fill fillPolygon(cJSON* geometry, const AcDbPolyline& polyline);
Fill fillBlock(cJSON* geometry, const AcDbBlockReference& reference);

enum class Outline { kMissing, kKept, kDiscarded, kFailed };

// Opens the outline entity behind `id` and fills `geometry` from it. A
// polyline or block reference keeps the feature (with an empty geometry when
// there is nothing to draw); another kind of entity discards it.
Outline fillOutline(AcDbObjectId id, cJSON* geometry)
{
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead, false) != Acad::eOk || entity == nullptr)
        return Outline::kMissing;
    Fill fill = Fill::kEmpty;
    Outline result = Outline::kDiscarded;
    if (AcDbPolyline* polyline = AcDbPolyline::cast(entity)) {
        fill = fillPolygon(geometry, *polyline);
        result = Outline::kKept;
    } else if (AcDbBlockReference* reference = AcDbBlockReference::cast(entity)) {
        fill = fillBlock(geometry, *reference);
        result = Outline::kKept;
    }
    entity->close();
    return fill == Fill::kFailed ? Outline::kFailed : result;
}

bool attachCollection(cJSON* root, const char* key, cJSON* collection)
{
    if (!cJSON_AddItemToObject(root, key, collection)) {
        cJSON_Delete(collection);
        return false;
    }
    return true;
}

// What becomes of a feature whose outline entity no longer opens.
enum class MissingOutline { kKeepFeature, kLeaveOut };

// Attaches the collection `key` to `root`: one feature per item, in order,
// its properties filled by `fillProperties(properties, item)` (false: memory
// ran out) and its geometry from the item's outline. A feature whose outline
// is of another kind is left out, one whose outline is gone as `missing`
// says. Answers false (attaching nothing) when an outline cannot be written
// or memory runs out.
template <class FillProperties>
bool buildCollection(cJSON* root, const char* key, const BoundaryItemArray& items, MissingOutline missing,
                     FillProperties fillProperties)
{
    cJSON* collection = newCollection();
    if (collection == nullptr)
        return false;
    cJSON* features = cJSON_GetObjectItemCaseSensitive(collection, "features");
    for (int i = 0; i < items.length(); ++i) {
        const BoundaryItem& item = items[i];
        cJSON* properties = nullptr;
        cJSON* geometry = nullptr;
        cJSON* feature = newFeature(properties, geometry);
        Outline outline = Outline::kFailed;
        if (feature != nullptr && fillProperties(properties, item))
            outline = fillOutline(item.objectId, geometry);
        if (outline == Outline::kFailed) {
            cJSON_Delete(feature);
            cJSON_Delete(collection);
            return false;
        }
        const bool kept =
            outline == Outline::kKept || (outline == Outline::kMissing && missing == MissingOutline::kKeepFeature);
        if (kept)
            cJSON_AddItemToArray(features, feature);
        else
            cJSON_Delete(feature);
    }
    return attachCollection(root, key, collection);
}

} // namespace

bool toUtf8Field(cJSON* object, const char* key, const wchar_t* text)
{
    std::string utf8;
    const int units = text != nullptr ? static_cast<int>(std::wcslen(text)) : 0;
    if (units > 0) {
        // Sized by asking first, so that no text is ever cut; the platform
        // conversion writes U+FFFD for a character without a UTF-8 form.
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr);
        if (bytes > 0) {
            utf8.assign(static_cast<size_t>(bytes), '\0');
            if (WideCharToMultiByte(CP_UTF8, 0, text, units, utf8.data(), bytes, nullptr, nullptr) != bytes)
                utf8.clear();
        }
    }
    return addConstantMember(object, key, cJSON_CreateString(utf8.c_str())) != nullptr;
}

cJSON* buildPrjInfo(const ProjectInfo& info)
{
    cJSON* object = cJSON_Parse("{}");
    if (object == nullptr)
        return nullptr;
    if (!toUtf8Field(object, "reviewnum", info.code.c_str())
        || !toUtf8Field(object, "CensorPrjName", info.name.c_str())) {
        cJSON_Delete(object);
        return nullptr;
    }
    return object;
}

bool buildRedLineInfo(const ProjectInfo& info, cJSON* root)
{
    // A boundary whose entity is gone still names itself, with no geometry.
    return buildCollection(
        root, "RedLineInfo", info.boundaries, MissingOutline::kKeepFeature,
        [](cJSON* properties, const BoundaryItem& item) { return toUtf8Field(properties, "Name", item.name.c_str()); });
}

bool buildSubPrjInfo(AcDbDatabase* database, cJSON* root)
{
    BoundaryItemArray items;
    readBuildingItems(database, items);
    if (items.isEmpty())
        return false;
    // Unlike a boundary, a building whose entity is gone is left out.
    return buildCollection(root, "SubPrjInfo", items, MissingOutline::kLeaveOut,
                           [](cJSON* properties, const BoundaryItem& item) {
                               return toUtf8Field(properties, "MonomerName", item.name.c_str())
                                      && toUtf8Field(properties, "MonomerType", item.type.c_str());
                           });
}

namespace {

// The longest text of one position: "[x,y]" and the comma before it.
constexpr size_t kPositionMax = 2 * kJsonNumberMax + 4;

// Fills an empty geometry with "type":"Polygon" and the ring of `points`
// (n of them), closed with the first position when it does not already end
// on it.
Fill fillRing(cJSON* geometry, const RingPoints& points, int n)
{
    if (n <= 0)
        return Fill::kEmpty;
    // A position that is not finite has no JSON number ("null" is no
    // coordinate): the outline cannot be written.
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            return Fill::kFailed;
    const bool closed = pointsEqual(points[0], points[n - 1]);
    // The ring goes in as its finished text, [[x,y],...], with each number
    // exactly as cJSON would print it: one node instead of three per
    // position, and no sprintf and sscanf per number. The text's room is
    // asked for at once, without exceptions: a ring of millions of points
    // that finds no memory fails the export rather than the program.
    const size_t positions = static_cast<size_t>(n) + 1;
    if (positions > (std::numeric_limits<size_t>::max() - 3) / kPositionMax)
        return Fill::kFailed;
    char* text = static_cast<char*>(std::malloc(positions * kPositionMax + 3));
    if (text == nullptr)
        return Fill::kFailed;
    char* at = text;
    *at++ = '[';
    auto appendPosition = [&](const AcGePoint3d& p) {
        if (at - text > 1)
            *at++ = ',';
        *at++ = '[';
        at = writeJsonNumber(at, p.x);
        *at++ = ',';
        at = writeJsonNumber(at, p.y);
        *at++ = ']';
    };
    for (int i = 0; i < n; ++i)
        appendPosition(points[i]);
    if (!closed)
        appendPosition(points[0]);
    *at++ = ']';
    *at = '\0';

    Fill fill = Fill::kFailed;
    cJSON* coordinates = nullptr;
    if (addConstantText(geometry, "type", "Polygon") != nullptr
        && (coordinates = addConstantMember(geometry, "coordinates", cJSON_CreateArray())) != nullptr) {
        cJSON* ring = cJSON_CreateRaw(text);
        if (ring != nullptr && cJSON_AddItemToArray(coordinates, ring))
            fill = Fill::kFilled;
        else
            cJSON_Delete(ring);
    }
    std::free(text);
    return fill;
}

Fill fillPolygon(cJSON* geometry, const AcDbPolyline& polyline)
{
    RingPoints points;
    const int n = buildPointRing(polyline, points);
    if (n == kRingFailed)
        return Fill::kFailed;
    return fillRing(geometry, points, n);
}

Fill fillBlock(cJSON* geometry, const AcDbBlockReference& reference)
{
    const AcDbObjectId outlineId = blockOutlinePolyline(reference);
    if (outlineId.isNull())
        return Fill::kEmpty;
    AcDbPolyline* polyline = nullptr;
    if (acdbOpenObject(polyline, outlineId, AcDb::kForRead, false) != Acad::eOk)
        return Fill::kEmpty;
    const AcGeMatrix3d xform = reference.blockTransform();
    AcDbPolyline* copy = AcDbPolyline::cast(polyline->clone());
    if (copy != nullptr && copy->transformBy(xform) == Acad::eOk) {
        polyline->close();
        const Fill fill = fillPolygon(geometry, *copy);
        delete copy;
        return fill;
    }
    delete copy;
    // A transform that scales the outline's arcs unequally makes them
    // ellipses, which no polyline holds. The outline then becomes its ring
    // in the block's own units, and each point of the ring goes where the
    // reference draws it. The ring is flat; its points are lifted to the
    // outline's plane (a plan polyline's elevation) before the transform, so
    // that a tilted reference moves them as it moves the vertices.
    RingPoints points;
    int n = buildPointRing(*polyline, points);
    AcGePoint3d first;
    const bool hasFirst = n > 0 && polyline->getPointAt(0, first) == Acad::eOk;
    polyline->close();
    if (n == kRingFailed)
        return Fill::kFailed;
    for (int i = 0; i < n; ++i) {
        AcGePoint3d p(points[i].x, points[i].y, hasFirst ? first.z : 0.0);
        p.transformBy(xform);
        points[i] = AcGePoint3d(p.x, p.y, 0.0);
    }
    return fillRing(geometry, points, n);
}

} // namespace

bool fillPolygonGeometry(cJSON* geometry, const AcDbPolyline& polyline)
{
    return fillPolygon(geometry, polyline) == Fill::kFilled;
}

bool fillBlockGeometry(cJSON* geometry, const AcDbBlockReference& reference)
{
    return fillBlock(geometry, reference) == Fill::kFilled;
}

bool writeDocumentFile(const wchar_t* path, const cJSON* root, bool formatted)
{
    char* text = formatted ? cJSON_Print(root) : cJSON_PrintUnformatted(root);
    if (text == nullptr)
        return false;
    const bool written = writeBytesToFile(path, text, std::strlen(text));
    cJSON_free(text);
    return written;
}

bool writeBytesToFile(const wchar_t* path, const char* bytes, size_t length)
{
    if (path == nullptr || *path == L'\0')
        return false;
    // The new text goes into a file beside the chosen one, so that a write
    // cut short (a full disk, a quota) never leaves a half document where
    // the user expects the whole one.
    // The new file is made, never opened over an existing one ("x"): a file
    // of the user's that happens to have the name is passed over.
    std::wstring partial;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 100 && file == nullptr; ++attempt) {
        partial = std::wstring(path) + (attempt == 0 ? L"" : L"." + std::to_wstring(attempt)) + L".part";
        errno = 0;
        file = _wfopen(partial.c_str(), L"wbx");
        if (file == nullptr && errno != EEXIST)
            break;
    }
    if (file == nullptr) {
        // A folder that takes no new file: a file there that may be written
        // is written in place, each write and the close checked.
        if (errno != EACCES && errno != EPERM)
            return false;
        file = _wfopen(path, L"wb");
        if (file == nullptr)
            return false;
        bool written = std::fwrite(bytes, 1, length, file) == length;
        written = std::fflush(file) == 0 && written;
        return std::fclose(file) == 0 && written;
    }
    bool written = std::fwrite(bytes, 1, length, file) == length;
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (written)
        written = MoveFileExW(partial.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    if (!written)
        DeleteFileW(partial.c_str());
    return written;
}
