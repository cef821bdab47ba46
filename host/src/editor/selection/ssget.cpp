// acedSSGet: the selection methods over the catalog of the working drawing.
//
// Results come in handle order (the order the entities were added to the
// drawing), whatever the method, so a selection gives the same order every
// time; interactive selection keeps the order of the picks.
#include "arx/ssget.h"
#include "db/access.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "catalog.h"
#include "filter.h"
#include "interactive.h"
#include "mode.h"
#include "polygon.h"
#include "settable.h"
#include "workingdatabase.h"

namespace arx::selection {

namespace {

std::int64_t serialOf(AcDbDatabase* db) { return static_cast<std::int64_t>(arx::db::DatabaseAccess::serial(*db)); }

EntityFacts factsOf(const EntityRecord& r) { return {*r.dxfName, r.layerName()}; }

// A filter looks only at an entity's DXF name and layer, both interned by
// the catalog: within one selection the answer for a pair is asked once.
class FilterMemo {
public:
    explicit FilterMemo(const Filter& filter) : m_filter(filter) {}
    bool accepts(const EntityRecord& r)
    {
        if (m_filter.acceptsAll())
            return true;
        for (std::size_t i = 0; i < m_count; ++i) {
            if (m_seen[i].dxfName == r.dxfName && m_seen[i].layer == r.layer)
                return m_seen[i].accepted;
        }
        bool accepted = m_filter.accepts(factsOf(r));
        if (m_count < m_seen.size())
            m_seen[m_count++] = {r.dxfName, r.layer, accepted};
        return accepted;
    }

private:
    struct Seen {
        const std::wstring* dxfName;
        const LayerEntry* layer;
        bool accepted;
    };
    const Filter& m_filter;
    std::array<Seen, 16> m_seen{};
    std::size_t m_count = 0;
};

std::vector<Point2> pointsFromList(const resbuf* list)
{
    std::vector<Point2> points;
    std::size_t n = 0;
    for (const resbuf* rb = list; rb != nullptr; rb = rb->rbnext)
        ++n;
    points.reserve(n);
    for (const resbuf* rb = list; rb != nullptr; rb = rb->rbnext) {
        if (rb->restype != RT3DPOINT && rb->restype != RTPOINT)
            return {};
        points.emplace_back(rb->resval.rpoint[0], rb->resval.rpoint[1]);
    }
    return points;
}

std::vector<Point2> rectangle(const double* a, const double* b)
{
    double x0 = std::min(a[0], b[0]), x1 = std::max(a[0], b[0]);
    double y0 = std::min(a[1], b[1]), y1 = std::max(a[1], b[1]);
    return {Point2(x0, y0), Point2(x1, y0), Point2(x1, y1), Point2(x0, y1)};
}

// The entities of the space inside (window) or meeting (crossing) the
// polygon that the filter accepts, in handle order.
std::vector<std::uint64_t> inPolygon(Catalog& catalog, AcDbObjectId space, const SelectionPolygon& polygon,
                                     bool crossing, const Filter& filter)
{
    std::vector<std::uint64_t> found;
    if (!polygon.valid())
        return found;
    found.reserve(16);
    FilterMemo memo(filter);
    auto consider = [&](const EntityRecord* r) {
        if (!memo.accepts(*r))
            return;
        bool hit = crossing ? polygon.meetsShape(r->corners)
                            : (polygon.isAxisRectangle() && !r->rotated) || polygon.containsShape(r->corners);
        if (hit)
            found.push_back(r->handle);
    };
    if (crossing) {
        catalog.forEachIntersecting(space, polygon.bounds(), consider);
    } else {
        catalog.forEachCoveredBy(space, polygon.bounds(), consider);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::uint64_t> everything(Catalog& catalog, const Filter& filter)
{
    std::vector<std::uint64_t> found;
    // Entities of one owner come in runs; its kind is asked once per run.
    AcDbObjectId lastOwner;
    bool lastInSpace = false;
    FilterMemo memo(filter);
    auto consider = [&](const EntityRecord* record) {
        if (record->owner.isNull() || !memo.accepts(*record))
            return;
        if (record->owner != lastOwner) {
            lastOwner = record->owner;
            lastInSpace = catalog.spaceOf(record->owner) != SpaceKind::Block;
        }
        if (lastInSpace)
            found.push_back(record->handle);
    };
    // A filter that names one layer is answered from that layer's entities.
    std::wstring layer;
    if (filter.requiredLayer(layer)) {
        if (const auto* members = catalog.onLayer(layer)) {
            found.reserve(members->size());
            for (const auto& [handle, record] : *members)
                consider(record);
        }
    } else {
        for (const EntityRecord* record : catalog.inOrder())
            consider(record);
    }
    return found;
}

std::vector<std::uint64_t> last(Catalog& catalog, AcDbObjectId space, const Filter& filter)
{
    std::vector<const EntityRecord*> records = catalog.inOrder();
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if ((*it)->owner == space) {
            if (filter.accepts(factsOf(**it)))
                return {(*it)->handle};
            break;
        }
    }
    return {};
}

// The entity of the space under a point: of those whose shape holds it
// (borders included) and the filter takes, the last drawn.
std::vector<std::uint64_t> underPoint(Catalog& catalog, AcDbObjectId space, const double* at, const Filter& filter)
{
    const Point2 p(at[0], at[1]);
    std::uint64_t best = 0;
    catalog.forEachIntersecting(space, Box2(p, p), [&](const EntityRecord* r) {
        if (r->handle > best && filter.accepts(factsOf(*r)) && shapeHolds(r->corners, p))
            best = r->handle;
    });
    if (best == 0)
        return {};
    return {best};
}

std::vector<std::uint64_t> previous(Catalog& catalog, AcDbDatabase* db, const Filter& filter)
{
    std::vector<std::uint64_t> found;
    for (const EntityKey& key : SetTable::instance().previous()) {
        if (key.database != serialOf(db))
            continue;
        const EntityRecord* r = catalog.find(static_cast<std::uint64_t>(key.handle));
        if (r != nullptr && filter.accepts(factsOf(*r)))
            found.push_back(static_cast<std::uint64_t>(key.handle));
    }
    return found;
}

} // namespace

} // namespace arx::selection

int acedSSGet(const wchar_t* modeText, const void* pt1, const void* pt2, const resbuf* filterList, ads_name ss)
{
    using namespace arx::selection;
    if (ss == nullptr)
        return RTERROR;
    Mode mode;
    if (!parseMode(modeText, mode))
        return RTERROR;
    // No mode string with a point: a pick at the point, as the platform does.
    if (modeText == nullptr && pt1 != nullptr)
        mode.method = Method::Point;
    static FilterCache filters;
    std::shared_ptr<const Filter> compiled = filters.compile(filterList);
    if (compiled == nullptr)
        return RTERROR;
    const Filter& filter = *compiled;
    AcDbDatabase* db = workingDatabase();
    if (db == nullptr)
        return RTERROR;
    Catalog& catalog = Catalog::of(db);
    AcDbObjectId space = catalog.currentSpace();

    std::vector<std::uint64_t> handles;
    switch (mode.method) {
    case Method::All: handles = everything(catalog, filter); break;
    case Method::Window:
    case Method::Crossing:
        if (pt1 == nullptr || pt2 == nullptr)
            return RTERROR;
        handles =
            inPolygon(catalog, space,
                      SelectionPolygon(rectangle(static_cast<const double*>(pt1), static_cast<const double*>(pt2))),
                      mode.method == Method::Crossing, filter);
        break;
    case Method::WindowPolygon:
    case Method::CrossingPolygon: {
        std::vector<Point2> points = pointsFromList(static_cast<const resbuf*>(pt1));
        if (points.size() < 3)
            return RTERROR;
        handles = inPolygon(catalog, space, SelectionPolygon(std::move(points)), mode.method == Method::CrossingPolygon,
                            filter);
        break;
    }
    case Method::Last: handles = last(catalog, space, filter); break;
    case Method::Previous: handles = previous(catalog, db, filter); break;
    case Method::Implied: break;
    case Method::Point: handles = underPoint(catalog, space, static_cast<const double*>(pt1), filter); break;
    case Method::Interactive: {
        InteractiveRequest request;
        request.mode = mode;
        if (mode.prompts && pt1 != nullptr) {
            auto prompts = static_cast<const wchar_t* const*>(pt1);
            if (prompts[0] != nullptr)
                request.selectPrompt = prompts[0];
            if (prompts[1] != nullptr)
                request.removePrompt = prompts[1];
        }
        if (mode.keywords && pt2 != nullptr)
            request.keywords = static_cast<const wchar_t*>(pt2);
        int result = selectInteractively(catalog, space, filter, request, handles);
        if (result != RTNORM)
            return result;
        break;
    }
    }
    if (handles.empty())
        return RTERROR;

    std::vector<EntityKey> members;
    members.reserve(handles.size());
    for (std::uint64_t h : handles)
        members.push_back({serialOf(db), static_cast<std::int64_t>(h)});
    SetTable::instance().setPrevious(members);
    SetTable::instance().create(std::move(members), ss);
    return RTNORM;
}
