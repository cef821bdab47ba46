// The host's side of the device contexts: what a context drew, kept as a
// record of operations a test, the headless transcript and the desktop
// painter read, and the contexts the controls' colour messages use.
// Host-internal.
//
// Nothing is rasterised. Each operation keeps where it lands, the clip it was
// drawn under and the colours and font in effect; a memory context keeps its
// operations in its bitmap, and BitBlt copies them onward, moved and clipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "arx/commctrl.h"
#include "arx/wingdi.h"
#include "arx/winuser.h"

namespace arx::win {

// A font as drawn: its face, its character (em) height in pixels and weight.
struct FontSpec {
    std::wstring face;
    int height = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    bool operator==(const FontSpec&) const = default;
};

enum class DrawKind {
    Fill,  // rect filled with colour
    Frame, // one-pixel border inside rect, in colour
    Line,  // from -> to (to not drawn), rect the pixels drawn, in colour
    Text,  // text in rect (its own extent), bounds the formatting rectangle
    Image, // image `image` of an image list at rect (the list's image size)
    Blit,  // a block transfer into rect; the copied operations follow it
};

struct DrawOp {
    DrawKind kind = DrawKind::Fill;
    RECT rect{};
    RECT clip{}; // nothing outside it shows
    COLORREF colour = 0;
    // Line
    POINT from{};
    POINT to{};
    int width = 1;
    // Text
    std::wstring text;
    RECT bounds{};
    FontSpec font;
    int mode = OPAQUE;
    COLORREF background = 0; // behind the text in OPAQUE mode
    // Image: the image's index and the resource id and size of the icon it
    // was made from (scaled to rect's size).
    int image = -1;
    int iconId = 0;
    SIZE iconSize{};
    // Blit
    DWORD rop = 0;
};

using Picture = std::vector<DrawOp>;

// What a window shows: the operations of its paints and of its GetDC
// contexts, in client coordinates. A paint of the whole client area starts
// the picture afresh; a smaller one drops the operations that lie wholly
// inside its update rectangle and adds its own. Empty for other handles.
// The reference holds until the window draws again.
const Picture& windowPicture(HWND hwnd);
// What a context has drawn so far: a memory context's bitmap's record, else
// the context's own operations. Empty for other handles.
Picture contextPicture(HDC dc);
// A bitmap's record.
const Picture& bitmapPicture(HBITMAP bitmap);
// The number of fonts, pens, brushes, bitmaps and contexts alive (made and
// not yet deleted), so that a test can see that drawing freed its objects.
int liveObjectCount();
// The font a handle stands for; false for any other handle.
bool fontSpec(HFONT font, FontSpec& out);
// The system's default font for contexts and dialogs without one: the dialog
// font of the font model.
HFONT defaultFont();
// A font made once for the face, point size (at 96 DPI) and weight and kept
// for the life of the process, for dialogs that name their font.
HFONT dialogFont(const std::wstring& face, int pointSize, int weight, bool italic);

// Text layout: the lines DrawTextW draws for the text in rect with those
// flags and that font, each with its final rectangle. The desktop painter
// uses the same layout, so both agree on cuts and breaks.
struct TextLine {
    std::wstring text;
    RECT rect{};
};
std::vector<TextLine> layoutText(const FontSpec& font, std::wstring_view text, const RECT& rect, UINT format);

// A new context for the window, with the platform's starting state: black
// text on a white background, opaque. Closed with closeContext. Drawing on it
// adds to the window's picture.
HDC openContext(HWND hwnd);
void closeContext(HDC dc);

// The colour of a system brush (GetSysColorBrush) or of a solid brush;
// false for any other handle.
bool brushColour(HBRUSH brush, COLORREF& colour);

// Image lists and icons, for the picture's readers.
struct IconImage {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB rows, top first; empty for PNG data
};
// The image an icon handle holds (LoadIconW's choice) and its resource id;
// false for other handles.
bool iconImage(HICON icon, IconImage& out, int& id);
// The image an image list holds at `index`, scaled to the list's size, with
// the resource id and size of the icon it came from; false for anything else.
bool imageListImage(HIMAGELIST list, int index, IconImage& out, int& iconId, SIZE& iconSize);
// Image lists made and not yet destroyed.
int liveImageListCount();
// Decodes one RT_ICON image: a BITMAPINFOHEADER with its colour (XOR) and
// mask (AND) bitmaps of 1, 4, 8, 24 or 32 bits, or a PNG (size only). False
// for anything else or data that ends early.
[[nodiscard]] bool decodeIconImage(const void* data, std::size_t size, IconImage& out);

} // namespace arx::win
