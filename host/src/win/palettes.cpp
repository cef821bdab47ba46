// The host's palette classes: palette sets docked in the main frame, their
// palettes, the frame's control bars and the docking states kept by tool
// identifier between runs.
#include "win/palettes.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "arx/wingdi.h"
#include "base/replacefile.h"
#include "base/utf8.h"
#include "win/winsys.h"

namespace arx::win {

namespace {

// Bars by frame handle, in the order they were added. The pointers are not owned, so a bar has to
// leave through dropControlBar before it is deleted.
std::map<HWND, std::vector<CControlBar*>>& frameBars()
{
    static std::map<HWND, std::vector<CControlBar*>> bars;
    return bars;
}

// Pairs a dock bar identifier with the word that stands for it in the state file. Changing a word
// makes readLines drop the lines already written with the old one.
struct SideName {
    UINT dockBar;
    const char* name;
};
constexpr SideName kSides[] = {{AFX_IDW_DOCKBAR_LEFT, "left"},
                               {AFX_IDW_DOCKBAR_TOP, "top"},
                               {AFX_IDW_DOCKBAR_RIGHT, "right"},
                               {AFX_IDW_DOCKBAR_BOTTOM, "bottom"},
                               {AFX_IDW_DOCKBAR_FLOAT, "float"}};

// The CBRS_ALIGN_ flag that lets a bar dock at the dock bar; 0 for floating.
DWORD alignFlag(UINT dockBar)
{
    switch (dockBar) {
    case AFX_IDW_DOCKBAR_LEFT: return CBRS_ALIGN_LEFT;
    case AFX_IDW_DOCKBAR_TOP: return CBRS_ALIGN_TOP;
    case AFX_IDW_DOCKBAR_RIGHT: return CBRS_ALIGN_RIGHT;
    case AFX_IDW_DOCKBAR_BOTTOM: return CBRS_ALIGN_BOTTOM;
    default: return 0;
    }
}

// Accepts only the braced form that guidText writes, with hexadecimal digits of either case. On
// failure out is left untouched.
bool parseGuid(const std::string& text, GUID& out)
{
    unsigned d1 = 0, d2 = 0, d3 = 0, b[8] = {};
    int used = 0;
    // The %n is not counted among the 11 conversions. It is reached only after the closing brace
    // matched, so a missing brace leaves used at 0, and text after the brace makes used smaller
    // than the length. Both are refused.
    if (std::sscanf(text.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}%n", &d1, &d2, &d3, &b[0], &b[1], &b[2],
                    &b[3], &b[4], &b[5], &b[6], &b[7], &used)
            != 11
        || used != static_cast<int>(text.size()))
        return false;
    out.Data1 = d1;
    out.Data2 = static_cast<std::uint16_t>(d2);
    out.Data3 = static_cast<std::uint16_t>(d3);
    for (int i = 0; i < 8; ++i)
        out.Data4[i] = static_cast<std::uint8_t>(b[i]);
    return true;
}

// The kept lines other than the identifier's, and the identifier's state.
std::vector<std::string> readLines(const GUID& toolId, DockState* found, bool& hasFound)
{
    // One pass serves both callers: readDockState wants the identifier's state, keepDockState
    // wants the other lines so that it can write them back.
    std::vector<std::string> others;
    hasFound = false;
    const std::wstring file = dockStateFile();
    if (file.empty())
        return others;
    std::ifstream in(arx::toUtf8(file));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string id, side;
        // The file holds width and height, not the right and bottom edges, so that a size of zero
        // or less can be refused line by line.
        LONG left = 0, top = 0, width = 0, height = 0;
        GUID guid{};
        if (!(words >> id >> side >> left >> top >> width >> height) || !parseGuid(id, guid) || width <= 0
            || height <= 0)
            continue; // a line not of this form is dropped when the file is written again
        const auto s =
            std::find_if(std::begin(kSides), std::end(kSides), [&](const SideName& n) { return side == n.name; });
        if (s == std::end(kSides))
            continue;
        // The identifier's own line never goes into others, so the line keepDockState appends
        // replaces it. Should the file hold several lines for one identifier, the last one read
        // wins.
        if (guid == toolId) {
            hasFound = true;
            if (found != nullptr)
                *found = {s->dockBar, {left, top, left + width, top + height}};
            continue;
        }
        others.push_back(line);
    }
    return others;
}

