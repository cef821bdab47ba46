// The drawing view's index: entities in drawing order and an R-tree of
// their boxes per space, kept current through the database's notices.
#include "desktop/viewindex.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <utility>

// Boost.Geometry still includes a few headers Boost has since deprecated;
// their notices say nothing about this code.
#ifndef BOOST_ALLOW_DEPRECATED_HEADERS
#define BOOST_ALLOW_DEPRECATED_HEADERS
#endif
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include "arx/database.h"
#include "arx/dbents.h"
#include "arx/symtab.h"

namespace arx::desktop {

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using Point = bg::model::point<float, 2, bg::cs::cartesian>;
using Box = bg::model::box<Point>;
using Value = std::pair<Box, std::uint32_t>;
using Tree = bgi::rtree<Value, bgi::quadratic<16>>;

// A double rounded to the float at or below it (`down`) or at or above it.
float rounded(double v, bool down)
{
    // The cast goes to the nearest float, which may lie on the wrong side; one step corrects it.
    // 0.1 becomes about 0.1000000015, so rounding down steps to about 0.099999994. Boxes rounded
    // outwards this way never lose part of an entity.
    float f = static_cast<float>(v);
    if (down && static_cast<double>(f) > v)
        f = std::nextafter(f, -HUGE_VALF);
    else if (!down && static_cast<double>(f) < v)
        f = std::nextafter(f, HUGE_VALF);
    return f;
}

// Removal from the tree looks for an equal value, so an item's box fields must stay as they were
// inserted until it has been removed.
Box boxOf(const ViewItem& item) { return {{item.minX, item.minY}, {item.maxX, item.maxY}}; }

// The widest stroke of a polyline (its constant width or a segment's own).
double widestStroke(const AcDbEntity* entity)
{
    double widest = 0.0;
    if (auto* pl = AcDbPolyline::cast(entity)) {
        double constant = 0.0;
        if (pl->getConstantWidth(constant) == Acad::eOk)
            widest = constant;
        for (unsigned i = 0; i < pl->numVerts(); ++i) {
            double w0 = 0.0, w1 = 0.0;
            if (pl->getWidthsAt(i, w0, w1) == Acad::eOk)
                widest = std::max({widest, w0, w1});
        }
    } else if (auto* pl2 = AcDb2dPolyline::cast(entity)) {
        for (unsigned i = 0; i < pl2->numVerts(); ++i) {
            AcDbPolylineVertexData v;
            if (pl2->vertexAt(i, v) == Acad::eOk)
                widest = std::max({widest, v.startWidth, v.endWidth});
        }
    }
    // Entities other than polylines give 0, and so does a width that is not finite.
    return std::isfinite(widest) ? widest : 0.0;
}

// Holds one index for each database, owned here and made by ViewIndex::of.
struct Registry {
    std::unordered_map<const AcDbDatabase*, std::unique_ptr<ViewIndex>> live;
    // Indexes of databases being destroyed: their notice arrives while the
    // database walks its observers, so they are deleted at the next lookup.
    std::vector<std::unique_ptr<ViewIndex>> retired;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

// A position in items is an entity's identity within the space: the tree, unboxed, slots, hits and
// marks all refer to it. Items are therefore never taken out or reordered between full reads; an
// entity that goes away only has its item marked as not live.
struct ViewIndex::Space {
    AcDbObjectId id;
    std::vector<ViewItem> items; // in drawing order
    Tree tree;                   // the boxed live items, by index
    // Live items without a usable box. No search can rule them out, so meeting returns them for
    // every valid rectangle.
    std::vector<std::uint32_t> unboxed;
    // Each entity's item, made when the first change comes.
    std::unordered_map<AcDbObjectId, std::uint32_t> slots;
    // The number of live block references; above zero, a change in some block definition makes the
    // whole space stale.
    std::size_t references = 0;
    // Asks for a full read the next time the space is looked up.
    bool stale = false;
    // Cleared by each applied change, because an entity that moves or goes may shrink the extents,
    // which cannot be worked out from the old box.
    bool extentsKnown = false;
    ViewBox extents;
    std::vector<std::uint32_t> hits; // scratch for questions
    std::vector<std::uint8_t> marks;
};

// Makes the index at the first request for a database. The reference holds until that database is
// destroyed and a later call here clears the retired ones.
ViewIndex& ViewIndex::of(AcDbDatabase* db)
{
    Registry& r = registry();
    r.retired.clear();
    auto it = r.live.find(db);
    if (it == r.live.end())
        it = r.live.emplace(db, std::make_unique<ViewIndex>(db)).first;
    return *it->second;
}

ViewIndex::ViewIndex(AcDbDatabase* db) : m_db(db) { arx::db::DatabaseAccess::addObserver(*m_db, this); }

// m_db is null once the database has announced its end, and then there is nothing left to
// unregister from.
ViewIndex::~ViewIndex()
{
    if (m_db != nullptr)
        arx::db::DatabaseAccess::removeObserver(*m_db, this);
}

void ViewIndex::databaseToBeDestroyed(const AcDbDatabase* db)
{
    Registry& r = registry();
    // Cleared first, so that the later destructor leaves the dead database alone. Moving the owner
    // to retired, rather than erasing it, keeps this object alive while its own method runs.
    m_db = nullptr;
    m_spaces.clear();
    auto it = r.live.find(db);
    if (it != r.live.end()) {
        r.retired.push_back(std::move(it->second));
        r.live.erase(it);
    }
}

// The number is a position in m_layerNames, which only grows, so numbers held by items stay good.
// The search runs from the newest name back.
std::uint32_t ViewIndex::internLayer(const wchar_t* name)
{
    // Drawings have few layers, and entities of a layer come in runs.
    for (std::size_t i = m_layerNames.size(); i-- > 0;)
        if (m_layerNames[i] == name)
            return static_cast<std::uint32_t>(i);
    m_layerNames.emplace_back(name);
    return static_cast<std::uint32_t>(m_layerNames.size() - 1);
}

// Fills the item and tells whether it has a usable box. On false the item is still live with its
// layer and colour, and the callers put it in unboxed. The exact box serves the extents of the
// space, while the item's own box is grown for searching.
bool ViewIndex::describe(const AcDbEntity* entity, ViewItem& item, ViewBox& exact)
{
    // The item may hold an entity's earlier state, none of which may remain.
    item = ViewItem{};
    item.id = entity->objectId();
    item.live = true;
    item.layer = internLayer(entity->layer());
    item.colour = entity->colorIndex();
    item.reference = AcDbBlockReference::cast(entity) != nullptr;
    if (auto* text = AcDbText::cast(entity)) {
        item.text = true;
        item.textHeight = static_cast<float>(text->height());
    } else if (auto* mtext = AcDbMText::cast(entity)) {
        item.text = true;
        item.textHeight = static_cast<float>(mtext->textHeight());
    }
    AcDbExtents ext;
    if (entity->getGeomExtents(ext) != Acad::eOk)
        return false;
    exact = {ext.minPoint().x, ext.minPoint().y, ext.maxPoint().x, ext.maxPoint().y};
    // Written as a negation so that NaN is turned away along with inverted boxes.
    if (!(exact.minX <= exact.maxX && exact.minY <= exact.maxY))
        return false;
    ViewBox grown = exact;
    // Mitred corners of a wide stroke reach past half its width.
    double pad = widestStroke(entity);
    // Text is given room for its height plus half its longer side: a text 2 high with extents of
    // 10 by 2 grows by 2 + 5 = 7 on each side.
    if (item.text)
        pad = std::max(pad, static_cast<double>(item.textHeight))
              + std::max(exact.maxX - exact.minX, exact.maxY - exact.minY) / 2.0;
    if (std::isfinite(pad) && pad > 0.0) {
        grown.minX -= pad;
        grown.minY -= pad;
        grown.maxX += pad;
        grown.maxY += pad;
    }
    item.minX = rounded(grown.minX, true);
    item.minY = rounded(grown.minY, true);
    item.maxX = rounded(grown.maxX, false);
    item.maxY = rounded(grown.maxY, false);
    // A coordinate beyond the range of a float becomes infinite here, and the item then stays out
    // of the tree.
    item.boxed =
        std::isfinite(item.minX) && std::isfinite(item.minY) && std::isfinite(item.maxX) && std::isfinite(item.maxY);
    return item.boxed;
}

namespace {

void addTo(ViewBox& all, const ViewBox& b)
{
    // An inverted box stands for an empty one, so the first box added replaces it whole.
    if (all.minX > all.maxX) {
        all = b;
        return;
    }
    all.minX = std::min(all.minX, b.minX);
    all.minY = std::min(all.minY, b.minY);
    all.maxX = std::max(all.maxX, b.maxX);
    all.maxY = std::max(all.maxY, b.maxY);
}

} // namespace

// Rebuilds the space from its block. All is reset before the block is opened, so a failed open
// leaves an empty space that counts as read, with empty extents.
void ViewIndex::read(AcDbObjectId id, Space& space)
{
    space.items.clear();
    space.unboxed.clear();
    space.slots.clear();
    space.tree.clear();
    space.references = 0;
    space.stale = false;
    space.extents = ViewBox{};
    space.extentsKnown = true;
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, id, AcDb::kForRead) != Acad::eOk)
        return;
    std::vector<Value> values;
    // Erased entities too, as places kept for their return.
    const std::vector<AcDbObjectId>& ids = arx::db::SymbolTableAccess::entityIds(*block);
    space.items.reserve(ids.size());
    for (const AcDbObjectId entityId : ids) {
        AcDbEntity* entity = nullptr;
        if (acdbOpenObject(entity, entityId, AcDb::kForRead, true) != Acad::eOk)
            continue;
        ViewItem item;
        ViewBox exact;
        // The position the item will take once pushed below; nothing between may add to items.
        const auto index = static_cast<std::uint32_t>(space.items.size());
        if (entity->isErased()) {
            item.id = entityId;
        } else if (describe(entity, item, exact)) {
            values.emplace_back(boxOf(item), index);
            addTo(space.extents, exact);
        } else {
            space.unboxed.push_back(index);
        }
        space.references += item.reference;
        space.items.push_back(item);
        entity->close();
    }
    block->close();
    // Packing the tree at once is much faster than inserting one by one.
    space.tree = Tree(values.begin(), values.end());
}

