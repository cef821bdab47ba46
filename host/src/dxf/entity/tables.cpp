// Symbol tables and their records, and the BLOCK / ENDBLK pair around each
// block's entities.
#include <algorithm>
#include <cmath>

#include "base/textfold.h"
#include "loadsave.h"

namespace arx::dxf {
namespace {

// Whether a value has room in a signed 16-bit group code.
bool fitsShort(std::int64_t v) { return v >= -32768 && v <= 32767; }

// Unknown has to stay last. Its value, 9, doubles as the count of modelled kinds that inKindOrder
// checks, and it has no row in kTables, so infoOf must not be called with it.
enum class Table { Vport, Ltype, Layer, Style, View, Ucs, Appid, Dimstyle, BlockRecord, Unknown };

// One row ties a kind to the name its TABLE and records carry in the file and to the second
// subclass marker of its records.
struct TableInfo {
    Table kind;
    const char* name;
    const char* recordMarker;
};

// Rows stand in the order of the enum because infoOf uses the kind as an index: Table::Layer is 2,
// so LAYER must be row 2. A new kind needs its row in the same place, and its case in newTable,
// newRecord and tableId.
constexpr TableInfo kTables[] = {
    {Table::Vport, "VPORT", "AcDbViewportTableRecord"},
    {Table::Ltype, "LTYPE", "AcDbLinetypeTableRecord"},
    {Table::Layer, "LAYER", "AcDbLayerTableRecord"},
    {Table::Style, "STYLE", "AcDbTextStyleTableRecord"},
    {Table::View, "VIEW", "AcDbViewTableRecord"},
    {Table::Ucs, "UCS", "AcDbUCSTableRecord"},
    {Table::Appid, "APPID", "AcDbRegAppTableRecord"},
    {Table::Dimstyle, "DIMSTYLE", "AcDbDimStyleTableRecord"},
    {Table::BlockRecord, "BLOCK_RECORD", "AcDbBlockTableRecord"},
};

// The table of a kind.
constexpr const TableInfo& infoOf(Table kind) { return kTables[static_cast<std::size_t>(kind)]; }
// Checks both ways the index could go wrong: a row out of place fails in the loop, and a missing
// or extra row fails the count against Table::Unknown.
constexpr bool inKindOrder()
{
    for (std::size_t i = 0; i < std::size(kTables); ++i)
        if (static_cast<std::size_t>(kTables[i].kind) != i)
            return false;
    return std::size(kTables) == static_cast<std::size_t>(Table::Unknown);
}
static_assert(inKindOrder());

// The match is exact, case included. Null means the host does not model the table, and both
// loaders then keep its contents raw instead of reading them against a schema.
const TableInfo* tableInfo(std::string_view name)
{
    for (const auto& t : kTables)
        if (name == t.name)
            return &t;
    return nullptr;
}

// The fields every table record's schema begins with, by position.
enum RecordHeadField : int {
    // These positions continue from the object head: the first marker gets the value kOwner + 1,
    // so the owner must remain the last field of that head. Schema tables append their own fields
    // after kRecordName.
    kRecordHandle = kHandle,
    kRecordOwner = kOwner,
    kSymbolTableRecordMarker,
    kRecordMarker,
    kRecordName,
    kRecordHeadFields
};

std::vector<Field> recordHead(const TableInfo& t)
{
    std::vector<Field> h = objectHead(t.kind == Table::Dimstyle ? 105 : 5);
    // The resize makes room for the two markers and the name; the slots it adds are default fields
    // until the next three lines fill them. Those lines set by position, so the order written
    // follows the enum.
    h.resize(kRecordHeadFields);
    h[kSymbolTableRecordMarker] = marker("AcDbSymbolTableRecord");
    h[kRecordMarker] = marker(t.recordMarker);
    h[kRecordName] = str(2);
    return h;
}

// The fields of a TABLE head, by position: its name comes before its handle.
enum TableHeadField : int { kTableName, kTableHandle, kTableOwner, kTableMarker, kTableMaxEntries, kTableHeadFields };

std::vector<Field> tableHead()
{
    // Filled by position like recordHead, but not built on objectHead, since group 2 has to be
    // written ahead of the handle here.
    std::vector<Field> h(kTableHeadFields);
    h[kTableName] = str(2);
    h[kTableHandle] = handleField();
    h[kTableOwner] = ownerField();
    h[kTableMarker] = marker("AcDbSymbolTable");
    h[kTableMaxEntries] = integer(70);
    return h;
}

// BLOCK and ENDBLK begin with the entity head without its colour.
std::vector<Field> blockHead()
{
    std::vector<Field> h = entityHead();
    // Cutting at kColor drops the colour and whatever follows it in the entity head. The handle,
    // owner and layer must therefore stand before kColor, as the block code indexes them by
    // kHandle, kOwner and kLayer.
    h.resize(kColor);
    return h;
}

// Slots of a viewport record's KeptTags::reals: the aspect ratio and the
// view direction as read.
constexpr std::size_t kVportAspect = 0, kVportDirection = 1, kVportReals = 4;

// The defaults here are also what a reader sees for a missing group: a layer without 62 reads as
// colour 7, and one without 6 as Continuous. Groups not listed, such as a viewport's 70, are
// carried as kept tags, so adding a field here moves that group from the kept tags into the
// values.
struct Schemas {
    Schema head{tableHead()};
    Schema layer{recordHead(infoOf(Table::Layer)), {integer(70), integer(62, 7), str(6, "Continuous")}};
    Schema vport{recordHead(infoOf(Table::Vport)),
                 {point2(10), point2(11), point2(12), point3(16), point3(17), real(40), real(41), real(42, 50, true),
                  real(51, 0, true)}};
    Schema view{recordHead(infoOf(Table::View)),
                {integer(70, 0, true), real(40), point2(10), real(41), point3(11), point3(12), real(42, 50, true),
                 real(50, 0, true)}};
    // Holds a head-only schema for each row of kTables, including the kinds that have a fuller one
    // above, so that the kind itself can be the index in recordSchema.
    std::vector<Schema> named;
    // The BLOCK's flags (70) are kept as read; a new block has none.
    Schema blockBegin{blockHead(), {marker("AcDbBlockBegin"), str(2), point3(10), str(3)}};
    Schema blockEnd{blockHead(), {marker("AcDbBlockEnd")}};
    Schemas()
    {
        for (const auto& t : kTables)
            named.push_back(Schema{recordHead(t)});
    }
};

const Schemas& schemas()
{
    // Built on the first call and alive until the program ends, so references to its schemas can
    // be held across calls.
    static const Schemas s;
    return s;
}

const Schema& recordSchema(const TableInfo& t)
{
    // Reading and writing both get their schema here. That keeps the field indexes used by a read
    // function and its write function the same.
    const Schemas& s = schemas();
    switch (t.kind) {
    case Table::Layer: return s.layer;
    case Table::Vport: return s.vport;
    case Table::View: return s.view;
    default: return s.named[static_cast<std::size_t>(t.kind)];
    }
}

// Gives the index of the first field with the code, or -1 when the schema has none. Callers use
// the result as an index unchecked, so the code must be one the schema lists.
int F(const Schema& s, int code) { return s.first(code); }

// The value of a schema's field of a code, while writing.
Value& at(std::vector<Value>& values, const Schema& s, int code)
{
    return values[static_cast<std::size_t>(F(s, code))];
}

// The caller owns the new object until it has been added to the database; addMissingSpaces deletes
// it when adding fails. Unknown gives null.
AcDbObject* newTable(Table kind)
{
    switch (kind) {
    case Table::Vport: return new AcDbViewportTable();
    case Table::Ltype: return new AcDbLinetypeTable();
    case Table::Layer: return new AcDbLayerTable();
    case Table::Style: return new AcDbTextStyleTable();
    case Table::View: return new AcDbViewTable();
    case Table::Ucs: return new AcDbUCSTable();
    case Table::Appid: return new AcDbRegAppTable();
    case Table::Dimstyle: return new AcDbDimStyleTable();
    case Table::BlockRecord: return new AcDbBlockTable();
    default: return nullptr;
    }
}

// Pairs with newTable kind by kind. The casts in loadTableRecord and saveRecord rely on each kind
// giving exactly this class.
AcDbSymbolTableRecord* newRecord(Table kind)
{
    switch (kind) {
    case Table::Vport: return new AcDbViewportTableRecord();
    case Table::Ltype: return new AcDbLinetypeTableRecord();
    case Table::Layer: return new AcDbLayerTableRecord();
    case Table::Style: return new AcDbTextStyleTableRecord();
    case Table::View: return new AcDbViewTableRecord();
    case Table::Ucs: return new AcDbUCSTableRecord();
    case Table::Appid: return new AcDbRegAppTableRecord();
    case Table::Dimstyle: return new AcDbDimStyleTableRecord();
    case Table::BlockRecord: return new AcDbBlockTableRecord();
    default: return nullptr;
    }
}

// A null id tells the callers that the database has no such table yet: loadTableHead then makes
// one, and addMissingSpaces fills the gap after it.
AcDbObjectId tableId(AcDbDatabase* db, Table kind)
{
    switch (kind) {
    case Table::Vport: return db->viewportTableId();
    case Table::Ltype: return db->linetypeTableId();
    case Table::Layer: return db->layerTableId();
    case Table::Style: return db->textStyleTableId();
    case Table::View: return db->viewTableId();
    case Table::Ucs: return db->UCSTableId();
    case Table::Appid: return db->regAppTableId();
    case Table::Dimstyle: return db->dimStyleTableId();
    case Table::BlockRecord: return db->blockTableId();
    default: return AcDbObjectId::kNull;
    }
}

// The pointer goes into the unknownTables vector, so it must not be held while another table is
// appended.
KeptDocument::Section* currentUnknown(LoadContext& c, const std::string& table)
{
    for (auto& s : c.doc->unknownTables)
        if (s.name == table)
            return &s;
    return nullptr;
}

// Copies the type and the tag texts into strings of its own, bypassing any schema, so that
// saveTables can write the record back tag by tag.
RawRecord rawOf(const Record& r)
{
    RawRecord raw;
    raw.type.assign(r.type);
    for (const Tag& t : r.tags)
        raw.tags.push_back({t.code, std::string(t.kept())});
    return raw;
}

// R12 names of the two layout blocks.
std::wstring blockNameFromFile(const std::wstring& name)
{
    // Upper-casing serves the comparison alone: $Model_Space becomes ACDB_MODEL_SPACE, while a
    // name that is not one of the four comes back spelled as it was.
    const std::wstring u = upperCase(name);
    if (u == L"$MODEL_SPACE" || u == L"*MODEL_SPACE")
        return ACDB_MODEL_SPACE;
    if (u == L"$PAPER_SPACE" || u == L"*PAPER_SPACE")
        return ACDB_PAPER_SPACE;
    return name;
}

// A record of a table the host does not model, kept with its table.
void keepUnknownRecord(LoadContext& c, const std::string& table, const Record& record)
{
    // The record joins the list that loadTableHead began with the TABLE head, so file order is
    // kept. Its handle is reserved below even if no such list is found.
    if (auto* u = currentUnknown(c, table))
        u->records.push_back(rawOf(record));
    for (const Tag& t : record.tags)
        if (t.code == 5)
            c.reserve(t.text, record.where, record.type);
}

// The record of the kind, named as read; null (and a warning) for a record
// without a name or one its table already has.
AcDbSymbolTableRecord* namedRecord(LoadContext& c, const TableInfo& info, const std::wstring& name,
                                   const Record& record)
{
    // The record is made and named before the table is searched, because the search uses the name
    // the record reports after setName, which for a block is the translated one.
    AcDbSymbolTableRecord* rec = newRecord(info.kind);
    if (name.empty()
        || rec->setName(info.kind == Table::BlockRecord ? blockNameFromFile(name).c_str() : name.c_str())
               != Acad::eOk) {
        c.warn(DxfWarningCode::RecordWithoutName, record.where, {record.type}, c.recordHandle());
        delete rec;
        return nullptr;
    }
    // The table is open just for the lookup and closed before the caller adds the record. If it
    // cannot be opened, twice stays false and the record is passed on.
    AcDbSymbolTable* t = nullptr;
    bool twice = false;
    if (acdbOpenObject(t, c.currentTable, AcDb::kForRead) == Acad::eOk) {
        twice = t->has(rec->getName());
        t->close();
    }
    if (!twice)
        return rec;
    // The warning takes its text from rec, so it must come before the delete. The first record of
    // a name wins, but the handle of the rejected one is still reserved.
    c.warn(DxfWarningCode::RecordTwice, record.where, {record.type, narrow(rec->getName())}, c.recordHandle());
    delete rec;
    if (c.has(kRecordHandle))
        c.reserve(c.val(kRecordHandle).s, record.where, record.type);
    return nullptr;
}

// Each modelled kind of record: its values onto the record read, and back
// into the values to write. What the record does not hold (other flag bits,
// values as read) is kept.
std::shared_ptr<KeptTags> readLayer(LoadContext& c, const Schema& s, AcDbLayerTableRecord* l)
{
    // One number holds two facts: the size is the colour index and a minus sign means the layer is
    // off. With 62 = -3 and 70 = 69, the layer gets colour 3 and is off, frozen (1) and locked
    // (4), and 64 is left over for the kept bits.
    const std::int64_t color = c.val(F(s, 62)).i;
    const std::int64_t flags = c.val(F(s, 70)).i;
    // Zero and anything beyond 255 leave the new record's own colour in place; the sign is still
    // honoured below.
    if (color != 0 && std::llabs(color) <= 255)
        l->setColorIndex(static_cast<Adesk::UInt16>(std::llabs(color)));
    l->setIsOff(color < 0);
    l->setIsFrozen(flags & 1);
    l->setIsLocked(flags & 4);
    if (!c.val(F(s, 6)).s.empty())
        l->setLinetypeName(wide(c.val(F(s, 6)).s).c_str());
    // There may be no kept tags for the record, but the spare flag bits need somewhere to live, so
    // an empty set is made.
    auto kept = c.keptFromRecord();
    if (!kept)
        kept = std::make_shared<KeptTags>();
    // Bits 1 and 4 are masked out because the layer itself now holds them. If they stayed,
    // writeLayer would write a layer as frozen or locked after a user had thawed or unlocked it.
    kept->bits = flags & ~static_cast<std::int64_t>(5);
    return kept;
}

void writeLayer(std::vector<Value>& v, const Schema& s, const AcDbLayerTableRecord* l)
{
    const KeptTags* kept = ObjectAccess::keptTags(*l).get();
    // Puts together what readLayer took apart: kept bits 64 with frozen and locked give 64 | 1 | 4
    // = 69. A layer made since the load has no kept bits and starts from 0.
    at(v, s, 70).i = (kept ? kept->bits : 0) | (l->isFrozen() ? 1 : 0) | (l->isLocked() ? 4 : 0);
    // The index is made an int before the sign is changed, so that an off layer of colour 3 is
    // written as -3.
    at(v, s, 62).i = l->isOff() ? -static_cast<int>(l->colorIndex()) : l->colorIndex();
    at(v, s, 6).s = narrow(l->linetypeName());
}

std::shared_ptr<KeptTags> readVport(LoadContext& c, const Schema& s, AcDbViewportTableRecord* v)
{
    // The two helpers look the field up by its group code; a point missing from the record gives
    // the schema's default of zeros.
    auto p2 = [&](int code) { return AcGePoint2d(c.val(F(s, code)).v[0], c.val(F(s, code)).v[1]); };
    auto p3 = [&](int code) {
        return AcGePoint3d(c.val(F(s, code)).v[0], c.val(F(s, code)).v[1], c.val(F(s, code)).v[2]);
    };
    v->setLowerLeftCorner(p2(10));
    v->setUpperRightCorner(p2(11));
    v->setCenterPoint(p2(12));
    const AcGePoint3d dir = p3(16);
    // A zero vector has no direction, so the record keeps the one it was made with. The zeros are
    // still stored in the kept reals below.
    if (dir.x != 0 || dir.y != 0 || dir.z != 0)
        v->setViewDirection(dir.asVector());
    v->setTarget(p3(17));
    // The file gives height and aspect ratio, the record holds height and width: 40 = 10 with 41 =
    // 1.5 gives a width of 15. Without a positive height the ratio is not applied either, and a
    // ratio of 0 or less leaves the width alone.
    const double h = c.val(F(s, 40)).v[0];
    if (h > 0) {
        v->setHeight(h);
        const double aspect = c.val(F(s, 41)).v[0];
        if (aspect > 0)
            v->setWidth(h * aspect);
    }
    // The presence test keeps the schema's default of 50 from replacing the lens length of a new
    // record when the file gave none.
    if (c.has(F(s, 42)))
        v->setLensLength(c.val(F(s, 42)).v[0]);
    v->setViewTwist(radiansOf(c.val(F(s, 51)).v[0]));
    auto kept = c.keptFromRecord();
    if (!kept)
        kept = std::make_shared<KeptTags>();
    // Slot 0 takes the aspect ratio and slots 1 to 3 the direction, both as read, including values
    // that were refused above. The size of 4 is also what writeVport checks before it trusts the
    // slots.
    kept->reals.resize(kVportReals);
    kept->reals[kVportAspect] = c.val(F(s, 41)).v[0];
    kept->reals[kVportDirection] = dir.x;
    kept->reals[kVportDirection + 1] = dir.y;
    kept->reals[kVportDirection + 2] = dir.z;
    return kept;
}

void writeVport(std::vector<Value>& v, const Schema& s, const AcDbViewportTableRecord* p)
{
    const KeptTags* kept = ObjectAccess::keptTags(*p).get();
    at(v, s, 10).v = {p->lowerLeftCorner().x, p->lowerLeftCorner().y, 0};
    at(v, s, 11).v = {p->upperRightCorner().x, p->upperRightCorner().y, 0};
    at(v, s, 12).v = {p->centerPoint().x, p->centerPoint().y, 0};
    at(v, s, 16).v = {p->viewDirection().x, p->viewDirection().y, p->viewDirection().z};
    at(v, s, 17).v = {p->target().x, p->target().y, p->target().z};
    at(v, s, 40).v[0] = p->height();
    // Turns the width back into a ratio, 15 / 10 = 1.5. The test on the height avoids a division
    // by zero and writes 1 instead.
    at(v, s, 41).v[0] = p->height() > 0 ? p->width() / p->height() : 1.0;
    at(v, s, 42).v[0] = p->lensLength();
    at(v, s, 51).v[0] = degreesFor(p->viewTwist());
    // For an unchanged viewport the values read replace the computed ones, since a product divided
    // again can differ in its last digit and refused values never reached the record. After a
    // change the computed values stand, or the edit would be lost on saving.
    if (kept && kept->reals.size() == kVportReals && !ObjectAccess::isModifiedSinceLoad(*p)) {
        const auto& r = kept->reals;
        at(v, s, 41).v[0] = r[kVportAspect];
        at(v, s, 16).v = {r[kVportDirection], r[kVportDirection + 1], r[kVportDirection + 2]};
    }
}

std::shared_ptr<KeptTags> readView(LoadContext& c, const Schema& s, AcDbViewTableRecord* v)
{
    const std::int64_t flags = c.val(F(s, 70)).i;
    v->setIsPaperspaceView(flags & 1);
    // Unlike a viewport, a view stores its width directly in 41, so the two sizes are checked and
    // set independently.
    if (c.val(F(s, 40)).v[0] > 0)
        v->setHeight(c.val(F(s, 40)).v[0]);
    if (c.val(F(s, 41)).v[0] > 0)
        v->setWidth(c.val(F(s, 41)).v[0]);
    v->setCenterPoint(AcGePoint2d(c.val(F(s, 10)).v[0], c.val(F(s, 10)).v[1]));
    const auto& d = c.val(F(s, 11)).v;
    if (d[0] != 0 || d[1] != 0 || d[2] != 0)
        v->setViewDirection(AcGeVector3d(d[0], d[1], d[2]));
    const auto& t = c.val(F(s, 12)).v;
    v->setTarget(AcGePoint3d(t[0], t[1], t[2]));
    if (c.has(F(s, 42)))
        v->setLensLength(c.val(F(s, 42)).v[0]);
    v->setViewTwist(radiansOf(c.val(F(s, 50)).v[0]));
    auto kept = c.keptFromRecord();
    if (!kept)
        kept = std::make_shared<KeptTags>();
    // Bit 1 belongs to the view from here on: flags of 5 set the paper space property and leave 4
    // in the kept bits, which writeView joins with the property's current state.
    kept->bits = flags & ~static_cast<std::int64_t>(1);
    return kept;
}

void writeView(std::vector<Value>& v, const Schema& s, const AcDbViewTableRecord* p)
{
    const KeptTags* kept = ObjectAccess::keptTags(*p).get();
    at(v, s, 70).i = (kept ? kept->bits : 0) | (p->isPaperspaceView() ? 1 : 0);
    at(v, s, 40).v[0] = p->height();
    at(v, s, 10).v = {p->centerPoint().x, p->centerPoint().y, 0};
    at(v, s, 41).v[0] = p->width();
    at(v, s, 11).v = {p->viewDirection().x, p->viewDirection().y, p->viewDirection().z};
    at(v, s, 12).v = {p->target().x, p->target().y, p->target().z};
    at(v, s, 42).v[0] = p->lensLength();
    // Going through degreesFor lets a twist read as 30 be written as 30 again, without a tail from
    // the conversion to radians and back.
    at(v, s, 50).v[0] = degreesFor(p->viewTwist());
}

} // namespace

AcDbObjectId loadTableHead(LoadContext& c, const std::string& table, const Record& record)
{
    const TableInfo* info = tableInfo(table);
    // The head becomes the first raw record of its table, ahead of the records keepUnknownRecord
    // adds, so saveTables can write the whole table in one loop.
    if (!info) {
        c.warn(DxfWarningCode::UnknownTable, record.where, {table});
        c.doc->unknownTables.push_back({table, {rawOf(record)}});
        for (const Tag& t : record.tags)
            if (t.code == 5)
                c.reserve(t.text, record.where, "TABLE");
        return AcDbObjectId::kNull;
    }
    // A second table of a kind is not read at all: the first one's id is returned, and the entry
    // count kept from its head stands.
    if (!tableId(c.db, info->kind).isNull()) {
        c.warn(DxfWarningCode::TableTwice, record.where, {table});
        return tableId(c.db, info->kind);
    }
    const Schema& s = schemas().head;
    // Everything below takes its values from this read, so it has to come before keptFromRecord
    // and val.
    c.read(s, record);
    // 70 is the most entries the table had room for; LibreCAD writes fewer
    // than it holds. It is written back as read until the table changes.
    auto kept = c.keptFromRecord();
    if (!kept)
        kept = std::make_shared<KeptTags>();
    // A count out of range is kept as it is and warned about; saveTable brings it into range when
    // writing.
    kept->bits = c.val(kTableMaxEntries).i;
    if (!fitsShort(kept->bits))
        c.warn(DxfWarningCode::TableCountOutOfRange, record.where, {table, std::to_string(kept->bits)});
    return c.add(newTable(info->kind), kTableHandle, AcDbObjectId::kNull, record, kept);
}

AcDbObjectId loadTableRecord(LoadContext& c, const std::string& table, const Record& record)
{
    const TableInfo* info = tableInfo(table);
    // This test comes before the one on the record's type, so a table that is not modelled keeps
    // records of any type.
    if (!info) {
        keepUnknownRecord(c, table, record);
        return AcDbObjectId::kNull;
    }
    if (record.type != table) {
        c.warn(DxfWarningCode::RecordInOtherTable, record.where, {record.type, table});
        return AcDbObjectId::kNull;
    }
    const Schema& s = recordSchema(*info);
    c.read(s, record);
    const std::wstring name = wide(c.val(kRecordName).s);
    AcDbSymbolTableRecord* rec = namedRecord(c, *info, name, record);
    if (!rec)
        return AcDbObjectId::kNull;
    // Just the three kinds with values of their own fill this; for the others it is passed on as
    // null.
    std::shared_ptr<KeptTags> kept;
    switch (info->kind) {
    case Table::Layer: kept = readLayer(c, s, static_cast<AcDbLayerTableRecord*>(rec)); break;
    case Table::Vport: kept = readVport(c, s, static_cast<AcDbViewportTableRecord*>(rec)); break;
    case Table::View: kept = readView(c, s, static_cast<AcDbViewTableRecord*>(rec)); break;
    default: break;
    }
    AcDbObjectId id = c.add(rec, kRecordHandle, c.currentTable, record, kept);
    // The key is the translated name in upper case, the same form loadBlockBegin looks up. A
    // record called *Model_Space is thus found by a BLOCK called $MODEL_SPACE. A block that could
    // not be added is left out.
    if (info->kind == Table::BlockRecord && !id.isNull())
        c.blocksByName[upperCase(blockNameFromFile(name))] = id;
    return id;
}

AcDbObjectId loadBlockBegin(LoadContext& c, const Record& record)
{
    const Schema& s = schemas().blockBegin;
    c.read(s, record);
    std::wstring name = blockNameFromFile(wide(c.val(F(s, 2)).s));
    // Group 3 repeats the name in a BLOCK and stands in when group 2 is empty or missing.
    if (name.empty())
        name = blockNameFromFile(wide(c.val(F(s, 3)).s));
    // All that is needed from the BLOCK is copied out here and in the origin below, because making
    // a block record further down resets c.rr. The kept tags are moved, so c.rr.kept must not be
    // read again for this record.
    KeptRecord begin;
    begin.type = "BLOCK";
    begin.handle = c.reserve(c.val(kHandle).s, record.where, "BLOCK");
    begin.present = c.rr.present;
    begin.flat = c.rr.flat;
    begin.layer = c.val(kLayer).s;
    begin.tags = std::move(c.rr.kept);
    const AcGePoint3d origin(c.val(F(s, 10)).v[0], c.val(F(s, 10)).v[1], c.val(F(s, 10)).v[2]);
    if (name.empty()) {
        c.warn(DxfWarningCode::BlockWithoutName, record.where, {}, begin.handle);
        name = L"*U";
    }
    AcDbObjectId id;
    // When the block record came in with the tables, the BLOCK just completes it.
    auto found = c.blocksByName.find(upperCase(name));
    if (found != c.blocksByName.end()) {
        id = found->second;
    } else {
        // R12 has no block records: the BLOCK makes one.
        auto* btr = new AcDbBlockTableRecord();
        btr->setName(name.c_str());
        Record none;
        none.type = "BLOCK_RECORD";
        none.where = record.where;
        // The BLOCK's values and presence bits are cleared first, so that they are not there to be
        // taken for those of the block record being made. The -1 passed to add says that no field
        // holds a handle for it.
        c.rr.reset(1);
        c.lastPresenceMask = 0;
        const bool wasR12 = c.r12;
        c.r12 = true; // a fresh handle is no news here
        id = c.add(btr, -1, c.db->blockTableId(), none, std::make_shared<KeptTags>());
        // Restored before the null check, so that the early return does not leave the rest of the
        // load in R12 mode.
        c.r12 = wasR12;
        if (id.isNull())
            return id;
        // A later BLOCK or INSERT-style lookup by this name has to find the record just made.
        c.blocksByName[upperCase(name)] = id;
    }
    AcDbBlockTableRecord* btr = nullptr;
    if (acdbOpenObject(btr, id, AcDb::kForWrite) != Acad::eOk)
        return AcDbObjectId::kNull;
    btr->setOrigin(origin);
    auto kept = ObjectAccess::keptTags(*btr);
    // loadBlockEnd adds its part to these kept tags and does not make them itself, so they have to
    // exist from here on.
    if (!kept) {
        kept = std::make_shared<KeptTags>();
        ObjectAccess::setKeptTags(*btr, kept);
    }
    // A BLOCK met twice for one name replaces the parts of the earlier one, leaving one BLOCK part
    // here and room for its ENDBLK. Kept records of other types stay.
    std::erase_if(kept->records, [](const KeptRecord& r) { return r.type == "BLOCK" || r.type == "ENDBLK"; });
    kept->records.push_back(std::move(begin));
    btr->close();
    // What was set here came from the file, so the block must not count as changed since the load.
    ObjectAccess::setModifiedSinceLoad(*btr, false);
    return id;
}

void loadBlockEnd(LoadContext& c, const Record& record)
{
    const Schema& s = schemas().blockEnd;
    c.read(s, record);
    KeptRecord end;
    end.type = "ENDBLK";
    // The handle is reserved before the block is looked for, so it is claimed, and can be named in
    // the warning, even when the ENDBLK belongs to no block.
    end.handle = c.reserve(c.val(kHandle).s, record.where, "ENDBLK");
    end.present = c.rr.present;
    end.flat = c.rr.flat;
    end.layer = c.val(kLayer).s;
    end.tags = std::move(c.rr.kept);
    AcDbBlockTableRecord* btr = nullptr;
    // The null test comes first, so no open is tried when there is no current block.
    if (c.currentBlock.isNull() || acdbOpenObject(btr, c.currentBlock, AcDb::kForWrite) != Acad::eOk) {
        c.warn(DxfWarningCode::EndblkWithoutBlock, record.where, {}, end.handle);
        return;
    }
    if (ObjectAccess::keptTags(*btr))
        ObjectAccess::keptTags(*btr)->records.push_back(std::move(end));
    btr->close();
    ObjectAccess::setModifiedSinceLoad(*btr, false);
}

// ---- writing --------------------------------------------------------------

namespace {

// The name is set here for every kind; the three kinds with more fields then fill in theirs. All
// values must be in place before end is called.
void saveRecord(SaveContext& c, const TableInfo& info, const AcDbSymbolTableRecord* rec)
{
    const Schema& s = recordSchema(info);
    auto& v = c.begin(info.name, s, rec);
    v[kRecordName].s = narrow(rec->getName());
    switch (info.kind) {
    case Table::Layer: writeLayer(v, s, static_cast<const AcDbLayerTableRecord*>(rec)); break;
    case Table::Vport: writeVport(v, s, static_cast<const AcDbViewportTableRecord*>(rec)); break;
    case Table::View: writeView(v, s, static_cast<const AcDbViewTableRecord*>(rec)); break;
    default: break;
    }
    c.end(s, rec);
}

// T and info have to be of the same kind: T picks the table in the database, info the names and
// the schema its records are written with. A table that cannot be opened is left out whole, TABLE
// and ENDTAB included.
template <class T>
void saveTable(SaveContext& c, const TableInfo& info)
{
    T* table = nullptr;
    if (c.db->getSymbolTable(table, AcDb::kForRead) != Acad::eOk)
        return;
    std::vector<const AcDbSymbolTableRecord*> open;
    std::vector<AcDbObjectId> ids;
    // Erased records are dropped before the head is written, because the head comes first in the
    // file and already states their number.
    for (AcDbObjectId id : SymbolTableAccess::recordIds(*table))
        if (!id.isErased())
            ids.push_back(id);
    const Schema& s = schemas().head;
    auto& v = c.begin("TABLE", s, table);
    v[kTableName].s = info.name;
    // A table has no owner among the objects, which the file shows as handle 0; loadTableHead
    // likewise adds it with a null owner.
    v[kTableOwner].s = "0";
    const KeptTags* kept = ObjectAccess::keptTags(*table).get();
    const std::int64_t count = static_cast<std::int64_t>(ids.size());
    // An unchanged table repeats the number it was read with, even 2 for 8 records. A changed one
    // takes the larger of the two: 5 read and 8 held gives 8, 20 read and 8 held stays 20. A new
    // table starts from 0 and so gets its own count.
    const std::int64_t most = kept && !ObjectAccess::isModifiedSinceLoad(*table)
                                  ? kept->bits
                                  : std::max<std::int64_t>(kept ? kept->bits : 0, count);
    // Group 70 holds a signed 16-bit value (binary DXF stores two bytes); a
    // count past it is written as the most it can say, as the count is
    // advisory to every reader.
    v[kTableMaxEntries].i = fitsShort(most) ? most : 32767;
    c.end(s, table);
    for (AcDbObjectId id : ids) {
        AcDbSymbolTableRecord* rec = nullptr;
        if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk)
            continue;
        saveRecord(c, info, rec);
        rec->close();
    }
    c.w.string(0, "ENDTAB");
    table->close();
}

} // namespace

