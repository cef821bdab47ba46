// Symbol tables and their records, and the BLOCK / ENDBLK pair around each
// block's entities.
#include <algorithm>
#include <cmath>
#include <cwctype>

#include "context.h"

namespace arx::dxf {
namespace {

enum class Table { Vport, Ltype, Layer, Style, View, Ucs, Appid, Dimstyle, BlockRecord, Unknown };

struct TableInfo {
    Table kind;
    const char* name;
    const char* recordMarker;
};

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

const TableInfo* tableInfo(std::string_view name)
{
    for (const auto& t : kTables)
        if (name == t.name)
            return &t;
    return nullptr;
}

std::vector<Field> recordHead(const TableInfo& t)
{
    auto h = objectHead(t.kind == Table::Dimstyle ? 105 : 5);
    h.push_back(marker("AcDbSymbolTableRecord"));
    h.push_back(marker(t.recordMarker));
    h.push_back(str(2));
    return h;
}
constexpr int kName = 4;

struct Schemas {
    Schema head{{str(2), handleField(), ownerField(), marker("AcDbSymbolTable"), integer(70)}};
    Schema layer{recordHead(kTables[2]), {integer(70), integer(62, 7), str(6, "Continuous")}};
    Schema vport{recordHead(kTables[0]),
                 {point2(10), point2(11), point2(12), point3(16), point3(17), real(40), real(41), real(42, 50, true),
                  real(51, 0, true)}};
    Schema view{recordHead(kTables[4]),
                {integer(70, 0, true), real(40), point2(10), real(41), point3(11), point3(12), real(42, 50, true),
                 real(50, 0, true)}};
    std::vector<Schema> named;
    // The BLOCK's flags (70) are kept as read; a new block has none.
    Schema blockBegin{{handleField(), ownerField(), marker("AcDbEntity"), str(8, "0"), marker("AcDbBlockBegin"), str(2),
                       point3(10), str(3)}};
    Schema blockEnd{{handleField(), ownerField(), marker("AcDbEntity"), str(8, "0"), marker("AcDbBlockEnd")}};
    Schemas()
    {
        for (const auto& t : kTables)
            named.push_back(Schema{recordHead(t)});
    }
};

const Schemas& schemas()
{
    static const Schemas s;
    return s;
}

const Schema& recordSchema(const TableInfo& t)
{
    const Schemas& s = schemas();
    switch (t.kind) {
    case Table::Layer: return s.layer;
    case Table::Vport: return s.vport;
    case Table::View: return s.view;
    default: return s.named[static_cast<std::size_t>(t.kind)];
    }
}

int F(const Schema& s, int code) { return s.first(code); }

std::wstring upper(std::wstring s)
{
    for (auto& ch : s)
        ch = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(ch)));
    return s;
}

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

KeptDocument::Section* currentUnknown(LoadContext& c, const std::string& table)
{
    for (auto& s : c.doc->unknownTables)
        if (s.name == table)
            return &s;
    return nullptr;
}

RawRecord rawOf(const Record& r)
{
    RawRecord raw;
    raw.type.assign(r.type);
    for (const Tag& t : r.tags)
        raw.tags.push_back({t.code, std::string(t.text)});
    return raw;
}

// R12 names of the two layout blocks.
std::wstring blockNameFromFile(const std::wstring& name)
{
    const std::wstring u = upper(name);
    if (u == L"$MODEL_SPACE" || u == L"*MODEL_SPACE")
        return ACDB_MODEL_SPACE;
    if (u == L"$PAPER_SPACE" || u == L"*PAPER_SPACE")
        return ACDB_PAPER_SPACE;
    return name;
}

} // namespace

AcDbObjectId loadTableHead(LoadContext& c, const std::string& table, const Record& record)
{
    const TableInfo* info = tableInfo(table);
    if (!info) {
        c.warn(record.where, "unknown table " + table + " kept as read");
        c.doc->unknownTables.push_back({table, {rawOf(record)}});
        for (const Tag& t : record.tags)
            if (t.code == 5)
                c.reserve(t.text, record.where, "TABLE");
        return AcDbObjectId::kNull;
    }
    if (!tableId(c.db, info->kind).isNull()) {
        c.warn(record.where, "table " + table + " appears twice; its second copy is merged into the first");
        return tableId(c.db, info->kind);
    }
    const Schema& s = schemas().head;
    c.read(s, record);
    // 70 is the most entries the table had room for; LibreCAD writes fewer
    // than it holds. It is written back as read until the table changes.
    auto kept = c.keptFromRecord();
    if (!kept)
        kept = std::make_shared<KeptTags>();
    kept->bits = c.val(F(s, 70)).i;
    return c.add(newTable(info->kind), 1, AcDbObjectId::kNull, record, kept);
}

