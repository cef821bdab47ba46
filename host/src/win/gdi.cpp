// Device contexts, drawing objects and the system colours.
//
// A context is a record of colours, a mode, a current position, a clip and
// the objects selected into it; drawing appends operations to its target: a
// memory context's bitmap, or the picture of the window it was made for.
// Objects are records behind numbered handles. The system colours are the
// platform's default scheme; each has one brush for the life of the process.
#include "win/gdi.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "internal.h"
#include "win/font.h"

namespace arx::win {

namespace {

// The values index the array in stockObject, so a new kind needs a larger array and a case there.
enum class ObjectKind { Font, Pen, Brush, Bitmap };

// One record serves all four kinds, and `kind` tells which fields matter: the log and font for
// fonts, colour, style and width for pens, colour for brushes, size and picture for bitmaps.
struct GdiObject {
    ObjectKind kind = ObjectKind::Font;
    LOGFONTW log{};
    FontSpec font;
    COLORREF colour = 0;
    int style = PS_SOLID;
    int width = 1;
    SIZE size{};
    Picture picture;
    int selected = 0; // contexts it is selected into
    // A stock object is never deleted and is left out of liveObjectCount.
    bool stock = false;
};

struct Context {
    HWND window = nullptr;
    bool memory = false;
    COLORREF text = RGB(0, 0, 0);
    COLORREF background = RGB(255, 255, 255);
    int mode = OPAQUE;
    HGDIOBJ font = nullptr;
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    // Stays null in a window's context; only memory contexts have a bitmap.
    HGDIOBJ bitmap = nullptr;
    POINT position{};
    RECT clip{};
    // What was drawn through this context, kept beside the window's picture so that contextPicture
    // can return it alone.
    Picture own;
};

struct Tables {
    std::unordered_map<HDC, Context> contexts;
    std::unordered_map<HGDIOBJ, std::unique_ptr<GdiObject>> objects;
    std::unordered_map<HWND, Picture> pictures;
    // Shared by contexts and objects, so no handle of one kind equals one of the other.
    std::uintptr_t next = 0;
};

Tables& tables()
{
    static Tables t;
    return t;
}

Context* findContext(HDC dc)
{
    auto it = tables().contexts.find(dc);
    return it == tables().contexts.end() ? nullptr : &it->second;
}

// Gives null for handles without a record, among them null and the system colour brushes, which
// callers have to treat separately.
GdiObject* findObject(HGDIOBJ handle)
{
    auto it = tables().objects.find(handle);
    return it == tables().objects.end() ? nullptr : it->second.get();
}

HGDIOBJ addObject(std::unique_ptr<GdiObject> object)
{
    // The counter is raised first, so the first handle is 0x30004 and the next 0x30008. These
    // values lie far above the small numbers that brushColour reads as colour indexes.
    auto* handle = reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(0x30000 + 4 * ++tables().next));
    tables().objects.emplace(handle, std::move(object));
    return handle;
}

HGDIOBJ stockObject(ObjectKind kind)
{
    static std::array<HGDIOBJ, 4> stock{};
    HGDIOBJ& h = stock[static_cast<std::size_t>(kind)];
    // Made on first use and kept, one for each kind.
    if (h == nullptr || findObject(h) == nullptr) {
        auto o = std::make_unique<GdiObject>();
        o->kind = kind;
        o->stock = true;
        switch (kind) {
        case ObjectKind::Font:
            o->log.lfHeight = -kDialogFontEm;
            o->log.lfWeight = FW_NORMAL;
            std::wcscpy(o->log.lfFaceName, L"MS Shell Dlg");
            o->font = {o->log.lfFaceName, kDialogFontEm, FW_NORMAL, false};
            break;
        case ObjectKind::Pen: o->colour = RGB(0, 0, 0); break;
        case ObjectKind::Brush: o->colour = RGB(255, 255, 255); break;
        // A placeholder for memory contexts with no bitmap of their own; target() refuses to draw
        // on it.
        case ObjectKind::Bitmap: o->size = {1, 1}; break;
        }
        h = addObject(std::move(o));
    }
    return h;
}

struct SystemColour {
    int index;
    COLORREF colour;
};

// The position in this table is also the position of the colour's byte in `brushes`, so the two
// must keep the same order and length.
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

bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Rectangles that do not meet would give an inverted result, for example left 20 and right 10.
    // They are turned into all zeros instead.
    return empty(r) ? RECT{} : r;
}