void saveTables(SaveContext& c)
{
    c.w.string(0, "SECTION");
    c.w.string(2, "TABLES");
    saveTable<AcDbViewportTable>(c, infoOf(Table::Vport));
    saveTable<AcDbLinetypeTable>(c, infoOf(Table::Ltype));
    saveTable<AcDbLayerTable>(c, infoOf(Table::Layer));
    saveTable<AcDbTextStyleTable>(c, infoOf(Table::Style));
    saveTable<AcDbViewTable>(c, infoOf(Table::View));
    saveTable<AcDbUCSTable>(c, infoOf(Table::Ucs));
    saveTable<AcDbRegAppTable>(c, infoOf(Table::Appid));
    saveTable<AcDbDimStyleTable>(c, infoOf(Table::Dimstyle));
    if (!c.r12)
        saveTable<AcDbBlockTable>(c, infoOf(Table::BlockRecord));
    // The cast gives null when the database carries no kept document, and there are then no
    // unknown tables to write. The first record of each is its TABLE head, so just ENDTAB has to
    // be added.
    if (auto* doc = dynamic_cast<KeptDocument*>(DatabaseAccess::keptHeader(*c.db).get()))
        for (const auto& t : doc->unknownTables) {
            for (const auto& r : t.records)
                c.raw(r);
            c.w.string(0, "ENDTAB");
        }
    c.w.string(0, "ENDSEC");
}

