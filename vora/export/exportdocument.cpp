// The export document's sections, its UTF-8 texts and the writing of the file.
#include "export/exportdocument.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <memory>
#include <new>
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

// Adds a building's type code as "MonomerType": the codes of the store's
// convention as references to their literals (no copy for each of
// thousands of buildings), any other text converted.
bool addTypeCode(cJSON* properties, const std::wstring& type)
{
    static const char* const kCodes[] = {"JZDT", "DXS", ""};
    static const wchar_t* const kWideCodes[] = {L"JZDT", L"DXS", L""};
    for (size_t i = 0; i < sizeof kCodes / sizeof kCodes[0]; ++i)
        if (type == kWideCodes[i])
            return addConstantText(properties, "MonomerType", kCodes[i]) != nullptr;
    return toUtf8Field(properties, "MonomerType", type.c_str());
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
    const int units = text != nullptr ? static_cast<int>(std::wcslen(text)) : 0;
    // A character takes at most four UTF-8 bytes (U+FFFD, written for one
    // without a UTF-8 form, takes three): an ordinary text is converted
    // once, into room on the stack. A longer one is sized by asking first,
    // so that no text is ever cut.
    constexpr int kShortUnits = 255;
    if (units <= kShortUnits) {
        char utf8[4 * kShortUnits + 1];
        int bytes = 0;
        if (units > 0) {
            bytes =
                WideCharToMultiByte(CP_UTF8, 0, text, units, utf8, static_cast<int>(sizeof utf8) - 1, nullptr, nullptr);
            if (bytes < 0)
                bytes = 0;
        }
        utf8[bytes] = '\0';
        return addConstantMember(object, key, cJSON_CreateString(utf8)) != nullptr;
    }
    std::string utf8;
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr);
    if (bytes > 0) {
        utf8.assign(static_cast<size_t>(bytes), '\0');
        if (WideCharToMultiByte(CP_UTF8, 0, text, units, utf8.data(), bytes, nullptr, nullptr) != bytes)
            utf8.clear();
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
    return buildSubPrjInfo(items, root);
}