RECT offset(RECT r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

const FontSpec& contextFont(const Context& c)
{
    const GdiObject* f = findObject(c.font);
    return f ? f->font : findObject(stockObject(ObjectKind::Font))->font;
}

// The picture that drawing in a memory context goes to. It is null for a window's context and
// while only the stock bitmap is selected.
Picture* target(Context& c)
{
    if (c.memory) {
        GdiObject* b = findObject(c.bitmap);
        return b && !b->stock ? &b->picture : nullptr;
    }
    return nullptr;
}

// Adds the operation under the context's clip; what would not show at all is
// left out.
void record(Context& c, DrawOp op)
{
    // The clip is narrowed before the test, so an operation is kept only if some part of its
    // rectangle would show.
    op.clip = intersect(op.clip, c.clip);
    if (empty(intersect(op.rect, op.clip)))
        return;
    if (c.memory) {
        if (Picture* p = target(c))
            p->push_back(std::move(op));
        return;
    }
    // A window's drawing is stored twice, in the window's picture and in the context's own list. A
    // context whose window is gone still fills its own list.
    if (c.window != nullptr && findWindow(c.window) != nullptr)
        tables().pictures[c.window].push_back(op);
    c.own.push_back(std::move(op));
}

HDC newContext(HWND hwnd, bool memory, const RECT& clip)
{
    HDC dc = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0x30000 + 4 * ++tables().next));
    Context& c = tables().contexts[dc];
    c.window = hwnd;
    c.memory = memory;
    c.font = stockObject(ObjectKind::Font);
    c.pen = stockObject(ObjectKind::Pen);
    c.brush = stockObject(ObjectKind::Brush);
    if (memory)
        c.bitmap = stockObject(ObjectKind::Bitmap);
    c.clip = clip;
    // The starting objects count as selected just like later ones, which keeps the counts balanced
    // when closeContext releases all four slots.
    for (HGDIOBJ h : {c.font, c.pen, c.brush, c.bitmap})
        if (GdiObject* o = findObject(h))
            ++o->selected;
    return dc;
}

// Handles without a record, such as a system colour brush or an empty bitmap slot, have no count
// and are skipped.
void release(HGDIOBJ h)
{
    if (GdiObject* o = findObject(h))
        --o->selected;
}

const Picture kNothing;

} // namespace

HDC openContext(HWND hwnd)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    return newContext(hwnd, false, client);
}

HDC openPaintContext(HWND hwnd, const RECT& clip) { return newContext(hwnd, false, clip); }

// Gives back the selections before the record goes, because an object that still counts as
// selected cannot be deleted. What was drawn stays in the window's picture.
void closeContext(HDC dc)
{
    Context* c = findContext(dc);
    if (c == nullptr)
        return;
    for (HGDIOBJ h : {c->font, c->pen, c->brush, c->bitmap})
        release(h);
    tables().contexts.erase(dc);
}

// Accepts three forms of brush: a system colour brush, a colour index plus one, and a created
// brush. Returns false and leaves `colour` untouched for anything else, including null.
bool brushColour(HBRUSH brush, COLORREF& colour)
{
    for (std::size_t i = 0; i < brushes.size(); ++i)
        if (reinterpret_cast<HBRUSH>(&brushes[i]) == brush) {
            colour = kSystemColours[i].colour;
            return true;
        }
    // A system colour index plus one, as window classes name their background.
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    // The value COLOR_WINDOW + 1 is 6, so index 5 is looked up and gives white. An index in this
    // range that the table lacks is refused without trying the object table.
    if (value > 0 && value <= 31) {
        if (const SystemColour* c = systemColour(static_cast<int>(value) - 1)) {
            colour = c->colour;
            return true;
        }
        return false;
    }
    const GdiObject* o = findObject(brush);
    if (o == nullptr || o->kind != ObjectKind::Brush)
        return false;
    colour = o->colour;
    return true;
}

