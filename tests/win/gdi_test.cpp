// Device contexts and the paint cycle, checked by the messages a window
// receives and by the pictures its contexts record.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "arx/wingdi.h"
#include "arx/winuser.h"
#include "support/dialogtemplate.h"
#include "support/scriptedfrontend.h"
#include "win/dialog.h"
#include "win/dlgtemplate.h"
#include "win/gdi.h"
#include "win/winsys.h"

namespace {

using arx::win::DrawKind;
using arx::win::DrawOp;
using arx::win::Picture;

// Filled by the window procedures and the observer, in the order in which things happen. SetUp
// clears it after creating the window.
std::vector<std::string> received;
// What the window draws in its WM_PAINT, between BeginPaint and EndPaint.
std::function<void(HDC, const PAINTSTRUCT&)> painter;
// The window's answer to WM_ERASEBKGND. False means that the background was not erased, which
// BeginPaint then passes on in the paint structure.
bool eraseAnswer = true;

LRESULT paintingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        received.push_back("PAINT");
        PAINTSTRUCT ps;
        // BeginPaint sends WM_ERASEBKGND from inside this call if an erase was asked for.
        // ERASEBKGND therefore stands between PAINT and "validated" in the logs.
        HDC dc = BeginPaint(hwnd, &ps);
        RECT update{};
        // Asked between BeginPaint and EndPaint to show that the first of them validates the
        // window. Asking after EndPaint could not tell the two apart.
        received.push_back(GetUpdateRect(hwnd, &update, FALSE) ? "still invalid" : "validated");
        if (painter)
            painter(dc, ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: received.push_back("ERASEBKGND"); return eraseAnswer ? 1 : 0;
    case WM_USER: received.push_back("USER"); return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// Gives "(10,5,60,20)" as left, top, right, bottom, with the right and bottom edges outside the
// rectangle.
std::string str(const RECT& r)
{
    std::string out = "(";
    for (LONG v : {r.left, r.top, r.right, r.bottom}) {
        out += std::to_string(v);
        out += ',';
    }
    // Each number is followed by a comma, so the last comma is overwritten by the closing bracket.
    out.back() = ')';
    return out;
}

std::string narrow(const std::wstring& w)
{
    std::string s;
    // A character outside ASCII becomes one '#', so four Chinese characters read "####". The count
    // can be checked, the characters themselves cannot.
    for (wchar_t c : w)
        s += c < 0x80 ? static_cast<char>(c) : '#';
    return s;
}

// One line per operation: its kind, where it shows and what it is.
std::string describe(const DrawOp& op)
{
    std::string out;
    switch (op.kind) {
    case DrawKind::Fill: out = "fill "; break;
    case DrawKind::Frame: out = "frame "; break;
    case DrawKind::Line: out = "line "; break;
    case DrawKind::Text:
        out = "text '";
        out += narrow(op.text);
        out += "' ";
        break;
    case DrawKind::Image:
        out = "image ";
        out += std::to_string(op.image);
        out += ' ';
        break;
    case DrawKind::Blit: out = "blit "; break;
    }
    out += str(op.rect);
    // An image is identified by its number and place, without its clip. Colour, text mode and font
    // are not in the line for any kind, so tests that care about them read the operation's fields.
    if (op.kind != DrawKind::Image) {
        out += " clip ";
        out += str(op.clip);
    }
    return out;
}

std::vector<std::string> describe(const Picture& p)
{
    std::vector<std::string> out;
    for (const DrawOp& op : p)
        out.push_back(describe(op));
    return out;
}

using Log = std::vector<std::string>;

class GdiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        arx::win::reset();
        received.clear();
        // A painter may hold references to locals of the test that set it, so none is allowed to
        // survive into the next one.
        painter = nullptr;
        eraseAnswer = true;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = paintingProc;
        wc.lpszClassName = L"painter";
        ASSERT_NE(RegisterClassExW(&wc), 0);
        // A popup without caption or border at the origin: its client area is exactly
        // (0,0,200,100), the figure seen in the pictures below.
        window = CreateWindowExW(0, L"painter", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(window, nullptr);
        received.clear();
        // Taken after the window exists. Tests compare against it at their end, so an object left
        // undeleted shows as a higher count.
        objectsBefore = arx::win::liveObjectCount();
    }
    void TearDown() override
    {
        painter = nullptr;
        arx::win::reset();
    }

    HWND window = nullptr;
    int objectsBefore = 0;
    arx::test::ScriptedFrontEnd frontEnd;
};

// ----- the paint cycle -----------------------------------------------------

TEST_F(GdiTest, AnInvalidWindowIsPaintedOnceWhenTheQueueIsIdle)
{
    PostMessageW(window, WM_USER, 0, 0);
    // A null rectangle means the whole client area, and TRUE asks for an erase as well.
    ASSERT_TRUE(InvalidateRect(window, nullptr, TRUE));
    EXPECT_TRUE(received.empty()) << "nothing is sent by the invalidation itself";
    arx::win::pumpMessages();
    // The posted message comes first although both were waiting: a paint is made only when no
    // other message is left in the queue.
    EXPECT_EQ(received, (Log{"USER", "PAINT", "ERASEBKGND", "validated"}));
    received.clear();
    // BeginPaint has validated the window, so a second round finds nothing to do.
    arx::win::pumpMessages();
    EXPECT_TRUE(received.empty()) << "painted twice";
}

TEST_F(GdiTest, TheFrontEndsHearOfAFinishedPaint)
{
    struct Watcher : arx::WindowObserver {
        // The front ends redraw on this call, so the paint must already be over: the update
        // rectangle is gone by the time they hear of it.
        void windowChanged(HWND hwnd) override
        {
            RECT update{};
            received.push_back(GetUpdateRect(hwnd, &update, FALSE) ? "changed, still invalid" : "changed");
        }
    } watcher;
    arx::win::addObserver(&watcher);
    InvalidateRect(window, nullptr, FALSE);
    arx::win::pumpMessages();
    // The observer is a local, so it is taken off the list before it goes out of scope.
    arx::win::removeObserver(&watcher);
    EXPECT_EQ(received, (Log{"PAINT", "validated", "changed"}));
}

TEST_F(GdiTest, InvalidationsGatherIntoOneUpdateRectangleAndEraseOnlyWhenAsked)
{
    RECT a{10, 10, 20, 20};
    RECT b{50, 5, 60, 15};
    InvalidateRect(window, &a, FALSE);
    InvalidateRect(window, &b, FALSE);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(window, &update, FALSE));
    // One rectangle around both: left from the first, top and right from the second, bottom from
    // the first. It also covers ground that neither of them named.
    EXPECT_EQ(str(update), "(10,5,60,20)");
    RECT painted{};
    painter = [&](HDC, const PAINTSTRUCT& ps) { painted = ps.rcPaint; };
    arx::win::pumpMessages();
    // No ERASEBKGND here, since both invalidations passed FALSE.
    EXPECT_EQ(received, (Log{"PAINT", "validated"}));
    EXPECT_EQ(str(painted), "(10,5,60,20)");
}