// The user's configuration directory: XDG_CONFIG_HOME, then .config under HOME, then under the
// home directory of the password database. A value that is not an absolute path is passed over, so
// the file never depends on the working directory. Empty when none of the three serves.
std::string configBase()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/')
        return xdg;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        return std::string(home) + "/.config";
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir && *user->pw_dir == '/')
        return std::string(user->pw_dir) + "/.config";
    return {};
}

} // namespace

// Empty when there is no configuration directory; readers then find no state and keepDockState
// answers false.
std::wstring dockStateFile()
{
    const std::string base = configBase();
    return base.empty() ? std::wstring() : arx::fromUtf8(base + "/arxhost/palettes");
}

std::wstring guidText(const GUID& id)
{
    // The text takes 38 characters and its terminator, which fits in 40.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.Data1, id.Data2, id.Data3,
                  id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6],
                  id.Data4[7]);
    return arx::fromUtf8(text);
}

// Leaves out as it was when no usable line carries the identifier, so the caller has to look at
// the answer first.
bool readDockState(const GUID& toolId, DockState& out)
{
    bool found = false;
    (void)readLines(toolId, &out, found);
    return found;
}

// Rewrites the whole file: the other tools' lines as they were read, then this tool's line at the
// end. False when there is no place for the file or it was not replaced.
bool keepDockState(const GUID& toolId, const DockState& state)
{
    const std::wstring file = dockStateFile();
    if (file.empty())
        return false;
    bool found = false;
    std::vector<std::string> lines = readLines(toolId, nullptr, found);
    const auto side = std::find_if(std::begin(kSides), std::end(kSides),
                                   [&](const SideName& n) { return n.dockBar == state.dockBar; });
    std::ostringstream line;
    // A dock bar missing from kSides is written as float. The rectangle {10, 20, 210, 320} becomes
    // "10 20 200 300", and readLines adds the size back to the corner to get 210 and 320.
    line << arx::toUtf8(guidText(toolId)) << ' ' << (side == std::end(kSides) ? "float" : side->name) << ' '
         << state.rect.left << ' ' << state.rect.top << ' ' << (state.rect.right - state.rect.left) << ' '
         << (state.rect.bottom - state.rect.top);
    lines.push_back(line.str());
    std::string bytes;
    for (const std::string& l : lines)
        bytes += l + "\n";
    const std::filesystem::path path(arx::toUtf8(file));
    std::error_code ec;
    // The error code keeps this call from throwing and is not looked at; success is judged by the
    // replacement below.
    std::filesystem::create_directories(path.parent_path(), ec);
    return arx::replaceFile(path, bytes).replaced();
}

// Answers a copy, so a caller can go through it while bars are held or dropped.
std::vector<CControlBar*> controlBars(HWND frame)
{
    auto it = frameBars().find(frame);
    return it == frameBars().end() ? std::vector<CControlBar*>() : it->second;
}

// Dropping the bar first keeps it in one frame's list at most, and there only once; holding it
// again moves it to the end.
void holdControlBar(HWND frame, CControlBar* bar)
{
    dropControlBar(bar);
    frameBars()[frame].push_back(bar);
}

void dropControlBar(CControlBar* bar)
{
    for (auto it = frameBars().begin(); it != frameBars().end();) {
        std::erase(it->second, bar);
        // A frame without bars loses its entry, so the map does not gather handles of frames that
        // are gone.
        it = it->second.empty() ? frameBars().erase(it) : std::next(it);
    }
}

// The frame holding the bar, or null when none does. Callers comparing the answer with a frame's
// handle must allow for null on both sides.
HWND barFrame(const CControlBar* bar)
{
    for (const auto& [frame, bars] : frameBars())
        if (std::find(bars.begin(), bars.end(), bar) != bars.end())
            return frame;
    return nullptr;
}

std::vector<CAdUiPaletteSet*> paletteSets()
{
    std::vector<CAdUiPaletteSet*> out;
    // The sets are found through their live windows, so one whose window is not created yet, or is
    // already destroyed, is not listed.
    for (HWND hwnd : windows())
        if (auto* set = dynamic_cast<CAdUiPaletteSet*>(windowObject(hwnd)))
            out.push_back(set);
    return out;
}

} // namespace arx::win