// Finds or makes the space, reading it when new or stale. Each Space is held by pointer, so a
// reference to one survives the growth of m_spaces.
ViewIndex::Space& ViewIndex::space(AcDbObjectId id)
{
    for (auto& s : m_spaces)
        if (s->id == id) {
            if (s->stale)
                read(id, *s);
            return *s;
        }
    m_spaces.push_back(std::make_unique<Space>());
    m_spaces.back()->id = id;
    read(id, *m_spaces.back());
    return *m_spaces.back();
}

// Only notes what changed; reading waits for applyChanges at the next question, so a run of edits
// costs one reading per entity. Before any space has been read there is nothing to keep current.
void ViewIndex::objectModified(const AcDbDatabase* db, const AcDbObject* obj)
{
    if (db != m_db || m_spaces.empty())
        return;
    const AcDbEntity* entity = AcDbEntity::cast(obj);
    // An entity without an owner is not in any block yet.
    if (entity == nullptr || entity->ownerId().isNull())
        return;
    for (const auto& s : m_spaces)
        if (s->id == entity->ownerId()) {
            m_changed.push_back(entity->objectId());
            return;
        }
    // An entity of a block definition (or of a space not asked about yet,
    // which is read whole when it is): references to the block may move.
    m_blocksChanged = true;
}

