// The dialog mirror under Qt's offscreen platform: a small dialog made from a
// template in the test, shown modeless, its Qt widgets compared with what
// the core's controls hold and how the platform draws them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "arx/afx.h"
#include "arx/commctrl.h"
#include "arx/winuser.h"
#include "desktop/desktop.h"
#include "desktop/dialogmirror.h"
#include "desktoptest.h"
#include "editor/editorsys.h"
#include "support/dialogtemplate.h"
#include "win/dialog.h"
#include "win/dlgtemplate.h"
#include "win/winsys.h"

namespace {

// Builds a small dialog from an in-memory template for each test, shows it through the core and
// compares the Qt dialog that appears with the core's controls. The fixture holds both ends: the
// core's handle, and the QDialog the front end reports for it once events have run. Qt widgets are
// found by type and position, not by control id. Tests that change something do it on one side,
// run the event loop, then read the other side; colours and frames are also checked in grabbed
// pixels.
constexpr int kCodeLabel = 1002, kCode = 1003, kName = 1004, kGroup = 1020, kList = 1030;

// Initialised for its side effect during static initialisation, so the application is registered
// before a fixture is set up.
const auto* const kApplication = arx::desktoptest::addOffscreenApplication(
    {"desktop_mirror_test", arx::desktoptest::scratchFolder("mirror"), {}, {}});

// Colours its code box and the code's label red on the window's colour, as
// the project dialog does; every other control keeps the system's colours.
class ColouringDialog : public CDialog {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // An answer to these messages has two parts: the text colour is set on the device context
        // in wParam, and the background is the brush returned. Leaving out either would keep the
        // default for that half.
        if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC) {
            const int asking = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
            // Message and id must match as a pair. The name box also sends WM_CTLCOLOREDIT, but
            // its id 1004 is not 1003, so it falls through to CDialog and gets the default
            // colours.
            if ((message == WM_CTLCOLOREDIT && asking == kCode)
                || (message == WM_CTLCOLORSTATIC && asking == kCodeLabel)) {
                SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 0, 0));
                // A system colour brush belongs to the system, so nothing here has to delete it.
                return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
            }
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

// The dialog object is a member and the window is bound to it, so the window has to be destroyed
// before the fixture is; TearDown sees to that.
class Mirror : public arx::desktoptest::DesktopTest {
protected:
    // An assertion that fails here ends SetUp and skips the test's body, but TearDown still runs,
    // possibly with m_dialog still null.
    void SetUp() override
    {
        DesktopTest::SetUp();
        using arx::test::ItemSpec;
        // Positions and sizes are in dialog units, so tests ask the core for pixel rectangles
        // instead of reusing these numbers. Each control needs a top left corner of its own,
        // because widget() finds its Qt counterpart by that corner.
        const auto bytes = arx::test::makeTemplate(
            L"项目信息", WS_POPUP | WS_CAPTION, 220, 200,
            {
                ItemSpec{L"Button", 0, L"基本信息", kGroup, WS_VISIBLE | BS_GROUPBOX, 5, 5, 210, 50, {}},
                ItemSpec{L"Static", 0, L"发改委项目赋码:", kCodeLabel, WS_VISIBLE | SS_LEFT, 12, 18, 60, 10, {}},
                ItemSpec{L"Edit", 0, L"", kCode, WS_VISIBLE | ES_AUTOHSCROLL, 75, 16, 130, 12, {}},
                ItemSpec{L"Edit", 0, L"", kName, WS_VISIBLE | ES_AUTOHSCROLL, 75, 34, 130, 12, {}},
                ItemSpec{WC_LISTVIEWW,
                         0,
                         L"",
                         kList,
                         WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS,
                         5,
                         60,
                         210,
                         130,
                         {}},
            });
        arx::win::DialogTemplate tmpl;
        std::string error;
        ASSERT_TRUE(arx::win::decodeDialogTemplate(bytes.data(), bytes.size(), tmpl, error)) << error;
        // Passing m_object routes the dialog's messages through ColouringDialog, which is what
        // makes the code box and its label red.
        m_dialog = arx::win::createDialog(tmpl, nullptr, nullptr, &m_object);
        ASSERT_NE(m_dialog, nullptr);
        ShowWindow(m_dialog, SW_SHOW);
        // The Qt dialog is looked up only after pending events have run.
        QApplication::processEvents();
        m_shown = m_frontEnd->dialogs().shown(m_dialog);
        ASSERT_NE(m_shown, nullptr);
    }
    void TearDown() override
    {
        if (IsWindow(m_dialog))
            DestroyWindow(m_dialog);
        DesktopTest::TearDown();
    }