TEST_F(GdiTest, AnEraseLeftUndoneIsReportedInThePaintStructure)
{
    // With 0 as the answer to WM_ERASEBKGND the erase stays owed, and the painter learns this from
    // fErase.
    eraseAnswer = false;
    BOOL erase = FALSE;
    painter = [&](HDC, const PAINTSTRUCT& ps) { erase = ps.fErase; };
    InvalidateRect(window, nullptr, TRUE);
    arx::win::pumpMessages();
    EXPECT_TRUE(erase);
}

TEST_F(GdiTest, AHiddenWindowWaitsForItsPaintUntilShown)
{
    ShowWindow(window, SW_HIDE);
    InvalidateRect(window, nullptr, FALSE);
    arx::win::pumpMessages();
    EXPECT_TRUE(received.empty());
    ShowWindow(window, SW_SHOW);
    // Cleared again after showing, so the paint that follows is proved to come from the pump and
    // not from ShowWindow itself.
    received.clear();
    arx::win::pumpMessages();
    EXPECT_EQ(received, (Log{"PAINT", "validated"}));
}

TEST_F(GdiTest, ADestroyedWindowTakesItsPaintAndPictureAlong)
{
    HBRUSH brush = CreateSolidBrush(RGB(1, 1, 1));
    painter = [&](HDC dc, const PAINTSTRUCT& ps) { FillRect(dc, &ps.rcPaint, brush); };
    InvalidateRect(window, nullptr, FALSE);
    arx::win::pumpMessages();
    ASSERT_EQ(arx::win::windowPicture(window).size(), 1u);
    // Leaves a paint pending on purpose, so that the destruction has something to take along.
    InvalidateRect(window, nullptr, FALSE);
    DestroyWindow(window);
    received.clear();
    EXPECT_EQ(arx::win::pumpMessages(), 0);
    EXPECT_TRUE(received.empty());
    // A dead handle gives an empty picture, while InvalidateRect on it reports failure.
    EXPECT_TRUE(arx::win::windowPicture(window).empty());
    EXPECT_FALSE(InvalidateRect(window, nullptr, FALSE));
    DeleteObject(brush);
}

