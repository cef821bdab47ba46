// Interactive selection through the front-end seam.
#include "interactive.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "arx/symtab.h"
#include "base/tr.h"
#include "callbacks.h"
#include "db/access.h"
#include "polygon.h"
#include "seam/frontend.h"
#include "settable.h"
#include "wildcard.h"
#include "win/winsys.h"

namespace arx::selection {

namespace {

class PickModal final : public SelectionModal {
public:
    PickModal(Catalog& catalog, AcDbObjectId space, const Filter& filter, const InteractiveRequest& request)
        : SelectionModal(request.selectPrompt), m_catalog(catalog), m_space(space), m_filter(filter), m_request(request)
    {}

    bool take(const SelectionInput& input, std::wstring& error) override
    {
        switch (input.kind) {
        case SelectionInput::Kind::kPick: pick(input.handles); return true;
        case SelectionInput::Kind::kPickLayer: return pickLayer(input.text, error);
        case SelectionInput::Kind::kUnpick: unpick(input.handles); return true;
        case SelectionInput::Kind::kWord: typeWord(input.text); return true;
        case SelectionInput::Kind::kEnter: end(1); return true;
        case SelectionInput::Kind::kEscape: end(0); return true;
        case SelectionInput::Kind::kWindow:
        case SelectionInput::Kind::kCrossing:
            return pickInRectangle(input.corners, input.kind == SelectionInput::Kind::kCrossing, error);
        }
        error = L"this selection does not take that input";
        return false;
    }

    const std::vector<std::uint64_t>& picked() const { return m_picked; }
    std::vector<std::uint64_t> pickedHandles() const override { return m_picked; }

private:
    void pick(const std::vector<std::uint64_t>& handles)
    {
        int found = 0;
        for (std::uint64_t h : handles) {
            if (accepts(h) && add(h))
                ++found;
        }
        report(found);
    }

    // A window takes the entities whose shape lies inside the rectangle, a
    // crossing those whose shape meets it too; in handle order.
    [[nodiscard]] bool pickInRectangle(const double* c, bool crossing, std::wstring& error)
    {
        if (m_request.mode.pointsOnly) {
            error = L"this selection takes single picks only";
            return false;
        }
        for (int i = 0; i < 4; ++i)
            if (!std::isfinite(c[i])) {
                error = L"the rectangle's corners are not numbers";
                return false;
            }
        const double x0 = std::min(c[0], c[2]), x1 = std::max(c[0], c[2]);
        const double y0 = std::min(c[1], c[3]), y1 = std::max(c[1], c[3]);
        const SelectionPolygon polygon({Point2(x0, y0), Point2(x1, y0), Point2(x1, y1), Point2(x0, y1)});
        std::vector<std::uint64_t> found;
        auto consider = [&](const EntityRecord* r) {
            if (!accepts(r->handle))
                return;
            if (crossing ? polygon.meetsShape(r->corners) : !r->rotated || polygon.containsShape(r->corners))
                found.push_back(r->handle);
        };
        if (crossing)
            m_catalog.forEachIntersecting(m_space, polygon.bounds(), consider);
        else
            m_catalog.forEachCoveredBy(m_space, polygon.bounds(), consider);
        std::sort(found.begin(), found.end());
        pick(found);
        return true;
    }

    [[nodiscard]] bool pickLayer(const std::wstring& layer, std::wstring& error)
    {
        if (m_request.mode.pointsOnly) {
            error = L"this selection takes single picks only";
            return false;
        }
        WildcardPattern pattern(layer, true);
        int found = 0;
        for (const EntityRecord* record : m_catalog.inOrder()) {
            if (pattern.matches(record->layerName()) && accepts(record->handle) && add(record->handle))
                ++found;
        }
        report(found);
        return true;
    }

