// Objects: dictionaries and data tables from and to their records; every
// other object kept as read.
#include "loadsave.h"

namespace arx::dxf {
namespace {

// Reads dictionaries and data tables into typed database objects and writes them back; a record of
// any other type, or a data table that cannot be built, becomes a generic object holding its tags.
// Reading runs through LoadContext::read, whose callback handles the tags of the custom field, and
// ends in LoadContext::add. Writing runs from SaveContext::begin to end() or endWith(), whose
// callback writes the entries or cells. Details the database classes have no place for, such as
// the pointer code of a dictionary's entries or a table's version, travel in KeptTags from load to
// save.
constexpr std::uint64_t kHardEntriesRead = 1ull << 48;
// A data table read with a version other than 2 keeps it in KeptTags::bits,
// marked by this KeptTags::name.
constexpr std::string_view kTableVersion = "version";

// Each schema starts with the handle and owner, then the fields of its class. The custom field
// lists the codes passed to the callback in loadObject(); the generic schema has only the head, so
// the rest of a record is left to the kept tags.
struct Schemas {
    Schema dictionary{objectHead(), {marker("AcDbDictionary"), integer(280, 0, true), custom({3, 350, 360})}};
    Schema datatable{objectHead(), {marker("AcDbDataTable"), custom({70, 90, 91, 1,  92, 2,   71,  93,  40,  3,  10,
                                                                     20, 30, 11, 21, 31, 331, 360, 350, 340, 330})}};
    Schema generic{objectHead()};
};

const Schemas& schemas()
{
    // Built on the first call and shared by all later ones, since the schemas do not change.
    static const Schemas s;
    return s;
}

// The group code of a data table's cells of a type.
int cellCode(AcDbDataCell::CellType t)
{
    switch (t) {
    case AcDbDataCell::kBool: return 71;
    case AcDbDataCell::kInteger: return 93;
    case AcDbDataCell::kDouble: return 40;
    case AcDbDataCell::kCharPtr: return 3;
    case AcDbDataCell::kVector: return 10;
    case AcDbDataCell::kPoint: return 11;
    case AcDbDataCell::kObjectId: return 331;
    case AcDbDataCell::kHardOwnerId: return 360;
    case AcDbDataCell::kSoftOwnerId: return 350;
    case AcDbDataCell::kHardPtrId: return 340;
    case AcDbDataCell::kSoftPtrId: return 330;
    // Types without a cell code give -1, by which parseTableBody() refuses a column before reading
    // its cells.
    default: return -1;
    }
}

bool isPointerCode(int code) { return code == 331 || code == 330 || code == 340 || code == 350 || code == 360; }

// What parseTableBody() found, before any database object exists. A problem that is not empty
// means the table cannot be built, and where then gives its place, or 0 if there is none but the
// record's own. The version stays 2 when the record has no 70.
struct TableBody {
    std::int64_t version = 2;
    std::string name;
    // A column's values as read, in the least room: cells are made from
    // them row by row as the rows go into the table, so that a large table
    // is not held twice.
    struct Column {
        AcDbDataCell::CellType type = AcDbDataCell::kUnknown;
        std::wstring name;
        std::vector<std::int64_t> integers; // kBool, kInteger
        std::vector<double> reals;          // kDouble; kPoint, kVector (three each)
        // Indices instead of copies of the text, so cell() must be given the same tags that
        // parseTableBody() read.
        std::vector<std::size_t> texts;     // kCharPtr: the index of its tag
        std::vector<AcDbObjectId> ids;      // the id kinds
        AcDbDataCell cell(std::size_t row, const std::vector<Tag>& tags) const;
    };
    std::vector<Column> columns;
    std::int64_t rows = 0;
    std::string problem;
    std::uint64_t where = 0;
};

// Makes the cell of one row from the list its type fills; the others stay empty. Points and
// vectors take three reals per row, so row 2 uses reals 6, 7 and 8. The row must be below the
// count read, as nothing checks it here.
AcDbDataCell TableBody::Column::cell(std::size_t row, const std::vector<Tag>& tags) const
{
    switch (type) {
    case AcDbDataCell::kBool: return AcDbDataCell(integers[row] != 0);
    case AcDbDataCell::kInteger: return AcDbDataCell(static_cast<int>(integers[row]));
    case AcDbDataCell::kDouble: return AcDbDataCell(reals[row]);
    case AcDbDataCell::kCharPtr: return AcDbDataCell(wide(tags[texts[row]].text).c_str());
    case AcDbDataCell::kPoint: return AcDbDataCell(AcGePoint3d(reals[3 * row], reals[3 * row + 1], reals[3 * row + 2]));
    case AcDbDataCell::kVector:
        return AcDbDataCell(AcGeVector3d(reals[3 * row], reals[3 * row + 1], reals[3 * row + 2]));
    case AcDbDataCell::kHardOwnerId: return AcDbDataCell(AcDbHardOwnershipId(ids[row]));
    case AcDbDataCell::kSoftOwnerId: return AcDbDataCell(AcDbSoftOwnershipId(ids[row]));
    case AcDbDataCell::kHardPtrId: return AcDbDataCell(AcDbHardPointerId(ids[row]));
    case AcDbDataCell::kSoftPtrId: return AcDbDataCell(AcDbSoftPointerId(ids[row]));
    // The plain object id, the one id kind without a wrapper type of its own.
    default: return AcDbDataCell(ids[row]);
    }
}

// Reads 70, 90, 91, 1, then per column 92, 2 and one value per row.
void parseTableBody(LoadContext& c, const std::vector<Tag>& tags, std::size_t& i, TableBody& body)
{
    const std::size_t n = tags.size();
    // Records the reason and its place, falling back to the last tag when the body ended early.
    // Setting i to the last tag makes the caller's next step leave the record, so the remaining
    // tags are not taken for a new body.
    auto fail = [&](std::size_t at, const std::string& why) {
        body.problem = why;
        body.where = at < n ? tags[at].where : (n ? tags[n - 1].where : 0);
        i = n - 1;
    };
    // Answers the tag and steps past it when the code fits; otherwise the failure is already
    // recorded and the caller has only to return.
    auto expect = [&](int code) -> const Tag* {
        if (i >= n || tags[i].code != code) {
            fail(i, "group code " + std::to_string(code) + " expected");
            return nullptr;
        }
        return &tags[i++];
    };
    const Tag* t = nullptr;
    if (tags[i].code == 70)
        body.version = tags[i++].integer;
    if (!(t = expect(90)))
        return;
    const std::int64_t ncols = t->integer;
    if (!(t = expect(91)))
        return;
    const std::int64_t nrows = t->integer;
    if (i < n && tags[i].code == 1)
        body.name.assign(tags[i++].text);
    const std::size_t left = n - i;
    // Each cell takes at least one tag, so counts that need more than are left are refused before
    // room is reserved for them. Dividing avoids a product that could overflow: with 250 tags left
    // and 3 columns, 250 / 3 gives 83, so 100 rows are refused.
    if (ncols < 0 || nrows < 0 || static_cast<std::uint64_t>(ncols) > left
        || (ncols > 0 && static_cast<std::uint64_t>(nrows) > left / static_cast<std::uint64_t>(ncols))) {
        fail(i, "column count " + std::to_string(ncols) + " and row count " + std::to_string(nrows)
                    + " do not fit the tags that follow");
        return;
    }
    body.rows = nrows;
    for (std::int64_t col = 0; col < ncols; ++col) {
        TableBody::Column column;
        if (!(t = expect(92)))
            return;
        // The range is tested before the cast to the enum, and cellCode() then turns away numbers
        // in it that have no cells.
        if (t->integer < 1 || t->integer > 11 || cellCode(static_cast<AcDbDataCell::CellType>(t->integer)) < 0) {
            fail(i - 1, "unknown cell type " + std::to_string(t->integer));
            return;
        }
        column.type = static_cast<AcDbDataCell::CellType>(t->integer);
        if (!(t = expect(2)))
            return;
        column.name = wide(t->text);
        // Room is reserved only in the list this type uses, with three reals a row for points and
        // vectors.
        const auto rows = static_cast<std::size_t>(nrows);
        switch (column.type) {
        case AcDbDataCell::kBool:
        case AcDbDataCell::kInteger: column.integers.reserve(rows); break;
        case AcDbDataCell::kDouble: column.reals.reserve(rows); break;
        case AcDbDataCell::kPoint:
        case AcDbDataCell::kVector: column.reals.reserve(3 * rows); break;
        case AcDbDataCell::kCharPtr: column.texts.reserve(rows); break;
        default: column.ids.reserve(rows); break;
        }
        for (std::int64_t row = 0; row < nrows; ++row) {
            if (i >= n) {
                fail(i, "the table ends before its last cell");
                return;
            }
            const Tag& v = tags[i];
            const int want = cellCode(column.type);
            const bool point = column.type == AcDbDataCell::kPoint || column.type == AcDbDataCell::kVector;
            bool codeOk = v.code == want;
            // Reading is more lenient than writing: a point or vector column takes 10 or 11, and
            // an id column takes any of the five pointer codes. The type of the cell comes from
            // the column's 92, not from the code found. The id test needs the id kinds to stand
            // next to each other in the enum.
            if (point)
                codeOk = v.code == 10 || v.code == 11;
            else if (column.type >= AcDbDataCell::kObjectId && column.type <= AcDbDataCell::kSoftPtrId)
                codeOk = isPointerCode(v.code);
            if (!codeOk) {
                fail(i, "cell of column " + narrow(column.name) + " has group code " + std::to_string(v.code));
                return;
            }
            ++i;
            switch (column.type) {
            case AcDbDataCell::kBool:
            case AcDbDataCell::kInteger: column.integers.push_back(v.integer); break;
            case AcDbDataCell::kDouble: column.reals.push_back(v.real); break;
            case AcDbDataCell::kCharPtr: column.texts.push_back(i - 1); break;
            case AcDbDataCell::kPoint:
            case AcDbDataCell::kVector: {
                double xyz[3] = {v.real, 0.0, 0.0};
                // Takes 20 and 30 after a 10, or 21 and 31 after an 11, and leaves absent
                // coordinates 0. It stops at the first gap: after a 10 followed by 30, the 30 is
                // left for the next check, which refuses it as a cell.
                for (int k = 1; k < 3 && i < n && tags[i].code == v.code + 10 * k; ++k)
                    xyz[k] = tags[i++].real;
                column.reals.insert(column.reals.end(), xyz, xyz + 3);
                break;
            }
            default: {
                // A handle that is no number names nothing, as a handle that
                // is not in the drawing does, and is warned about the same way.
                std::uint64_t handle = 0;
                if (!parseHandle(v.text, handle))
                    c.warn(DxfWarningCode::PointerDangling, v.where, {v.text});
                const AcDbObjectId id = c.idFor(v.text);
                column.ids.push_back(id);
                // The object may come later in the file, so whether the handle names anything is
                // left to a later check; a null handle needs none.
                if (!id.isNull())
                    c.ownersToCheck.push_back({id, v.where});
                break;
            }
            }
        }
        body.columns.push_back(std::move(column));
    }
    i = i == 0 ? 0 : i - 1; // the caller steps past the last tag consumed
}

// Also the way back for a data table that could not be built: reading the record again against the
// generic schema replaces what the first read left in rr, so the table's own tags are now kept as
// well.
AcDbObjectId loadGeneric(LoadContext& c, const Record& r)
{
    const Schema& s = schemas().generic;
    c.read(s, r);
    auto* o = new AcDbGenericObject(wide(r.type).c_str());
    auto kept = c.keptFromRecord();
    // An empty KeptTags stands in when nothing was kept, so the generic object has one in any
    // case.
    return c.add(o, kHandle, c.idFor(c.val(kOwner).s), r, kept ? kept : std::make_shared<KeptTags>());
}

// What AutoCAD writes for an object the drawing did not have when read: an
// object under a dictionary names it among its persistent reactors too, and
// a dictionary carries the duplicate record cloning flag 1 (keep existing).
// Null for an object that was read: its own tags say what it had.
std::shared_ptr<KeptTags> newObjectTags(const AcDbObject* obj, const Schema& s, bool dictionary)
{
    if (ObjectAccess::keptTags(*obj))
        return nullptr;
    auto k = std::make_shared<KeptTags>();
    const AcDbObjectId owner = obj->ownerId();
    AcRxClass* cls = owner.isNull() ? nullptr : owner.objectClass();
    if (cls && cls->isDerivedFrom(AcDbDictionary::desc())) {
        // Each tag carries the schema position it belongs to, here that of the owner field. For an
        // owner with handle C this makes the group 102 {ACAD_REACTORS, 330 C, 102 }.
        const std::string h = formatHandle(owner.handle().value());
        k->tags.push_back({static_cast<std::uint32_t>(kOwner), 102, "{ACAD_REACTORS"});
        k->tags.push_back({static_cast<std::uint32_t>(kOwner), 330, h});
        k->tags.push_back({static_cast<std::uint32_t>(kOwner), 102, "}"});
    }
    if (dictionary)
        k->tags.push_back({static_cast<std::uint32_t>(s.find(FieldType::Custom)), 281, "1"});
    return k;
}

} // namespace

AcDbObjectId loadObject(LoadContext& c, const Record& r)
{
    const Schemas& sc = schemas();
    if (r.type == "DICTIONARY") {
        const Schema& s = sc.dictionary;
        auto* d = new AcDbDictionary();
        std::string key;
        bool haveKey = false, hard = false;
        // Called for each name and each handle, so the name has to wait in key until its handle
        // comes. A second name in a row replaces the first.
        c.read(s, r, [&](int, const std::vector<Tag>& tags, std::size_t& i) {
            const Tag& t = tags[i];
            if (t.code == 3) {
                key.assign(t.text);
                haveKey = true;
                return;
            }
            if (!haveKey) {
                c.warn(DxfWarningCode::EntryWithoutName, t.where);
                return;
            }
            // A name serves one handle: after 3, 350, 350 the second 350 is warned about as an
            // entry without a name.
            haveKey = false;
            // Noted before the handle is looked up, so that even an entry that names nothing tells
            // which code the dictionary used.
            if (t.code == 360)
                hard = true;
            const AcDbObjectId id = c.idFor(t.text);
            if (id.isNull()) {
                c.warn(DxfWarningCode::EntryNamesNothing, t.where, {key});
                return;
            }
            if (DictionaryAccess::setAtId(*d, wide(key).c_str(), id) != Acad::eOk)
                c.warn(DxfWarningCode::EntryRefused, t.where, {key}, id.handle().value());
            else
                c.entriesToCheck.push_back({id, t.where, key});
        });
        d->setTreatElementsAsHard(c.val(s.first(280)).i != 0);
        auto kept = c.keptFromRecord();
        if (hard) {
            if (!kept)
                kept = std::make_shared<KeptTags>();
            // The 280 flag alone would not tell: a dictionary may have 280 at 0 and still list its
            // entries under 360. With this bit saveObject() writes 360 again.
            kept->present |= kHardEntriesRead;
        }
        return c.add(d, kHandle, c.idFor(c.val(kOwner).s), r, kept);
    }
    if (r.type == "DATATABLE") {
        const Schema& s = sc.datatable;
        TableBody body;
        bool parsed = false;
        c.read(s, r, [&](int, const std::vector<Tag>& tags, std::size_t& i) {
            // The first tag of the custom field starts the parser, which takes the whole body in
            // one go; if the callback is called again, those tags are passed over.
            if (parsed)
                return;
            parsed = true;
            parseTableBody(c, tags, i, body);
        });
        if (!parsed)
            body.problem = "no table data";
        auto* t = new AcDbDataTable();
        // From here each step runs only while problem is empty, so the first failure is the one
        // reported and the half-built table goes no further.
        if (body.problem.empty() && t->setDescription(wide(body.name).c_str()) != Acad::eOk)
            body.problem = "description refused";
        if (body.problem.empty()) {
            for (const auto& col : body.columns)
                if (t->appendColumn(col.type, col.name.c_str()) != Acad::eOk) {
                    body.problem = "column " + narrow(col.name) + " refused";
                    break;
                }
        }
        if (body.problem.empty()) {
            DataTableAccess::reserveRows(*t, static_cast<std::size_t>(body.rows));
            AcDbDataCellArray cells;
            // One array serves all rows: its room is set once for the number of columns, and only
            // its logical length goes back to 0 for each row.
            cells.setPhysicalLength(static_cast<int>(body.columns.size()));
            for (std::int64_t row = 0; row < body.rows; ++row) {
                cells.setLogicalLength(0);
                for (const auto& col : body.columns)
                    cells.append(col.cell(static_cast<std::size_t>(row), r.tags));
                if (t->appendRow(cells, true) != Acad::eOk) {
                    body.problem = "row " + std::to_string(row) + " refused";
                    break;
                }
            }
        }
        if (!body.problem.empty()) {
            // The table has not been added to the database, so it is still owned here and must be
            // deleted. The warning comes before loadGeneric(), which reads the record again.
            delete t;
            c.warn(DxfWarningCode::DataTableKeptAsRead, body.where ? body.where : r.where, {body.problem},
                   c.recordHandle());
            return loadGeneric(c, r);
        }
        // The physical size is the number of rows read but at least 1, so a table without rows is
        // given 1.
        const std::uint64_t physical = static_cast<std::uint64_t>(body.rows > 0 ? body.rows : 1);
        t->setNumRowsPhysicalSize(static_cast<Adesk::UInt32>(physical));
        auto kept = c.keptFromRecord();
        // Version 2 is what saveObject() writes by itself, so only another one needs keeping. The
        // name marks bits as a version.
        if (body.version != 2) {
            if (!kept)
                kept = std::make_shared<KeptTags>();
            kept->bits = body.version;
            kept->name = kTableVersion;
        }
        return c.add(t, kHandle, c.idFor(c.val(kOwner).s), r, kept);
    }
    return loadGeneric(c, r);
}

// Writes one object by its class, and nothing for a class other than these three. The values are
// set between begin() and the end call, and the callback writes the custom field's tags when the
// writer reaches it.
void saveObject(SaveContext& c, const AcDbObject* obj)
{
    const Schemas& sc = schemas();
    if (const auto* g = AcDbGenericObject::cast(obj)) {
        c.begin(narrow(g->genericDxfName()), sc.generic, obj);
        // The head is written from the database, so a new owner or handle shows, while the other
        // tags come from the object's kept tags.
        c.end(sc.generic, obj);
        return;
    }
    if (const auto* d = AcDbDictionary::cast(obj)) {
        const Schema& s = sc.dictionary;
        const KeptTags* kept = ObjectAccess::keptTags(*obj).get();
        auto& v = c.begin("DICTIONARY", s, obj);
        v[static_cast<std::size_t>(s.first(280))].i = d->isTreatElementsAsHard() ? 1 : 0;
        // A dictionary that treats its elements as hard uses 360 whatever was read; otherwise 360
        // is used only if the file had it, and 350 for the rest.
        const int code = (d->isTreatElementsAsHard() || (kept && (kept->present & kHardEntriesRead))) ? 360 : 350;
        const auto fresh = newObjectTags(obj, s, true);
        // The tags for a new object live in fresh, which must last until endWith() returns, since
        // only a plain pointer is passed on.
        c.endWith(s, fresh ? fresh.get() : kept, [&](int) {
            for (const auto& [key, id] : DictionaryAccess::entries(*d)) {
                // Leaving out the name along with the handle keeps the pairs whole: a name written
                // alone would be joined to the next entry's handle or dropped on reading.
                if (id.isNull() || id.isErased() || !id.isValid())
                    continue;
                c.w.string(3, narrow(key));
                c.w.string(code, formatHandle(id.handle().value()));
            }
        });
        return;
    }
    if (const auto* t = AcDbDataTable::cast(obj)) {
        const Schema& s = sc.datatable;
        const KeptTags* kept = ObjectAccess::keptTags(*obj).get();
        c.begin("DATATABLE", s, obj);
        const auto fresh = newObjectTags(obj, s, false);
        c.endWith(s, fresh ? fresh.get() : kept, [&](int) {
            const Adesk::UInt32 cols = t->numColumns(), rows = t->numRows();
            c.w.integer(70, kept && kept->name == kTableVersion ? kept->bits : 2);
            c.w.integer(90, cols);
            c.w.integer(91, rows);
            c.w.string(1, narrow(t->description()));
            // The file holds a column at a time, the table a row at a time. Two columns of three
            // rows are written as 92, 2 and three cells, then 92, 2 and three cells, the order
            // parseTableBody() expects.
            for (Adesk::UInt32 col = 0; col < cols; ++col) {
                AcDbDataCell::CellType type = AcDbDataCell::kUnknown;
                const ACHAR* name = L"";
                t->getColumnTypeAt(col, type);
                t->getColumnNameAt(col, name);
                c.w.integer(92, type);
                c.w.string(2, narrow(name));
                // The one code for this type, although the reader accepts others: an id column
                // read with 330 but typed as a hard pointer is written with 340.
                const int code = cellCode(type);
                for (Adesk::UInt32 row = 0; row < rows; ++row) {
                    AcDbDataCell cell;
                    t->getCellAt(row, col, cell);
                    switch (type) {
                    case AcDbDataCell::kBool: c.w.integer(code, static_cast<bool>(cell) ? 1 : 0); break;
                    case AcDbDataCell::kInteger: c.w.integer(code, static_cast<int>(cell)); break;
                    case AcDbDataCell::kDouble: c.w.real(code, static_cast<double>(cell)); break;
                    case AcDbDataCell::kCharPtr: c.w.string(code, narrow(static_cast<const ACHAR*>(cell))); break;
                    case AcDbDataCell::kPoint: {
                        const AcGePoint3d& p = cell;
                        c.w.point(code, p.x, p.y, p.z);
                        break;
                    }
                    case AcDbDataCell::kVector: {
                        const AcGeVector3d& p = cell;
                        c.w.point(code, p.x, p.y, p.z);
                        break;
                    }
                    default: {
                        // A pointer to an object the file will not hold (erased, or of
                        // another drawing) is written as the null handle, as it reads
                        // back: a handle naming nothing would be a dangling pointer.
                        AcDbObjectId& id = cell;
                        const bool held = !id.isNull() && id.isValid() && !id.isErased() && id.database() == c.db;
                        c.w.string(code, held ? formatHandle(id.handle().value()) : std::string("0"));
                        break;
                    }
                    }
                }
            }
        });
        return;
    }
}

} // namespace arx::dxf
