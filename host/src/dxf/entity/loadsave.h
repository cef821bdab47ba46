// The state of one read (LoadContext) or write (SaveContext) of a drawing, shared
// by the kinds, and each kind's load and save entry points.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "arx/db.h"
#include "db/access.h"
#include "dxf/structure.h"
#include "kept.h"
#include "schema.h"

namespace arx {
// The database's host-only calls, by their short names in the DXF layer.
using db::DatabaseAccess;
using db::DataTableAccess;
using db::DictionaryAccess;
using db::IdAccess;
using db::ObjectAccess;
using db::PolylineAccess;
using db::SymbolTableAccess;
} // namespace arx

namespace arx::dxf {

std::wstring wide(std::string_view utf8);
std::string narrow(const std::wstring& text);
inline std::string narrow(const ACHAR* text) { return narrow(std::wstring(text ? text : L"")); }

class LoadContext {
public:
    LoadContext(AcDbDatabase* db, KeptDocument* doc, TagReader& tags) : db(db), doc(doc), tags(tags)
    {
        DatabaseAccess::addObserver(*db, &changes);
    }
    ~LoadContext() { DatabaseAccess::removeObserver(*db, &changes); }
    LoadContext(const LoadContext&) = delete;
    LoadContext& operator=(const LoadContext&) = delete;

    AcDbDatabase* db;
    KeptDocument* doc;
    TagReader& tags;
    bool r12 = false;
    bool warnedR12 = false;
    std::vector<DxfWarning> warnings; // in the order they were met
    ReadRecord rr;

    AcDbObjectId currentTable; // TABLES: the table being read
    AcDbObjectId currentBlock; // BLOCKS: the block being read
    bool inBlocks = false;
    struct PendingInsert {
        AcDbObjectId insert;
        std::wstring block;
        std::uint64_t where;
    };
    std::vector<PendingInsert> inserts;
    std::unordered_map<std::wstring, AcDbObjectId> blocksByName; // upper-case names
    std::vector<std::pair<AcDbObjectId, std::uint64_t>> ownersToCheck;
    struct Entry {
        AcDbObjectId id;
        std::uint64_t where;
        std::string key;
    };
    std::vector<Entry> entriesToCheck; // dictionary entries, checked at the end
    // Objects changed by the reader after add() closed them (a block
    // reference given its block, a block record its BLOCK): the reader's
    // changes are none of the user's, so these are marked unmodified at the
    // end, without going over every object of the drawing.
    struct Changes : arx::DatabaseObserver {
        bool adding = false;
        std::vector<AcDbObjectId> ids;
        void objectModified(const AcDbDatabase*, const AcDbObject* obj) override
        {
            if (!adding)
                ids.push_back(obj->objectId());
        }
    } changes;
    // The model and paper space, looked up once per section: entities ask
    // for them one by one.
    AcDbObjectId modelSpace, paperSpace;
    void noteSpaces()
    {
        modelSpace = db->modelSpaceId();
        paperSpace = db->paperSpaceId();
    }

