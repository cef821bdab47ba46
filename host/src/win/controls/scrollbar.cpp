// The scroll bar control (class "ScrollBar"): a range, a page and a
// position, kept within the range the page leaves, and the requests its
// arrows, track and thumb send to the parent.
//
// The bar never moves itself: a click asks the parent (WM_VSCROLL) and the
// parent sets the position. A press on an arrow or the track sends its
// request once (the platform repeats it while the button is held; no timer
// runs here); the release sends SB_ENDSCROLL. Dragging the thumb sends
// SB_THUMBTRACK on each move and SB_THUMBPOSITION at the release. Clicks on
// a horizontal bar are not handled.
#include "win/scrollbar.h"

#include <algorithm>
#include <memory>

#include "../internal.h"

namespace arx::win {

namespace {

// Keeps each bar's numbers in a ScrollBarState that exists from WM_NCCREATE to WM_NCDESTROY, with
// scrollBarProc sending each message to its handler. The setters finish by clamping the position,
// so the rest of the code can rely on it lying within the range. viewOf works out the arrows and
// thumb afresh from those numbers and the client area; the hit test in onPress, the drag in onMove
// and outside callers of scrollBarView all use it, so they agree on where the parts are. The Win32
// functions at the end only turn their arguments into SBM_ messages for a bar window.
constexpr int kMinThumb = 8;

struct ScrollBarState : ControlState {
    int min = 0;
    int max = 100;
    int page = 0;
    int pos = 0;
    // The dragged position. While tracking is set it replaces pos in the drawn thumb and in
    // SIF_TRACKPOS; pos itself changes only when the parent sets it.
    int trackPos = 0;
    UINT disabled = ESB_ENABLE_BOTH;
    bool pressed = false;  // an arrow or the track is held
    bool tracking = false; // the thumb is held
    int grab = 0;          // where in the thumb it was taken
};

ScrollBarState* barOf(HWND hwnd) { return controlState<ScrollBarState>(hwnd); }

// The last position the page leaves.
int lastPos(const ScrollBarState& s) { return s.max - std::max(s.page - 1, 0); }

// The inner max keeps the upper bound from falling below min, which std::clamp requires.
void clamp(ScrollBarState& s) { s.pos = std::clamp(s.pos, s.min, std::max(s.min, lastPos(s))); }

// Both ends of the range count, so 0 to 100 holds 101 positions: a page of 101 covers them all,
// while a page of 100 still leaves positions 0 and 1.
bool nothingToScroll(const ScrollBarState& s) { return s.max <= s.min || s.page > s.max - s.min; }

ScrollBarView viewOf(HWND hwnd, const ScrollBarState& s)
{
    ScrollBarView v;
    v.min = s.min;
    v.max = s.max;
    v.page = s.page;
    v.pos = s.pos;
    v.trackPos = s.trackPos;
    v.tracking = s.tracking;
    v.disabledArrows = s.disabled;
    RECT client{};
    GetClientRect(hwnd, &client);
    const int height = client.bottom;
    // Half the height is the limit, so in a short bar the two arrows shrink rather than overlap.
    const int arrow = std::min(GetSystemMetrics(SM_CYVSCROLL), height / 2);
    v.up = {0, 0, client.right, arrow};
    v.down = {0, height - arrow, client.right, height};
    const int track = height - 2 * arrow;
    // These cases return without placing a thumb, and onPress ignores a track click when the thumb
    // is empty.
    if (!IsWindowEnabled(hwnd) || nothingToScroll(s) || track <= 0)
        return v;
    const int range = s.max - s.min + 1;
    // A page takes its share of the track: page 10 of 101 positions on a 200 pixel track gives 19
    // pixels. Without a page the system's thumb height is used. The product is formed in 64 bits
    // because a large range could overflow an int.
    int length =
        s.page == 0 ? GetSystemMetrics(SM_CYVTHUMB) : static_cast<int>(static_cast<long long>(track) * s.page / range);
    // The minimum is applied first and the track last, so a track shorter than kMinThumb still
    // holds its thumb.
    length = std::min(track, std::max(length, kMinThumb));
    const int span = lastPos(s) - s.min;
    const int pos = s.tracking ? s.trackPos : s.pos;
    // Only the track left over by the thumb is shared out among the positions. With arrows of 17,
    // a track of 200, a thumb of 19 and a span of 91, position 50 gives 17 + 181 * 50 / 91 = 116,
    // and position 91 gives 198, where the thumb ends exactly at the lower arrow.
    const int top =
        arrow + (span > 0 ? static_cast<int>(static_cast<long long>(track - length) * (pos - s.min) / span) : 0);
    v.thumb = {0, top, client.right, top + length};
    return v;
}

void tellParent(HWND hwnd, int request, int pos)
{
    const HWND parent = GetParent(hwnd);
    if (parent == nullptr)
        return;
    const UINT message = (GetWindowLongW(hwnd, GWL_STYLE) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    // The message carries only the low 16 bits of the position, so 70000 arrives as 4464. During
    // SB_THUMBTRACK the parent can read the full value with SIF_TRACKPOS.
    SendMessageW(parent, message, MAKEWPARAM(static_cast<WORD>(request), static_cast<WORD>(pos)),
                 reinterpret_cast<LPARAM>(hwnd));
}

LRESULT onCreate(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    findWindow(hwnd)->control = std::make_unique<ScrollBarState>();
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT onDestroy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    findWindow(hwnd)->control.reset();
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void redraw(HWND hwnd, BOOL asked)
{
    if (asked)
        InvalidateRect(hwnd, nullptr, TRUE);
}

// Applies only the fields named in fMask, range before page before position, since each limits the
// next. Returns the position after clamping: asking for 500 in 0 to 100 with page 10 gives 91.
LRESULT onSetScrollInfo(HWND hwnd, BOOL redrawAsked, const SCROLLINFO* info)
{
    ScrollBarState* s = barOf(hwnd);
    if (s == nullptr || info == nullptr)
        return 0;
    if (info->fMask & SIF_RANGE) {
        s->min = info->nMin;
        // A maximum below the minimum collapses the range to the single position nMin.
        s->max = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE)
        s->page = static_cast<int>(info->nPage);
    // A new range alone can also make the old page too large, so either flag brings the page back
    // within the count of positions.
    if (info->fMask & (SIF_RANGE | SIF_PAGE))
        s->page = std::clamp(s->page, 0, s->max - s->min + 1);
    if (info->fMask & SIF_POS)
        s->pos = info->nPos;
    clamp(*s);
    if (info->fMask & SIF_DISABLENOSCROLL) {
        const bool off = nothingToScroll(*s);
        s->disabled = off ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH;
        EnableWindow(hwnd, off ? FALSE : TRUE);
    }
    redraw(hwnd, redrawAsked);
    return s->pos;
}

// Writes only the fields asked for and leaves the others in the caller's structure as they were.
LRESULT onGetScrollInfo(HWND hwnd, SCROLLINFO* info)
{
    ScrollBarState* s = barOf(hwnd);
    if (s == nullptr || info == nullptr)
        return FALSE;
    if (info->fMask & SIF_RANGE) {
        info->nMin = s->min;
        info->nMax = s->max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = static_cast<UINT>(s->page);
    if (info->fMask & SIF_POS)
        info->nPos = s->pos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = s->tracking ? s->trackPos : s->pos;
    return TRUE;
}

// Returns the position before the change, unlike onSetScrollInfo, which returns the new one.
LRESULT onSetPos(HWND hwnd, int pos, BOOL redrawAsked)
{
    ScrollBarState* s = barOf(hwnd);
    if (s == nullptr)
        return 0;
    const int previous = s->pos;
    s->pos = pos;
    clamp(*s);
    redraw(hwnd, redrawAsked);
    return previous;
}

LRESULT onEnableArrows(HWND hwnd, UINT arrows)
{
    ScrollBarState* s = barOf(hwnd);
    // Only the two arrow bits are compared. Asking for the state already held returns FALSE and
    // redraws nothing.
    if (s == nullptr || s->disabled == (arrows & ESB_DISABLE_BOTH))
        return FALSE;
    s->disabled = arrows & ESB_DISABLE_BOTH;
    // Both arrows off is the whole control off, and back.
    if (s->disabled == ESB_DISABLE_BOTH)
        EnableWindow(hwnd, FALSE);
    else if (s->disabled == ESB_ENABLE_BOTH)
        EnableWindow(hwnd, TRUE);
    redraw(hwnd, TRUE);
    return TRUE;
}

LRESULT onPress(HWND hwnd, LPARAM lParam)
{
    ScrollBarState* s = barOf(hwnd);
    if (s == nullptr || !(GetWindowLongW(hwnd, GWL_STYLE) & SBS_VERT))
        return 0;
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const ScrollBarView v = viewOf(hwnd, *s);
    // A value of -1 means no request; 0 cannot serve, because SB_LINEUP is 0. A disabled arrow
    // thus leaves pressed unset, and its release sends no SB_ENDSCROLL.
    int request = -1;
    if (PtInRect(&v.up, p))
        request = (s->disabled & ESB_DISABLE_LTUP) ? -1 : SB_LINEUP;
    else if (PtInRect(&v.down, p))
        request = (s->disabled & ESB_DISABLE_RTDN) ? -1 : SB_LINEDOWN;
    else if (IsRectEmpty(&v.thumb))
        request = -1;
    else if (PtInRect(&v.thumb, p)) {
        s->tracking = true;
        // Starting from the current position keeps the thumb in place until the mouse moves, and a
        // release without a move reports that same position.
        s->trackPos = s->pos;
        s->grab = p.y - v.thumb.top;
        return 0;
    } else
        request = p.y < v.thumb.top ? SB_PAGEUP : SB_PAGEDOWN;
    if (request < 0)
        return 0;
    s->pressed = true;
    tellParent(hwnd, request, 0);
    return 0;
}

LRESULT onMove(HWND hwnd, LPARAM lParam)
{
    ScrollBarState* s = barOf(hwnd);
    if (s == nullptr || !s->tracking)
        return 0;
    // The position whose thumb top is nearest the dragged one.
    const ScrollBarView v = viewOf(hwnd, *s);
    const int track = v.down.top - v.up.bottom;
    const int length = v.thumb.bottom - v.thumb.top;
    const int span = lastPos(*s) - s->min;
    // Taking off the grab offset keeps the same point of the thumb under the mouse; the limits
    // stop the thumb at the arrows.
    const int top = std::clamp(GET_Y_LPARAM(lParam) - s->grab, static_cast<int>(v.up.bottom),
                               static_cast<int>(v.up.bottom) + track - length);
    int pos = s->min;
    // A thumb that fills the track has no room to move, so the position stays at min and the
    // division by zero is avoided. Adding half the divisor rounds to the nearest position: a top
    // 99 pixels into the track gives (99 * 91 + 90) / 181 = 50, undoing viewOf's rounding down,
    // where plain division would give 49.
    if (track > length)
        pos = s->min
              + static_cast<int>((static_cast<long long>(top - v.up.bottom) * span + (track - length) / 2)
                                 / (track - length));
    // Several pixels can fall on one position, so the parent hears only of a changed one.
    if (pos == s->trackPos)
        return 0;
    s->trackPos = pos;
    tellParent(hwnd, SB_THUMBTRACK, pos);
    return 0;
}

LRESULT onRelease(HWND hwnd)
{
    ScrollBarState* s = barOf(hwnd);
    if (s == nullptr)
        return 0;
    if (s->tracking) {
        // The flag is cleared before the parent is told, because SendMessageW runs the parent's
        // handler before returning.
        s->tracking = false;
        tellParent(hwnd, SB_THUMBPOSITION, s->trackPos);
        tellParent(hwnd, SB_ENDSCROLL, 0);
    } else if (s->pressed) {
        s->pressed = false;
        tellParent(hwnd, SB_ENDSCROLL, 0);
    }
    return 0;
}

} // namespace

// Returns false and leaves out untouched when the window has no bar state; controlBar uses this to
// recognise a bar.
bool scrollBarView(HWND hwnd, ScrollBarView& out)
{
    ScrollBarState* s = barOf(hwnd);
    if (s == nullptr)
        return false;
    out = viewOf(hwnd, *s);
    return true;
}

LRESULT scrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: return onCreate(hwnd, message, wParam, lParam);
    case WM_NCDESTROY: return onDestroy(hwnd, message, wParam, lParam);
    case SBM_SETSCROLLINFO:
        return onSetScrollInfo(hwnd, static_cast<BOOL>(wParam), reinterpret_cast<const SCROLLINFO*>(lParam));
    case SBM_GETSCROLLINFO: return onGetScrollInfo(hwnd, reinterpret_cast<SCROLLINFO*>(lParam));
    case SBM_SETPOS: return onSetPos(hwnd, static_cast<int>(wParam), static_cast<BOOL>(lParam));
    case SBM_GETPOS: return barOf(hwnd) ? barOf(hwnd)->pos : 0;
    case SBM_ENABLE_ARROWS: return onEnableArrows(hwnd, static_cast<UINT>(wParam));
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return onPress(hwnd, lParam);
    case WM_MOUSEMOVE: return onMove(hwnd, lParam);
    case WM_LBUTTONUP: return onRelease(hwnd);
    // The parts are computed from the client area on each use, so a new size needs only a repaint.
    case WM_SIZE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace arx::win

using namespace arx::win;

namespace {

// The control a bar argument names: only SB_CTL, a scroll bar control.
HWND controlBar(HWND hwnd, int bar)
{
    ScrollBarView ignored;
    return bar == SB_CTL && scrollBarView(hwnd, ignored) ? hwnd : nullptr;
}

} // namespace

// SB_HORZ and SB_VERT, the bars built into a window's frame, find no control here and give 0.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw)
{
    HWND c = controlBar(hwnd, bar);
    return c ? static_cast<int>(
               SendMessageW(c, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw), reinterpret_cast<LPARAM>(info)))
             : 0;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info)
{
    HWND c = controlBar(hwnd, bar);
    return c ? static_cast<BOOL>(SendMessageW(c, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info))) : FALSE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    HWND c = controlBar(hwnd, bar);
    return c ? static_cast<int>(SendMessageW(c, SBM_SETPOS, static_cast<WPARAM>(pos), redraw)) : 0;
}

int GetScrollPos(HWND hwnd, int bar)
{
    HWND c = controlBar(hwnd, bar);
    return c ? static_cast<int>(SendMessageW(c, SBM_GETPOS, 0, 0)) : 0;
}

BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows)
{
    HWND c = controlBar(hwnd, bar);
    return c ? static_cast<BOOL>(SendMessageW(c, SBM_ENABLE_ARROWS, arrows, 0)) : FALSE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    HWND c = controlBar(hwnd, bar);
    if (c == nullptr)
        return FALSE;
    // ShowWindow returns whether the window was visible before, not success, so its result is not
    // passed on.
    ShowWindow(c, show ? SW_SHOW : SW_HIDE);
    return TRUE;
}
