// A 2-D R-tree over entity boxes, each entry pointing at what its catalog
// knows of the entity.
//
// Boxes are in world x and y; z plays no part in window selections. The tree
// answers the entities whose box lies inside a query box (covered, borders
// included) or meets it; exact shape tests are the caller's.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

// Boost.Geometry still includes a few headers Boost has since deprecated;
// their notices say nothing about this code.
#ifndef BOOST_ALLOW_DEPRECATED_HEADERS
#define BOOST_ALLOW_DEPRECATED_HEADERS
#endif
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

namespace arx::selection {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using Point2 = bg::model::d2::point_xy<double>;
using Box2 = bg::model::box<Point2>;

struct EntityRecord;

class SpatialIndex {
public:
    using Key = const EntityRecord*;
    using Value = std::pair<Box2, Key>;

    SpatialIndex() = default;
    // Packs the entries at once (much faster than inserting them one by one).
    explicit SpatialIndex(const std::vector<Value>& values) : m_tree(values.begin(), values.end()) {}

    void insert(const Box2& box, Key key) { m_tree.insert(Value(box, key)); }
    // Removes the entry made with exactly this box and key; false when absent.
    bool remove(const Box2& box, Key key) { return m_tree.remove(Value(box, key)) > 0; }
    void clear() { m_tree.clear(); }
    std::size_t size() const { return m_tree.size(); }

    // Calls visit(key) for every entry whose box lies inside the query box.
    // (The query runs with an output iterator: qbegin's iterators are type
    // erased and allocate, a cost that shows when every outline asks.)
    template <class Visit>
    void forEachCoveredBy(const Box2& query, Visit&& visit) const
    {
        m_tree.query(bgi::covered_by(query),
                     boost::make_function_output_iterator(Forward<std::remove_reference_t<Visit>>{&visit}));
    }
    // Calls visit(key) for every entry whose box meets the query box.
    template <class Visit>
    void forEachIntersecting(const Box2& query, Visit&& visit) const
    {
        m_tree.query(bgi::intersects(query),
                     boost::make_function_output_iterator(Forward<std::remove_reference_t<Visit>>{&visit}));
    }

private:
    template <class Visit>
    struct Forward {
        Visit* visit;
        void operator()(const Value& value) const { (*visit)(value.second); }
    };

    bgi::rtree<Value, bgi::rstar<16>> m_tree;
};

} // namespace arx::selection
