// The host's palette classes: a palette set (CAdUiPaletteSet), the dockable
// control bar it is (CAdUiDockControlBar), and the palettes it holds
// (CAdUiPalette).
//
// A palette set is a child of the main frame, docked at one of the frame's
// sides or floating. It has a title bar of its own, kTitleBarHeight pixels
// tall, with a close box at its right end; a click on the close box sends the
// set WM_CLOSE, whose default handling hides the set through the frame (it
// can be shown again with ShowControlBar). Its palettes fill the client area
// below the title bar, and follow when the set is resized (WM_SIZE).
//
// The host remembers a set's docking side and size by its tool identifier
// (SetToolID) between runs: RestoreControlBar takes them back, and every
// later change of them is kept.
//
// Palettes added to a set belong to it: each is deleted when its window is
// destroyed, which the set's window takes along.
#pragma once

#include <string>
#include <vector>

#include "arx/afx.h"
#include "arx/comobj.h"

// Docking styles (EnableDocking) and the frame's dock bars (RestoreControlBar).
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_BORDER_ANY 0x0F00L
#define CBRS_FLOAT_MULTI 0x0040L
#define CBRS_SIZE_DYNAMIC 0x0004L
#define CBRS_FLOATING 0x0001L
#define AFX_IDW_DOCKBAR_TOP 0xE81B
#define AFX_IDW_DOCKBAR_LEFT 0xE81C
#define AFX_IDW_DOCKBAR_RIGHT 0xE81D
#define AFX_IDW_DOCKBAR_BOTTOM 0xE81E
#define AFX_IDW_DOCKBAR_FLOAT 0xE81F

// Palette-set styles (CAdUiPaletteSet::Create).
#define PSS_AUTO_ROLLUP 0x02
#define PSS_PROPERTIES_MENU 0x04
#define PSS_CLOSE_BUTTON 0x08
#define PSS_EDIT_NAME 0x10
#define PSS_SNAP 0x20
// Palette styles (CAdUiPalette::Create).
#define PS_EDIT_NAME 0x01

class CAdUiPalette;

class CAdUiDockControlBar : public CControlBar {
public:
    CAdUiDockControlBar() = default;

    // The identifier the host keeps the bar's docking state under.
    void SetToolID(const GUID* id);
    // The sides the bar may dock at (CBRS_ALIGN_ flags; none: it floats).
    void EnableDocking(DWORD style);
    // Docks the bar as it was last kept under its tool identifier; a bar
    // never kept docks at `dockBarId` (AFX_IDW_DOCKBAR_FLOAT: floats at
    // `rect`, or where it is). A side the bar may not dock at floats it.
    // FALSE without a window.
    BOOL RestoreControlBar(UINT dockBarId = AFX_IDW_DOCKBAR_FLOAT, const RECT* rect = nullptr);

    // The dock bar it is at (AFX_IDW_DOCKBAR_FLOAT: floating).
    UINT GetDockBarID() const { return m_dockBar; }
    BOOL IsFloating() const { return m_dockBar == AFX_IDW_DOCKBAR_FLOAT; }
    DWORD GetDockingStyle() const { return m_docking; }
    // Docks the bar at that dock bar now (the person dragging it there).
    void DockAt(UINT dockBarId);

protected:
    // Places the bar in its frame for its dock bar and size, and keeps the
    // state under its tool identifier.
    void layOut();
    void keepState() const;

    GUID m_toolId{};
    bool m_hasToolId = false;
    DWORD m_docking = 0;
    UINT m_dockBar = AFX_IDW_DOCKBAR_FLOAT;
    bool m_restored = false;
};

class CAdUiPaletteSet : public CAdUiDockControlBar {
public:
    static constexpr int kTitleBarHeight = 20;
    static constexpr int kCloseBoxSize = 14;

    // `id`: the set's control id.
    explicit CAdUiPaletteSet(int id = 0);
    ~CAdUiPaletteSet() override;

    // Creates the set's window, titled `title`, at `rect` in the parent's
    // client coordinates; a frame parent takes it among its control bars.
    BOOL Create(LPCWSTR title, DWORD style, const RECT& rect, CWnd* parent,
                DWORD paletteSetStyle = PSS_PROPERTIES_MENU | PSS_AUTO_ROLLUP | PSS_CLOSE_BUTTON);

    // Adds a palette whose window is a child of the set; answers its index,
    // -1 when it has no window or is already held.
    int AddPalette(CAdUiPalette* palette);
    // Makes a held palette the shown one: the one before loses it
    // (OnKillActive), the new one gets it (OnSetActive). FALSE for a palette
    // the set does not hold.
    BOOL SetActivePalette(CAdUiPalette* palette);
    CAdUiPalette* GetActivePalette() const { return m_active; }
    int GetPaletteCount() const { return static_cast<int>(m_palettes.size()); }
    CAdUiPalette* GetPalette(int index) const;
    DWORD GetPaletteSetStyle() const { return m_style; }

    // The area its palettes fill: the client area below the title bar.
    RECT paletteArea() const;
    // The close box in client coordinates; empty without PSS_CLOSE_BUTTON.
    RECT closeBox() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The default handlers a derived class's message map hands on to.
    int OnCreate(CREATESTRUCTW* cs);
    // Keeps the docking state; the palettes are let go.
    void OnDestroy();
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    // Hides the set through its frame.
    void OnClose();
    // Moves the palettes to fill the new area.
    void OnSize(UINT kind, int width, int height);

private:
    void paintTitleBar();
    void releasePalettes();
    void releasePalette(CAdUiPalette* palette);
    friend class CAdUiPalette;

    int m_id;
    DWORD m_style = 0;
    std::vector<CAdUiPalette*> m_palettes;
    CAdUiPalette* m_active = nullptr;
    bool m_closePressed = false;
};

class CAdUiPalette : public CWnd {
public:
    CAdUiPalette() = default;

    // Creates the palette's window, named `name`, as a child of the set,
    // filling the set's palette area.
    BOOL Create(DWORD style, LPCWSTR name, CAdUiPaletteSet* set, DWORD paletteStyle = 0);
    const wchar_t* GetName() const { return m_name.c_str(); }
    DWORD GetPaletteStyle() const { return m_style; }
    CAdUiPaletteSet* GetPaletteSet() const { return m_set; }

    // The set made this palette the shown one; shows its window.
    virtual void OnSetActive();
    // The set is about to show another palette; FALSE keeps this one.
    virtual BOOL OnKillActive();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A palette held by a set is deleted with its window.
    void PostNcDestroy() override;

    // The default handlers a derived class's message map hands on to.
    int OnCreate(CREATESTRUCTW* cs);
    void OnSize(UINT kind, int width, int height);
    void OnDestroy();
    // WM_NOTIFY from a child: TRUE with *result set when handled; the
    // default handles none.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);

private:
    friend class CAdUiPaletteSet;
    std::wstring m_name;
    DWORD m_style = 0;
    CAdUiPaletteSet* m_set = nullptr;
    bool m_heldBySet = false;
};