TEST_F(GdiTest, AProcedureThatNeverValidatesIsNotAskedForEver)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // It never calls BeginPaint, so the window stays invalid after each WM_PAINT. Asking again for
    // as long as that holds would keep pumpMessages from returning; one request per invalidation
    // is enough.
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != WM_PAINT)
            return DefWindowProcW(hwnd, message, wParam, lParam);
        received.push_back("lazy PAINT");
        return 0;
    };
    wc.lpszClassName = L"lazy";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND lazy =
        CreateWindowExW(0, L"lazy", L"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    InvalidateRect(lazy, nullptr, FALSE);
    arx::win::pumpMessages();
    EXPECT_EQ(received, (Log{"lazy PAINT"}));
}

TEST_F(GdiTest, APartialPaintKeepsWhatLiesOutsideItsUpdateRectangle)
{
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    painter = [&](HDC dc, const PAINTSTRUCT& ps) { FillRect(dc, &ps.rcPaint, red); };
    InvalidateRect(window, nullptr, FALSE);
    arx::win::pumpMessages();
    RECT corner{0, 0, 50, 50};
    // The second paint covers only (0,0,50,50). The first fill reaches beyond that, so it stays in
    // the picture and the new one is added on top.
    InvalidateRect(window, &corner, FALSE);
    arx::win::pumpMessages();
    EXPECT_EQ(describe(arx::win::windowPicture(window)),
              (Log{"fill (0,0,200,100) clip (0,0,200,100)", "fill (0,0,50,50) clip (0,0,50,50)"}));
    // A paint of the whole window hides everything before it, so the older operations are dropped.
    // Without that the picture would grow with every repaint.
    InvalidateRect(window, nullptr, FALSE);
    arx::win::pumpMessages();
    EXPECT_EQ(describe(arx::win::windowPicture(window)), (Log{"fill (0,0,200,100) clip (0,0,200,100)"}));
    DeleteObject(red);
}

TEST_F(GdiTest, TheDefaultEraseFillsWithTheClassBackground)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // With no procedure of its own the class leaves the paint to the default one, whose BeginPaint
    // leads to an erase with the class brush.
    wc.lpfnWndProc = DefWindowProcW;
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = L"plain";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND plain =
        CreateWindowExW(0, L"plain", L"", WS_POPUP | WS_VISIBLE, 0, 0, 30, 20, nullptr, nullptr, nullptr, nullptr);
    // TRUE matters: the fill comes only from the erase, and without one this window would draw
    // nothing.
    InvalidateRect(plain, nullptr, TRUE);
    arx::win::pumpMessages();
    const Picture& p = arx::win::windowPicture(plain);
    ASSERT_EQ(describe(p), (Log{"fill (0,0,30,20) clip (0,0,30,20)"}));
    EXPECT_EQ(p[0].colour, GetSysColor(COLOR_BTNFACE));
}

// ----- text ----------------------------------------------------------------