// Erasing and its undoing are both plain changes here: applyChanges learns which it was by opening
// the entity.
void ViewIndex::objectErased(const AcDbDatabase* db, const AcDbObject* obj, bool) { objectModified(db, obj); }

// Brings the spaces already read up to date. It has to run before space() in each question, as it
// may mark spaces stale that space() then reads again.
void ViewIndex::applyChanges()
{
    if (m_blocksChanged) {
        m_blocksChanged = false;
        // Spaces holding references are read again whole; the others take
        // their changes one by one below.
        for (auto& s : m_spaces)
            s->stale = s->stale || s->references > 0;
    }
    if (m_changed.empty())
        return;
    std::vector<AcDbObjectId> changed;
    // Swapped out first, so that entities put back below wait for the next call instead of being
    // met again in this loop.
    changed.swap(m_changed);
    std::unordered_set<AcDbObjectId> seen;
    for (const AcDbObjectId id : changed) {
        // An entity noted several times is read once, in its present state.
        if (!seen.insert(id).second)
            continue;
        AcDbEntity* entity = nullptr;
        const Acad::ErrorStatus es = acdbOpenObject(entity, id, AcDb::kForRead);
        if (es == Acad::eWasOpenForWrite) {
            m_changed.push_back(id); // read it when it is closed
            continue;
        }
        // An erased entity does not open here. The null owner then matches no space, so the entity
        // is taken out wherever it was.
        const AcDbObjectId owner = es == Acad::eOk ? entity->ownerId() : AcDbObjectId::kNull;
        // Every space is tried, since an entity moved between two of them must leave one and enter
        // the other.
        for (auto& s : m_spaces) {
            Space& space = *s;
            // A stale space will be read whole, which covers this change too.
            if (space.stale)
                continue;
            if (space.slots.empty())
                for (std::uint32_t i = 0; i < space.items.size(); ++i)
                    space.slots.emplace(space.items[i].id, i);
            const auto found = space.slots.find(id);
            const bool here = owner == space.id;
            if (found == space.slots.end() && !here)
                continue;
            std::uint32_t index = 0;
            if (found != space.slots.end()) {
                // Out of the tree and the unboxed with the item's old state.
                index = found->second;
                // The old box and flags are needed to find the item's entries, so this comes
                // before describe overwrites them.
                ViewItem& old = space.items[index];
                if (old.live && old.boxed)
                    space.tree.remove(Value(boxOf(old), index));
                else if (old.live)
                    space.unboxed.erase(std::remove(space.unboxed.begin(), space.unboxed.end(), index),
                                        space.unboxed.end());
                space.references -= old.live && old.reference;
                old.live = false;
            } else {
                // An entity not met before goes to the end, the last in drawing order.
                index = static_cast<std::uint32_t>(space.items.size());
                space.items.emplace_back();
                space.slots.emplace(id, index);
            }
            space.extentsKnown = false;
            if (!here)
                continue; // erased, or moved to another block
            ViewItem& item = space.items[index];
            ViewBox exact;
            if (describe(entity, item, exact))
                space.tree.insert(Value(boxOf(item), index));
            else
                space.unboxed.push_back(index);
            space.references += item.reference;
        }
        if (es == Acad::eOk)
            entity->close();
    }
}