AcDbObjectId loadTableRecord(LoadContext& c, const std::string& table, const Record& record)
{
    const TableInfo* info = tableInfo(table);
    if (!info) {
        if (auto* u = currentUnknown(c, table))
            u->records.push_back(rawOf(record));
        for (const Tag& t : record.tags)
            if (t.code == 5)
                c.reserve(t.text, record.where, record.type);
        return AcDbObjectId::kNull;
    }
    if (record.type != table) {
        c.warn(record.where, std::string(record.type) + " in table " + table + " left out");
        return AcDbObjectId::kNull;
    }
    const Schema& s = recordSchema(*info);
    c.read(s, record);
    const std::wstring name = wide(c.val(kName).s);
    AcDbSymbolTableRecord* rec = newRecord(info->kind);
    if (name.empty()
        || rec->setName(info->kind == Table::BlockRecord ? blockNameFromFile(name).c_str() : name.c_str())
               != Acad::eOk) {
        c.warn(record.where, std::string(record.type) + " without a name left out");
        delete rec;
        return AcDbObjectId::kNull;
    }
    {
        AcDbSymbolTable* t = nullptr;
        bool twice = false;
        if (acdbOpenObject(t, c.currentTable, AcDb::kForRead) == Acad::eOk) {
            twice = t->has(rec->getName());
            t->close();
        }
        if (twice) {
            c.warn(record.where, std::string(record.type) + " '" + narrow(rec->getName())
                                     + "' appears twice in its table; the second one is left out");
            delete rec;
            if (c.has(kHandle))
                c.reserve(c.val(kHandle).s, record.where, record.type);
            return AcDbObjectId::kNull;
        }
    }
    std::shared_ptr<KeptTags> kept;
    switch (info->kind) {
    case Table::Layer: {
        auto* l = static_cast<AcDbLayerTableRecord*>(rec);
        const std::int64_t color = c.val(F(s, 62)).i;
        const std::int64_t flags = c.val(F(s, 70)).i;
        if (color != 0 && std::llabs(color) <= 255)
            l->setColorIndex(static_cast<Adesk::UInt16>(std::llabs(color)));
        l->setIsOff(color < 0);
        l->setIsFrozen(flags & 1);
        l->setIsLocked(flags & 4);
        if (!c.val(F(s, 6)).s.empty())
            l->setLinetypeName(wide(c.val(F(s, 6)).s).c_str());
        kept = c.keptFromRecord();
        if (!kept)
            kept = std::make_shared<KeptTags>();
        kept->bits = flags & ~static_cast<std::int64_t>(5);
        break;
    }
    case Table::Vport: {
        auto* v = static_cast<AcDbViewportTableRecord*>(rec);
        auto p2 = [&](int code) { return AcGePoint2d(c.val(F(s, code)).v[0], c.val(F(s, code)).v[1]); };
        auto p3 = [&](int code) {
            return AcGePoint3d(c.val(F(s, code)).v[0], c.val(F(s, code)).v[1], c.val(F(s, code)).v[2]);
        };
        v->setLowerLeftCorner(p2(10));
        v->setUpperRightCorner(p2(11));
        v->setCenterPoint(p2(12));
        const AcGePoint3d dir = p3(16);
        if (dir.x != 0 || dir.y != 0 || dir.z != 0)
            v->setViewDirection(dir.asVector());
        v->setTarget(p3(17));
        const double h = c.val(F(s, 40)).v[0];
        if (h > 0) {
            v->setHeight(h);
            const double aspect = c.val(F(s, 41)).v[0];
            if (aspect > 0)
                v->setWidth(h * aspect);
        }
        if (c.has(F(s, 42)))
            v->setLensLength(c.val(F(s, 42)).v[0]);
        v->setViewTwist(radiansOf(c.val(F(s, 51)).v[0]));
        kept = c.keptFromRecord();
        if (!kept)
            kept = std::make_shared<KeptTags>();
        kept->reals = {c.val(F(s, 41)).v[0], dir.x, dir.y, dir.z};
        break;
    }
    case Table::View: {
        auto* v = static_cast<AcDbViewTableRecord*>(rec);
        const std::int64_t flags = c.val(F(s, 70)).i;
        v->setIsPaperspaceView(flags & 1);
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
        kept = c.keptFromRecord();
        if (!kept)
            kept = std::make_shared<KeptTags>();
        kept->bits = flags & ~static_cast<std::int64_t>(1);
        break;
    }
    default: break;
    }
    AcDbObjectId id = c.add(rec, kHandle, c.currentTable, record, kept);
    if (info->kind == Table::BlockRecord && !id.isNull())
        c.blocksByName[upper(blockNameFromFile(name))] = id;
    return id;
}