TEST_F(GdiTest, DrawTextPlacesCutsAndBreaksLinesByTheFontModel)
{
    // The dialog font: 6 pixels a narrow character, 12 a full-width one, 13
    // a line.
    const struct {
        const wchar_t* text;
        RECT rect;
        UINT flags;
        // One entry per drawn line of text. The rectangle is that of the text itself, and the clip
        // is the rectangle given to DrawTextW.
        Log drawn;
    } cases[] = {
        {L"abc", {0, 0, 100, 30}, DT_LEFT, {"text 'abc' (0,0,18,13) clip (0,0,100,30)"}},
        {L"abc", {0, 0, 100, 30}, DT_CENTER, {"text 'abc' (41,0,59,13) clip (0,0,100,30)"}},
        {L"abc", {0, 0, 100, 30}, DT_RIGHT, {"text 'abc' (82,0,100,13) clip (0,0,100,30)"}},
        {L"abc", {0, 0, 100, 30}, DT_SINGLELINE | DT_VCENTER, {"text 'abc' (0,8,18,21) clip (0,0,100,30)"}},
        {L"abc", {0, 0, 100, 30}, DT_SINGLELINE | DT_BOTTOM, {"text 'abc' (0,17,18,30) clip (0,0,100,30)"}},
        // 60 pixels hold "abcdefg" plus "..." (42 + 18).
        {L"abcdefghijkl",
         {0, 0, 60, 13},
         DT_SINGLELINE | DT_END_ELLIPSIS,
         {"text 'abcdefg...' (0,0,60,13) clip (0,0,60,13)"}},
        {L"abcdefghij",
         {0, 0, 60, 13},
         DT_SINGLELINE | DT_END_ELLIPSIS,
         {"text 'abcdefghij' (0,0,60,13) clip (0,0,60,13)"}},
        // Without an ellipsis the text runs on and is clipped.
        {L"abcdefghijkl", {0, 0, 60, 13}, DT_SINGLELINE, {"text 'abcdefghijkl' (0,0,72,13) clip (0,0,60,13)"}},
        {L"one two three",
         {0, 0, 50, 60},
         DT_WORDBREAK,
         {"text 'one two' (0,0,42,13) clip (0,0,50,60)", "text 'three' (0,13,30,26) clip (0,0,50,60)"}},
        {L"one two three",
         {0, 0, 50, 60},
         DT_WORDBREAK | DT_CENTER,
         {"text 'one two' (4,0,46,13) clip (0,0,50,60)", "text 'three' (10,13,40,26) clip (0,0,50,60)"}},
        {L"ab\r\ncd",
         {0, 0, 50, 60},
         DT_LEFT,
         {"text 'ab' (0,0,12,13) clip (0,0,50,60)", "text 'cd' (0,13,12,26) clip (0,0,50,60)"}},
        {L"a&bc&&d", {0, 0, 100, 13}, DT_SINGLELINE, {"text 'abc&d' (0,0,30,13) clip (0,0,100,13)"}},
        {L"a&bc&&d", {0, 0, 100, 13}, DT_SINGLELINE | DT_NOPREFIX, {"text 'a&bc&&d' (0,0,42,13) clip (0,0,100,13)"}},
        // Full-width text breaks between its characters: 4 of 12 pixels in 50.
        {L"\u7a7a\u8361\u8361\u7684\u7a7a",
         {0, 0, 50, 60},
         DT_WORDBREAK | DT_CENTER | DT_NOPREFIX,
         {"text '####' (1,0,49,13) clip (0,0,50,60)", "text '#' (19,13,31,26) clip (0,0,50,60)"}},
    };
    // Centring halves the free space and drops the remainder: (100 - 18) / 2 = 41 across, (30 -
    // 13) / 2 = 8 down. A word break drops the blank it falls on, so "one two" is 42 wide and sits
    // at (50 - 42) / 2 = 4. A single & marks the next character and takes no room, && draws one &,
    // and DT_NOPREFIX leaves both alone.
    for (const auto& c : cases) {
        HDC dc = CreateCompatibleDC(nullptr);
        // Larger than each case's rectangle, so any clipping seen comes from the case and not from
        // the edge of the bitmap.
        HBITMAP bitmap = CreateCompatibleBitmap(dc, 200, 100);
        HGDIOBJ old = SelectObject(dc, bitmap);
        // DrawTextW wants a rectangle it may write to, and the table is constant.
        RECT r = c.rect;
        DrawTextW(dc, c.text, -1, &r, c.flags);
        EXPECT_EQ(describe(arx::win::contextPicture(dc)), c.drawn) << narrow(c.text) << " flags " << c.flags;
        // The old bitmap goes back first, because one that is still selected cannot be deleted.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    EXPECT_EQ(arx::win::liveObjectCount(), objectsBefore);
}

TEST_F(GdiTest, DrawTextAnswersTheHeightAndCalcRectMeasuresWithoutDrawing)
{
    HDC dc = GetDC(window);
    RECT r{10, 10, 60, 100};
    // 50 pixels hold "one two" (42) on the first line and "three" on the second, so two lines of
    // 13 make 26. The rectangle shrinks to the longest line: 10 + 42 = 52 and 10 + 26 = 36.
    EXPECT_EQ(DrawTextW(dc, L"one two three", -1, &r, DT_WORDBREAK | DT_CALCRECT), 26);
    EXPECT_EQ(str(r), "(10,10,52,36)");
    RECT centred{0, 0, 100, 33};
    // With vertical centring the answer is the distance from the rectangle's top to the text's
    // bottom: (33 - 13) / 2 = 10, plus 13.
    EXPECT_EQ(DrawTextW(dc, L"x", -1, &centred, DT_SINGLELINE | DT_VCENTER), 23);
    // Only the second call appears; the measuring one left no operation behind.
    EXPECT_EQ(describe(arx::win::contextPicture(dc)), (Log{"text 'x' (0,10,6,23) clip (0,0,100,33)"}));
    ReleaseDC(window, dc);
}

TEST_F(GdiTest, TextKeepsItsColourModeAndFont)
{
    LOGFONTW lf{};
    lf.lfHeight = -13;
    lf.lfWeight = FW_BOLD;
    std::wcscpy(lf.lfFaceName, L"SimSun");
    HFONT bold = CreateFontIndirectW(&lf);
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, bold);
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkMode(dc, TRANSPARENT);
    RECT r{0, 0, 100, 20};
    DrawTextW(dc, L"Gg", -1, &r, DT_SINGLELINE);
    // The operation keeps a description of the font and not the handle, so putting the old font
    // back does not change what was drawn.
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    const Picture& p = arx::win::windowPicture(window);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].colour, RGB(1, 2, 3));
    EXPECT_EQ(p[0].mode, TRANSPARENT);
    // The height is stored without its sign: -13 becomes 13.
    EXPECT_EQ(p[0].font, (arx::win::FontSpec{L"SimSun", 13, FW_BOLD, false}));
    // Bold 13-pixel characters: round(6 * 13 / 11) + 1 wide.
    EXPECT_EQ(str(p[0].rect), "(0,0,16,15)");
    EXPECT_TRUE(DeleteObject(bold));
}

