// Catalogs of databases: built once by opening each entity, then kept
// current by the database's change notices.
#include "catalog.h"

#include <algorithm>
#include <utility>

#include "arx/dbents.h"
#include "arx/symtab.h"
#include "arx/wstr.h"
#include "wildcard.h"

namespace arx::selection {

namespace {

struct Registry {
    std::unordered_map<const AcDbDatabase*, std::unique_ptr<Catalog>> live;
    // Catalogs of databases being destroyed: their notice arrives while the
    // database walks its observers, so they are deleted at the next lookup.
    std::vector<std::unique_ptr<Catalog>> retired;
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

Catalog& Catalog::of(AcDbDatabase* db) {
    Registry& r = registry();
    r.retired.clear();
    auto it = r.live.find(db);
    if (it == r.live.end()) it = r.live.emplace(db, std::make_unique<Catalog>(db)).first;
    return *it->second;
}

Catalog* Catalog::existing(const AcDbDatabase* db) {
    auto& live = registry().live;
    auto it = live.find(db);
    return it == live.end() ? nullptr : it->second.get();
}

Catalog::Catalog(AcDbDatabase* db) : db_(db) {
    db_->addObserver(this);
    build();
}

Catalog::~Catalog() {
    if (db_ != nullptr) db_->removeObserver(this);
}

void Catalog::build() {
    std::unordered_map<AcDbObjectId, std::vector<SpatialIndex::Value>> boxes;
    std::vector<AcDbObjectId> ids = db_->objectIds(false);
    records_.reserve(ids.size());
    for (const AcDbObjectId& id : ids) {
        AcDbEntity* entity = nullptr;
        if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) continue;
        EntityRecord record;
        std::uint64_t handle = entity->handle().value();
        bool live = describe(entity, record);
        entity->close();
        if (!live) continue;
        if (record.hasBox && !record.owner.isNull()) boxes[record.owner].emplace_back(record.box, handle);
        byLayer_[foldCase(record.layer)].insert(handle);
        records_.emplace(handle, std::move(record));
    }
    for (auto& [owner, values] : boxes) trees_.emplace(owner, SpatialIndex(values));
}

const EntityRecord* Catalog::find(std::uint64_t handle) const {
    auto it = records_.find(handle);
    return it == records_.end() ? nullptr : &it->second;
}

std::vector<std::uint64_t> Catalog::handlesInOrder() const {
    std::vector<std::uint64_t> handles;
    handles.reserve(records_.size());
    for (const auto& entry : records_) handles.push_back(entry.first);
    std::sort(handles.begin(), handles.end());
    return handles;
}

const std::set<std::uint64_t>* Catalog::handlesOnLayer(const std::wstring& foldedLayer) const {
    auto it = byLayer_.find(foldedLayer);
    return it == byLayer_.end() || it->second.empty() ? nullptr : &it->second;
}

bool shapeOf(const AcDbEntity* entity, Box2& box, std::array<Point2, 4>& corners, bool& rotated) {
    if (const AcDbText* text = AcDbText::cast(entity)) {
        AcGePoint3d p[4];
        if (text->getBoundingPoints(p) != Acad::eOk) return false;
        double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (int i = 0; i < 4; ++i) {
            corners[static_cast<std::size_t>(i)] = Point2(p[i].x, p[i].y);
            x0 = std::min(x0, p[i].x);
            x1 = std::max(x1, p[i].x);
            y0 = std::min(y0, p[i].y);
            y1 = std::max(y1, p[i].y);
        }
        box = Box2(Point2(x0, y0), Point2(x1, y1));
        rotated = !((p[0].x == p[3].x && p[0].y == p[1].y) || (p[0].x == p[1].x && p[0].y == p[3].y));
        return true;
    }
    AcDbExtents extents;
    if (entity->getGeomExtents(extents) != Acad::eOk) return false;
    const AcGePoint3d& lo = extents.minPoint();
    const AcGePoint3d& hi = extents.maxPoint();
    if (lo.x > hi.x || lo.y > hi.y) return false;
    box = Box2(Point2(lo.x, lo.y), Point2(hi.x, hi.y));
    corners = {Point2(lo.x, lo.y), Point2(hi.x, lo.y), Point2(hi.x, hi.y), Point2(lo.x, hi.y)};
    rotated = false;
    return true;
}

bool Catalog::describe(const AcDbEntity* entity, EntityRecord& record) {
    if (entity->isErased()) return false;
    const ACHAR* dxf = dxfNameOf(entity);
    record.id = entity->objectId();
    record.dxfName = dxf != nullptr ? dxf : L"";
    record.layer = entity->layer();
    record.owner = entity->ownerId();
    record.hasBox = shapeOf(entity, record.box, record.corners, record.rotated);
    return true;
}

void Catalog::put(const AcDbEntity* entity) {
    std::uint64_t handle = entity->handle().value();
    drop(handle);
    EntityRecord record;
    if (!describe(entity, record)) return;
    if (record.hasBox && !record.owner.isNull()) trees_[record.owner].insert(record.box, handle);
    byLayer_[foldCase(record.layer)].insert(handle);
    records_.emplace(handle, std::move(record));
}

void Catalog::drop(std::uint64_t handle) {
    auto it = records_.find(handle);
    if (it == records_.end()) return;
    const EntityRecord& record = it->second;
    if (record.hasBox && !record.owner.isNull()) {
        auto tree = trees_.find(record.owner);
        if (tree != trees_.end()) tree->second.remove(record.box, handle);
    }
    auto layer = byLayer_.find(foldCase(record.layer));
    if (layer != byLayer_.end()) layer->second.erase(handle);
    records_.erase(it);
}

SpaceKind Catalog::spaceOf(AcDbObjectId owner) {
    auto it = spaces_.find(owner);
    if (it != spaces_.end()) return it->second;
    SpaceKind kind = SpaceKind::Block;
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, owner, AcDb::kForRead) == Acad::eOk) {
        if (_wcsicmp(record->getName(), ACDB_MODEL_SPACE) == 0) {
            kind = SpaceKind::Model;
        } else if (record->isLayout()) {
            kind = SpaceKind::Paper;
        }
        record->close();
        spaces_.emplace(owner, kind);
    }
    return kind;
}

void Catalog::objectAppended(const AcDbDatabase*, const AcDbObject* obj) {
    if (const AcDbEntity* entity = AcDbEntity::cast(obj)) put(entity);
}

void Catalog::objectModified(const AcDbDatabase*, const AcDbObject* obj) {
    if (const AcDbEntity* entity = AcDbEntity::cast(obj)) put(entity);
}

void Catalog::objectErased(const AcDbDatabase*, const AcDbObject* obj, bool erased) {
    const AcDbEntity* entity = AcDbEntity::cast(obj);
    if (entity == nullptr) return;
    if (erased) {
        drop(entity->handle().value());
    } else {
        put(entity);
    }
}

void Catalog::databaseToBeDestroyed(const AcDbDatabase* db) {
    Registry& r = registry();
    auto it = r.live.find(db);
    db_ = nullptr;
    records_.clear();
    byLayer_.clear();
    trees_.clear();
    spaces_.clear();
    if (it != r.live.end()) {
        r.retired.push_back(std::move(it->second));
        r.live.erase(it);
    }
}

} // namespace arx::selection