    HWND item(int id) const { return GetDlgItem(m_dialog, id); }
    // The Qt widget at the control's rectangle.
    template <class W>
    W* widget(int id) const
    {
        // Both rectangles are in screen coordinates, while a Qt child's geometry is relative to
        // its parent. Taking off the dialog's corner makes them comparable: a dialog at (100, 80)
        // and a control at (112, 98) give (12, 18). The result is null when no widget of type W
        // has that corner.
        RECT dialog{}, control{};
        GetWindowRect(m_dialog, &dialog);
        GetWindowRect(item(id), &control);
        const QPoint at(control.left - dialog.left, control.top - dialog.top);
        for (W* w : m_shown->findChildren<W*>())
            if (w->geometry().topLeft() == at)
                return w;
        return nullptr;
    }

    void fillList(int rows)
    {
        wchar_t title[] = L"名称";
        // The mask says which fields count, here the text and the width of 200. The text pointer
        // is not const, hence the local array for the title.
        LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, 200, title, 0, 0, 0, 0};
        SendMessageW(item(kList), LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        for (int r = 0; r < rows; ++r) {
            // Captions count from 1 and indices from 0, so index 80 reads 范围线81. The string only
            // has to live until SendMessageW returns, within the same pass.
            std::wstring text = L"范围线" + std::to_wstring(r + 1);
            LVITEMW row{};
            row.mask = LVIF_TEXT;
            row.iItem = r;
            row.pszText = text.data();
            SendMessageW(item(kList), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));
        }
        QApplication::processEvents();
    }

    ColouringDialog m_object;
    HWND m_dialog = nullptr;
    QDialog* m_shown = nullptr;
};

// The pixels of `image` of the colour within `tolerance` in each channel.
int pixelsLike(const QImage& image, QColor colour, int tolerance)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel is judged alone. With red and a tolerance of 60, (200, 50, 50) counts,
            // while a pale edge pixel such as (255, 120, 120) does not.
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance
                && std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}

TEST_F(Mirror, ControlsShowTheColoursTheirParentAnswers)
{
    SetWindowTextW(item(kCode), L"2101-330106");
    SetWindowTextW(item(kName), L"西溪花园");
    QApplication::processEvents();
    const QColor red(255, 0, 0), white(255, 255, 255), face(240, 240, 240);
    // The name box is the control case: the dialog gives no answer of its own for it, so it must
    // stay black on white.
    const struct {
        int id;
        bool edit;
        QColor text, background;
    } cases[] = {
        {kCode, true, red, white},
        {kCodeLabel, false, red, white},
        {kName, true, Qt::black, white},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        QWidget* w = c.edit ? static_cast<QWidget*>(widget<QLineEdit>(c.id)) : widget<QLabel>(c.id);
        ASSERT_NE(w, nullptr);
        // A line edit paints Text on Base and a label WindowText on Window, so the same pair of
        // colours sits in different palette roles.
        const QPalette::ColorRole text = c.edit ? QPalette::Text : QPalette::WindowText;
        const QPalette::ColorRole back = c.edit ? QPalette::Base : QPalette::Window;
        EXPECT_EQ(w->palette().color(text), c.text);
        EXPECT_EQ(w->palette().color(back), c.background);
        const QImage image = w->grab().toImage();
        // Two truth values are compared, so this works both ways: red controls need more than 10
        // reddish pixels, and the name box may have at most 10.
        EXPECT_EQ(pixelsLike(image, red, 60) > 10, c.text == red) << "the text drawn in red";
    }
    EXPECT_EQ(m_shown->palette().color(QPalette::Window), face) << "the dialog's face is the system's";
}