const Picture& windowPicture(HWND hwnd)
{
    auto it = tables().pictures.find(hwnd);
    if (it == tables().pictures.end())
        return kNothing;
    // The pictures of destroyed windows are dropped here, when someone next asks for them.
    if (findWindow(hwnd) == nullptr) {
        tables().pictures.erase(it);
        return kNothing;
    }
    return it->second;
}

// Prepares the window's picture for repainting the update area by removing what the new drawing
// will replace.
void startPicture(HWND hwnd, const RECT& update)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    Picture& p = tables().pictures[hwnd];
    // An update that covers the whole client area empties the picture without looking at single
    // operations.
    if (update.left <= client.left && update.top <= client.top && update.right >= client.right
        && update.bottom >= client.bottom) {
        p.clear();
        return;
    }
    // Only operations whose visible part lies entirely inside the update go. With an update of 0,0
    // to 50,50, one showing at 10..20 is removed, while one at 40..60 stays because part of it
    // remains on screen.
    std::erase_if(p, [&](const DrawOp& op) {
        const RECT shown = intersect(op.rect, op.clip);
        return shown.left >= update.left && shown.top >= update.top && shown.right <= update.right
               && shown.bottom <= update.bottom;
    });
}

void forgetDrawing() { tables().pictures.clear(); }

bool recordDrawing(HDC dc, DrawOp op)
{
    Context* c = findContext(dc);
    if (c == nullptr)
        return false;
    record(*c, std::move(op));
    return true;
}

// Returns a copy, which stays valid while more is drawn: the bitmap's content for a memory
// context, the context's own operations for a window's.
Picture contextPicture(HDC dc)
{
    Context* c = findContext(dc);
    if (c == nullptr)
        return {};
    if (c->memory) {
        Picture* p = target(*c);
        return p ? *p : Picture{};
    }
    return c->own;
}

// The reference points into the bitmap's record, so it must not be used after the bitmap is
// deleted.
const Picture& bitmapPicture(HBITMAP bitmap)
{
    const GdiObject* o = findObject(bitmap);
    return o && o->kind == ObjectKind::Bitmap ? o->picture : kNothing;
}

// Counts open contexts and created objects, so the number returns to its earlier value once
// everything has been released.
int liveObjectCount()
{
    int n = static_cast<int>(tables().contexts.size());
    for (const auto& [h, o] : tables().objects)
        n += o->stock ? 0 : 1;
    return n;
}

bool fontSpec(HFONT font, FontSpec& out)
{
    const GdiObject* o = findObject(font);
    if (o == nullptr || o->kind != ObjectKind::Font)
        return false;
    out = o->font;
    return true;
}

HFONT defaultFont() { return static_cast<HFONT>(stockObject(ObjectKind::Font)); }

// Returns the same font for the same face, size, weight and slant, so opening dialogs repeatedly
// does not pile up fonts. Callers do not own the result.
HFONT dialogFont(const std::wstring& face, int pointSize, int weight, bool italic)
{
    static std::unordered_map<std::wstring, HFONT> made;
    const std::wstring key =
        face + L"|" + std::to_wstring(pointSize) + L"|" + std::to_wstring(weight) + (italic ? L"|i" : L"");
    auto it = made.find(key);
    if (it != made.end() && findObject(it->second) != nullptr)
        return it->second;
    LOGFONTW lf{};
    // At 96 dots per inch a size of 8 points gives 768 / 72, rounded to 11. The minus sign marks
    // it as an em height.
    lf.lfHeight = -MulDiv(pointSize, 96, 72);
    lf.lfWeight = weight ? weight : FW_NORMAL;
    lf.lfItalic = italic ? 1 : 0;
    // Copies at most all but the last character; the zeroed structure supplies the terminator for
    // a long name.
    std::wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&lf);
    // Marked as stock only after creation, which makes DeleteObject leave the cached font in
    // place.
    findObject(font)->stock = true; // lives with the process, not counted
    made[key] = font;
    return font;
}

