// Catalogs of databases: built once by opening each entity, then kept
// current by the database's change notices.
#include "catalog.h"

#include <algorithm>
#include <utility>

#include "arx/dbents.h"
#include "arx/symtab.h"
#include "arx/wstr.h"
#include "db/access.h"
#include "wildcard.h"

namespace arx::selection {

namespace {

struct Registry {
    std::unordered_map<const AcDbDatabase*, std::unique_ptr<Catalog>> live;
    // The catalog asked for last: selections come in runs on one drawing.
    Catalog* last = nullptr;
    // Catalogs of databases being destroyed: their notice arrives while the
    // database walks its observers, so they are deleted at the next lookup.
    std::vector<std::unique_ptr<Catalog>> retired;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

Catalog& Catalog::of(AcDbDatabase* db)
{
    Registry& r = registry();
    if (!r.retired.empty())
        r.retired.clear();
    if (r.last != nullptr && r.last->m_db == db)
        return *r.last;
    auto it = r.live.find(db);
    if (it == r.live.end())
        it = r.live.emplace(db, std::make_unique<Catalog>(db)).first;
    r.last = it->second.get();
    return *r.last;
}

Catalog* Catalog::existing(const AcDbDatabase* db)
{
    auto& live = registry().live;
    auto it = live.find(db);
    return it == live.end() ? nullptr : it->second.get();
}

Catalog* Catalog::existingBySerial(std::uint64_t serial)
{
    Registry& r = registry();
    if (r.last != nullptr && r.last->m_db != nullptr && arx::db::DatabaseAccess::serial(*r.last->m_db) == serial)
        return r.last;
    AcDbDatabase* db = arx::databaseBySerial(serial);
    return db == nullptr ? nullptr : existing(db);
}

Catalog::Catalog(AcDbDatabase* db) : m_db(db)
{
    arx::db::DatabaseAccess::addObserver(*m_db, this);
    build();
}

Catalog::~Catalog()
{
    if (m_db != nullptr)
        arx::db::DatabaseAccess::removeObserver(*m_db, this);
}

const std::wstring* Catalog::internDxfName(std::wstring_view name)
{
    auto it = m_dxfNames.find(name);
    if (it == m_dxfNames.end())
        it = m_dxfNames.emplace(name).first;
    return &*it;
}

LayerEntry* Catalog::internLayer(std::wstring_view name)
{
    // Most entities spell their layer as the ones before them did: one
    // lookup by the name as written, no folding.
    auto alias = m_layerAlias.find(name);
    if (alias != m_layerAlias.end())
        return alias->second;
    std::wstring folded = foldCase(name);
    auto it = m_layers.find(folded);
    if (it == m_layers.end()) {
        auto entry = std::make_unique<LayerEntry>();
        entry->name = std::wstring(name);
        it = m_layers.emplace(std::move(folded), std::move(entry)).first;
    }
    m_layerAlias.emplace(std::wstring(name), it->second.get());
    return it->second.get();
}

void Catalog::build()
{
    std::unordered_map<AcDbObjectId, std::vector<SpatialIndex::Value>> boxes;
    std::vector<AcDbObjectId> ids = arx::db::DatabaseAccess::objectIds(*m_db, false);
    m_records.reserve(ids.size());
    m_modelSpace = m_db->modelSpaceId();
    for (const AcDbObjectId& id : ids) {
        AcDbEntity* entity = nullptr;
        if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk)
            continue;
        EntityRecord record;
        bool live = describe(entity, record);
        entity->close();
        if (!live)
            continue;
        auto [it, added] = m_records.emplace(record.handle, record);
        if (!added)
            continue;
        const EntityRecord* stored = &it->second;
        if (stored->hasBox && !stored->owner.isNull())
            boxes[stored->owner].emplace_back(stored->box, stored);
        stored->layer->members.emplace_hint(stored->layer->members.end(), stored->handle, stored);
    }
    for (auto& [owner, values] : boxes)
        m_trees.emplace(owner, SpatialIndex(values));
}

const EntityRecord* Catalog::find(std::uint64_t handle) const
{
    auto it = m_records.find(handle);
    return it == m_records.end() ? nullptr : &it->second;
}

std::vector<const EntityRecord*> Catalog::inOrder() const
{
    std::vector<const EntityRecord*> all;
    all.reserve(m_records.size());
    for (const auto& entry : m_records)
        all.push_back(&entry.second);
    std::sort(all.begin(), all.end(),
              [](const EntityRecord* a, const EntityRecord* b) { return a->handle < b->handle; });
    return all;
}

const std::map<std::uint64_t, const EntityRecord*>* Catalog::onLayer(std::wstring_view layer) const
{
    auto alias = m_layerAlias.find(layer);
    const LayerEntry* entry = nullptr;
    if (alias != m_layerAlias.end()) {
        entry = alias->second;
    } else {
        auto it = m_layers.find(foldCase(layer));
        if (it != m_layers.end())
            entry = it->second.get();
    }
    return entry == nullptr || entry->members.empty() ? nullptr : &entry->members;
}

AcDbObjectId Catalog::currentSpace()
{
    // Model space's record never changes; paper space follows the layout.
    if (m_db->tilemode()) {
        if (m_modelSpace.isNull())
            m_modelSpace = m_db->modelSpaceId();
        return m_modelSpace;
    }
    return m_db->paperSpaceId();
}

bool shapeOf(const AcDbEntity* entity, Box2& box, std::array<Point2, 4>& corners, bool& rotated)
{
    if (const AcDbText* text = AcDbText::cast(entity)) {
        AcGePoint3d p[4];
        if (text->getBoundingPoints(p) != Acad::eOk)
            return false;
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
    if (entity->getGeomExtents(extents) != Acad::eOk)
        return false;
    const AcGePoint3d& lo = extents.minPoint();
    const AcGePoint3d& hi = extents.maxPoint();
    if (lo.x > hi.x || lo.y > hi.y)
        return false;
    box = Box2(Point2(lo.x, lo.y), Point2(hi.x, hi.y));
    corners = {Point2(lo.x, lo.y), Point2(hi.x, lo.y), Point2(hi.x, hi.y), Point2(lo.x, hi.y)};
    rotated = false;
    return true;
}

bool Catalog::describe(const AcDbEntity* entity, EntityRecord& record)
{
    if (entity->isErased())
        return false;
    const ACHAR* dxf = dxfNameOf(entity);
    record.id = entity->objectId();
    record.handle = entity->handle().value();
    record.dxfName = internDxfName(dxf != nullptr ? dxf : L"");
    record.layer = internLayer(entity->layer());
    record.owner = entity->ownerId();
    record.hasBox = shapeOf(entity, record.box, record.corners, record.rotated);
    return true;
}

void Catalog::put(const AcDbEntity* entity)
{
    drop(entity->handle().value());
    EntityRecord record;
    if (!describe(entity, record))
        return;
    auto [it, added] = m_records.emplace(record.handle, record);
    if (!added)
        return;
    const EntityRecord* stored = &it->second;
    if (stored->hasBox && !stored->owner.isNull())
        m_trees[stored->owner].insert(stored->box, stored);
    stored->layer->members.emplace(stored->handle, stored);
}

void Catalog::drop(std::uint64_t handle)
{
    auto it = m_records.find(handle);
    if (it == m_records.end())
        return;
    const EntityRecord& record = it->second;
    if (record.hasBox && !record.owner.isNull()) {
        auto tree = m_trees.find(record.owner);
        if (tree != m_trees.end())
            tree->second.remove(record.box, &record);
    }
    record.layer->members.erase(handle);
    m_records.erase(it);
}

SpaceKind Catalog::spaceOf(AcDbObjectId owner)
{
    auto it = m_spaces.find(owner);
    if (it != m_spaces.end())
        return it->second;
    SpaceKind kind = SpaceKind::Block;
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, owner, AcDb::kForRead) == Acad::eOk) {
        if (_wcsicmp(record->getName(), ACDB_MODEL_SPACE) == 0) {
            kind = SpaceKind::Model;
        } else if (record->isLayout()) {
            kind = SpaceKind::Paper;
        }
        record->close();
        m_spaces.emplace(owner, kind);
    }
    return kind;
}

void Catalog::objectAppended(const AcDbDatabase*, const AcDbObject* obj)
{
    if (const AcDbEntity* entity = AcDbEntity::cast(obj))
        put(entity);
}

void Catalog::objectModified(const AcDbDatabase*, const AcDbObject* obj)
{
    if (const AcDbEntity* entity = AcDbEntity::cast(obj))
        put(entity);
}

void Catalog::objectErased(const AcDbDatabase*, const AcDbObject* obj, bool erased)
{
    const AcDbEntity* entity = AcDbEntity::cast(obj);
    if (entity == nullptr)
        return;
    if (erased) {
        drop(entity->handle().value());
    } else {
        put(entity);
    }
}

void Catalog::databaseToBeDestroyed(const AcDbDatabase* db)
{
    Registry& r = registry();
    auto it = r.live.find(db);
    if (r.last == this)
        r.last = nullptr;
    m_db = nullptr;
    m_trees.clear();
    m_records.clear();
    m_layerAlias.clear();
    m_layers.clear();
    m_dxfNames.clear();
    m_spaces.clear();
    if (it != r.live.end()) {
        r.retired.push_back(std::move(it->second));
        r.live.erase(it);
    }
}

} // namespace arx::selection