using namespace arx::win;

namespace {

// The first entry of the object's message maps for the message (WM_COMMAND
// and WM_NOTIFY are not looked up here).
bool fromMessageMap(CWnd* object, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // The search starts at the object's own class and climbs to its bases, so a derived class's
    // entry hides a base's entry for the same message. An entry with message 0 ends each map.
    for (const AFX_MSGMAP* map = object->GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nMessage != 0; ++e)
            if (e->nMessage == message && message != WM_COMMAND) {
                result = e->pfn(object, wParam, lParam);
                return true;
            }
    return false;
}

// The right and bottom edges lie outside, so an empty rectangle holds no point. The empty closeBox
// of a set without a close button therefore never takes a click.
bool contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The window's rectangle in its parent's client coordinates.
RECT rectInParent(HWND hwnd)
{
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    RECT parent{};
    // The parent's client area is taken to begin at its window's corner: a bar at (130, 80) in a
    // parent at (100, 50) gives (30, 30). Without a parent the rectangle stays in screen
    // coordinates.
    if (HWND p = ::GetParent(hwnd); p != nullptr && ::GetWindowRect(p, &parent))
        ::OffsetRect(&r, -parent.left, -parent.top);
    return r;
}

} // namespace

// ----- frames ------------------------------------------------------------------

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL delay)
{
    (void)delay;
    // The test of the frame's own handle matters because barFrame answers null for a bar held by
    // no frame, which would equal the handle of a frame without a window.
    if (bar == nullptr || m_hWnd == nullptr || barFrame(bar) != m_hWnd || bar->m_hWnd == nullptr)
        return;
    bar->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CFrameWnd::RemoveControlBar(CControlBar* bar)
{
    if (bar != nullptr && barFrame(bar) == m_hWnd)
        dropControlBar(bar);
}

// ----- dockable bars -----------------------------------------------------------

void CAdUiDockControlBar::SetToolID(const GUID* id)
{
    // A null identifier takes the tool identity away; the bar's place is then neither read nor
    // kept.
    m_hasToolId = id != nullptr;
    m_toolId = id != nullptr ? *id : GUID{};
}

// Only stores the permitted sides. They are checked by DockAt and RestoreControlBar, so a bar
// already docked does not move when they change.
void CAdUiDockControlBar::EnableDocking(DWORD style) { m_docking = style; }

// Puts the bar where it was kept for its tool identifier, or else where the arguments say; a null
// rect means its present rectangle. Call SetToolID and EnableDocking before it, since both decide
// the outcome. From this call on, changes of place are kept.
BOOL CAdUiDockControlBar::RestoreControlBar(UINT dockBarId, const RECT* rect)
{
    if (m_hWnd == nullptr)
        return FALSE;
    const RECT now = rectInParent(m_hWnd);
    DockState state{dockBarId, rect != nullptr ? *rect : now};
    if (m_hasToolId) {
        DockState kept;
        if (readDockState(m_toolId, kept))
            state = kept;
    }
    // A side that EnableDocking did not permit turns into floating: a state kept as right, for a
    // bar allowing only CBRS_ALIGN_LEFT, floats at the kept rectangle. Floating itself needs no
    // permission.
    if (state.dockBar != AFX_IDW_DOCKBAR_FLOAT && (alignFlag(state.dockBar) & m_docking) == 0)
        state.dockBar = AFX_IDW_DOCKBAR_FLOAT;
    // Both members are set before the move, because the WM_SIZE it sends reaches layOut and
    // keepState, which read them.
    m_dockBar = state.dockBar;
    m_restored = true;
    // Moving sends WM_SIZE, whose handling lays the bar out and keeps the state.
    MoveWindow(state.rect.left, state.rect.top, state.rect.right - state.rect.left, state.rect.bottom - state.rect.top);
    layOut();
    return TRUE;
}

void CAdUiDockControlBar::DockAt(UINT dockBarId)
{
    // A side that is not permitted leaves the bar as it is, unlike in RestoreControlBar, where it
    // makes the bar float.
    if (dockBarId != AFX_IDW_DOCKBAR_FLOAT && (alignFlag(dockBarId) & m_docking) == 0)
        return;
    m_dockBar = dockBarId;
    layOut();
}

// Moves a docked bar to its edge of the parent without changing its size, then keeps the result. A
// floating bar stays where it is.
void CAdUiDockControlBar::layOut()
{
    if (m_hWnd == nullptr)
        return;
    HWND parent = ::GetParent(m_hWnd);
    const RECT r = rectInParent(m_hWnd);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    RECT area{};
    if (parent != nullptr)
        ::GetClientRect(parent, &area);
    int x = r.left;
    int y = r.top;
    switch (m_dockBar) {
    case AFX_IDW_DOCKBAR_LEFT: x = 0, y = 0; break;
    case AFX_IDW_DOCKBAR_TOP: x = 0, y = 0; break;
    // The far edges depend on the bar's size: in a client area 800 wide, a bar 200 wide goes to x
    // = 600. This is why a size change has to come through here again.
    case AFX_IDW_DOCKBAR_RIGHT: x = area.right - width, y = 0; break;
    case AFX_IDW_DOCKBAR_BOTTOM: x = 0, y = area.bottom - height; break;
    default: break;
    }
    // Only the position is set. OnSize calls this method, so changing the size here would lead
    // back into it.
    if (x != r.left || y != r.top)
        ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    keepState();
}

void CAdUiDockControlBar::keepState() const
{
    // Until RestoreControlBar has run, the sizes set while the window is being created must not
    // overwrite the kept state, which has not been read yet.
    if (!m_hasToolId || !m_restored || m_hWnd == nullptr)
        return;
    const RECT r = rectInParent(m_hWnd);
    // A state that cannot be kept lasts as long as the bar; nothing else depends on it.
    (void)keepDockState(m_toolId, {m_dockBar, r});
}

// ----- palette sets ------------------------------------------------------------

CAdUiPaletteSet::CAdUiPaletteSet(int id) : m_id(id) {}

CAdUiPaletteSet::~CAdUiPaletteSet()
{
    // The frame's list holds plain pointers and must not outlive the object.
    dropControlBar(this);
    // The window goes while the object is whole, so its palettes are let go
    // by this class's own handling.
    if (m_hWnd != nullptr)
        DestroyWindow();
}

BOOL CAdUiPaletteSet::Create(LPCWSTR title, DWORD style, const RECT& rect, CWnd* parent, DWORD paletteSetStyle)
{
    // Stored before the window exists, so messages that arrive during creation already find it.
    m_style = paletteSetStyle;
    if (!CWnd::Create(nullptr, title, style, rect, parent, static_cast<UINT>(m_id)))
        return FALSE;
    // Only a set created in a CFrameWnd enters a frame's list of bars; with another parent it
    // works without one.
    if (auto* frame = dynamic_cast<CFrameWnd*>(parent))
        holdControlBar(frame->m_hWnd, this);
    return TRUE;
}

RECT CAdUiPaletteSet::paletteArea() const
{
    RECT r{};
    if (m_hWnd != nullptr)
        GetClientRect(&r);
    // In a client area lower than the title bar, top stops at bottom, which gives an empty area
    // and not one of negative height.
    r.top = std::min<LONG>(r.bottom, r.top + kTitleBarHeight);
    return r;
}

RECT CAdUiPaletteSet::closeBox() const
{
    if (!(m_style & PSS_CLOSE_BUTTON) || m_hWnd == nullptr)
        return {};
    RECT client{};
    GetClientRect(&client);
    // The box is centred in the title bar's height and keeps the same distance from the right
    // edge. Heights of 20 and 12, for example, would give a margin of 4 and, in a client area 200
    // wide, a box from 184 to 196.
    const int margin = (kTitleBarHeight - kCloseBoxSize) / 2;
    return {client.right - margin - kCloseBoxSize, margin, client.right - margin, margin + kCloseBoxSize};
}

// Takes a palette whose window is already a child of this set and answers its index, or -1 for a
// null, windowless, foreign or already added one. It does not make the palette active;
// SetActivePalette does.
int CAdUiPaletteSet::AddPalette(CAdUiPalette* palette)
{
    if (palette == nullptr || palette->m_hWnd == nullptr || ::GetParent(palette->m_hWnd) != m_hWnd
        || std::find(m_palettes.begin(), m_palettes.end(), palette) != m_palettes.end())
        return -1;
    m_palettes.push_back(palette);
    palette->m_set = this;
    // From here on the palette deletes itself in PostNcDestroy, so it must have been made with new
    // and its creator must not delete it.
    palette->m_heldBySet = true;
    const RECT area = paletteArea();
    palette->MoveWindow(area.left, area.top, area.right - area.left, area.bottom - area.top);
    if (m_active != nullptr)
        palette->ShowWindow(SW_HIDE);
    return static_cast<int>(m_palettes.size()) - 1;
}

// The active palette may refuse through OnKillActive, and then nothing changes. FALSE also answers
// a palette that is not in the set; choosing the active one again is TRUE without further calls.
BOOL CAdUiPaletteSet::SetActivePalette(CAdUiPalette* palette)
{
    if (std::find(m_palettes.begin(), m_palettes.end(), palette) == m_palettes.end())
        return FALSE;
    if (palette == m_active)
        return TRUE;
    if (m_active != nullptr) {
        if (!m_active->OnKillActive())
            return FALSE;
        m_active->ShowWindow(SW_HIDE);
    }
    // Palettes added while none was active were not hidden by AddPalette, so hiding the previous
    // active one is not enough.
    for (CAdUiPalette* p : m_palettes)
        if (p != palette)
            p->ShowWindow(SW_HIDE);
    // Set before OnSetActive, so an override that asks the set finds the new palette active.
    m_active = palette;
    palette->OnSetActive();
    return TRUE;
}

// Null for an index out of range. Indices shift down when an earlier palette is released, so they
// should not be stored.
CAdUiPalette* CAdUiPaletteSet::GetPalette(int index) const
{
    return index >= 0 && index < GetPaletteCount() ? m_palettes[static_cast<std::size_t>(index)] : nullptr;
}

int CAdUiPaletteSet::OnCreate(CREATESTRUCTW* cs)
{
    (void)cs;
    return 0;
}

void CAdUiPaletteSet::OnDestroy()
{
    // The place is read from the window, so this has to happen while the window still exists.
    keepState();
    releasePalettes();
}

void CAdUiPaletteSet::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    (void)other;
    (void)minimized;
    // Activation passes the keyboard focus on to the active palette's window.
    if (state != WA_INACTIVE && m_active != nullptr)
        ::SetFocus(m_active->m_hWnd);
}