// Asks the control's parent for its colours by sending it the message with a fresh context, then
// reads back what the parent set there.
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
        // The colours live in the context, so they must be read before it is closed.
        out.text = GetTextColor(dc);
        out.background = GetBkColor(dc);
        out.mode = GetBkMode(dc);
        closeContext(dc);
    }
    out.brush = reinterpret_cast<HBRUSH>(answer);
    // A brush whose colour cannot be found is shown in the background colour.
    if (!brushColour(out.brush, out.brushColour))
        out.brushColour = out.background;
    return out;
}

// Drawing calls need the context record; they live here with it.
namespace {

bool drawText(HDC dc, std::wstring_view text, RECT& rect, UINT format, int& height)
{
    Context* c = findContext(dc);
    if (c == nullptr)
        return false;
    const FontSpec& font = contextFont(*c);
    const std::vector<TextLine> lines = layoutText(font, text, rect, format);
    const FontMetrics m = fontMetrics(font.height, font.weight);
    // Measuring records no drawing and instead shrinks or grows the rectangle to the text. Two
    // lines, the widest 30 pixels, at left 5 give right 35 and a height of two lines; empty text
    // still gets the height of one.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const TextLine& l : lines)
            widest = std::max<int>(widest, l.rect.right - l.rect.left);
        if (lines.empty())
            widest = 0;
        rect.right = rect.left + widest;
        rect.bottom = rect.top + static_cast<int>(std::max<std::size_t>(lines.size(), 1)) * m.height;
        height = rect.bottom - rect.top;
        return true;
    }
    // For centred or bottom-aligned text the height runs from the rectangle's top to the last
    // line's bottom, including the gap above. For text at the top it is just the lines.
    height = lines.empty() ? m.height : static_cast<int>(lines.back().rect.bottom - rect.top);
    if (!(format & (DT_VCENTER | DT_BOTTOM)))
        height = static_cast<int>(lines.size()) * m.height;
    for (const TextLine& l : lines) {
        DrawOp op;
        op.kind = DrawKind::Text;
        op.rect = l.rect;
        op.bounds = rect;
        // DT_NOCLIP lets the text leave its rectangle, but the context's own clip still holds.
        op.clip = (format & DT_NOCLIP) ? c->clip : intersect(rect, c->clip);
        op.colour = c->text;
        op.text = l.text;
        op.font = font;
        op.mode = c->mode;
        op.background = c->background;
        if (!op.text.empty())
            record(*c, std::move(op));
    }
    return true;
}

} // namespace

} // namespace arx::win

using namespace arx::win;

// Returns the former colour so that the caller can put it back, or CLR_INVALID for an unknown
// context.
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
    // An unknown mode is refused and the old one stays; the answer 0 is not a valid mode, so it
    // cannot be mistaken for one.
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

// An index outside the table gives 0, which is also the value of black. GetSysColorBrush tells the
// two apart by returning null.
DWORD GetSysColor(int index)
{
    const SystemColour* c = systemColour(index);
    return c ? c->colour : 0;
}

HBRUSH GetSysColorBrush(int index)
{
    const SystemColour* c = systemColour(index);
    // The entry's offset in the table selects its byte, so the same index always gives the same
    // handle, with nothing to release.
    return c ? reinterpret_cast<HBRUSH>(&brushes[static_cast<std::size_t>(c - kSystemColours.data())]) : nullptr;
}

BOOL DeleteObject(HGDIOBJ object)
{
    COLORREF ignored = 0;
    GdiObject* o = findObject(object);
    // System colour brushes have no record. Deleting one reports success and changes nothing, as
    // with stock objects.
    if (o == nullptr)
        return brushColour(static_cast<HBRUSH>(object), ignored) ? TRUE : FALSE;
    if (o->stock)
        return TRUE;
    // An object still selected into a context is kept; the caller must select another one or close
    // the context first.
    if (o->selected > 0)
        return FALSE;
    tables().objects.erase(object);
    return TRUE;
}