// ----- fonts ---------------------------------------------------------------

TEST_F(GdiTest, FontHeightsBecomeTextExtentsByOneRule)
{
    // A negative height is that of the characters, a positive one that of the whole line, and 0
    // picks the default. Sizes scale from the dialog font, where 11 gives 6 by 13: for -13 that is
    // 6 * 13 / 11 = 7.09 -> 7 a narrow character and 13 * 13 / 11 = 15.36 -> 15 a line. Two bold
    // characters take 2 * (7 + 1) = 16.
    const struct {
        LONG height;
        LONG weight;
        SIZE gg;   // the extent of "Gg"
        SIZE wide; // of one full-width character
    } cases[] = {
        {0, FW_NORMAL, {12, 13}, {12, 13}},   // the dialog font
        {-11, FW_NORMAL, {12, 13}, {12, 13}}, // 8 points at 96 DPI
        {13, FW_NORMAL, {12, 13}, {12, 13}},  // a cell height of 13 is the same font
        {-13, FW_NORMAL, {14, 15}, {14, 15}}, // 10 points
        {-13, FW_BOLD, {16, 15}, {15, 15}},   // bold: one pixel more a character
        {-22, FW_NORMAL, {24, 26}, {24, 26}}, // twice the dialog font
    };
    for (const auto& c : cases) {
        LOGFONTW lf{};
        lf.lfHeight = c.height;
        lf.lfWeight = c.weight;
        HFONT font = CreateFontIndirectW(&lf);
        HDC dc = GetDC(window);
        HGDIOBJ old = SelectObject(dc, font);
        SIZE gg{};
        SIZE wide{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc, L"Gg", 2, &gg));
        ASSERT_TRUE(GetTextExtentPoint32W(dc, L"\u7a7a", 1, &wide));
        EXPECT_EQ(gg.cx, c.gg.cx) << c.height << "/" << c.weight;
        EXPECT_EQ(gg.cy, c.gg.cy) << c.height << "/" << c.weight;
        EXPECT_EQ(wide.cx, c.wide.cx) << c.height << "/" << c.weight;
        // The old font goes back before the deletion, which would fail while the font is selected.
        SelectObject(dc, old);
        ReleaseDC(window, dc);
        DeleteObject(font);
    }
}