// Closing only hides the set; its window, palettes and place remain, and it can be shown again.
void CAdUiPaletteSet::OnClose()
{
    if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(barFrame(this))))
        frame->ShowControlBar(this, FALSE, FALSE);
    else
        ShowWindow(SW_HIDE);
}

void CAdUiPaletteSet::OnSize(UINT kind, int width, int height)
{
    (void)width;
    (void)height;
    if (kind == SIZE_MINIMIZED)
        return;
    const RECT area = paletteArea();
    // The hidden palettes are sized too, so switching to one needs no layout.
    for (CAdUiPalette* p : m_palettes)
        p->MoveWindow(area.left, area.top, area.right - area.left, area.bottom - area.top);
    // A set docked right or bottom has to move after a size change to stay at its edge. The title
    // bar is then repainted, since its text and close box follow the width.
    layOut();
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Called by a palette whose window is gone. When it was the active one, no other takes its place
// until SetActivePalette is called.
void CAdUiPaletteSet::releasePalette(CAdUiPalette* palette)
{
    std::erase(m_palettes, palette);
    if (m_active == palette)
        m_active = nullptr;
}

void CAdUiPaletteSet::releasePalettes()
{
    // The palettes' windows go after the set's WM_DESTROY; with m_set null they no longer call
    // back into the set. m_heldBySet stays true, so they still delete themselves.
    for (CAdUiPalette* p : m_palettes)
        p->m_set = nullptr;
    m_palettes.clear();
    m_active = nullptr;
}

void CAdUiPaletteSet::paintTitleBar()
{
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client{};
    GetClientRect(&client);
    RECT band{client.left, client.top, client.right, std::min<LONG>(client.bottom, kTitleBarHeight)};
    ::FillRect(dc, &band, ::GetSysColorBrush(COLOR_BTNFACE));
    const RECT box = closeBox();
    RECT text = band;
    text.left += 4;
    // The title ends 2 short of the close box or, without one, 4 short of the band's right edge.
    text.right = box.right > box.left ? box.left - 2 : band.right - 4;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    const std::wstring title = windowText(m_hWnd);
    ::DrawTextW(dc, title.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    if (box.right > box.left) {
        ::FrameRect(dc, &box, ::GetSysColorBrush(COLOR_BTNTEXT));
        RECT cross = box;
        ::DrawTextW(dc, L"×", -1, &cross, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
    }
    ::EndPaint(m_hWnd, &ps);
}

// Message map entries come first: one for WM_SIZE, say, replaces the call of OnSize, and with it
// the layout of the palettes, unless its handler calls OnSize itself.
LRESULT CAdUiPaletteSet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (fromMessageMap(this, message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_CREATE: return OnCreate(reinterpret_cast<CREATESTRUCTW*>(lParam));
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_ACTIVATE:
        OnActivate(LOWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam));
        return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_SIZE:
        OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)),
               HIWORD(static_cast<DWORD_PTR>(lParam)));
        return 0;
    case WM_PAINT: paintTitleBar(); return 0;
    // The press is only remembered; the set closes when the button is also released inside the
    // box.
    case WM_LBUTTONDOWN: m_closePressed = contains(closeBox(), {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_LBUTTONUP: {
        const bool pressed = m_closePressed;
        // Cleared before closing and wherever the release falls, so one press closes at most once.
        m_closePressed = false;
        if (pressed && contains(closeBox(), {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}))
            SendMessage(WM_CLOSE);
        return 0;
    }
    default: break;
    }
    // The window can also be destroyed while the object lives on, and the frame must not keep
    // listing a bar without a window.
    if (message == WM_NCDESTROY)
        dropControlBar(this);
    return DefWindowProc(message, wParam, lParam);
}

// ----- palettes ----------------------------------------------------------------

BOOL CAdUiPalette::Create(DWORD style, LPCWSTR name, CAdUiPaletteSet* set, DWORD paletteStyle)
{
    if (set == nullptr || set->m_hWnd == nullptr)
        return FALSE;
    m_name = name != nullptr ? name : L"";
    m_style = paletteStyle;
    // The window starts out filling the set's palette area, but the set does not know the palette
    // until AddPalette is called.
    return CWnd::Create(nullptr, name, style, set->paletteArea(), set, 0);
}

// The showing of a palette happens here, so an override that does not call this leaves it hidden.
void CAdUiPalette::OnSetActive() { ShowWindow(SW_SHOW); }

// TRUE lets the set switch to another palette; an override answering FALSE stays active.
BOOL CAdUiPalette::OnKillActive() { return TRUE; }

int CAdUiPalette::OnCreate(CREATESTRUCTW* cs)
{
    (void)cs;
    return 0;
}

void CAdUiPalette::OnSize(UINT kind, int width, int height)
{
    (void)kind;
    (void)width;
    (void)height;
}

void CAdUiPalette::OnDestroy() {}

BOOL CAdUiPalette::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    (void)wParam;
    (void)lParam;
    (void)result;
    return FALSE;
}

LRESULT CAdUiPalette::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (fromMessageMap(this, message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_CREATE: return OnCreate(reinterpret_cast<CREATESTRUCTW*>(lParam));
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_SIZE:
        OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)),
               HIWORD(static_cast<DWORD_PTR>(lParam)));
        return 0;
    case WM_NOTIFY:
        // Reached when no map entry took the message. An OnNotify answering FALSE passes it to the
        // default procedure, and whatever it put in result is ignored.
        if (OnNotify(wParam, lParam, &result))
            return result;
        break;
    default: break;
    }
    return DefWindowProc(message, wParam, lParam);
}

void CAdUiPalette::PostNcDestroy()
{
    // The set forgets the palette before it is deleted. m_set is null when the set was destroyed
    // first or the palette was never added.
    if (m_set != nullptr)
        m_set->releasePalette(this);
    // A palette never given to AddPalette still belongs to its creator. The deletion comes last
    // because no member may be touched after it.
    if (m_heldBySet)
        delete this;
}