// Puts the object in the slot of its kind and returns the one that was there, so the caller can
// restore it. On refusal it returns null and the context is unchanged.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    Context* c = findContext(dc);
    GdiObject* o = findObject(object);
    HGDIOBJ* slot = nullptr;
    if (c == nullptr)
        return nullptr;
    if (o == nullptr) {
        // A system colour brush is a brush too.
        COLORREF ignored = 0;
        if (!brushColour(static_cast<HBRUSH>(object), ignored))
            return nullptr;
        slot = &c->brush;
    } else {
        switch (o->kind) {
        case ObjectKind::Font: slot = &c->font; break;
        case ObjectKind::Pen: slot = &c->pen; break;
        case ObjectKind::Brush: slot = &c->brush; break;
        // Selecting the bitmap that this context already holds is allowed, and the stock bitmap
        // may be in many contexts at once.
        case ObjectKind::Bitmap:
            // A bitmap goes into one memory context at a time.
            if (!c->memory || (!o->stock && o->selected > 0 && c->bitmap != object))
                return nullptr;
            slot = &c->bitmap;
            break;
        }
    }
    HGDIOBJ old = *slot;
    // The old object is released before the new one is counted, so selecting the same object again
    // leaves its count as it was.
    release(old);
    *slot = object;
    if (o != nullptr)
        ++o->selected;
    // A memory context can be drawn on exactly as far as its bitmap reaches, so the clip follows
    // the bitmap, from 1 by 1 for the stock one to the full size of a created one.
    if (o != nullptr && o->kind == ObjectKind::Bitmap)
        c->clip = {0, 0, o->size.cx, o->size.cy};
    return old;
}

HFONT CreateFontIndirectW(const LOGFONTW* font)
{
    if (font == nullptr)
        return nullptr;
    auto o = std::make_unique<GdiObject>();
    o->kind = ObjectKind::Font;
    o->log = *font;
    // The caller's face name may fill the whole array, so the last character is forced to zero
    // before the name is read as a string.
    o->log.lfFaceName[LF_FACESIZE - 1] = 0;
    o->font = {o->log.lfFaceName, emHeightOf(font->lfHeight),
               font->lfWeight == FW_DONTCARE ? FW_NORMAL : static_cast<int>(font->lfWeight), font->lfItalic != 0};
    return static_cast<HFONT>(addObject(std::move(o)));
}

int GetObjectW(HGDIOBJ object, int size, LPVOID out)
{
    const GdiObject* o = findObject(object);
    if (o == nullptr)
        return 0;
    if (o->kind == ObjectKind::Font) {
        // A null buffer asks for the size needed. A buffer that is too small gets nothing and the
        // answer is 0.
        if (out == nullptr)
            return static_cast<int>(sizeof(LOGFONTW));
        if (size < static_cast<int>(sizeof(LOGFONTW)))
            return 0;
        std::memcpy(out, &o->log, sizeof(LOGFONTW));
        return static_cast<int>(sizeof(LOGFONTW));
    }
    if (o->kind == ObjectKind::Bitmap) {
        if (out == nullptr)
            return static_cast<int>(sizeof(BITMAP));
        if (size < static_cast<int>(sizeof(BITMAP)))
            return 0;
        BITMAP b{};
        b.bmWidth = o->size.cx;
        b.bmHeight = o->size.cy;
        // Four bytes per pixel: a bitmap 100 wide reports 400.
        b.bmWidthBytes = o->size.cx * 4;
        b.bmPlanes = 1;
        b.bmBitsPixel = o->stock ? 1 : 32;
        std::memcpy(out, &b, sizeof b);
        return static_cast<int>(sizeof b);
    }
    // Pens and brushes are not described here and answer 0 like an unknown handle.
    return 0;
}

int GetDeviceCaps(HDC dc, int index)
{
    (void)dc;
    // The same 96 dots per inch that dialogFont uses to turn points into pixels; the two must
    // agree.
    return index == LOGPIXELSX || index == LOGPIXELSY ? 96 : 0;
}

// Multiplies in 64 bits, so the product cannot overflow before the division. Halves round away
// from zero: -5 * 1 / 2 gives (5 + 1) / 2 = 3 and so -3. Dividing by zero gives -1.
int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const long long n = static_cast<long long>(number) * numerator;
    const long long d = denominator;
    const bool negative = (n < 0) != (d < 0);
    const long long a = n < 0 ? -n : n;
    const long long b = d < 0 ? -d : d;
    const long long q = (a + b / 2) / b;
    return static_cast<int>(negative ? -q : q);
}

