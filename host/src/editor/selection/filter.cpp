// Selection filters: compiling the result-buffer list, evaluating the tree.
#include "filter.h"

#include <algorithm>
#include <string>

#include "base/textfold.h"

namespace arx::selection {

bool Filter::compile(const resbuf* list)
{
    m_root.reset();
    if (list == nullptr)
        return true;

    auto top = std::make_unique<Node>();
    top->op = Op::And;
    // Open groups, innermost last; each with the word that closes it.
    std::vector<std::pair<Node*, std::wstring>> open;
    open.emplace_back(top.get(), L"");

    auto fail = [this] {
        m_root = std::make_unique<Node>();
        m_root->op = Op::Never;
        return false;
    };

    for (const resbuf* rb = list; rb != nullptr; rb = rb->rbnext) {
        Node* parent = open.back().first;
        switch (rb->restype) {
        case 0:
        case 8: {
            if (rb->resval.rstring == nullptr)
                return fail();
            auto leaf = std::make_unique<Node>();
            leaf->op = rb->restype == 0 ? Op::Type : Op::Layer;
            leaf->pattern = WildcardPattern(rb->resval.rstring, true);
            parent->children.push_back(std::move(leaf));
            break;
        }
        case -4: {
            if (rb->resval.rstring == nullptr)
                return fail();
            std::wstring word = upperCase(rb->resval.rstring);
            if (!word.empty() && word.front() == L'<') {
                std::wstring name = word.substr(1);
                Op op;
                if (name == L"AND")
                    op = Op::And;
                else if (name == L"OR")
                    op = Op::Or;
                else if (name == L"NOT")
                    op = Op::Not;
                else if (name == L"XOR")
                    op = Op::Xor;
                else
                    return fail();
                auto group = std::make_unique<Node>();
                group->op = op;
                Node* raw = group.get();
                parent->children.push_back(std::move(group));
                open.emplace_back(raw, name + L">");
            } else if (!word.empty() && word.back() == L'>') {
                if (open.size() < 2 || open.back().second != word)
                    return fail();
                Node* group = open.back().first;
                std::size_t n = group->children.size();
                bool countOk = group->op == Op::Not ? n == 1 : group->op == Op::Xor ? n == 2 : n >= 1;
                if (!countOk)
                    return fail();
                open.pop_back();
            } else {
                return fail();
            }
            break;
        }
        default: return fail();
        }
    }
    if (open.size() != 1)
        return fail();
    if (top->children.empty())
        return true;
    m_root = std::move(top);
    return true;
}

bool Filter::eval(const Node& node, const EntityFacts& facts)
{
    switch (node.op) {
    case Op::Type: return node.pattern.matches(facts.dxfName);
    case Op::Layer: return node.pattern.matches(facts.layer);
    case Op::And:
        for (const auto& child : node.children) {
            if (!eval(*child, facts))
                return false;
        }
        return true;
    case Op::Or:
        for (const auto& child : node.children) {
            if (eval(*child, facts))
                return true;
        }
        return false;
    case Op::Not: return !eval(*node.children.front(), facts);
    case Op::Xor: return eval(*node.children[0], facts) != eval(*node.children[1], facts);
    case Op::Never: return false;
    }
    return false;
}

const Filter::Node* Filter::findRequiredLayer(const Node& node)
{
    if (node.op == Op::Layer)
        return node.pattern.isLiteral() ? &node : nullptr;
    if (node.op != Op::And)
        return nullptr;
    for (const auto& child : node.children) {
        if (const Node* found = findRequiredLayer(*child))
            return found;
    }
    return nullptr;
}

bool Filter::requiredLayer(std::wstring& layer) const
{
    if (m_root == nullptr)
        return false;
    const Node* node = findRequiredLayer(*m_root);
    if (node == nullptr)
        return false;
    layer = node->pattern.literalText();
    return true;
}

bool Filter::accepts(const EntityFacts& facts) const { return m_root == nullptr || eval(*m_root, facts); }

bool FilterCache::keyOf(const resbuf* list, std::wstring& key)
{
    key.clear();
    for (const resbuf* rb = list; rb != nullptr; rb = rb->rbnext) {
        if (rb->restype != 0 && rb->restype != 8 && rb->restype != -4)
            return false;
        if (rb->resval.rstring == nullptr)
            return false;
        key += static_cast<wchar_t>(static_cast<unsigned short>(rb->restype));
        key += rb->resval.rstring;
        key += L'\0';
    }
    return true;
}

std::shared_ptr<const Filter> FilterCache::compile(const resbuf* list)
{
    bool cacheable = keyOf(list, m_key);
    if (cacheable) {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].key != m_key)
                continue;
            auto first = m_entries.begin();
            std::rotate(first, first + static_cast<std::ptrdiff_t>(i), first + static_cast<std::ptrdiff_t>(i) + 1);
            return m_entries.front().filter;
        }
    }
    auto filter = std::make_shared<Filter>();
    if (!filter->compile(list))
        return nullptr;
    if (cacheable) {
        if (m_entries.size() == kEntries)
            m_entries.pop_back();
        m_entries.insert(m_entries.begin(), Entry{m_key, filter});
    }
    return filter;
}

} // namespace arx::selection