namespace {

// The record of a block written beside it (BLOCK, ENDBLK), as read; null
// for a block made since.
const KeptRecord* keptPart(const AcDbBlockTableRecord* btr, std::string_view type)
{
    const KeptTags* kept = ObjectAccess::keptTags(*btr).get();
    // The search runs to the end, so the last part of the type wins. The pointer goes into the
    // block's kept records and holds as long as that list is not changed.
    const KeptRecord* found = nullptr;
    if (kept)
        for (const auto& r : kept->records)
            if (r.type == type)
                found = &r;
    return found;
}

// BLOCK or ENDBLK of a block: the values set, then as read where it was.
void writeBlockPart(SaveContext& c, const Schema& s, const KeptRecord* part)
{
    // For a block made since the load k stays empty, so nothing counts as read and optional fields
    // are judged by their defaults alone. settlePresence has to run before writeAgainst, which
    // writes from the values it has settled.
    KeptTags k;
    if (part)
        k.present = part->present;
    settlePresence(s, c.values, &k);
    writeAgainst(c.w, s, c.values, part ? &part->tags : nullptr, WriteFlavour{c.r12, part ? part->flat : 0});
}

void saveBlockBegin(SaveContext& c, const AcDbBlockTableRecord* btr, const std::string& name)
{
    const Schema& s = schemas().blockBegin;
    const KeptRecord* begin = keptPart(btr, "BLOCK");
    c.w.string(0, "BLOCK");
    // c.values is shared by the records being written, so it is refilled with empty values lest
    // something of the last one be left in it.
    c.values.assign(s.size(), Value{});
    // A part that was read keeps its handle. One without a handle, or made since, gets one from
    // partHandle, with separate keys for BLOCK and ENDBLK so that the two can be told apart.
    c.values[kHandle].s =
        formatHandle(begin && begin->handle ? begin->handle : c.partHandle(btr, SaveContext::kBlockBegin));
    c.values[kOwner].s = formatHandle(btr->handle().value());
    // A missing or empty layer falls back to layer 0, which addMissingSpaces makes sure exists
    // after a load.
    c.values[kLayer].s = begin && !begin->layer.empty() ? begin->layer : "0";
    // The name goes into both groups, matching the fallback in loadBlockBegin.
    c.values[static_cast<std::size_t>(F(s, 2))].s = name;
    c.values[static_cast<std::size_t>(F(s, 3))].s = name;
    const AcGePoint3d o = btr->origin();
    c.values[static_cast<std::size_t>(F(s, 10))].v = {o.x, o.y, o.z};
    writeBlockPart(c, s, begin);
}

void saveBlockEnd(SaveContext& c, const AcDbBlockTableRecord* btr)
{
    const Schema& s = schemas().blockEnd;
    const KeptRecord* end = keptPart(btr, "ENDBLK");
    c.w.string(0, "ENDBLK");
    // An ENDBLK has no fields beyond its head and marker, so the three values below are all it
    // needs.
    c.values.assign(s.size(), Value{});
    c.values[kHandle].s = formatHandle(end && end->handle ? end->handle : c.partHandle(btr, SaveContext::kBlockEnd));
    c.values[kOwner].s = formatHandle(btr->handle().value());
    c.values[kLayer].s = end && !end->layer.empty() ? end->layer : "0";
    writeBlockPart(c, s, end);
}

// One block: BLOCK, its entities (the two spaces' go into ENTITIES), ENDBLK.
void saveBlock(SaveContext& c, const AcDbBlockTableRecord* btr)
{
    const AcDbObjectId id = btr->objectId();
    std::string name = narrow(btr->getName());
    const bool model = id == c.db->modelSpaceId();
    const bool paper = id == c.db->paperSpaceId();
    // The opposite of blockNameFromFile: R12 spells the two layout blocks with a dollar sign, and
    // reading the file back restores the names used in the database.
    if (c.r12) {
        if (model)
            name = "$MODEL_SPACE";
        else if (paper)
            name = "$PAPER_SPACE";
    }
    saveBlockBegin(c, btr, name);
    if (!model && !paper) {
        for (AcDbObjectId eid : SymbolTableAccess::entityIds(*btr)) {
            if (eid.isErased())
                continue;
            AcDbEntity* e = nullptr;
            if (acdbOpenObject(e, eid, AcDb::kForRead) != Acad::eOk)
                continue;
            saveEntity(c, e);
            e->close();
        }
    }
    saveBlockEnd(c, btr);
}

} // namespace

