// What the selections know of one database's entities, kept current.
//
// A catalog holds, for each entity of the database that is not erased, what
// filters and window tests ask: its DXF name, its layer, its owner (the
// block table record) and its box, plus an R-tree over the boxes of the
// entities of each space. It is built from the database the first time a
// selection needs it and then follows the database's changes through an
// observer, so no selection scans or opens every entity.
//
// Shapes: a text is inside a window when its text box (the four corners of
// the rotated box the drawing database gives a text's extents from) is; any
// other entity when its extents box is. An entity without extents (an empty
// polyline, a kept kind without a known box) is never inside a window but
// is found by "X".
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "arx/database.h"
#include "spatialindex.h"

class AcDbEntity;

namespace arx::selection {

enum class SpaceKind { Model, Paper, Block };

struct EntityRecord {
    AcDbObjectId id;
    std::wstring dxfName;
    std::wstring layer;
    AcDbObjectId owner;
    bool hasBox = false;
    Box2 box;                         // in the owner's R-tree when hasBox
    bool rotated = false;             // corners differ from the box's
    std::array<Point2, 4> corners{};  // the shape, in order around it
};

class Catalog final : public arx::DatabaseObserver {
public:
    // The catalog of the database, built on first use.
    static Catalog& of(AcDbDatabase* db);
    // The catalog of the database if one has been built, else null.
    static Catalog* existing(const AcDbDatabase* db);

    explicit Catalog(AcDbDatabase* db);
    ~Catalog() override;
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    AcDbDatabase* database() const { return db_; }

    // Every record, by handle, in no order.
    const std::unordered_map<std::uint64_t, EntityRecord>& records() const { return records_; }
    const EntityRecord* find(std::uint64_t handle) const;
    // Every handle, in handle order.
    std::vector<std::uint64_t> handlesInOrder() const;
    // The handles of the entities on a layer, in handle order; the name is
    // compared folded (see foldCase). Null when none is on it.
    const std::set<std::uint64_t>* handlesOnLayer(const std::wstring& foldedLayer) const;

    // What kind of block record the owner is; answered from a cache that the
    // first question about an owner fills by opening the record.
    SpaceKind spaceOf(AcDbObjectId owner);

    // Handles of the entities of the space whose box meets or lies within the
    // query box, in no particular order.
    template <class Visit>
    void forEachCoveredBy(AcDbObjectId space, const Box2& query, Visit&& visit) const {
        auto it = trees_.find(space);
        if (it != trees_.end()) it->second.forEachCoveredBy(query, visit);
    }
    template <class Visit>
    void forEachIntersecting(AcDbObjectId space, const Box2& query, Visit&& visit) const {
        auto it = trees_.find(space);
        if (it != trees_.end()) it->second.forEachIntersecting(query, visit);
    }

    // DatabaseObserver.
    void objectAppended(const AcDbDatabase* db, const AcDbObject* obj) override;
    void objectModified(const AcDbDatabase* db, const AcDbObject* obj) override;
    void objectErased(const AcDbDatabase* db, const AcDbObject* obj, bool erased) override;
    void databaseToBeDestroyed(const AcDbDatabase* db) override;

private:
    void build();
    void put(const AcDbEntity* entity);
    // The record of an entity; false for an erased one.
    static bool describe(const AcDbEntity* entity, EntityRecord& record);
    void drop(std::uint64_t handle);

    AcDbDatabase* db_;
    std::unordered_map<std::uint64_t, EntityRecord> records_;
    std::unordered_map<std::wstring, std::set<std::uint64_t>> byLayer_;
    std::unordered_map<AcDbObjectId, SpatialIndex> trees_;
    std::unordered_map<AcDbObjectId, SpaceKind> spaces_;
};

// The shape of an entity as the window tests see it; false without extents.
bool shapeOf(const AcDbEntity* entity, Box2& box, std::array<Point2, 4>& corners, bool& rotated);

} // namespace arx::selection
