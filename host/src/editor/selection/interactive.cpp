// Interactive selection through the front-end seam, and its script lines.
#include "interactive.h"

#include <algorithm>
#include <cwchar>

#include "frontend/seam/frontend.h"
#include "win/winsys.h"
#include "wildcard.h"

namespace arx::selection {

namespace {

class PickModal final : public SelectionModal {
public:
    PickModal(Catalog& catalog, AcDbObjectId space, const Filter& filter, const InteractiveRequest& request)
        : SelectionModal(request.selectPrompt), catalog_(catalog), space_(space), filter_(filter), request_(request) {}

    bool pickHandles(const std::vector<std::wstring>& words, std::wstring& error) override {
        std::vector<std::uint64_t> handles;
        if (!parseHandles(words, handles, error)) return false;
        int found = 0;
        for (std::uint64_t h : handles) {
            if (accepts(h) && add(h)) ++found;
        }
        report(found);
        return true;
    }

    bool pickLayer(const std::wstring& layer, std::wstring& error) override {
        (void)error;
        WildcardPattern pattern(layer, true);
        int found = 0;
        for (const EntityRecord* record : catalog_.inOrder()) {
            if (pattern.matches(record->layerName()) && accepts(record->handle) && add(record->handle)) ++found;
        }
        report(found);
        return true;
    }

    // Takes picked entities out of the selection again; the remove prompt is
    // shown the first time.
    bool unpickHandles(const std::vector<std::wstring>& words, std::wstring& error) {
        std::vector<std::uint64_t> handles;
        if (!parseHandles(words, handles, error)) return false;
        if (!removing_) {
            removing_ = true;
            frontEnd().print(request_.removePrompt);
        }
        int removed = 0;
        for (std::uint64_t h : handles) {
            auto it = std::find(picked_.begin(), picked_.end(), h);
            if (it != picked_.end()) {
                picked_.erase(it);
                ++removed;
            }
        }
        wchar_t text[64];
        std::swprintf(text, 64, L"\n%d removed, %d total", removed, static_cast<int>(picked_.size()));
        frontEnd().print(text);
        return true;
    }

    const std::vector<std::uint64_t>& picked() const { return picked_; }

private:
    static bool parseHandles(const std::vector<std::wstring>& words, std::vector<std::uint64_t>& handles,
                             std::wstring& error) {
        if (words.empty()) {
            error = L"no handle given";
            return false;
        }
        for (const std::wstring& w : words) {
            wchar_t* end = nullptr;
            unsigned long long value = std::wcstoull(w.c_str(), &end, 16);
            if (w.empty() || end == nullptr || *end != L'\0' || value == 0) {
                error = L"not a handle: " + w;
                return false;
            }
            handles.push_back(value);
        }
        return true;
    }

    bool accepts(std::uint64_t handle) const {
        const EntityRecord* r = catalog_.find(handle);
        return r != nullptr && r->owner == space_ && filter_.accepts({*r->dxfName, r->layerName()});
    }

    bool add(std::uint64_t handle) {
        if (!request_.mode.duplicates && std::find(picked_.begin(), picked_.end(), handle) != picked_.end())
            return false;
        picked_.push_back(handle);
        return true;
    }

    void report(int found) {
        wchar_t text[64];
        std::swprintf(text, 64, L"\n%d found, %d total", found, static_cast<int>(picked_.size()));
        frontEnd().print(text);
        if (request_.mode.single && found > 0) finish();
    }

    Catalog& catalog_;
    AcDbObjectId space_;
    const Filter& filter_;
    const InteractiveRequest& request_;
    std::vector<std::uint64_t> picked_;
    bool removing_ = false;
};

PickModal* currentPickModal() {
    Modal* top = topModal();
    return top != nullptr && top->kind() == "selection" ? dynamic_cast<PickModal*>(top) : nullptr;
}

SelectionModal* currentSelection() {
    Modal* top = topModal();
    return top != nullptr && top->kind() == "selection" ? static_cast<SelectionModal*>(top) : nullptr;
}

bool pickLine(ScriptContext& ctx, const ScriptLine& line) {
    SelectionModal* modal = currentSelection();
    std::wstring error;
    if (modal == nullptr || !modal->pickHandles(line.args, error)) {
        ctx.fail(line, modal == nullptr ? L"no selection is waiting" : error);
        return false;
    }
    return true;
}

bool pickLayerLine(ScriptContext& ctx, const ScriptLine& line) {
    SelectionModal* modal = currentSelection();
    std::wstring error = L"give one layer name";
    if (modal == nullptr || line.args.size() != 1 || !modal->pickLayer(line.args[0], error)) {
        ctx.fail(line, modal == nullptr ? L"no selection is waiting" : error);
        return false;
    }
    return true;
}

bool unpickLine(ScriptContext& ctx, const ScriptLine& line) {
    PickModal* modal = currentPickModal();
    std::wstring error = L"no selection of entities is waiting";
    if (modal == nullptr || !modal->unpickHandles(line.args, error)) {
        ctx.fail(line, error);
        return false;
    }
    return true;
}

bool enterLine(ScriptContext& ctx, const ScriptLine& line) {
    SelectionModal* modal = currentSelection();
    if (modal == nullptr || !line.args.empty()) {
        ctx.fail(line, modal == nullptr ? L"no selection is waiting" : L"enter takes no words");
        return false;
    }
    modal->finish();
    return true;
}

bool escapeLine(ScriptContext& ctx, const ScriptLine& line) {
    SelectionModal* modal = currentSelection();
    if (modal == nullptr || !line.args.empty()) {
        ctx.fail(line, modal == nullptr ? L"no selection is waiting" : L"escape takes no words");
        return false;
    }
    modal->cancel();
    return true;
}

} // namespace

void registerSelectionVerbs() {
    static bool done = false;
    if (done) return;
    done = true;
    registerScriptVerb({L"pick", "selection", &pickLine, L"pick HANDLE..."});
    registerScriptVerb({L"picklayer", "selection", &pickLayerLine, L"picklayer LAYER"});
    registerScriptVerb({L"unpick", "selection", &unpickLine, L"unpick HANDLE..."});
    registerScriptVerb({L"enter", "selection", &enterLine, L"enter"});
    registerScriptVerb({L"escape", "selection", &escapeLine, L"escape"});
}

namespace {
// The verbs are there as soon as the editor library is loaded.
const bool kVerbsRegistered = (registerSelectionVerbs(), true);
} // namespace

int selectInteractively(Catalog& catalog, AcDbObjectId space, const Filter& filter, const InteractiveRequest& request,
                        std::vector<std::uint64_t>& handles) {
    registerSelectionVerbs();
    // The front end shows the modal's prompt when the modal begins.
    PickModal modal(catalog, space, filter, request);
    // Abandoned for want of input, the modal ends with 0 as when cancelled.
    if (arx::win::runModal(modal) == 0) return RTCAN;
    handles = modal.picked();
    return handles.empty() ? RTERROR : RTNORM;
}

} // namespace arx::selection