    // Takes picked entities out of the selection again; the remove prompt is
    // shown the first time.
    void unpick(const std::vector<std::uint64_t>& handles)
    {
        if (!m_removing) {
            m_removing = true;
            frontEnd().print(m_request.removePrompt);
        }
        int removed = 0;
        for (std::uint64_t h : handles) {
            auto it = std::find(m_picked.begin(), m_picked.end(), h);
            if (it != m_picked.end()) {
                m_picked.erase(it);
                ++removed;
            }
        }
        frontEnd().print(
            L"\n" + arx::tr(L"%1 removed, %2 total", {std::to_wstring(removed), std::to_wstring(m_picked.size())}));
    }

    // A word typed at the prompt: one of the caller's keywords (":K"), a
    // selection word of the editor's own, or other input (":?").
    void typeWord(const std::wstring& word)
    {
        std::wstring keyword;
        if (m_request.mode.keywords && matchKeyword(word, keyword)) {
            if (SelectionInputCallback callback = callbacks().keyword) {
                takeAnswer(callback(keyword.c_str()));
                return;
            }
        }
        if (selectionWord(word))
            return;
        if (m_request.mode.otherInput) {
            if (SelectionInputCallback callback = callbacks().other) {
                takeAnswer(callback(word.c_str()));
                return;
            }
        }
        frontEnd().print(L"\n" + std::wstring(arx::tr(L"*Invalid selection*")));
    }

    // The keyword list is "Local1 Local2 _ Global1 Global2" or locals alone.
    // A typed word matches a local name in any letter case, or "_" and a
    // global one; the callback is given the global name when there is one.
    bool matchKeyword(const std::wstring& word, std::wstring& keyword) const
    {
        std::vector<std::wstring> locals, globals;
        bool inGlobals = false;
        std::size_t i = 0;
        const std::wstring& list = m_request.keywords;
        while (i < list.size()) {
            std::size_t end = list.find(L' ', i);
            if (end == std::wstring::npos)
                end = list.size();
            std::wstring item = list.substr(i, end - i);
            i = end + 1;
            if (item.empty())
                continue;
            if (item == L"_") {
                inGlobals = true;
                continue;
            }
            (inGlobals ? globals : locals).push_back(item);
        }
        const bool global = !word.empty() && word[0] == L'_';
        const std::wstring wanted = foldCase(global ? word.substr(1) : word);
        const std::vector<std::wstring>& names = global && !globals.empty() ? globals : locals;
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (foldCase(names[k]) != wanted)
                continue;
            keyword = k < globals.size() ? globals[k] : names[k];
            return true;
        }
        return false;
    }

    // "Last", "Previous" and "All" (or "L", "P"); a single selection takes
    // only "Last", and only when its mode allows it ("+L").
    bool selectionWord(const std::wstring& typed)
    {
        std::wstring word = foldCase(!typed.empty() && typed[0] == L'_' ? typed.substr(1) : typed);
        const bool single = m_request.mode.single;
        std::vector<std::uint64_t> handles;
        if (word == L"l" || word == L"last") {
            if (single && !m_request.mode.singleAllowsLast)
                return false;
            std::vector<const EntityRecord*> all = m_catalog.inOrder();
            for (auto it = all.rbegin(); it != all.rend(); ++it) {
                if ((*it)->owner == m_space) {
                    handles.push_back((*it)->handle);
                    break;
                }
            }
        } else if (!single && (word == L"p" || word == L"previous")) {
            const std::int64_t serial =
                static_cast<std::int64_t>(arx::db::DatabaseAccess::serial(*m_catalog.database()));
            for (const EntityKey& key : SetTable::instance().previous()) {
                if (key.database == serial)
                    handles.push_back(static_cast<std::uint64_t>(key.handle));
            }
        } else if (!single && word == L"all") {
            for (const EntityRecord* record : m_catalog.inOrder())
                handles.push_back(record->handle);
        } else {
            return false;
        }
        int found = 0;
        for (std::uint64_t h : handles) {
            if (accepts(h) && add(h))
                ++found;
        }
        report(found);
        return true;
    }