HPEN CreatePen(int style, int width, COLORREF colour)
{
    auto o = std::make_unique<GdiObject>();
    o->kind = ObjectKind::Pen;
    o->style = style;
    // A width of 0 or less draws as one pixel, and LineTo relies on the width being at least 1.
    o->width = std::max(1, width);
    o->colour = colour;
    return static_cast<HPEN>(addObject(std::move(o)));
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    auto o = std::make_unique<GdiObject>();
    o->kind = ObjectKind::Brush;
    o->colour = colour;
    return static_cast<HBRUSH>(addObject(std::move(o)));
}

HDC CreateCompatibleDC(HDC dc)
{
    (void)dc;
    // Starts with the stock bitmap, so drawing is dropped until a bitmap of the caller's own is
    // selected.
    return newContext(nullptr, true, {0, 0, 1, 1});
}

BOOL DeleteDC(HDC dc)
{
    Context* c = findContext(dc);
    if (c == nullptr)
        return FALSE;
    closeContext(dc);
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    // The context only has to exist; nothing is taken from it.
    if (findContext(dc) == nullptr || width <= 0 || height <= 0)
        return nullptr;
    auto o = std::make_unique<GdiObject>();
    o->kind = ObjectKind::Bitmap;
    o->size = {width, height};
    return static_cast<HBITMAP>(addObject(std::move(o)));
}

// Copies by replaying: the blit itself is recorded, followed by the source bitmap's operations
// moved to their new place.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop)
{
    Context* d = findContext(dest);
    Context* s = findContext(source);
    if (d == nullptr || s == nullptr || width <= 0 || height <= 0)
        return FALSE;
    const RECT area{x, y, x + width, y + height};
    DrawOp blit;
    blit.kind = DrawKind::Blit;
    blit.rect = area;
    blit.clip = area;
    blit.rop = rop;
    // The copy is taken before anything is recorded, so a blit within one bitmap does not pick up
    // its own output. A window as source contributes no operations.
    const Picture copied = s->memory ? contextPicture(source) : Picture{};
    record(*d, blit);
    // Other raster operations cannot be shown by replaying the source, so only the blit with its
    // code is kept.
    if (rop != SRCCOPY)
        return TRUE;
    // Copying from 10 to 100 gives a shift of 90, so an operation at 15 lands at 105. The clip to
    // `area` below cuts off whatever lies outside the copied part.
    const int dx = x - xSrc;
    const int dy = y - ySrc;
    for (DrawOp op : copied) {
        op.rect = offset(op.rect, dx, dy);
        op.clip = intersect(offset(op.clip, dx, dy), area);
        op.bounds = offset(op.bounds, dx, dy);
        op.from = {op.from.x + dx, op.from.y + dy};
        op.to = {op.to.x + dx, op.to.y + dy};
        record(*d, std::move(op));
    }
    return TRUE;
}

