// What the selections know of one database's entities, kept current.
//
// A catalog holds, for each entity of the database that is not erased, what
// filters and polygon tests ask: its DXF name, its layer, its owner (the
// block table record) and its box, plus an R-tree over the boxes of the
// entities of each space and, per layer, its entities in handle order. It
// is built from the database the first time a selection needs it and then
// follows the database's changes through an observer, so no selection scans
// or opens every entity.
//
// Names are interned: a record points at its catalog's one copy of each DXF
// name and layer, so records stay small and a layer's entities are found
// without a search. Layers are told apart without regard to letter case, as
// the drawing's layer table does.
//
// Shapes: a text is inside a window when its text box (the four corners of
// the rotated box the drawing database gives a text's extents from) is; any
// other entity when its extents box is. An entity without extents (an empty
// polyline, a kept kind without a known box) is never inside a window but
// is found by "X".
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "arx/database.h"
#include "db/access.h"
#include "spatialindex.h"

class AcDbEntity;

namespace arx::selection {

enum class SpaceKind { Model, Paper, Block };

struct EntityRecord;

// One layer of the catalog: its name as first met, and its entities.
struct LayerEntry {
    std::wstring name;
    std::map<std::uint64_t, const EntityRecord*> members; // by handle
};

struct EntityRecord {
    AcDbObjectId id;
    std::uint64_t handle = 0;
    const std::wstring* dxfName = nullptr; // interned, never null
    LayerEntry* layer = nullptr;           // never null
    AcDbObjectId owner;
    bool hasBox = false;
    Box2 box;                        // in the owner's R-tree when hasBox
    bool rotated = false;            // corners differ from the box's
    std::array<Point2, 4> corners{}; // the shape, in order around it

    const std::wstring& layerName() const { return layer->name; }
};

class Catalog final : public arx::DatabaseObserver {
public:
    // The catalog of the database, built on first use.
    static Catalog& of(AcDbDatabase* db);
    // The catalog of the database if one has been built, else null.
    static Catalog* existing(const AcDbDatabase* db);
    // The catalog of the database with this serial if one has been built,
    // else null; the catalog asked for last is answered without a search.
    static Catalog* existingBySerial(std::uint64_t serial);

    explicit Catalog(AcDbDatabase* db);
    ~Catalog() override;
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    AcDbDatabase* database() const { return m_db; }

    const EntityRecord* find(std::uint64_t handle) const;
    std::size_t size() const { return m_records.size(); }
    // Every record, in handle order.
    std::vector<const EntityRecord*> inOrder() const;
    // The entities on a layer (named in any letter case), in handle order;
    // null when none is on it.
    const std::map<std::uint64_t, const EntityRecord*>* onLayer(std::wstring_view layer) const;

    // What kind of block record the owner is; answered from a cache that the
    // first question about an owner fills by opening the record.
    SpaceKind spaceOf(AcDbObjectId owner);
    // The block table record of the current space: model space when tile
    // mode is on, else paper space.
    AcDbObjectId currentSpace();

    // The records of the space whose box lies within (covered) or meets
    // (intersecting) the query box, in no particular order.
    template <class Visit>
    void forEachCoveredBy(AcDbObjectId space, const Box2& query, Visit&& visit) const
    {
        auto it = m_trees.find(space);
        if (it != m_trees.end())
            it->second.forEachCoveredBy(query, visit);
    }
    template <class Visit>
    void forEachIntersecting(AcDbObjectId space, const Box2& query, Visit&& visit) const
    {
        auto it = m_trees.find(space);
        if (it != m_trees.end())
            it->second.forEachIntersecting(query, visit);
    }

    // DatabaseObserver.
    void objectAppended(const AcDbDatabase* db, const AcDbObject* obj) override;
    void objectModified(const AcDbDatabase* db, const AcDbObject* obj) override;
    void objectErased(const AcDbDatabase* db, const AcDbObject* obj, bool erased) override;
    void databaseToBeDestroyed(const AcDbDatabase* db) override;

private:
    // Hashing of names looked up by view, so a lookup makes no string.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::wstring_view s) const { return std::hash<std::wstring_view>{}(s); }
    };
    using NameSet = std::unordered_set<std::wstring, NameHash, std::equal_to<>>;
    using LayerMap = std::unordered_map<std::wstring, std::unique_ptr<LayerEntry>, NameHash, std::equal_to<>>;
    using AliasMap = std::unordered_map<std::wstring, LayerEntry*, NameHash, std::equal_to<>>;

    void build();
    void put(const AcDbEntity* entity);
    // Fills the record of an entity (all but its layer's member entry);
    // false for an erased one.
    [[nodiscard]] bool describe(const AcDbEntity* entity, EntityRecord& record);
    void drop(std::uint64_t handle);
    const std::wstring* internDxfName(std::wstring_view name);
    LayerEntry* internLayer(std::wstring_view name);

    AcDbDatabase* m_db;
    std::unordered_map<std::uint64_t, EntityRecord> m_records;
    NameSet m_dxfNames;
    LayerMap m_layers;     // by folded name
    AliasMap m_layerAlias; // by each spelling met, to its entry
    std::unordered_map<AcDbObjectId, SpatialIndex> m_trees;
    std::unordered_map<AcDbObjectId, SpaceKind> m_spaces;
    AcDbObjectId m_modelSpace;
};

// The shape of an entity as the selection polygon sees it; false without extents.
[[nodiscard]] bool shapeOf(const AcDbEntity* entity, Box2& box, std::array<Point2, 4>& corners, bool& rotated);

} // namespace arx::selection