AcDbObjectId loadBlockBegin(LoadContext& c, const Record& record)
{
    const Schema& s = schemas().blockBegin;
    c.read(s, record);
    std::wstring name = blockNameFromFile(wide(c.val(F(s, 2)).s));
    if (name.empty())
        name = blockNameFromFile(wide(c.val(F(s, 3)).s));
    KeptRecord begin;
    begin.type = "BLOCK";
    begin.handle = c.reserve(c.val(kHandle).s, record.where, "BLOCK");
    begin.present = c.rr.present;
    begin.flat = c.rr.flat;
    begin.layer = c.val(kLayer).s;
    begin.tags = std::move(c.rr.kept);
    const AcGePoint3d origin(c.val(F(s, 10)).v[0], c.val(F(s, 10)).v[1], c.val(F(s, 10)).v[2]);
    if (name.empty()) {
        c.warn(record.where, "BLOCK without a name; its entities are kept in a block named *U");
        name = L"*U";
    }
    AcDbObjectId id;
    auto found = c.blocksByName.find(upper(name));
    if (found != c.blocksByName.end()) {
        id = found->second;
    } else {
        // R12 has no block records: the BLOCK makes one.
        auto* btr = new AcDbBlockTableRecord();
        btr->setName(name.c_str());
        Record none;
        none.type = "BLOCK_RECORD";
        none.where = record.where;
        c.rr.reset(1);
        c.lastPresenceMask = 0;
        const bool wasR12 = c.r12;
        c.r12 = true; // a fresh handle is no news here
        id = c.add(btr, -1, c.db->blockTableId(), none, std::make_shared<KeptTags>());
        c.r12 = wasR12;
        if (id.isNull())
            return id;
        c.blocksByName[upper(name)] = id;
    }
    AcDbBlockTableRecord* btr = nullptr;
    if (acdbOpenObject(btr, id, AcDb::kForWrite) != Acad::eOk)
        return AcDbObjectId::kNull;
    btr->setOrigin(origin);
    auto kept = ObjectAccess::keptTags(*btr);
    if (!kept) {
        kept = std::make_shared<KeptTags>();
        ObjectAccess::setKeptTags(*btr, kept);
    }
    std::erase_if(kept->records, [](const KeptRecord& r) { return r.type == "BLOCK" || r.type == "ENDBLK"; });
    kept->records.push_back(std::move(begin));
    btr->close();
    ObjectAccess::setModifiedSinceLoad(*btr, false);
    return id;
}

void loadBlockEnd(LoadContext& c, const Record& record)
{
    const Schema& s = schemas().blockEnd;
    c.read(s, record);
    KeptRecord end;
    end.type = "ENDBLK";
    end.handle = c.reserve(c.val(kHandle).s, record.where, "ENDBLK");
    end.present = c.rr.present;
    end.flat = c.rr.flat;
    end.layer = c.val(kLayer).s;
    end.tags = std::move(c.rr.kept);
    AcDbBlockTableRecord* btr = nullptr;
    if (c.currentBlock.isNull() || acdbOpenObject(btr, c.currentBlock, AcDb::kForWrite) != Acad::eOk) {
        c.warn(record.where, "ENDBLK without BLOCK");
        return;
    }
    if (ObjectAccess::keptTags(*btr))
        ObjectAccess::keptTags(*btr)->records.push_back(std::move(end));
    btr->close();
    ObjectAccess::setModifiedSinceLoad(*btr, false);
}

// ---- writing --------------------------------------------------------------

