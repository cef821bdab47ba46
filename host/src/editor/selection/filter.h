// Selection filters: a result-buffer list compiled into a tree of tests.
//
// The list is AND-ed at its top level. Known tests: group 0 (the entity's DXF
// type name) and group 8 (its layer), each a wildcard pattern compared
// without regard to case; group -4 opens and closes the logical groups
// "<AND" … "AND>" and "<OR" … "OR>" (one operand or more), "<NOT" … "NOT>"
// (exactly one) and "<XOR" … "XOR>" (exactly two), in any letter case, nested
// to any depth. Any other group code, an unknown or unbalanced -4 word, or a
// group with the wrong number of operands makes the filter invalid: a
// selection refuses it rather than ignore a test it cannot make.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "arx/resbuf.h"
#include "wildcard.h"

namespace arx::selection {

// What a filter can ask of an entity.
struct EntityFacts {
    std::wstring_view dxfName;
    std::wstring_view layer;
};

class Filter {
public:
    // Compiles the list; an empty (null) list accepts everything. False, with
    // the filter left accepting nothing, when the list is invalid.
    [[nodiscard]] bool compile(const resbuf* list);

    bool accepts(const EntityFacts& facts) const;

    // True when the list was null or empty.
    bool acceptsAll() const { return m_root == nullptr; }

    // When every accepted entity must lie on one layer named without
    // wildcards (a group 8 of one plain name at the top level or inside
    // AND groups there), that name folded (see foldCase in base/textfold.h) into `layer`.
    bool requiredLayer(std::wstring& layer) const;

private:
    enum class Op { And, Or, Not, Xor, Type, Layer, Never };
    struct Node {
        Op op = Op::And;
        WildcardPattern pattern;
        std::vector<std::unique_ptr<Node>> children;
    };
    static bool eval(const Node& node, const EntityFacts& facts);
    static const Node* findRequiredLayer(const Node& node);

    std::unique_ptr<Node> m_root;
};

// The compiled filters of the last few lists selections were given. A caller
// that runs one filter over and over (recognition selects the texts of each
// outline with the same list) has it compiled once; a list is known again
// by its contents, not by its address.
class FilterCache {
public:
    // The filter of the list; null when the list is invalid. Shared, so
    // that a selection keeps its filter while a nested one (from an input
    // callback) fills the cache.
    std::shared_ptr<const Filter> compile(const resbuf* list);

private:
    struct Entry {
        std::wstring key;
        std::shared_ptr<const Filter> filter;
    };
    static constexpr std::size_t kEntries = 8;
    // The contents of the list as one string; false for a list with an
    // element that is not a string (never cached).
    [[nodiscard]] static bool keyOf(const resbuf* list, std::wstring& key);

    std::vector<Entry> m_entries; // most recent first
    std::wstring m_key;
};

} // namespace arx::selection