    // Notes a repair at `where` (a line or byte offset; 0: the file as a
    // whole) concerning the object of `handle` (0: none).
    void warn(DxfWarningCode code, std::uint64_t where, MessageArgs args = {}, std::uint64_t handle = 0);
    void read(const Schema& schema, const Record& record, const CustomTag& onCustom = {})
    {
        readAgainst(schema, record, rr, onCustom, r12);
        if (rr.dropped && !warnedR12) {
            warnedR12 = true;
            warn(DxfWarningCode::R12MarkersLeftOut, record.where);
        }
        lastPresenceMask = schema.presenceMask();
        m_lastHandleField = schema.handleField();
        reals.clear();
    }
    // The handle of the record last read as its text gives it; 0 for none.
    std::uint64_t recordHandle() const;
    // An angle read in degrees that the radians the database holds would not
    // give back exactly; kept in KeptTags::reals[slot] by add().
    void noteDegrees(std::size_t slot, double degrees);
    // Whether the degrees come back as read from the radians they give
    // (degreesFor), remembered per value: drawings repeat their angles.
    bool degreesComeBack(double degrees);
    std::vector<double> reals;
    std::uint64_t lastPresenceMask = 0; // of the schema last read against
    // The plane-to-world and world-to-plane matrices of a normal: those of
    // the last normal asked for are kept, since entities repeat theirs.
    // `identity`: the plan view's normal, whose matrices are the identity
    // (AcGeMatrix3d::setToPlaneToWorld gives exactly that for it).
    struct Planes {
        AcGeMatrix3d toWorld;
        AcGeMatrix3d toPlane;
        bool identity = false;
    };
    const Planes& planesOf(const AcGeVector3d& normal)
    {
        if (!m_planesKnown || std::memcmp(&m_planesNormal, &normal, sizeof normal) != 0) {
            m_planes.toWorld = AcGeMatrix3d::planeToWorld(normal);
            m_planes.toPlane = AcGeMatrix3d::worldToPlane(normal);
            m_planes.identity = normal.x == 0.0 && normal.y == 0.0 && normal.z > 0.0;
            m_planesNormal = normal;
            m_planesKnown = true;
        }
        return m_planes;
    }
    // A layer or style name as a wide string: entities take turns among the
    // same few, so the last few of each kind are kept, the oldest made over
    // for a new one.
    enum NameKind { kLayerName, kStyleName, kNameKinds };
    const std::wstring& wideName(NameKind kind, std::string_view utf8)
    {
        RecentNames& names = m_names[kind];
        for (auto& [from, to] : names.entries)
            if (from == utf8) // an unused entry stands for "", as it should
                return to;
        auto& [from, to] = names.entries[names.next];
        names.next = (names.next + 1) % names.entries.size();
        from.assign(utf8);
        to = wide(utf8);
        return to;
    }
    const Value& val(int field) const { return rr.values[static_cast<std::size_t>(field)]; }
    bool has(int field) const { return rr.values[static_cast<std::size_t>(field)].present; }
    // The id for a handle's text, made if not yet loaded; null for "0", empty
    // or text that is no handle.
    AcDbObjectId idFor(std::string_view hex);
    // Adds the object under the record's handle (field `handleField` of rr) to
    // the database, with kept tags from rr, and closes it. Missing, invalid
    // and duplicate handles get a fresh one (noted). Null on failure (the
    // object is deleted).
    AcDbObjectId add(AcDbObject* obj, int handleField, AcDbObjectId owner, const Record& record,
                     std::shared_ptr<KeptTags> kept = nullptr);
    std::shared_ptr<KeptTags> keptFromRecord();
    // One KeptTags for all entities whose kept tags hold only the same
    // presence bits; any other answered as given.
    std::shared_ptr<KeptTags> shared(std::shared_ptr<KeptTags> kept);
    // Reserves a handle kept outside any object (BLOCK, ENDBLK, SEQEND, ATTRIB);
    // answers the handle, fresh when the text is none.
    std::uint64_t reserve(std::string_view hex, std::uint64_t where, std::string_view type);
    // A handle for an object the reader names itself (one the file does not
    // name, or names with a handle taken): from the handseed up, past handles
    // already in the drawing. Should the file later name one of its own
    // objects with it, add() moves the reader's object on.
    std::uint64_t freshHandle();

private:
    std::uint64_t m_fresh = 0;
    std::unordered_set<std::uint64_t> m_madeHere; // handles freshHandle gave out
    int m_lastHandleField = -1;
    struct RecentNames {
        std::array<std::pair<std::string, std::wstring>, 4> entries;
        std::size_t next = 0;
    };
    std::array<RecentNames, kNameKinds> m_names;
    struct DegreesSeen {
        std::uint64_t bits = 0;
        bool known = false;
        bool same = false;
    };
    std::array<DegreesSeen, 2048> m_degreesSeen{};
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::shared_ptr<KeptTags>> m_presenceOnly;
    Planes m_planes;
    AcGeVector3d m_planesNormal;
    bool m_planesKnown = false;
};

class SaveContext {
public:
    SaveContext(AcDbDatabase* db, TagWriter& w) : db(db), w(w) {}
    AcDbDatabase* db;
    KeptDocument* doc = nullptr;
    // Parts of an object written beside it (see KeptDocument::partHandles).
    static constexpr std::uint32_t kBlockBegin = 0, kBlockEnd = 1, kSeqend = 2, kVertex = 3; // + index
    // The handle of such a part: as written before, else a fresh one.
    std::uint64_t partHandle(const AcDbObject* owner, std::uint32_t part);
    TagWriter& w;
    bool r12 = false;
    std::string version;
    // $HANDSEED to write: past every handle written and never below the seed
    // the file was read with. Objects the file does not carry (the block
    // records R12 has no room for) are left out, so that saving what was
    // saved writes the same seed.
    std::uint64_t seed = 0;
    std::vector<Value> values;
    // Writes the 0 tag and fills the object head: handle, owner, and for
    // entities layer and colour.
    std::vector<Value>& begin(std::string_view type, const Schema& schema, const AcDbObject* obj);
    void end(const Schema& schema, const AcDbObject* obj, const CustomWrite& onCustom = {});
    void endWith(const Schema& schema, const KeptTags* kept, const CustomWrite& onCustom = {});
    std::string handleOf(AcDbObjectId id) const;
    void raw(const RawRecord& r);
    // Degrees to write for an angle: as read while the object is unmodified
    // and still at that angle, else the shortest text that reads back.
    static double degreesOut(const AcDbObject* obj, std::size_t slot, double radians);
    void keptRecord(const KeptRecord& r, const Schema& schema, const std::vector<Value>& values);
};

// ---- the kinds ------------------------------------------------------------

// Entities: builds the entity of the record (a generic one for kinds the host
// does not model) and adds it under `owner`.
AcDbObjectId loadEntity(LoadContext& c, const Record& record, AcDbObjectId owner);
void saveEntity(SaveContext& c, const AcDbEntity* entity);

// Symbol tables: the TABLE head and the records of the nine known tables.
AcDbObjectId loadTableHead(LoadContext& c, const std::string& table, const Record& record);
AcDbObjectId loadTableRecord(LoadContext& c, const std::string& table, const Record& record);
void saveTables(SaveContext& c);
// The tables, layer "0" and the two spaces that entities need, for a file
// without them before its BLOCKS or ENTITIES (R12 may leave TABLES out).
// Unlike the database's addMissingDefaults it makes no named-object
// dictionary: the file's OBJECTS, read later, may bring its own.
void addMissingSpaces(LoadContext& c);
// BLOCK and ENDBLK around a block's entities.
AcDbObjectId loadBlockBegin(LoadContext& c, const Record& record);
void loadBlockEnd(LoadContext& c, const Record& record);
void saveBlocks(SaveContext& c);

// Objects: dictionaries, data tables, everything else kept.
AcDbObjectId loadObject(LoadContext& c, const Record& record);
void saveObject(SaveContext& c, const AcDbObject* obj);

// Header variables.
void loadHeaderVariable(LoadContext& c, const Record& record);
void saveHeader(SaveContext& c);

// The fields every entity's schema begins with, by position (entityHead());
// an object's schema begins with the first two (objectHead()).
enum HeadField : int { kHandle, kOwner, kEntityMarker, kLayer, kColor, kEntityHeadFields };
std::vector<Field> entityHead();
std::vector<Field> objectHead(int handleCode = 5);

} // namespace arx::dxf