namespace {

void saveRecord(SaveContext& c, const TableInfo& info, const AcDbSymbolTableRecord* rec)
{
    const Schema& s = recordSchema(info);
    auto& v = c.begin(info.name, s, rec);
    v[kName].s = narrow(rec->getName());
    const KeptTags* kept = ObjectAccess::keptTags(*rec).get();
    auto at = [&](int code) -> Value& { return v[static_cast<std::size_t>(F(s, code))]; };
    switch (info.kind) {
    case Table::Layer: {
        const auto* l = static_cast<const AcDbLayerTableRecord*>(rec);
        at(70).i = (kept ? kept->bits : 0) | (l->isFrozen() ? 1 : 0) | (l->isLocked() ? 4 : 0);
        at(62).i = l->isOff() ? -static_cast<int>(l->colorIndex()) : l->colorIndex();
        at(6).s = narrow(l->linetypeName());
        break;
    }
    case Table::Vport: {
        const auto* p = static_cast<const AcDbViewportTableRecord*>(rec);
        at(10).v = {p->lowerLeftCorner().x, p->lowerLeftCorner().y, 0};
        at(11).v = {p->upperRightCorner().x, p->upperRightCorner().y, 0};
        at(12).v = {p->centerPoint().x, p->centerPoint().y, 0};
        at(16).v = {p->viewDirection().x, p->viewDirection().y, p->viewDirection().z};
        at(17).v = {p->target().x, p->target().y, p->target().z};
        at(40).v[0] = p->height();
        at(41).v[0] = p->height() > 0 ? p->width() / p->height() : 1.0;
        at(42).v[0] = p->lensLength();
        at(51).v[0] = degreesFor(p->viewTwist());
        if (kept && kept->reals.size() == 4 && !ObjectAccess::isModifiedSinceLoad(*rec)) {
            at(41).v[0] = kept->reals[0];
            at(16).v = {kept->reals[1], kept->reals[2], kept->reals[3]};
        }
        break;
    }
    case Table::View: {
        const auto* p = static_cast<const AcDbViewTableRecord*>(rec);
        at(70).i = (kept ? kept->bits : 0) | (p->isPaperspaceView() ? 1 : 0);
        at(40).v[0] = p->height();
        at(10).v = {p->centerPoint().x, p->centerPoint().y, 0};
        at(41).v[0] = p->width();
        at(11).v = {p->viewDirection().x, p->viewDirection().y, p->viewDirection().z};
        at(12).v = {p->target().x, p->target().y, p->target().z};
        at(42).v[0] = p->lensLength();
        at(50).v[0] = degreesFor(p->viewTwist());
        break;
    }
    default: break;
    }
    c.end(s, rec);
}

template <class T>
void saveTable(SaveContext& c, const TableInfo& info)
{
    T* table = nullptr;
    if (c.db->getSymbolTable(table, AcDb::kForRead) != Acad::eOk)
        return;
    std::vector<const AcDbSymbolTableRecord*> open;
    std::vector<AcDbObjectId> ids;
    for (AcDbObjectId id : SymbolTableAccess::recordIds(*table))
        if (!id.isErased())
            ids.push_back(id);
    const Schema& s = schemas().head;
    auto& v = c.begin("TABLE", s, table);
    // The head's name comes before its handle.
    v[0].s = info.name;
    v[1].s = formatHandle(table->handle().value());
    v[2].s = "0";
    const KeptTags* kept = ObjectAccess::keptTags(*table).get();
    const std::int64_t count = static_cast<std::int64_t>(ids.size());
    v[static_cast<std::size_t>(F(s, 70))].i = kept && !ObjectAccess::isModifiedSinceLoad(*table)
                                                  ? kept->bits
                                                  : std::max<std::int64_t>(kept ? kept->bits : 0, count);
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
    saveTable<AcDbViewportTable>(c, kTables[0]);
    saveTable<AcDbLinetypeTable>(c, kTables[1]);
    saveTable<AcDbLayerTable>(c, kTables[2]);
    saveTable<AcDbTextStyleTable>(c, kTables[3]);
    saveTable<AcDbViewTable>(c, kTables[4]);
    saveTable<AcDbUCSTable>(c, kTables[5]);
    saveTable<AcDbRegAppTable>(c, kTables[6]);
    saveTable<AcDbDimStyleTable>(c, kTables[7]);
    if (!c.r12)
        saveTable<AcDbBlockTable>(c, kTables[8]);
    if (auto* doc = dynamic_cast<KeptDocument*>(DatabaseAccess::keptHeader(*c.db).get()))
        for (const auto& t : doc->unknownTables) {
            for (const auto& r : t.records)
                c.raw(r);
            c.w.string(0, "ENDTAB");
        }
    c.w.string(0, "ENDSEC");
}

void saveBlocks(SaveContext& c)
{
    const Schemas& sc = schemas();
    c.w.string(0, "SECTION");
    c.w.string(2, "BLOCKS");
    AcDbBlockTable* table = nullptr;
    if (c.db->getSymbolTable(table, AcDb::kForRead) == Acad::eOk) {
        std::vector<AcDbObjectId> ids = SymbolTableAccess::recordIds(*table);
        table->close();
        // R12 has no block records: a reader makes the two spaces first and the
        // other blocks in the order of BLOCKS, so the spaces go first there.
        if (c.r12) {
            auto rank = [&](AcDbObjectId id) {
                return id == c.db->modelSpaceId() ? 0 : id == c.db->paperSpaceId() ? 1 : 2;
            };
            std::stable_sort(ids.begin(), ids.end(), [&](AcDbObjectId a, AcDbObjectId b) { return rank(a) < rank(b); });
        }
        for (AcDbObjectId id : ids) {
            if (id.isErased())
                continue;
            AcDbBlockTableRecord* btr = nullptr;
            if (acdbOpenObject(btr, id, AcDb::kForRead) != Acad::eOk)
                continue;
            std::string name = narrow(btr->getName());
            const bool model = id == c.db->modelSpaceId();
            const bool paper = id == c.db->paperSpaceId();
            if (c.r12) {
                if (model)
                    name = "$MODEL_SPACE";
                else if (paper)
                    name = "$PAPER_SPACE";
            }
            const KeptTags* kept = ObjectAccess::keptTags(*btr).get();
            const KeptRecord* begin = nullptr;
            const KeptRecord* end = nullptr;
            if (kept)
                for (const auto& r : kept->records) {
                    if (r.type == "BLOCK")
                        begin = &r;
                    if (r.type == "ENDBLK")
                        end = &r;
                }
            // BLOCK
            {
                const Schema& s = sc.blockBegin;
                c.w.string(0, "BLOCK");
                c.values.assign(s.size(), Value{});
                c.values[kHandle].s =
                    formatHandle(begin && begin->handle ? begin->handle : c.partHandle(btr, SaveContext::kBlockBegin));
                c.values[kOwner].s = formatHandle(btr->handle().value());
                c.values[kLayer].s = begin && !begin->layer.empty() ? begin->layer : "0";
                c.values[static_cast<std::size_t>(F(s, 2))].s = name;
                c.values[static_cast<std::size_t>(F(s, 3))].s = name;
                const AcGePoint3d o = btr->origin();
                c.values[static_cast<std::size_t>(F(s, 10))].v = {o.x, o.y, o.z};
                KeptTags k;
                if (begin)
                    k.present = begin->present;
                settlePresence(s, c.values, &k);
                writeAgainst(c.w, s, c.values, begin ? &begin->tags : nullptr,
                             WriteFlavour{c.r12, begin ? begin->flat : 0});
            }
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
            {
                const Schema& s = sc.blockEnd;
                c.w.string(0, "ENDBLK");
                c.values.assign(s.size(), Value{});
                c.values[kHandle].s =
                    formatHandle(end && end->handle ? end->handle : c.partHandle(btr, SaveContext::kBlockEnd));
                c.values[kOwner].s = formatHandle(btr->handle().value());
                c.values[kLayer].s = end && !end->layer.empty() ? end->layer : "0";
                KeptTags k;
                if (end)
                    k.present = end->present;
                settlePresence(s, c.values, &k);
                writeAgainst(c.w, s, c.values, end ? &end->tags : nullptr, WriteFlavour{c.r12, end ? end->flat : 0});
            }
            btr->close();
        }
    }
    c.w.string(0, "ENDSEC");
}

} // namespace arx::dxf

