// The palette set "空间数据" and its one palette, the tool palette, which
// holds the tool pane listing the module's tasks.
//
// A click on a pane item is posted to the application object as the item's
// action code, so the task starts only after the pane's mouse handling and
// the notification have returned.
#pragma once

#include "arx/aduipalette.h"
#include "ui/palette/toolpane.h"

// The tool pane's control id in the tool palette.
#define IDC_TOOLPANE 111

class arxPaletteSet : public CAdUiPaletteSet {
public:
    arxPaletteSet() : CAdUiPaletteSet(0) {}

protected:
    DECLARE_MESSAGE_MAP()
};

// A palette with a hook run the first time it is activated.
class arxPalette : public CAdUiPalette {
public:
    // The first call runs OnFirstActivate; every call then the host's own.
    void OnSetActive() override;
    bool activatedOnce() const { return m_activatedOnce; }

protected:
    virtual void OnFirstActivate() {}

private:
    bool m_activatedOnce = false;
};

class ToolPalette : public arxPalette {
public:
    ToolPalette() = default;

    CToolPane& pane() { return m_pane; }

protected:
    void OnFirstActivate() override {}
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // Builds and fills the pane; -1 when the palette or the pane cannot be
    // made.
    int OnCreate(CREATESTRUCTW* cs);
    // Restored or maximised: the pane fills the palette.
    void OnSize(UINT kind, int width, int height);
    void OnDestroy() { arxPalette::OnDestroy(); }

    DECLARE_MESSAGE_MAP()

private:
    CToolPane m_pane;
};