TEST_F(GdiTest, APointFontRoundTripsThroughGetObject)
{
    // A 10-point font as a framework makes it from tenths of a point.
    LOGFONTW lf{};
    // 100 tenths of a point at 96 DPI: 100 * 96 / 720 = 13.33, rounded to 13. The minus sign asks
    // for a character height.
    lf.lfHeight = -MulDiv(100, GetDeviceCaps(nullptr, LOGPIXELSY), 720);
    std::wcscpy(lf.lfFaceName, L"SimSun");
    EXPECT_EQ(lf.lfHeight, -13);
    HFONT font = CreateFontIndirectW(&lf);
    // Without a buffer the call answers the size it would need.
    EXPECT_EQ(GetObjectW(font, 0, nullptr), static_cast<int>(sizeof(LOGFONTW)));
    LOGFONTW back{};
    ASSERT_EQ(GetObjectW(font, sizeof back, &back), static_cast<int>(sizeof back));
    EXPECT_EQ(back.lfHeight, -13);
    EXPECT_EQ(std::wstring(back.lfFaceName), L"SimSun");
    EXPECT_EQ(GetObjectW(font, sizeof back - 1, &back), 0) << "a short buffer takes nothing";
    // Changing one field of a font that was read back is the usual way to a bold variant. The
    // check below shows that the face and height came through, even after the refused call.
    back.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirectW(&back);
    arx::win::FontSpec made;
    ASSERT_TRUE(arx::win::fontSpec(bold, made));
    EXPECT_EQ(made, (arx::win::FontSpec{L"SimSun", 13, FW_BOLD, false}));
    DeleteObject(font);
    DeleteObject(bold);
}

TEST_F(GdiTest, ADialogAndItsControlsAnswerTheTemplatesFont)
{
    using arx::test::makeTemplate;
    // Both halves of the rule: with a font in the template the dialog and its control share one
    // handle, and without it both answer null.
    for (bool withFont : {true, false}) {
        const auto bytes =
            makeTemplate(L"d", WS_POPUP, 100, 50, {{L"Edit", 0, L"", 1001, WS_VISIBLE, 5, 5, 40, 12, {}}}, withFont);
        arx::win::DialogTemplate tmpl;
        std::string error;
        ASSERT_TRUE(arx::win::decodeDialogTemplate(bytes.data(), bytes.size(), tmpl, error)) << error;
        HWND dialog = arx::win::createDialog(tmpl, nullptr, nullptr, nullptr);
        ASSERT_NE(dialog, nullptr);
        const auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(dialog, 1001), WM_GETFONT, 0, 0)), font);
        if (!withFont) {
            EXPECT_EQ(font, nullptr);
        } else {
            LOGFONTW lf{};
            ASSERT_EQ(GetObjectW(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
            // 8 * 96 / 72 = 10.67, rounded to 11.
            EXPECT_EQ(lf.lfHeight, -11); // 8 points at 96 DPI
            EXPECT_EQ(std::wstring(lf.lfFaceName), L"MS Shell Dlg");
        }
        DestroyWindow(dialog);
    }
}

// ----- objects, lines and block transfers ------------------------------------

TEST_F(GdiTest, LinesLeaveOutTheirEndPoint)
{
    // The expected text is the rectangle around the drawn pixels, with right and bottom outside.
    // The diagonal to (4,4) covers pixels 0 to 3, hence (0,0,4,4).
    const struct {
        POINT from;
        POINT to;
        const char* pixels;
    } cases[] = {
        {{6, 10}, {11, 10}, "(6,10,11,11)"}, // 6..10
        {{8, 8}, {8, 13}, "(8,8,9,13)"},     // 8..12
        {{11, 10}, {6, 10}, "(7,10,12,11)"}, // backwards: 11 down to 7
        {{0, 0}, {4, 4}, "(0,0,4,4)"},
    };
    for (const auto& c : cases) {
        HDC dc = GetDC(window);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, c.from.x, c.from.y, nullptr);
        LineTo(dc, c.to.x, c.to.y);
        POINT now{};
        // MoveToEx hands back the position it replaces. That is the line's end point even though
        // its pixel was not drawn, so a next line starts there and fills it.
        MoveToEx(dc, 0, 0, &now);
        EXPECT_EQ(now.x, c.to.x);
        EXPECT_EQ(now.y, c.to.y);
        const Picture p = arx::win::contextPicture(dc);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(str(p[0].rect), c.pixels);
        EXPECT_EQ(p[0].colour, RGB(0, 0, 255));
        SelectObject(dc, old);
        ReleaseDC(window, dc);
        DeleteObject(pen);
    }
}