// Does ahead of time the reading that the first question about the space would otherwise wait for.
void ViewIndex::prepare(AcDbObjectId spaceId)
{
    applyChanges();
    (void)space(spaceId);
}

// Gives the items whose boxes touch the rectangle, in drawing order, plus the live unboxed ones.
// The boxes are grown and rounded outwards, so some items may only be near it. The pointers lead
// into the space's items and last until a later question applies changes or reads the space again.
void ViewIndex::meeting(AcDbObjectId spaceId, const ViewBox& rect, std::vector<const ViewItem*>& out)
{
    out.clear();
    applyChanges();
    Space& s = space(spaceId);
    // An inverted rectangle, or one with NaN, meets nothing.
    if (!(rect.minX <= rect.maxX && rect.minY <= rect.maxY))
        return;
    std::vector<std::uint32_t>& hits = s.hits;
    hits.clear();
    const Box query{{rounded(rect.minX, true), rounded(rect.minY, true)},
                    {rounded(rect.maxX, false), rounded(rect.maxY, false)}};
    // With the whole tree inside the rectangle every live item belongs, so no box needs testing.
    const bool whole = !s.tree.empty() && bg::covered_by(s.tree.bounds(), query);
    if (whole) {
        out.reserve(s.items.size());
        for (const ViewItem& item : s.items)
            if (item.live)
                out.push_back(&item);
        return;
    }
    // An empty tree has no bounds worth using; the query stands in for them.
    const Box bounds = s.tree.empty() ? query : s.tree.bounds();
    Box common;
    // With bounds of 100 by 100, an overlap of 80 by 70 is 5600 of 10000 and takes the walk. The
    // walk also keeps drawing order without sorting.
    if (bg::intersection(bounds, query, common) && bg::area(common) > 0.5 * bg::area(bounds)) {
        // Most of the space: a walk over the items beats the tree's.
        out.reserve(s.items.size());
        for (const ViewItem& item : s.items)
            if (item.live
                && (!item.boxed
                    || (item.minX <= query.max_corner().get<0>() && item.maxX >= query.min_corner().get<0>()
                        && item.minY <= query.max_corner().get<1>() && item.maxY >= query.min_corner().get<1>())))
                out.push_back(&item);
        return;
    }
    // The tree yields hits in its own order, so they are put back into drawing order below. No
    // item comes twice, as it is either in the tree or in unboxed.
    s.tree.query(bgi::intersects(query),
                 boost::make_function_output_iterator([&hits](const Value& v) { hits.push_back(v.second); }));
    hits.insert(hits.end(), s.unboxed.begin(), s.unboxed.end());
    out.reserve(hits.size());
    // Of 1600 items, more than 100 hits are marked and walked; fewer are sorted, which spares a
    // pass over all the items.
    if (hits.size() > s.items.size() / 16) {
        // Many: mark them and walk the items in order.
        s.marks.assign(s.items.size(), 0);
        for (const std::uint32_t i : hits)
            s.marks[i] = 1;
        for (std::size_t i = 0; i < s.items.size(); ++i)
            if (s.marks[i])
                out.push_back(&s.items[i]);
    } else {
        std::sort(hits.begin(), hits.end());
        for (const std::uint32_t i : hits)
            out.push_back(&s.items[i]);
    }
}

// Returns false, with an inverted box, when the space has nothing with extents. The result is kept
// until the next change.
bool ViewIndex::extents(AcDbObjectId spaceId, ViewBox& box)
{
    applyChanges();
    Space& s = space(spaceId);
    if (!s.extentsKnown) {
        s.extents = ViewBox{};
        for (const ViewItem& item : s.items) {
            if (!item.live || !item.boxed)
                continue;
            AcDbEntity* entity = nullptr;
            if (acdbOpenObject(entity, item.id, AcDb::kForRead) != Acad::eOk)
                continue;
            // Asked of the entity again, because the item's box includes padding and outward
            // rounding that would make the extents too large.
            AcDbExtents ext;
            if (entity->getGeomExtents(ext) == Acad::eOk)
                addTo(s.extents, {ext.minPoint().x, ext.minPoint().y, ext.maxPoint().x, ext.maxPoint().y});
            entity->close();
        }
        s.extentsKnown = true;
    }
    box = s.extents;
    return box.minX <= box.maxX && box.minY <= box.maxY;
}

} // namespace arx::desktop
