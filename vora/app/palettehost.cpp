// The application object's palette set: made on the first voraPanel, shown
// on every one, taken down at unload.
#include <new>

#include "app/application.h"
#include "arx/editor.h"
#include "ui/palette/palette.h"

namespace {

// {8CDB41AD-6200-4425-BF0D-211D3FC05200}: the set's docking state is kept
// under it by the host.
constexpr GUID kPaletteToolId = {0x8CDB41AD, 0x6200, 0x4425, {0xBF, 0x0D, 0x21, 0x1D, 0x3F, 0xC0, 0x52, 0x00}};
constexpr const wchar_t* kPaletteTitle = L"空间数据";
constexpr DWORD kPaletteSetStyle = PSS_AUTO_ROLLUP | PSS_PROPERTIES_MENU | PSS_CLOSE_BUTTON | PSS_SNAP;
constexpr DWORD kDocking = CBRS_ALIGN_ANY | CBRS_BORDER_ANY | CBRS_FLOAT_MULTI | CBRS_SIZE_DYNAMIC | CBRS_FLOATING;

} // namespace

void arxApplication::showPaletteSet()
{
    if (m_paletteSet != nullptr) {
        if (m_paletteSet->IsWindowVisible())
            return;
        if (CFrameWnd* frame = acedGetAcadFrame())
            frame->ShowControlBar(m_paletteSet, TRUE, FALSE);
        return;
    }
    CFrameWnd* frame = acedGetAcadFrame();
    createPaletteSet(frame);
    if (frame != nullptr && m_paletteSet != nullptr)
        frame->ShowControlBar(m_paletteSet, TRUE, FALSE);
}

void arxApplication::createPaletteSet(CWnd* parent)
{
    if (m_paletteSet != nullptr)
        return;
    m_paletteSet = new (std::nothrow) arxPaletteSet();
    if (m_paletteSet == nullptr)
        return;
    m_paletteSet->SetToolID(&kPaletteToolId);
    m_paletteSet->Create(kPaletteTitle, WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 500}, parent, kPaletteSetStyle);
    m_paletteSet->EnableDocking(kDocking);

    // Once added, the palette belongs to the set's windows, which free it.
    auto* palette = new (std::nothrow) ToolPalette();
    if (palette != nullptr) {
        if (palette->Create(WS_CHILD | WS_VISIBLE, kPaletteTitle, m_paletteSet, PS_EDIT_NAME)
            && m_paletteSet->AddPalette(palette) >= 0)
            m_paletteSet->SetActivePalette(palette);
        else
            delete palette; // no set holds it: nothing else would free it
    }
    m_paletteSet->RestoreControlBar(AFX_IDW_DOCKBAR_RIGHT, nullptr);
}

void arxApplication::destroyPaletteSet()
{
    if (m_paletteSet == nullptr)
        return;
    if (CFrameWnd* frame = acedGetAcadFrame()) {
        frame->RemoveControlBar(m_paletteSet);
        m_paletteSet->DestroyWindow();
    }
    delete m_paletteSet;
    m_paletteSet = nullptr;
}
