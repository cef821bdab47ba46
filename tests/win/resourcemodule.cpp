// A module with nothing but resources: one dialog template, 105, whose
// caption is "from the module".
#include "arx/acui.h"
#include "arx/module.h"
#include "arx/winuser.h"

namespace {

// An extended template: version 1, signature 0xFFFF, no controls, caption
// "from the module", no font.
#define W(c) static_cast<unsigned char>(c), 0
const unsigned char dialog105[] = {1,      0,      0xFF,   0xFF,                              // version, signature
                                   0,      0,      0,      0,      0,      0,      0,      0, // help id, extended style
                                   0,      0,      0xC0,   0x80,                              // WS_POPUP | WS_CAPTION
                                   0,      0,                                                 // no controls
                                   0,      0,      0,      0,      40,     0,      20,     0, // x, y, cx, cy
                                   0,      0,      0,      0, // no menu, the dialog class
                                   W('f'), W('r'), W('o'), W('m'), W(' '), W('t'), W('h'), W('e'), W(' '), //
                                   W('m'), W('o'), W('d'), W('u'), W('l'), W('e'), 0,      0};
#undef W

const ARX_RESOURCE entries[] = {{5, 105, dialog105, sizeof dialog105}};

} // namespace

ARX_EXPORT const ARX_RESOURCE_TABLE arxResources = {1, entries};

// A modeless dialog of the module's own class, freeing itself when its window
// is gone.
class ModuleDialog : public CAcUiDialog {
public:
    explicit ModuleDialog(HINSTANCE resources) : CAcUiDialog(105, nullptr, resources) {}

protected:
    void PostNcDestroy() override { delete this; }
};

ARX_EXPORT HWND openModuleDialog(HINSTANCE resources)
{
    auto* dialog = new ModuleDialog(resources);
    if (!dialog->Create(105)) {
        delete dialog;
        return nullptr;
    }
    return dialog->m_hWnd;
}