TEST_F(Mirror, TheKeyboardFocusFollowsTheCoreAndThePerson)
{
    // Qt gives a widget the real keyboard focus only in the active window.
    m_shown->activateWindow();
    QApplication::processEvents();
    // The core moves the focus (as the project dialog does to its code
    // after refusing it): the widget of that control gets it.
    SetFocus(item(kName));
    // Changing a different control after the focus moved checks that the update does not disturb
    // the focus.
    SetWindowTextW(item(kCodeLabel), L"赋码:");
    QApplication::processEvents();
    EXPECT_EQ(m_shown->focusWidget(), widget<QLineEdit>(kName));
    // The person clicks into another field: the core's focus moves there.
    widget<QLineEdit>(kCode)->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(GetFocus(), item(kCode));
    EXPECT_EQ(m_shown->focusWidget(), widget<QLineEdit>(kCode)) << "and stays there through the core's changes";
    // A further change in the core must not pull the focus back to the name box, which the core
    // itself had chosen earlier.
    SetWindowTextW(item(kCode), L"2101");
    QApplication::processEvents();
    EXPECT_EQ(m_shown->focusWidget(), widget<QLineEdit>(kCode));
}

TEST_F(Mirror, AGroupBoxCaptionSitsOnTheTopEdgeOfItsFrameInsideItsRectangle)
{
    QGroupBox* box = widget<QGroupBox>(kGroup);
    ASSERT_NE(box, nullptr);
    RECT r{};
    GetWindowRect(item(kGroup), &r);
    EXPECT_EQ(box->size(), QSize(r.right - r.left, r.bottom - r.top));
    // RGB32 has no alpha, so pixels can be compared exactly with the palette's face colour.
    const QImage image = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor face = m_shown->palette().color(QPalette::Window);
    auto isFace = [&](int x, int y) { return image.pixelColor(x, y) == face; };
    // The frame's top: where its left edge, followed up from the box's
    // lower part, starts.
    int frameTop = image.height() * 3 / 4, left = 0;
    // The search starts three quarters of the way down, well clear of the caption, and tries
    // columns 0 to 3. Reaching 4 means no edge was found.
    while (left < 4 && isFace(left, frameTop))
        ++left;
    ASSERT_LT(left, 4) << "the frame's left edge runs down the box's side";
    while (frameTop > 0 && !isFace(left, frameTop - 1))
        --frameTop;
    // The caption: the rows with dark pixels away from the frame's sides.
    int captionTop = -1, captionBottom = -1;
    // Only the top half is read, four pixels in from each side, and only greys below 100 count, so
    // lighter frame lines are not taken for text. With the frame's top at row 7, a caption on rows
    // 2 to 13 would pass.
    for (int y = 0; y < image.height() / 2; ++y)
        for (int x = 4; x < image.width() - 4; ++x)
            if (qGray(image.pixel(x, y)) < 100) {
                if (captionTop < 0)
                    captionTop = y;
                captionBottom = y;
            }
    ASSERT_GE(captionTop, 0) << "the caption is drawn";
    EXPECT_LT(captionTop, frameTop) << "the caption starts above the frame's top edge";
    EXPECT_GT(captionBottom, frameTop) << "and ends below it";
}