namespace {

// A fill or a frame of the rectangle in the brush's colour.
int recordRect(HDC dc, const RECT* rect, HBRUSH brush, DrawKind kind)
{
    Context* c = findContext(dc);
    COLORREF colour = 0;
    // An unusable brush, a null rectangle or an unknown context draws nothing and answers 0.
    if (c == nullptr || rect == nullptr || !brushColour(brush, colour))
        return 0;
    DrawOp op;
    op.kind = kind;
    op.rect = *rect;
    op.clip = *rect;
    op.colour = colour;
    record(*c, op);
    return 1;
}

} // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) { return recordRect(dc, rect, brush, DrawKind::Fill); }

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) { return recordRect(dc, rect, brush, DrawKind::Frame); }

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous)
{
    Context* c = findContext(dc);
    if (c == nullptr)
        return FALSE;
    if (previous != nullptr)
        *previous = c->position;
    c->position = {x, y};
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y)
{
    Context* c = findContext(dc);
    if (c == nullptr)
        return FALSE;
    const POINT from = c->position;
    // The position moves even if nothing is drawn, so a chain of calls goes on from the right
    // point with an invisible pen too.
    c->position = {x, y};
    const GdiObject* pen = findObject(c->pen);
    // Leaving here for a line of no length also keeps `steps` below from being 0, which `at`
    // divides by.
    if (pen == nullptr || pen->style == PS_NULL || (from.x == x && from.y == y))
        return TRUE;
    // The pixels from `from` up to, not including, the end point: the
    // bounding box of the line one step short of its end.
    const int steps = std::max(std::abs(x - from.x), std::abs(y - from.y));
    const auto at = [&](int i, LONG a, LONG b) {
        const long long d = static_cast<long long>(b - a) * i;
        return static_cast<LONG>(a + (d >= 0 ? (d + steps / 2) / steps : -((-d + steps / 2) / steps)));
    };
    // From 0,0 to 10,4 there are 10 steps. Step 9 gives x = 9 and y = (36 + 5) / 10 = 4, so with a
    // one-pixel pen the rectangle is 0,0 to 10,5.
    const POINT last{at(steps - 1, from.x, x), at(steps - 1, from.y, y)};
    // A pen of width 3 adds one pixel on each side. With width 2 half is 0, and the extra pixel
    // goes to the right and bottom.
    const int half = (pen->width - 1) / 2;
    DrawOp op;
    op.kind = DrawKind::Line;
    op.from = from;
    op.to = {x, y};
    op.width = pen->width;
    op.colour = pen->colour;
    op.rect = {std::min(from.x, last.x) - half, std::min(from.y, last.y) - half,
               std::max(from.x, last.x) + 1 + (pen->width - 1 - half),
               std::max(from.y, last.y) + 1 + (pen->width - 1 - half)};
    op.clip = c->clip;
    record(*c, op);
    return TRUE;
}

int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format)
{
    if (text == nullptr || rect == nullptr)
        return 0;
    // A negative count means the text ends at its zero terminator; otherwise exactly `count`
    // characters are used.
    const std::wstring_view view = count < 0 ? std::wstring_view(text) : std::wstring_view(text, count);
    int height = 0;
    return drawText(dc, view, *rect, format, height) ? height : 0;
}

// Measures the text as a single line: a line break has no width and does not add to the height.
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size)
{
    Context* c = findContext(dc);
    if (c == nullptr || size == nullptr || (text == nullptr && count > 0) || count < 0)
        return FALSE;
    const FontSpec& font = contextFont(*c);
    const FontMetrics m = fontMetrics(font.height, font.weight);
    size->cx = text ? textWidth(std::wstring_view(text, static_cast<std::size_t>(count)), m) : 0;
    size->cy = m.height;
    return TRUE;
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB: return 17;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    // A metric that is not modelled reads as 0, without an error.
    default: return 0;
    }
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (rect == nullptr)
        return FALSE;
    *rect = {left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

// A null rectangle counts as empty, and so does one whose edges are inverted.
BOOL IsRectEmpty(const RECT* rect) { return rect == nullptr || empty(*rect) ? TRUE : FALSE; }

BOOL PtInRect(const RECT* rect, POINT p)
{
    // The left and top edges belong to the rectangle, the right and bottom ones do not, so a point
    // on the border of two neighbours is in just one of them.
    return rect != nullptr && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom;
}

// When the two do not meet, the output is set to all zeros and the answer is FALSE.
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b)
{
    if (out == nullptr || a == nullptr || b == nullptr)
        return FALSE;
    *out = intersect(*a, *b);
    return empty(*out) ? FALSE : TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy)
{
    if (rect == nullptr)
        return FALSE;
    *rect = offset(*rect, dx, dy);
    return TRUE;
}

// Negative amounts shrink the rectangle and may turn it inside out: 0,0 to 4,4 by -3 becomes 3,3
// to 1,1, which IsRectEmpty reports as empty.
BOOL InflateRect(LPRECT rect, int dx, int dy)
{
    if (rect == nullptr)
        return FALSE;
    *rect = {rect->left - dx, rect->top - dy, rect->right + dx, rect->bottom + dy};
    return TRUE;
}
