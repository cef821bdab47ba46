// A 2-D R-tree over entity boxes, keyed by an entity's sequence number.
//
// Boxes are in world x and y; z plays no part in window selections. The tree
// answers the entities whose box lies inside a query box (covered, borders
// included) or meets it; exact shape tests are the caller's.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/index/rtree.hpp>

namespace arx::selection {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using Point2 = bg::model::d2::point_xy<double>;
using Box2 = bg::model::box<Point2>;

class SpatialIndex {
public:
    using Value = std::pair<Box2, std::uint64_t>;

    SpatialIndex() = default;
    // Packs the entries at once (much faster than inserting them one by one).
    explicit SpatialIndex(const std::vector<Value>& values) : tree_(values.begin(), values.end()) {}

    void insert(const Box2& box, std::uint64_t key) { tree_.insert(Value(box, key)); }
    // Removes the entry made with exactly this box and key; false when absent.
    bool remove(const Box2& box, std::uint64_t key) { return tree_.remove(Value(box, key)) > 0; }
    void clear() { tree_.clear(); }
    std::size_t size() const { return tree_.size(); }

    // Calls visit(key) for every entry whose box lies inside the query box.
    template <class Visit>
    void forEachCoveredBy(const Box2& query, Visit&& visit) const {
        for (auto it = tree_.qbegin(bgi::covered_by(query)); it != tree_.qend(); ++it) visit(it->second);
    }
    // Calls visit(key) for every entry whose box meets the query box.
    template <class Visit>
    void forEachIntersecting(const Box2& query, Visit&& visit) const {
        for (auto it = tree_.qbegin(bgi::intersects(query)); it != tree_.qend(); ++it) visit(it->second);
    }

private:
    bgi::rtree<Value, bgi::rstar<16>> tree_;
};

} // namespace arx::selection