TEST_F(Mirror, ColumnsFillingTheListsClientAreaNeedNoScrollBar)
{
    RECT client{};
    GetClientRect(item(kList), &client);
    // Columns as the building dialog sets them: the first takes what the
    // others leave of the client width; then one more, which overflows.
    const struct {
        // With a client width of 300 the columns are 240, 60 and 30. The first two add up to
        // exactly 300 and need no scrolling; the third makes 330.
        const wchar_t* title;
        int width;
        bool scrolls;
    } columns[] = {{L"单体名称", client.right - 60, false}, {L"类型", 60, false}, {L"获取方式", 30, true}};
    QTreeWidget* list = widget<QTreeWidget>(kList);
    ASSERT_NE(list, nullptr);
    int index = 0;
    for (const auto& c : columns) {
        SCOPED_TRACE(index);
        std::wstring title = c.title;
        LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, c.width, title.data(), 0, index, 0, 0};
        SendMessageW(item(kList), LVM_INSERTCOLUMNW, static_cast<WPARAM>(index++), reinterpret_cast<LPARAM>(&column));
        QApplication::processEvents();
        EXPECT_EQ(list->viewport()->width(), client.right) << "the rows have the core's client width";
        EXPECT_EQ(list->horizontalScrollBar()->maximum() > 0, c.scrolls);
    }
    // Its border (WS_BORDER) is drawn, one pixel wide, over the rows' edge.
    const QImage image = list->grab().toImage();
    const int y = image.height() / 2;
    // The list has no rows, so halfway down there is only border and background. Column 0 must be
    // dark and column 1 already the base colour, which fixes the border at one pixel.
    EXPECT_LT(qGray(image.pixel(0, y)), 200);
    EXPECT_EQ(image.pixelColor(1, y), list->palette().color(QPalette::Base));
}

TEST_F(Mirror, AListChangedInTheCoreKeepsItsScrollAndCurrentRow)
{
    fillList(100);
    QTreeWidget* list = widget<QTreeWidget>(kList);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 100);
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the list is longer than its box";
    // The person scrolls down and clicks row 81 (index 80).
    bar->setValue(75);
    list->setCurrentItem(list->topLevelItem(80));
    QApplication::processEvents();
    // Read after the events have run, because making a row current may itself scroll the list.
    const int scrolled = bar->value();

    // The cases build on each other and must stay in this order. The rename comes first because
    // every pass looks for the new text, and deleting row 0 moves the current row from 80 to 79.
    const struct {
        const char* change;
        void (*apply)(HWND list);
        int rows, current;
    } cases[] = {
        {"the current row renamed",
         [](HWND h) {
             wchar_t text[] = L"一号楼";
             LVITEMW row{};
             row.pszText = text;
             SendMessageW(h, LVM_SETITEMTEXTW, 80, reinterpret_cast<LPARAM>(&row));
         },
         100, 80},
        {"another row selected",
         [](HWND h) {
             LVITEMW state{};
             state.state = LVIS_SELECTED;
             // The mask limits the change to the selected bit, so the row at 90 is selected
             // without becoming the current one.
             state.stateMask = LVIS_SELECTED;
             SendMessageW(h, LVM_SETITEMSTATE, 90, reinterpret_cast<LPARAM>(&state));
         },
         100, 80},
        {"the first row deleted", [](HWND h) { SendMessageW(h, LVM_DELETEITEM, 0, 0); }, 99, 79},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        c.apply(item(kList));
        QApplication::processEvents();
        EXPECT_EQ(list->topLevelItemCount(), c.rows);
        EXPECT_EQ(bar->value(), scrolled) << "the list stays where it was scrolled";
        ASSERT_NE(list->currentItem(), nullptr);
        EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), c.current) << "the current row is the row it was";
        EXPECT_EQ(list->currentItem()->text(0), QStringLiteral("一号楼"));
    }
    // After the deletion the rows once at 80 and 90 are at 79 and 89. The list allows several
    // selected rows, so both must show as selected.
    EXPECT_TRUE(list->topLevelItem(79)->isSelected());
    EXPECT_TRUE(list->topLevelItem(89)->isSelected()) << "the selection the core made is shown";
    EXPECT_FALSE(list->topLevelItem(0)->isSelected());
}

} // namespace
