// Interactive selection: the person picks entities through the front end.
//
// The selection shows its prompt on the command line, pushes a "selection"
// modal and takes one input at a time from the front end: picks by handle,
// a whole layer, picks to remove, a typed word, Enter to finish, Escape to
// cancel. Picks outside the current space, refused by the filter or (with
// ":L") on a locked layer are passed over and counted as not found, as the
// platform does. With ":S" the first pick that finds something ends the
// selection; with "+." a whole layer cannot be picked. A typed word is one
// of the caller's keywords (":K", handed to the keyword callback), one of
// the editor's own ("Last", "Previous", "All"), or other input (":?",
// handed to the other-input callback). The inputs come typed through the
// seam (SelectionInput); the headless front end reads them from script lines
// (docs/headless.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/tr.h"
#include "catalog.h"
#include "filter.h"
#include "mode.h"

namespace arx::selection {

struct InteractiveRequest {
    Mode mode;
    std::wstring selectPrompt = arx::tr(L"Select objects: ");
    std::wstring removePrompt = L"\n" + std::wstring(arx::tr(L"Remove objects: "));
    std::wstring keywords;
};

// Runs the selection; fills handles in the order picked. RTNORM when the
// person finished with something picked, RTERROR when finished with nothing,
// RTCAN when cancelled or when no more input can come.
[[nodiscard]] int selectInteractively(Catalog& catalog, AcDbObjectId space, const Filter& filter,
                                      const InteractiveRequest& request, std::vector<std::uint64_t>& handles);

} // namespace arx::selection