// The section is opened and closed even when the block table cannot be opened, which leaves an
// empty but well-formed BLOCKS.
void saveBlocks(SaveContext& c)
{
    c.w.string(0, "SECTION");
    c.w.string(2, "BLOCKS");
    AcDbBlockTable* table = nullptr;
    if (c.db->getSymbolTable(table, AcDb::kForRead) == Acad::eOk) {
        // The ids are copied so that the table can be closed before its records are opened and
        // their entities written.
        std::vector<AcDbObjectId> ids = SymbolTableAccess::recordIds(*table);
        table->close();
        // R12 has no block records: a reader makes the two spaces first and the
        // other blocks in the order of BLOCKS, so the spaces go first there.
        if (c.r12) {
            auto rank = [&](AcDbObjectId id) {
                return id == c.db->modelSpaceId() ? 0 : id == c.db->paperSpaceId() ? 1 : 2;
            };
            // The sort must be stable: [A, paper, B, model] becomes [model, paper, A, B], with A
            // and B still in the order of the table.
            std::stable_sort(ids.begin(), ids.end(), [&](AcDbObjectId a, AcDbObjectId b) { return rank(a) < rank(b); });
        }
        for (AcDbObjectId id : ids) {
            if (id.isErased())
                continue;
            AcDbBlockTableRecord* btr = nullptr;
            if (acdbOpenObject(btr, id, AcDb::kForRead) != Acad::eOk)
                continue;
            saveBlock(c, btr);
            btr->close();
        }
    }
    c.w.string(0, "ENDSEC");
}

} // namespace arx::dxf