    // What an input callback answered: a selection set (RTPICKS, taken over
    // and freed) or entity names (RTENAME) are picked, a text (RTSTR) is
    // shown; the list is released here.
    void takeAnswer(resbuf* answer)
    {
        int found = 0;
        bool picked = false;
        const std::int64_t serial = static_cast<std::int64_t>(arx::db::DatabaseAccess::serial(*m_catalog.database()));
        for (const resbuf* rb = answer; rb != nullptr; rb = rb->rbnext) {
            if (rb->restype == RTSTR && rb->resval.rstring != nullptr) {
                frontEnd().print(rb->resval.rstring);
            } else if (rb->restype == RTENAME) {
                picked = true;
                if (rb->resval.rlname[0] == serial && rb->resval.rlname[1] > 0) {
                    std::uint64_t h = static_cast<std::uint64_t>(rb->resval.rlname[1]);
                    if (accepts(h) && add(h))
                        ++found;
                }
            } else if (rb->restype == RTPICKS) {
                picked = true;
                if (const auto* members = SetTable::instance().find(rb->resval.rlname)) {
                    const std::vector<EntityKey> copy = *members;
                    // The editor takes the set over: its members join this
                    // selection and the set itself is freed.
                    // find() has just answered the set, so freeing it cannot fail.
                    (void)SetTable::instance().free(rb->resval.rlname);
                    for (const EntityKey& key : copy) {
                        std::uint64_t h = static_cast<std::uint64_t>(key.handle);
                        if (key.database == serial && accepts(h) && add(h))
                            ++found;
                    }
                }
            }
        }
        acutRelRb(answer);
        if (picked)
            report(found);
    }

    bool onLockedLayer(const EntityRecord& record) const
    {
        AcDbLayerTable* table = nullptr;
        if (m_catalog.database()->getSymbolTable(table, AcDb::kForRead) != Acad::eOk)
            return false;
        AcDbSymbolTableRecord* symbol = nullptr;
        bool locked = false;
        if (table->getAt(record.layerName().c_str(), symbol, AcDb::kForRead) == Acad::eOk) {
            if (auto* layer = AcDbLayerTableRecord::cast(symbol))
                locked = layer->isLocked();
            symbol->close();
        }
        table->close();
        return locked;
    }

    // A pick counts when the entity is in the current space, the filter
    // takes it and, with ":L", its layer is not locked.
    bool accepts(std::uint64_t handle) const
    {
        const EntityRecord* r = m_catalog.find(handle);
        if (r == nullptr || r->owner != m_space || !m_filter.accepts({*r->dxfName, r->layerName()}))
            return false;
        return !m_request.mode.rejectLocked || !onLockedLayer(*r);
    }

    bool add(std::uint64_t handle)
    {
        if (!m_request.mode.duplicates && std::find(m_picked.begin(), m_picked.end(), handle) != m_picked.end())
            return false;
        m_picked.push_back(handle);
        return true;
    }

    void report(int found)
    {
        frontEnd().print(L"\n"
                         + arx::tr(L"%1 found, %2 total", {std::to_wstring(found), std::to_wstring(m_picked.size())}));
        if (m_request.mode.single && found > 0)
            end(1);
    }

    Catalog& m_catalog;
    AcDbObjectId m_space;
    const Filter& m_filter;
    const InteractiveRequest& m_request;
    std::vector<std::uint64_t> m_picked;
    bool m_removing = false;
};

} // namespace

int selectInteractively(Catalog& catalog, AcDbObjectId space, const Filter& filter, const InteractiveRequest& request,
                        std::vector<std::uint64_t>& handles)
{
    // The front end shows the modal's prompt when the modal begins.
    PickModal modal(catalog, space, filter, request);
    // Abandoned for want of input, the modal ends with 0 as when cancelled.
    if (arx::win::runModal(modal) == 0)
        return RTCAN;
    handles = modal.picked();
    return handles.empty() ? RTERROR : RTNORM;
}

} // namespace arx::selection
