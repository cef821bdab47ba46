// The framework's drawing wrappers and the parts of CWnd that painting and
// custom controls use: the default window class, owners, ids.
#include "arx/afx.h"

#include "internal.h"

using namespace arx::win;

namespace {

// The framework's default class for windows created without a class name.
constexpr const wchar_t* kDefaultClass = L"AfxWnd";

bool ensureDefaultClass()
{
    WNDCLASSEXW wc{};
    // Looks before registering, because registering the same name twice fails. A null instance
    // means the host's in both calls, so the class is filed where this lookup searches.
    if (GetClassInfoExW(nullptr, kDefaultClass, &wc))
        return true;
    // The lookup ignores cbSize, but registration refuses a record without a valid one.
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kDefaultClass;
    return RegisterClassExW(&wc) != 0;
}

} // namespace

// ----- CWnd

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void* context)
{
    (void)context;
    if (className == nullptr) {
        if (!ensureDefaultClass())
            return FALSE;
        className = kDefaultClass;
    }
    // The rectangle holds edges while CreateEx wants a size: left 10 and right 110 give a width of
    // 100. The id travels in the menu argument.
    return CreateEx(0, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}

CWnd* CWnd::GetOwner() const
{
    Window* w = findWindow(m_hWnd);
    if (w == nullptr)
        return nullptr;
    // An owner takes precedence; a window without one answers with its parent.
    return FromHandle(w->owner ? w->owner : w->parent);
}

// ----- GDI objects

BOOL CGdiObject::DeleteObject()
{
    // When deletion is refused the handle stays, so the object is still reachable.
    if (m_hObject == nullptr || !::DeleteObject(m_hObject))
        return FALSE;
    m_hObject = nullptr;
    return TRUE;
}

BOOL CGdiObject::attach(HGDIOBJ object)
{
    // Null is refused before the old object is touched, so a failed creation passed in here leaves
    // the current one in place.
    if (object == nullptr)
        return FALSE;
    DeleteObject();
    m_hObject = object;
    return TRUE;
}

BOOL CFont::CreatePointFont(int pointSize, LPCWSTR face, CDC* dc)
{
    // The size is in tenths of a point, hence 720 to the inch: 90 at 96 dots per inch gives 12.
    // The minus sign asks for character height, not cell height.
    LOGFONTW font{};
    // A null context asks about the screen.
    font.lfHeight = -MulDiv(pointSize, GetDeviceCaps(dc ? dc->m_hDC : nullptr, LOGPIXELSY), 720);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    // Stops one short of the array's end; the zeroed record supplies the terminator.
    for (int i = 0; face != nullptr && face[i] != 0 && i < LF_FACESIZE - 1; ++i)
        font.lfFaceName[i] = face[i];
    return CreateFontIndirect(&font);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

// ----- contexts

CDC::~CDC() { DeleteDC(); }

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    // Made before the old context is deleted, so a failure keeps the old one usable.
    HDC made = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
    if (made == nullptr)
        return FALSE;
    DeleteDC();
    m_hDC = made;
    m_created = true;
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    // Only contexts made by CreateCompatibleDC are deleted here; those from BeginPaint or GetDC
    // are given back by their own classes.
    if (m_hDC == nullptr || !m_created)
        return FALSE;
    const BOOL done = ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    m_created = false;
    return done;
}

void CDC::FillSolidRect(const RECT* rect, COLORREF colour)
{
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(m_hDC, rect, brush);
    ::DeleteObject(brush);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
    // Cleared because the base destructor runs next and calls DeleteDC.
    m_hDC = nullptr;
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { m_hDC = ::GetDC(m_hWnd); }

CClientDC::~CClientDC()
{
    ::ReleaseDC(m_hWnd, m_hDC);
    m_hDC = nullptr;
}

// ----- the scroll bar

BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) const
{
    if (m_hWnd == nullptr || info == nullptr)
        return FALSE;
    // Size and mask are filled in here, so the caller need not prepare them.
    info->cbSize = sizeof(SCROLLINFO);
    info->fMask = mask;
    return ::GetScrollInfo(m_hWnd, SB_CTL, info);
}
