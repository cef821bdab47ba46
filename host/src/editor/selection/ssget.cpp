// acedSSGet: the selection methods over the catalog of the working drawing.
//
// Results come in handle order (the order the entities were added to the
// drawing), whatever the method, so a selection gives the same order every
// time; interactive selection keeps the order of the picks.
#include "arx/ssget.h"

#include <algorithm>
#include <vector>

#include "catalog.h"
#include "context.h"
#include "filter.h"
#include "interactive.h"
#include "mode.h"
#include "settable.h"
#include "windowtest.h"

namespace arx::selection {

namespace {

std::int64_t serialOf(AcDbDatabase* db) { return static_cast<std::int64_t>(db->serial()); }

EntityFacts factsOf(const EntityRecord& r) { return {r.dxfName, r.layer}; }

std::vector<Point2> pointsFromList(const resbuf* list) {
    std::vector<Point2> points;
    for (const resbuf* rb = list; rb != nullptr; rb = rb->rbnext) {
        if (rb->restype != RT3DPOINT && rb->restype != RTPOINT) return {};
        points.emplace_back(rb->resval.rpoint[0], rb->resval.rpoint[1]);
    }
    return points;
}

std::vector<Point2> rectangle(const double* a, const double* b) {
    double x0 = std::min(a[0], b[0]), x1 = std::max(a[0], b[0]);
    double y0 = std::min(a[1], b[1]), y1 = std::max(a[1], b[1]);
    return {Point2(x0, y0), Point2(x1, y0), Point2(x1, y1), Point2(x0, y1)};
}

// The entities of the space inside (window) or meeting (crossing) the
// polygon that the filter accepts, in handle order.
std::vector<std::uint64_t> inPolygon(Catalog& catalog, AcDbObjectId space, const SelectionPolygon& polygon,
                                     bool crossing, const Filter& filter) {
    std::vector<std::uint64_t> found;
    if (!polygon.valid()) return found;
    auto consider = [&](std::uint64_t handle) {
        const EntityRecord* r = catalog.find(handle);
        if (r == nullptr || !filter.accepts(factsOf(*r))) return;
        bool hit = crossing ? polygon.meetsShape(r->corners)
                            : (polygon.isAxisRectangle() && !r->rotated) || polygon.containsShape(r->corners);
        if (hit) found.push_back(handle);
    };
    if (crossing) {
        catalog.forEachIntersecting(space, polygon.bounds(), consider);
    } else {
        catalog.forEachCoveredBy(space, polygon.bounds(), consider);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::uint64_t> everything(Catalog& catalog, const Filter& filter) {
    std::vector<std::uint64_t> found;
    auto consider = [&](std::uint64_t handle) {
        const EntityRecord* record = catalog.find(handle);
        if (record == nullptr || record->owner.isNull() || !filter.accepts(factsOf(*record))) return;
        if (catalog.spaceOf(record->owner) == SpaceKind::Block) return;
        found.push_back(handle);
    };
    // A filter that names one layer is answered from that layer's entities.
    std::wstring layer;
    if (filter.requiredLayer(layer)) {
        if (const auto* handles = catalog.handlesOnLayer(layer)) {
            for (std::uint64_t h : *handles) consider(h);
        }
    } else {
        for (std::uint64_t h : catalog.handlesInOrder()) consider(h);
    }
    return found;
}

std::vector<std::uint64_t> last(Catalog& catalog, AcDbObjectId space, const Filter& filter) {
    std::vector<std::uint64_t> handles = catalog.handlesInOrder();
    for (auto it = handles.rbegin(); it != handles.rend(); ++it) {
        const EntityRecord* record = catalog.find(*it);
        if (record->owner == space) {
            if (filter.accepts(factsOf(*record))) return {*it};
            break;
        }
    }
    return {};
}

std::vector<std::uint64_t> previous(Catalog& catalog, AcDbDatabase* db, const Filter& filter) {
    std::vector<std::uint64_t> found;
    for (const EntityKey& key : SetTable::instance().previous()) {
        if (key.database != serialOf(db)) continue;
        const EntityRecord* r = catalog.find(static_cast<std::uint64_t>(key.handle));
        if (r != nullptr && filter.accepts(factsOf(*r))) found.push_back(static_cast<std::uint64_t>(key.handle));
    }
    return found;
}

} // namespace

} // namespace arx::selection

int acedSSGet(const wchar_t* modeText, const void* pt1, const void* pt2, const resbuf* filterList, ads_name ss) {
    using namespace arx::selection;
    if (ss == nullptr) return RTERROR;
    Mode mode;
    if (!parseMode(modeText, mode)) return RTERROR;
    Filter filter;
    if (!filter.compile(filterList)) return RTERROR;
    AcDbDatabase* db = workingDatabase();
    if (db == nullptr) return RTERROR;
    Catalog& catalog = Catalog::of(db);
    AcDbObjectId space = currentSpace(db);

    std::vector<std::uint64_t> handles;
    switch (mode.method) {
    case Method::All:
        handles = everything(catalog, filter);
        break;
    case Method::Window:
    case Method::Crossing:
        if (pt1 == nullptr || pt2 == nullptr) return RTERROR;
        handles = inPolygon(catalog, space,
                            SelectionPolygon(rectangle(static_cast<const double*>(pt1), static_cast<const double*>(pt2))),
                            mode.method == Method::Crossing, filter);
        break;
    case Method::WindowPolygon:
    case Method::CrossingPolygon: {
        std::vector<Point2> points = pointsFromList(static_cast<const resbuf*>(pt1));
        if (points.size() < 3) return RTERROR;
        handles = inPolygon(catalog, space, SelectionPolygon(std::move(points)),
                            mode.method == Method::CrossingPolygon, filter);
        break;
    }
    case Method::Last:
        handles = last(catalog, space, filter);
        break;
    case Method::Previous:
        handles = previous(catalog, db, filter);
        break;
    case Method::Implied:
        break;
    case Method::Interactive: {
        InteractiveRequest request;
        request.mode = mode;
        if (mode.prompts && pt1 != nullptr) {
            auto prompts = static_cast<const wchar_t* const*>(pt1);
            if (prompts[0] != nullptr) request.selectPrompt = prompts[0];
            if (prompts[1] != nullptr) request.removePrompt = prompts[1];
        }
        if (mode.keywords && pt2 != nullptr) request.keywords = static_cast<const wchar_t*>(pt2);
        int result = selectInteractively(catalog, space, filter, request, handles);
        if (result != RTNORM) return result;
        break;
    }
    }
    if (handles.empty()) return RTERROR;

    std::vector<EntityKey> members;
    members.reserve(handles.size());
    for (std::uint64_t h : handles) members.push_back({serialOf(db), static_cast<std::int64_t>(h)});
    SetTable::instance().setPrevious(members);
    SetTable::instance().create(std::move(members), ss);
    return RTNORM;
}