namespace arx::dxf {

void addMissingSpaces(LoadContext& c)
{
    for (Table kind : {Table::Vport, Table::Ltype, Table::Layer, Table::Style, Table::View, Table::Ucs, Table::Appid,
                       Table::Dimstyle, Table::BlockRecord}) {
        if (!tableId(c.db, kind).isNull())
            continue;
        AcDbObject* t = newTable(kind);
        AcDbObjectId id;
        if (DatabaseAccess::addObjectWithHandle(*c.db, t, AcDbHandle(c.freshHandle()), AcDbObjectId::kNull, id)
            == Acad::eOk)
            t->close();
        else
            delete t;
    }
    auto record = [&](AcDbObjectId table, AcDbSymbolTableRecord* r, const ACHAR* name) {
        AcDbSymbolTable* t = nullptr;
        bool has = true;
        if (acdbOpenObject(t, table, AcDb::kForRead) == Acad::eOk) {
            has = t->has(name);
            t->close();
        }
        AcDbObjectId id;
        if (has || r->setName(name) != Acad::eOk
            || DatabaseAccess::addObjectWithHandle(*c.db, r, AcDbHandle(c.freshHandle()), table, id) != Acad::eOk) {
            delete r;
            return;
        }
        const bool block = AcDbBlockTableRecord::cast(r) != nullptr;
        r->close();
        if (block)
            c.blocksByName[upper(name)] = id;
    };
    record(c.db->blockTableId(), new AcDbBlockTableRecord(), ACDB_MODEL_SPACE);
    record(c.db->blockTableId(), new AcDbBlockTableRecord(), ACDB_PAPER_SPACE);
    record(c.db->layerTableId(), new AcDbLayerTableRecord(), L"0");
}

} // namespace arx::dxf
