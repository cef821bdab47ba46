// The single-line edit box (class "Edit"): its text, the selection and caret,
// the typing limit, the modified flag and the horizontal scroll.
//
// The text is the window's text. Typing (WM_CHAR) and EM_REPLACESEL replace
// the selection and leave the caret after the new text; every change tells
// the parent EN_UPDATE and then EN_CHANGE, WM_SETTEXT too. What does not fit
// the limit, or without ES_AUTOHSCROLL the box's width, is cut off and the
// parent told EN_MAXTEXT. With ES_AUTOHSCROLL the first visible character
// moves so that the caret stays in view. Multi-line boxes, undo, the
// clipboard and the arrow keys are left out.
#include "win/controls.h"

#include <algorithm>
#include <memory>

#include "../internal.h"
#include "win/font.h"

namespace arx::win {

namespace {

constexpr std::size_t kDefaultLimit = 30000;
constexpr std::size_t kLargestLimit = 0x7FFFFFFE;
constexpr int kMargin = 1; // between the border and the text, each side

struct EditState : ControlState {
    std::size_t anchor = 0; // where the selection started
    std::size_t caret = 0;  // where it ends, and the caret is
    std::size_t limit = kDefaultLimit;
    std::size_t first = 0; // the first visible character
    bool modified = false;
};

// The width of the characters [from, to) of the text, in the host's font model.
int widthOf(const std::wstring& text, std::size_t from, std::size_t to)
{
    from = std::min(from, text.size());
    return textWidth(std::wstring_view(text).substr(from, to > from ? to - from : 0));
}

int usableWidth(const Window& w)
{
    const int border = (w.style & WS_BORDER) ? 1 : 0;
    return std::max(0, static_cast<int>(w.rect.right - w.rect.left) - 2 * (border + kMargin));
}

struct Edit {
    Window* window;
    EditState* state;
};

Edit editOf(HWND hwnd)
{
    Window* w = findWindow(hwnd);
    return {w, w ? dynamic_cast<EditState*>(w->control.get()) : nullptr};
}

std::size_t selStart(const EditState& st) { return std::min(st.anchor, st.caret); }
std::size_t selEnd(const EditState& st) { return std::max(st.anchor, st.caret); }

void scrollToCaret(const Window& w, EditState& st)
{
    if (!(w.style & ES_AUTOHSCROLL)) {
        st.first = 0;
        return;
    }
    const int usable = usableWidth(w);
    st.first = std::min(st.first, st.caret);
    while (st.first < st.caret && widthOf(w.text, st.first, st.caret) > usable)
        ++st.first;
    // Text that has become shorter slides back into the free space.
    while (st.first > 0 && widthOf(w.text, st.first - 1, w.text.size()) <= usable)
        --st.first;
}

void changed(HWND hwnd)
{
    notify(&arx::WindowObserver::windowChanged, hwnd);
    notifyParent(hwnd, EN_UPDATE);
    if (IsWindow(hwnd))
        notifyParent(hwnd, EN_CHANGE);
}

// Replaces the selection with as much of `insert` as the limit and, without
// auto-scroll, the width allow.
void replaceSelection(HWND hwnd, std::wstring insert)
{
    Edit e = editOf(hwnd);
    Window* w = e.window;
    EditState* st = e.state;
    const std::size_t start = selStart(*st);
    const std::size_t end = selEnd(*st);
    const std::size_t kept = w->text.size() - (end - start);
    const std::size_t room = st->limit > kept ? st->limit - kept : 0;
    bool cut = false;
    if (insert.size() > room) {
        insert.resize(room);
        cut = true;
    }
    if (!(w->style & ES_AUTOHSCROLL)) {
        const int usable = usableWidth(*w);
        int width = widthOf(w->text, 0, start) + widthOf(w->text, end, w->text.size());
        std::size_t fits = 0;
        while (fits < insert.size() && width + charWidth(insert[fits]) <= usable)
            width += charWidth(insert[fits++]);
        if (fits < insert.size()) {
            insert.resize(fits);
            cut = true;
        }
    }
    if (cut)
        notifyParent(hwnd, EN_MAXTEXT);
    // The parent may have destroyed the box on EN_MAXTEXT.
    const Edit now = editOf(hwnd);
    w = now.window;
    st = now.state;
    if (st == nullptr || (insert.empty() && start == end))
        return;
    w->text.replace(start, end - start, insert);
    st->anchor = st->caret = start + insert.size();
    st->modified = true;
    scrollToCaret(*w, *st);
    changed(hwnd);
}

LRESULT onCreate(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    findWindow(hwnd)->control = std::make_unique<EditState>();
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT onDestroy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    findWindow(hwnd)->control.reset();
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT onSetText(HWND hwnd, LPARAM lParam)
{
    auto [w, st] = editOf(hwnd);
    w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
    st->anchor = st->caret = st->first = 0;
    st->modified = false;
    changed(hwnd);
    return TRUE;
}

LRESULT onChar(HWND hwnd, WPARAM wParam)
{
    auto [w, st] = editOf(hwnd);
    if ((w->style & (WS_DISABLED | ES_READONLY)) != 0)
        return 0;
    const auto c = static_cast<wchar_t>(wParam);
    if (c == L'\b') {
        if (st->anchor == st->caret) {
            if (st->caret == 0)
                return 0;
            st->anchor = st->caret - 1;
        }
        replaceSelection(hwnd, L"");
    } else if (c >= 0x20 && c != 0x7F) {
        replaceSelection(hwnd, std::wstring(1, c));
    }
    return 0;
}

LRESULT onGetSel(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    auto [w, st] = editOf(hwnd);
    const auto start = static_cast<DWORD>(selStart(*st));
    const auto end = static_cast<DWORD>(selEnd(*st));
    if (wParam != 0)
        *reinterpret_cast<DWORD*>(wParam) = start;
    if (lParam != 0)
        *reinterpret_cast<DWORD*>(lParam) = end;
    return static_cast<LRESULT>(
        MAKELONG(static_cast<WORD>(std::min<DWORD>(start, 0xFFFF)), static_cast<WORD>(std::min<DWORD>(end, 0xFFFF))));
}

LRESULT onSetSel(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    auto [w, st] = editOf(hwnd);
    const auto length = static_cast<std::ptrdiff_t>(w->text.size());
    const auto clamp = [length](std::ptrdiff_t v) {
        return static_cast<std::size_t>(v < 0 || v > length ? length : v);
    };
    const auto start = static_cast<std::ptrdiff_t>(static_cast<int>(wParam));
    const auto end = static_cast<std::ptrdiff_t>(static_cast<int>(lParam));
    if (start == -1) {
        st->anchor = st->caret; // no selection; the caret stays
    } else {
        st->anchor = clamp(start);
        st->caret = clamp(end);
    }
    scrollToCaret(*w, *st);
    notify(&arx::WindowObserver::windowChanged, hwnd);
    return 0;
}

LRESULT onLimit(HWND hwnd, WPARAM wParam)
{
    EditState* st = editOf(hwnd).state;
    st->limit = wParam == 0 || wParam > kLargestLimit ? kLargestLimit : static_cast<std::size_t>(wParam);
    return 0;
}

LRESULT onPaint(HWND hwnd)
{
    // A box the person cannot type into is drawn as a static text is.
    const bool inert = (editOf(hwnd).window->style & (WS_DISABLED | ES_READONLY)) != 0;
    const ControlColours colours = askColours(hwnd, inert ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    if (EditState* now = editOf(hwnd).state)
        now->colours = colours;
    return 0;
}

LRESULT onSize(HWND hwnd)
{
    auto [w, st] = editOf(hwnd);
    scrollToCaret(*w, *st);
    return 0;
}

} // namespace

int editFirstVisible(HWND hwnd)
{
    const Edit e = editOf(hwnd);
    return e.state ? static_cast<int>(e.state->first) : 0;
}

std::wstring editVisibleText(HWND hwnd)
{
    const Edit e = editOf(hwnd);
    if (e.state == nullptr)
        return {};
    const int usable = usableWidth(*e.window);
    std::size_t end = e.state->first;
    int width = 0;
    while (end < e.window->text.size() && width + charWidth(e.window->text[end]) <= usable)
        width += charWidth(e.window->text[end++]);
    return e.window->text.substr(e.state->first, end - e.state->first);
}

LRESULT editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_NCCREATE && editOf(hwnd).state == nullptr)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE: return onCreate(hwnd, message, wParam, lParam);
    case WM_NCDESTROY: return onDestroy(hwnd, message, wParam, lParam);
    case WM_SETTEXT: return onSetText(hwnd, lParam);
    case WM_CHAR: return onChar(hwnd, wParam);
    case EM_REPLACESEL: replaceSelection(hwnd, lParam ? reinterpret_cast<LPCWSTR>(lParam) : L""); return 0;
    case EM_GETSEL: return onGetSel(hwnd, wParam, lParam);
    case EM_SETSEL: return onSetSel(hwnd, wParam, lParam);
    case EM_LIMITTEXT: return onLimit(hwnd, wParam);
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(editOf(hwnd).state->limit);
    case EM_GETMODIFY: return editOf(hwnd).state->modified ? TRUE : FALSE;
    case EM_SETMODIFY: editOf(hwnd).state->modified = wParam != 0; return 0;
    case WM_SETFOCUS: notifyParent(hwnd, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: notifyParent(hwnd, EN_KILLFOCUS); return 0;
    case WM_PAINT: return onPaint(hwnd);
    case WM_SIZE: return onSize(hwnd);
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace arx::win
