// Device contexts and the system colours, as far as the controls' colour
// messages need them.
//
// A context is a record of a text colour, a background colour and a mode,
// made for one window's drawing and closed after it. The system colours are
// the platform's default scheme; each has one brush for the life of the
// process.
#include "win/gdi.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "internal.h"

namespace arx::win {

namespace {

struct Context {
    HWND window = nullptr;
    COLORREF text = RGB(0, 0, 0);
    COLORREF background = RGB(255, 255, 255);
    int mode = OPAQUE;
};

std::unordered_map<HDC, Context>& contexts()
{
    static std::unordered_map<HDC, Context> table;
    return table;
}

Context* findContext(HDC dc)
{
    auto it = contexts().find(dc);
    return it == contexts().end() ? nullptr : &it->second;
}

struct SystemColour {
    int index;
    COLORREF colour;
};

constexpr std::array<SystemColour, 7> kSystemColours{{
    {COLOR_WINDOW, RGB(255, 255, 255)},
    {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
    {COLOR_HIGHLIGHT, RGB(0, 120, 215)},
    {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
    {COLOR_BTNFACE, RGB(240, 240, 240)},
    {COLOR_GRAYTEXT, RGB(109, 109, 109)},
    {COLOR_BTNTEXT, RGB(0, 0, 0)},
}};

// One byte per system colour; a brush handle is the address of its byte.
std::array<char, kSystemColours.size()> brushes{};

const SystemColour* systemColour(int index)
{
    for (const SystemColour& c : kSystemColours)
        if (c.index == index)
            return &c;
    return nullptr;
}

} // namespace

HDC openContext(HWND hwnd)
{
    static std::uintptr_t next = 0;
    HDC dc = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0x20000 + 4 * ++next));
    contexts()[dc].window = hwnd;
    return dc;
}

void closeContext(HDC dc) { contexts().erase(dc); }

bool brushColour(HBRUSH brush, COLORREF& colour)
{
    for (std::size_t i = 0; i < brushes.size(); ++i)
        if (reinterpret_cast<HBRUSH>(&brushes[i]) == brush) {
            colour = kSystemColours[i].colour;
            return true;
        }
    return false;
}

ControlColours askColours(HWND control, UINT message)
{
    ControlColours out;
    out.asked = true;
    out.message = message;
    const HDC dc = openContext(control);
    const HWND parent = GetParent(control);
    LRESULT answer =
        parent ? SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)) : 0;
    if (answer == 0) {
        // No brush from the parent: the system's colours, as the default
        // procedure gives them, replace whatever the parent set.
        closeContext(dc);
        const HDC fresh = openContext(control);
        answer = DefWindowProcW(control, message, reinterpret_cast<WPARAM>(fresh), reinterpret_cast<LPARAM>(control));
        out.text = GetTextColor(fresh);
        out.background = GetBkColor(fresh);
        out.mode = GetBkMode(fresh);
        closeContext(fresh);
    } else {
        out.text = GetTextColor(dc);
        out.background = GetBkColor(dc);
        out.mode = GetBkMode(dc);
        closeContext(dc);
    }
    out.brush = reinterpret_cast<HBRUSH>(answer);
    if (!brushColour(out.brush, out.brushColour))
        out.brushColour = out.background;
    return out;
}

} // namespace arx::win

using namespace arx::win;

COLORREF SetTextColor(HDC dc, COLORREF colour)
{
    Context* c = findContext(dc);
    if (c == nullptr)
        return CLR_INVALID;
    const COLORREF old = c->text;
    c->text = colour;
    return old;
}

COLORREF GetTextColor(HDC dc)
{
    Context* c = findContext(dc);
    return c ? c->text : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF colour)
{
    Context* c = findContext(dc);
    if (c == nullptr)
        return CLR_INVALID;
    const COLORREF old = c->background;
    c->background = colour;
    return old;
}

COLORREF GetBkColor(HDC dc)
{
    Context* c = findContext(dc);
    return c ? c->background : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode)
{
    Context* c = findContext(dc);
    if (c == nullptr || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    const int old = c->mode;
    c->mode = mode;
    return old;
}

int GetBkMode(HDC dc)
{
    Context* c = findContext(dc);
    return c ? c->mode : 0;
}

DWORD GetSysColor(int index)
{
    const SystemColour* c = systemColour(index);
    return c ? c->colour : 0;
}

HBRUSH GetSysColorBrush(int index)
{
    const SystemColour* c = systemColour(index);
    return c ? reinterpret_cast<HBRUSH>(&brushes[static_cast<std::size_t>(c - kSystemColours.data())]) : nullptr;
}