TEST_F(GdiTest, ObjectsSelectedSomewhereAreNotDeleted)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 10, 10);
    HBRUSH brush = CreateSolidBrush(RGB(1, 1, 1));
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // A selected object is refused, and it stays usable: the same handles come back from
    // SelectObject further down and are then deleted.
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(brush));
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, bitmap), nullptr) << "a bitmap is in one context at a time";
    HDC windowDc = GetDC(window);
    EXPECT_EQ(SelectObject(windowDc, bitmap), nullptr) << "bitmaps go into memory contexts only";
    // SelectObject answers the object it replaces, so putting the old one back proves that the
    // test's own was still in place.
    EXPECT_EQ(SelectObject(dc, oldBrush), brush);
    EXPECT_EQ(SelectObject(dc, oldBitmap), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(brush));
    // Deleting a system brush reports success and does nothing, so code that deletes every brush
    // it was given still works. The next line selects the brush to show that it is still there.
    EXPECT_TRUE(DeleteObject(GetSysColorBrush(COLOR_WINDOW))) << "the system's brushes stay";
    EXPECT_NE(SelectObject(windowDc, GetSysColorBrush(COLOR_WINDOW)), nullptr);
    ReleaseDC(window, windowDc);
    DeleteDC(other);
    DeleteDC(dc);
    EXPECT_EQ(arx::win::liveObjectCount(), objectsBefore);
}

TEST_F(GdiTest, ABlockTransferCopiesTheBitmapsRecordMovedAndClipped)
{
    // A double-buffered paint: drawn off screen at (0, 0), copied to (20, 10).
    painter = [](HDC paintDc, const PAINTSTRUCT&) {
        HDC memory = CreateCompatibleDC(paintDc);
        HBITMAP bitmap = CreateCompatibleBitmap(paintDc, 100, 40);
        HGDIOBJ old = SelectObject(memory, bitmap);
        HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
        RECT all{0, 0, 100, 40};
        FillRect(memory, &all, brush);
        // It starts at x = 90, beyond the 60 pixels copied below, so the frame must be missing
        // from the window's picture.
        RECT outside{90, 30, 150, 60}; // partly outside the bitmap
        FrameRect(memory, &outside, brush);
        RECT text{0, 0, 100, 40};
        DrawTextW(memory, L"hello", -1, &text, DT_SINGLELINE);
        // Only (0, 0)-(60, 40) of the bitmap is copied.
        BitBlt(paintDc, 20, 10, 60, 40, memory, 0, 0, SRCCOPY);
        // Everything is freed before the painter returns, yet the window keeps the drawing: the
        // transfer copied the bitmap's operations and does not refer to the bitmap.
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteObject(brush);
        DeleteDC(memory);
    };
    InvalidateRect(window, nullptr, FALSE);
    arx::win::pumpMessages();
    // Each operation moves by (20,10) and is clipped to the target, (20,10) to (80,50). The fill
    // keeps its full moved size, 20 + 100 = 120, and only its clip ends at 80.
    EXPECT_EQ(describe(arx::win::windowPicture(window)),
              (Log{"blit (20,10,80,50) clip (20,10,80,50)", "fill (20,10,120,50) clip (20,10,80,50)",
                   "text 'hello' (20,10,50,23) clip (20,10,80,50)"}))
        << "the frame lies outside the copied part";
    EXPECT_EQ(arx::win::liveObjectCount(), objectsBefore);
}

TEST_F(GdiTest, APaintClippedToItsUpdateRectangleKeepsOnlyWhatShows)
{
    painter = [](HDC dc, const PAINTSTRUCT&) {
        HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
        RECT inside{0, 0, 30, 30};
        // Starts at x = 120, right of the update rectangle's edge at 100, so this fill leaves no
        // operation at all.
        RECT beyond{120, 0, 160, 20};
        FillRect(dc, &inside, brush);
        FillRect(dc, &beyond, brush);
        DeleteObject(brush);
    };
    RECT left{0, 0, 100, 100};
    InvalidateRect(window, &left, FALSE);
    arx::win::pumpMessages();
    // The clip is the part of the operation that lies inside the update rectangle, here the whole
    // fill.
    EXPECT_EQ(describe(arx::win::windowPicture(window)), (Log{"fill (0,0,30,30) clip (0,0,30,30)"}));
}

} // namespace