namespace arx::dxf {

void addMissingSpaces(LoadContext& c)
{
    // The tables come first, since the records added at the end need the ids of the block and
    // layer tables. Tables the file already brought are skipped.
    for (Table kind : {Table::Vport, Table::Ltype, Table::Layer, Table::Style, Table::View, Table::Ucs, Table::Appid,
                       Table::Dimstyle, Table::BlockRecord}) {
        if (!tableId(c.db, kind).isNull())
            continue;
        AcDbObject* t = newTable(kind);
        AcDbObjectId id;
        // On success the database owns the table and it just needs closing; on failure it is still
        // ours and is deleted.
        if (DatabaseAccess::addObjectWithHandle(*c.db, t, AcDbHandle(c.freshHandle()), AcDbObjectId::kNull, id)
            == Acad::eOk)
            t->close();
        else
            delete t;
    }
    auto record = [&](AcDbObjectId table, AcDbSymbolTableRecord* r, const ACHAR* name) {
        AcDbSymbolTable* t = nullptr;
        // Starts as true so that a table that cannot be opened counts as having the record, and
        // nothing is added to it.
        bool has = true;
        if (acdbOpenObject(t, table, AcDb::kForRead) == Acad::eOk) {
            has = t->has(name);
            t->close();
        }
        AcDbObjectId id;
        // The order matters: a record already there or a name refused ends the test before a fresh
        // handle is used up. In each of these cases the record is still owned here, so it is
        // deleted.
        if (has || r->setName(name) != Acad::eOk
            || DatabaseAccess::addObjectWithHandle(*c.db, r, AcDbHandle(c.freshHandle()), table, id) != Acad::eOk) {
            delete r;
            return;
        }
        // The kind is asked for while the record is still open, as r is not to be used after
        // close.
        const bool block = AcDbBlockTableRecord::cast(r) != nullptr;
        r->close();
        if (block)
            c.blocksByName[upperCase(name)] = id;
    };
    // The lambda takes over each new record, whether it is added or deleted. The two spaces also
    // enter blocksByName, so that later lookups by name find them like blocks from the file.
    record(c.db->blockTableId(), new AcDbBlockTableRecord(), ACDB_MODEL_SPACE);
    record(c.db->blockTableId(), new AcDbBlockTableRecord(), ACDB_PAPER_SPACE);
    record(c.db->layerTableId(), new AcDbLayerTableRecord(), L"0");
}

} // namespace arx::dxf