bool buildSubPrjInfo(const BoundaryItemArray& items, cJSON* root)
{
    if (items.isEmpty())
        return false;
    // Unlike a boundary, a building whose entity is gone is left out.
    return buildCollection(
        root, "SubPrjInfo", items, MissingOutline::kLeaveOut, [](cJSON* properties, const BoundaryItem& item) {
            return toUtf8Field(properties, "MonomerName", item.name.c_str()) && addTypeCode(properties, item.type);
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
    // cJSON copies the text into its node: the text of a ring of up to 120
    // positions is made on the stack.
    char small[120 * kPositionMax + 3];
    const size_t room = positions * kPositionMax + 3;
    char* text = room <= sizeof small ? small : static_cast<char*>(std::malloc(room));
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
    if (text != small)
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

namespace {

// Bytes on their way into a file, gathered in a buffer of their own so that
// the many small pieces of a printed document cost a copy each, not a call
// into the C library. A write that fails is remembered; everything after it
// is dropped, and finish() answers false.
class FileSink {
public:
    FileSink() = default;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    void append(const char* bytes, size_t length)
    {
        if (length > kSize - m_used) {
            flush();
            if (length >= kSize) {
                write(bytes, length);
                return;
            }
        }
        std::memcpy(m_buffer + m_used, bytes, length);
        m_used += length;
    }
    // `bytes` between double quotes.
    void appendQuoted(const char* bytes, size_t length)
    {
        if (length + 2 > kSize - m_used) {
            put('"');
            append(bytes, length);
            put('"');
            return;
        }
        char* at = m_buffer + m_used;
        *at = '"';
        std::memcpy(at + 1, bytes, length);
        at[length + 1] = '"';
        m_used += length + 2;
    }
    void put(char c)
    {
        if (m_used == kSize)
            flush();
        m_buffer[m_used++] = c;
    }
    // Starts a new file.
    void begin(std::FILE* file)
    {
        m_file = file;
        m_used = 0;
        m_ok = true;
    }
    bool finish()
    {
        flush();
        return m_ok;
    }

private:
    static constexpr size_t kSize = 64 * 1024;

    void flush()
    {
        write(m_buffer, m_used);
        m_used = 0;
    }
    void write(const char* bytes, size_t length)
    {
        if (m_ok && length > 0 && std::fwrite(bytes, 1, length, m_file) != length)
            m_ok = false;
    }

    std::FILE* m_file = nullptr;
    char m_buffer[kSize];
    size_t m_used = 0;
    bool m_ok = true;
};

// A string as cJSON's printer writes it: quoted, with '"', '\' and the
// control characters escaped (the usual short forms, the others as \u00xx)
// and every other byte as it is. No string prints as "".
// The bytes a JSON string cannot hold as they are: '"', '\\' and the
// control characters.
struct EscapeTable {
    bool escaped[256];
    constexpr EscapeTable() : escaped()
    {
        for (int c = 0; c < 32; ++c)
            escaped[c] = true;
        escaped[static_cast<unsigned char>('"')] = true;
        escaped[static_cast<unsigned char>('\\')] = true;
    }
};
constexpr EscapeTable kEscape;

void printString(FileSink& out, const char* text)
{
    if (text == nullptr) {
        out.append("\"\"", 2);
        return;
    }
    const size_t length = std::strlen(text);
    size_t clean = 0;
    while (clean < length && !kEscape.escaped[static_cast<unsigned char>(text[clean])])
        ++clean;
    // Most texts (every key of the export) need no escape: one quoted copy.
    if (clean == length) {
        out.appendQuoted(text, length);
        return;
    }
    out.put('"');
    const char* run = text;
    for (const char* at = text + clean;; ++at) {
        const unsigned char c = static_cast<unsigned char>(*at);
        if (!kEscape.escaped[c])
            continue;
        out.append(run, static_cast<size_t>(at - run));
        run = at + 1;
        if (c == 0)
            break;
        char escape[6] = {'\\', 0, 0, 0, 0, 0};
        size_t size = 2;
        switch (c) {
        case '"': escape[1] = '"'; break;
        case '\\': escape[1] = '\\'; break;
        case '\b': escape[1] = 'b'; break;
        case '\f': escape[1] = 'f'; break;
        case '\n': escape[1] = 'n'; break;
        case '\r': escape[1] = 'r'; break;
        case '\t': escape[1] = 't'; break;
        default:
            static constexpr char kHex[] = "0123456789abcdef";
            escape[1] = 'u';
            escape[2] = '0';
            escape[3] = '0';
            escape[4] = kHex[c >> 4];
            escape[5] = kHex[c & 15];
            size = 6;
            break;
        }
        out.append(escape, size);
    }
    out.put('"');
}

// True when every node of `item` can be printed: cJSON's printer fails on a
// raw node without text and on a node of no known type.
bool printable(const cJSON* item)
{
    switch (item->type & 0xFF) {
    case cJSON_NULL:
    case cJSON_False:
    case cJSON_True:
    case cJSON_Number:
    case cJSON_String: return true;
    case cJSON_Raw: return item->valuestring != nullptr;
    case cJSON_Array:
    case cJSON_Object:
        for (const cJSON* child = item->child; child != nullptr; child = child->next)
            if (!printable(child))
                return false;
        return true;
    default: return false;
    }
}

// Prints `item` as cJSON_PrintUnformatted does, numbers by writeJsonNumber's
// rule. Answers false, as cJSON's printer fails, for a raw node without text
// or a node of no known type.
bool printCompact(FileSink& out, const cJSON* item)
{
    switch (item->type & 0xFF) {
    case cJSON_NULL: out.append("null", 4); return true;
    case cJSON_False: out.append("false", 5); return true;
    case cJSON_True: out.append("true", 4); return true;
    case cJSON_Number: {
        char number[kJsonNumberMax];
        out.append(number, static_cast<size_t>(writeJsonNumber(number, item->valuedouble) - number));
        return true;
    }
    case cJSON_Raw:
        if (item->valuestring == nullptr)
            return false;
        out.append(item->valuestring, std::strlen(item->valuestring));
        return true;
    case cJSON_String: printString(out, item->valuestring); return true;
    case cJSON_Array:
    case cJSON_Object: {
        const bool object = (item->type & 0xFF) == cJSON_Object;
        out.put(object ? '{' : '[');
        for (const cJSON* child = item->child; child != nullptr; child = child->next) {
            if (child != item->child)
                out.put(',');
            if (object) {
                printString(out, child->string);
                out.put(':');
            }
            if (!printCompact(out, child))
                return false;
        }
        out.put(object ? '}' : ']');
        return true;
    }
    default: return false;
    }
}

// Writes the bytes `write(file)` puts into a file to `path`, by the rules of
// writeBytesToFile. `write` answers false when it could not produce or write
// everything.
template <class Write>
bool writeFileWith(const wchar_t* path, Write write)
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
        bool written = write(file);
        written = std::fflush(file) == 0 && written;
        return std::fclose(file) == 0 && written;
    }
    bool written = write(file);
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (written)
        written = MoveFileExW(partial.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    if (!written)
        DeleteFileW(partial.c_str());
    return written;
}

} // namespace

bool writeDocumentFile(const wchar_t* path, const cJSON* root, bool formatted)
{
    if (root == nullptr)
        return false;
    if (formatted) {
        char* text = cJSON_Print(root);
        if (text == nullptr)
            return false;
        const bool written = writeBytesToFile(path, text, std::strlen(text));
        cJSON_free(text);
        return written;
    }
    // The compact document goes to the file as it is printed: a large
    // project's text is never held whole in memory beside its tree. A tree
    // that cannot be printed is refused before any file is touched (the
    // target may be written in place), and so is a sink that finds no memory.
    if (!printable(root))
        return false;
    std::unique_ptr<FileSink> sink(new (std::nothrow) FileSink);
    if (sink == nullptr)
        return false;
    return writeFileWith(path, [&sink, root](std::FILE* file) {
        sink->begin(file);
        const bool printed = printCompact(*sink, root);
        return sink->finish() && printed;
    });
}

bool writeBytesToFile(const wchar_t* path, const char* bytes, size_t length)
{
    return writeFileWith(path,
                         [bytes, length](std::FILE* file) { return std::fwrite(bytes, 1, length, file) == length; });
}
