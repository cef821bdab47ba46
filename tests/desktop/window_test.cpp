// The desktop window driven in-process under Qt's offscreen platform: its
// tabs, command line, menu bar, the core's modals shown as Qt dialogs, and
// the drawing view's transform and painting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "arx/aduipalette.h"
#include "arx/commdlg.h"
#include "arx/db.h"
#include "arx/editor.h"
#include "arx/entname.h"
#include "arx/ssget.h"
#include "arx/view.h"
#include "arx/winuser.h"
#include "automation/automation.h"
#include "base/tr.h"
#include "base/utf8.h"
#include "desktop/desktop.h"
#include "desktop/drawingview.h"
#include "desktop/mainwindow.h"
#include "desktop/palettedock.h"
#include "desktoptest.h"
#include "editor/editorsys.h"
#include "support/entities.h"
#include "support/selectionids.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/palettes.h"
#include "win/winsys.h"

namespace {

using arx::desktop::DrawingPoint;
using arx::desktop::DrawingView;
using arx::desktop::ViewRecord;

std::filesystem::path scratch() { return arx::desktoptest::scratchFolder("window"); }

// The initialiser runs ahead of the tests, so the application is registered before the first
// window is made. The scratch folder given here is also where the settings file is expected
// further down.
const auto* const kApplication = arx::desktoptest::addOffscreenApplication({"desktop_window_test", scratch(), {}, {}});

class Desktop : public arx::desktoptest::DesktopTest {
protected:
    // The core's reason is printed when opening fails. An ASSERT in a helper leaves the helper
    // alone, and the test that called it goes on.
    static void open(const std::string& name)
    {
        std::wstring why;
        ASSERT_EQ(arx::editor::openDrawing(arx::fromUtf8(ARX_SOURCE_DIR "/examples/" + name), why), Acad::eOk)
            << arx::toUtf8(why);
    }

    // Anything but kFailed is accepted, so a module that needs no fresh loading passes as well.
    static void loadModule()
    {
        std::wstring why;
        ASSERT_NE(arx::editor::loadModule(arx::fromUtf8(ARX_BIN_DIR "/vora2018.arx"), why),
                  arx::editor::LoadResult::kFailed)
            << arx::toUtf8(why);
    }

    // Replaces what the input holds and sends it one key press. sendEvent() delivers at once, so a
    // command run by the key's handler, with a modal dialog it may open, is over when this
    // returns.
    void type(const QString& text, int key = Qt::Key_Return)
    {
        QLineEdit& input = window().commandInput();
        input.setText(text);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&input, &press);
    }

    QString history() { return window().history().toPlainText(); }

    // Runs `act` once the core waits in its modal loop, then `call`, which
    // starts the modal.
    template <class Call>
    auto whileUp(std::function<void()> act, Call call)
    {
        // A zero timer does not fire here but in the next event loop, which is the one `call`
        // starts, so it has to be armed first. `act` may hold the caller's locals by reference,
        // since the modal keeps the caller waiting until it has been answered.
        QTimer::singleShot(0, &window(), std::move(act));
        return call();
    }
};

// Searches the whole tree below `parent` and skips hidden widgets, so that a dialog already closed
// but still a child of the window is not taken for the one that is up.
template <class W>
W* visibleChild(QWidget& parent, const char* name)
{
    for (W* w : parent.findChildren<W*>(QString::fromLatin1(name)))
        if (w->isVisible())
            return w;
    return nullptr;
}

// ----- tabs, command line, menu bar ----------------------------------------

TEST_F(Desktop, ATabPerDrawingAndChoosingOneMakesItCurrent)
{
    open("site.dxf");
    open("sample.dxf");
    showWindow();
    QTabBar& tabs = window().tabs();
    ASSERT_EQ(tabs.count(), 2);
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("site.dxf"));
    EXPECT_EQ(tabs.tabText(1), QStringLiteral("sample.dxf"));
    EXPECT_EQ(tabs.currentIndex(), 1);

    // The choice goes from the tab bar to the core: the current document is asked of the core, not
    // of the window.
    tabs.setCurrentIndex(0);
    EXPECT_STREQ(acDocManagerPtr()->curDocument()->docTitle(), L"site.dxf");

    // A drawing the core closes loses its tab; the one the core makes current
    // is shown.
    ASSERT_EQ(arx::editor::closeDocument(acDocManagerPtr()->curDocument()), Acad::eOk);
    // The drawing was closed in the core directly, so the window is told to read the core's
    // documents again before its tabs are checked.
    window().refresh();
    ASSERT_EQ(tabs.count(), 1);
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("sample.dxf"));
    EXPECT_EQ(tabs.currentIndex(), 0);
}

TEST_F(Desktop, TypedCommandsRunAndEnterAtAnEmptyPromptRepeatsTheLast)
{
    open("site.dxf");
    loadModule();
    showWindow();
    type(QStringLiteral("voraAbout"));
    // The text appears once in what the command prints, so the number of times it occurs is the
    // number of runs.
    EXPECT_EQ(history().count(QStringLiteral("voraProject")), 1) << history().toStdString();
    EXPECT_TRUE(window().commandInput().text().isEmpty());

    type(QString());
    EXPECT_EQ(history().count(QStringLiteral("voraProject")), 2) << history().toStdString();
    // Space at an empty prompt counts as Enter does.
    type(QString(), Qt::Key_Space);
    EXPECT_EQ(history().count(QStringLiteral("voraProject")), 3) << history().toStdString();

    // Escape drops what is typed and runs nothing.
    type(QStringLiteral("voraAbout"), Qt::Key_Escape);
    EXPECT_TRUE(window().commandInput().text().isEmpty());
    EXPECT_EQ(history().count(QStringLiteral("voraProject")), 3);

    // The core says why a name runs nothing.
    type(QStringLiteral("noSuchCommand"));
    EXPECT_TRUE(history().contains(QStringLiteral("Unknown command \"noSuchCommand\"."))) << history().toStdString();
}

TEST_F(Desktop, TheMenuBarIsTheAutomationModelsWithTheModulesMenuBeforeTheLast)
{
    showWindow();
    // Reads the titles from the menu bar at the time of the call, so it can be asked again once
    // refresh() has brought the module's menu in.
    auto titles = [this] {
        QStringList names;
        for (QAction* a : window().menuBar()->actions())
            names << a->text();
        return names;
    };
    const QStringList host = titles();
    ASSERT_FALSE(host.isEmpty());
    EXPECT_FALSE(host.contains(QStringLiteral("建筑编码")));

    loadModule();
    window().refresh();
    const QStringList withModule = titles();
    ASSERT_EQ(withModule.size(), host.size() + 1);
    // The module's menu goes in front of the last one: with five menus of the host it has index 4
    // of six, and the host's last menu moves to 5.
    EXPECT_EQ(withModule[withModule.size() - 2], QStringLiteral("建筑编码"));
    EXPECT_EQ(withModule.back(), host.back());

    // Its items run their macros through the core.
    QMenu* menu = window().menuBar()->actions()[withModule.size() - 2]->menu();
    ASSERT_NE(menu, nullptr);
    QAction* about = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("关于"))
            about = a;
    ASSERT_NE(about, nullptr);
    about->trigger();
    EXPECT_TRUE(history().contains(QStringLiteral("voraProject"))) << history().toStdString();
}

TEST_F(Desktop, TheHelpMenuShowsTheManual)
{
    showWindow();
    QMenu* help = nullptr;
    for (QAction* a : window().menuBar()->actions())
        if (a->text() == QStringLiteral("Help"))
            help = a->menu();
    ASSERT_NE(help, nullptr);
    QAction* manual = nullptr;
    for (QAction* a : help->actions())
        if (a->text() == QStringLiteral("User Manual"))
            manual = a;
    ASSERT_NE(manual, nullptr);
    manual->trigger();
    // The dialog is looked up after trigger() has returned, so the manual must not be shown in a
    // modal loop of its own: that would keep the test waiting here.
    auto* dialog = window().findChild<QDialog*>(QStringLiteral("manual"));
    ASSERT_NE(dialog, nullptr);
    auto* browser = dialog->findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->toPlainText().startsWith(QStringLiteral("建筑编码数据准备 使用手册")))
        << browser->toPlainText().left(80).toStdString();
    dialog->close();
}

TEST_F(Desktop, TheWindowsSizeIsKeptBetweenRuns)
{
    showWindow();
    window().resize(640, 480);
    // Closing is what writes the size to the settings file; the second window reads it back in
    // restoreLayout() without being shown.
    ASSERT_TRUE(window().close());
    arx::desktop::MainWindow again;
    again.restoreLayout();
    EXPECT_EQ(again.size(), QSize(640, 480));
    // The settings stay inside the scratch folder, so a test run leaves the user's own untouched.
    EXPECT_TRUE(arx::desktop::MainWindow::settingsFile().startsWith(QString::fromStdString(scratch().string())));
}

// Chooses `path` in the file dialog called `name` once it is up (a dialog
// run by exec() shows after its loop has started).
void chooseFileLater(arx::desktop::MainWindow& window, const char* name, const QString& path, int tries = 100)
{
    // The first look comes at once and the further ones 5 ms apart, so it gives up after about
    // half a second. `name` is captured as a pointer and has to outlive the retries, as a string
    // literal does.
    QTimer::singleShot(tries == 100 ? 0 : 5, &window, [&window, name, path, tries] {
        QFileDialog* dialog = visibleChild<QFileDialog>(window, name);
        if (dialog == nullptr && tries > 0)
            return chooseFileLater(window, name, path, tries - 1);
        if (dialog == nullptr && QApplication::activeModalWidget() != nullptr)
            QApplication::activeModalWidget()->close(); // another dialog: the test must not hang on it
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(path);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
}

// Takes the first menu of the bar to be the file menu, and answers null when no entry has the
// text.
QAction* fileMenuAction(arx::desktop::MainWindow& window, const QString& text)
{
    for (QAction* a : window.menuBar()->actions().front()->menu()->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// The window's own texts in the language the locale chooses.
struct LanguageCase {
    const char* name;
    const char* lang; // LANG; LC_ALL, LC_MESSAGES and LANGUAGE unset
    std::vector<QString> menus;
    std::vector<QString> fileMenu; // its entries, separators left out
    QString manual;                // the last menu's item
    QString prompt;
    QString okButton;
    QString caption; // a message box's given none
};

// GoogleTest prints the parameter through this in its messages instead of dumping its bytes.
void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

class WindowLanguage : public Desktop, public ::testing::WithParamInterface<LanguageCase> {
protected:
    // The order matters: the environment comes first, then the language read from it, then the
    // automation model whose menus the window shows, and last the base's SetUp(), so that the
    // window starts out in the case's language.
    void SetUp() override
    {
        // LC_ALL and LC_MESSAGES outrank LANG, so the variables are saved and cleared together
        // before LANG is set. One that was not set is not saved, and stays unset after the test.
        for (const char* name : kVariables)
            if (const char* v = std::getenv(name))
                m_saved.emplace_back(name, v);
        for (const char* name : kVariables)
            ::unsetenv(name);
        ::setenv("LANG", GetParam().lang, 1);
        arx::setLanguage(arx::languageOf(arx::localeVariables()));
        arx::automation::reset();
        Desktop::SetUp();
    }
    // Undoes SetUp() in reverse: the base is taken down first, then the saved variables are put
    // back. The language is set to English whatever the environment says, because the other tests
    // compare English texts.
    void TearDown() override
    {
        Desktop::TearDown();
        for (const char* name : kVariables)
            ::unsetenv(name);
        for (const auto& [name, value] : m_saved)
            ::setenv(name.c_str(), value.c_str(), 1);
        arx::setLanguage(arx::Language::kEnglish);
        arx::automation::reset();
    }

private:
    static constexpr const char* kVariables[] = {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"};
    std::vector<std::pair<std::string, std::string>> m_saved;
};

TEST_P(WindowLanguage, MenusPromptAndButtonsAreInTheLocalesLanguage)
{
    const LanguageCase& c = GetParam();
    showWindow();
    std::vector<QString> menus;
    for (QAction* a : window().menuBar()->actions())
        menus.push_back(a->text());
    EXPECT_EQ(menus, c.menus);
    std::vector<QString> file;
    for (QAction* a : window().menuBar()->actions().front()->menu()->actions())
        if (!a->isSeparator())
            file.push_back(a->text());
    EXPECT_EQ(file, c.fileMenu);
    const QList<QAction*> help = window().menuBar()->actions().back()->menu()->actions();
    // back() on an empty list is undefined, so the emptiness is checked first.
    ASSERT_FALSE(help.isEmpty());
    EXPECT_EQ(help.back()->text(), c.manual);
    QLabel* prompt = window().findChild<QLabel*>(QStringLiteral("commandprompt"));
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->text(), c.prompt);

    QStringList buttons;
    QString caption;
    whileUp(
        [&] {
            QMessageBox* box = visibleChild<QMessageBox>(window(), "messagebox");
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            box->buttons().front()->click();
            // Lets the click take effect while still inside the modal loop.
            QApplication::processEvents();
        },
        [&] { return MessageBoxW(arx::win::mainWindow(), L"项目名称不能为空", nullptr, MB_OK); });
    EXPECT_EQ(buttons, QStringList{c.okButton});
    EXPECT_EQ(caption, c.caption);
}

INSTANTIATE_TEST_SUITE_P(Desktop, WindowLanguage,
                         ::testing::Values(LanguageCase{"C",
                                                        "C",
                                                        {"File", "Edit", "View", "Tools", "Help"},
                                                        {"Open...", "Save", "Save As...", "Recent Drawings",
                                                         "Load Module...", "Preview Export...", "Exit"},
                                                        "User Manual",
                                                        "Command:",
                                                        "OK",
                                                        "Error"},
                                           LanguageCase{"zh_CN",
                                                        "zh_CN.UTF-8",
                                                        {"文件", "编辑", "视图", "工具", "帮助"},
                                                        {"打开...", "保存", "另存为...", "最近的图形", "加载模块...",
                                                         "预览导出文件...", "退出"},
                                                        "使用手册",
                                                        "命令:",
                                                        "确定",
                                                        "错误"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Desktop, TheFileMenuOpensAndSavesThroughTheCore)
{
    arx::editor::newDocument();
    showWindow();
    const std::filesystem::path saved = scratch() / "保存的.dxf";
    // A file left by an earlier run would satisfy the exists() check below even if nothing were
    // saved.
    std::filesystem::remove(saved);
    // A new drawing has no file yet: Save asks for one.
    chooseFileLater(window(), "savedrawing", QString::fromStdString(saved.string()));
    ASSERT_NE(fileMenuAction(window(), QStringLiteral("Save")), nullptr);
    // The dialog is run within this call, so the file has been written by the time trigger()
    // returns. The chooser had to be armed before it.
    fileMenuAction(window(), QStringLiteral("Save"))->trigger();
    EXPECT_TRUE(std::filesystem::exists(saved)) << history().toStdString();
    EXPECT_EQ(arx::toUtf8(acDocManagerPtr()->curDocument()->fileName()), saved.string());

    chooseFileLater(window(), "opendrawing", QStringLiteral(ARX_SOURCE_DIR "/examples/site.dxf"));
    fileMenuAction(window(), QStringLiteral("Open..."))->trigger();
    // The new drawing saved above and the one just opened.
    EXPECT_EQ(window().tabs().count(), 2);
    EXPECT_EQ(window().tabs().tabText(window().tabs().currentIndex()), QStringLiteral("site.dxf"));
}

TEST_F(Desktop, TheCoresFrameTakesTheWindowsSize)
{
    // Modules place their dialogs from the frame's rectangle: a frame larger
    // than the window puts them partly outside it.
    showWindow();
    for (const QSize size : {QSize(900, 600), QSize(1500, 950)}) {
        window().resize(size);
        // The resize has to be delivered before the core is asked for its frame.
        QApplication::processEvents();
        RECT r{};
        GetWindowRect(acedGetAcadFrame()->m_hWnd, &r);
        EXPECT_EQ(r.right - r.left, window().width());
        EXPECT_EQ(r.bottom - r.top, window().height());
    }
}

TEST_F(Desktop, TheStatusBarShowsTheDrawingPointUnderTheCursor)
{
    open("site.dxf");
    showWindow();
    DrawingView& view = window().view();
    ASSERT_TRUE(DrawingView::setCoreView({{100.0, 50.0}, 10.0, 10.0}));
    // The position is worked out from the view's own transform, so the test does not depend on the
    // widget's size.
    const DrawingPoint s = view.transform().toScreen({101.5, 48.25});
    // No button is held: the coordinates follow a plain hover. The position keeps its fraction, as
    // rounding to whole pixels could change the decimals compared below.
    QMouseEvent move(QEvent::MouseMove, QPointF(s.x, s.y), view.mapToGlobal(QPointF(s.x, s.y)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    EXPECT_EQ(window().coordinates().text(), QStringLiteral("101.5000, 48.2500"));
}

// ----- the core's modals ---------------------------------------------------

struct BoxCase {
    const char* name;
    UINT style;
    // Pressed in order on the box: a button's text, or "Escape" / "Close".
    std::vector<const char*> presses;
    int answer;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class MessageBoxes : public Desktop, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(MessageBoxes, AreAnsweredThroughTheWidget)
{
    showWindow();
    const BoxCase& c = GetParam();
    QString caption, text;
    QStringList buttons;
    // whileUp() hands back what MessageBoxW answers, so the return value is checked together with
    // what the widget showed.
    const int answer = whileUp(
        [&] {
            QMessageBox* box = visibleChild<QMessageBox>(window(), "messagebox");
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            text = box->text();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            for (const char* press : c.presses) {
                if (std::string_view(press) == "Escape") {
                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(box, &escape);
                } else if (std::string_view(press) == "Close") {
                    box->close();
                } else {
                    for (QAbstractButton* b : box->buttons())
                        if (b->text() == QString::fromLatin1(press))
                            b->click();
                }
                // Each press is worked off before the next. Where the box ignores Escape and Close
                // it is still up for the third press, "Yes", which answers it; after a press that
                // does answer it, none may follow.
                QApplication::processEvents();
            }
        },
        [&] { return MessageBoxW(arx::win::mainWindow(), L"项目名称不能为空", L"建筑编码", c.style); });
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(caption, QStringLiteral("建筑编码"));
    EXPECT_EQ(text, QStringLiteral("项目名称不能为空"));
    EXPECT_FALSE(buttons.isEmpty());
    EXPECT_EQ(visibleChild<QMessageBox>(window(), "messagebox"), nullptr);
}

// The answers follow Win32: Escape on a box with OK alone is IDOK, closing one that has Cancel is
// IDCANCEL, and a box of Yes and No offers no way out but its buttons.
INSTANTIATE_TEST_SUITE_P(
    Desktop, MessageBoxes,
    ::testing::Values(BoxCase{"YesNoAnsweredNo", MB_YESNO | MB_ICONQUESTION, {"No"}, IDNO},
                      BoxCase{"OkCancelAnsweredCancel", MB_OKCANCEL, {"Cancel"}, IDCANCEL},
                      BoxCase{"OkClosedByEscape", MB_OK | MB_ICONWARNING, {"Escape"}, IDOK},
                      BoxCase{"YesNoCancelClosedIsCancel", MB_YESNOCANCEL, {"Close"}, IDCANCEL},
                      // Neither Escape nor closing answers a box without Cancel.
                      BoxCase{"YesNoIgnoresEscapeAndClose", MB_YESNO, {"Escape", "Close", "Yes"}, IDYES}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Desktop, ClosingTheWindowWhileABoxIsUpAbandonsTheBoxThenCloses)
{
    showWindow();
    const int answer = whileUp([&] { window().close(); },
                               [&] { return MessageBoxW(arx::win::mainWindow(), L"text", L"caption", MB_YESNO); });
    // 0 is not the id of a button, so the caller can tell an abandoned box from an answered one.
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(window().closing());
    // The window goes only after the box's modal loop has unwound, through events handled here.
    // The wait ends as soon as it is hidden, and at the latest after 50 rounds of about 25 ms.
    for (int i = 0; i < 50 && window().isVisible(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    EXPECT_FALSE(window().isVisible());
}

TEST_F(Desktop, TheSaveDialogIsAQtFileDialogWithTheCoresFilterAndName)
{
    showWindow();
    const std::filesystem::path folder = scratch();
    const QString chosen = QString::fromStdString((folder / "项目.json").string());
    // Both ways out of the dialog are tried with a fresh structure, so nothing carries over from
    // the accepted run to the cancelled one.
    for (const bool cancel : {false, true}) {
        // The buffer works both ways: it brings in the proposed name and takes the chosen path,
        // which is why it is far longer than the name.
        wchar_t file[1024] = L"西溪花园.json";
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = arx::win::mainWindow();
        // Pairs of label and pattern, each string ended by a null and the list by one more.
        ofn.lpstrFilter = L"json 文件 (*.json)\0*.json\0\0";
        ofn.lpstrFile = file;
        ofn.nMaxFile = 1024;
        // lpstrInitialDir points into this string, so it has to live until the call returns.
        const std::wstring initial = folder.wstring();
        ofn.lpstrInitialDir = initial.c_str();
        ofn.lpstrDefExt = L"json";
        QStringList filters;
        QString proposed;
        const BOOL ok = whileUp(
            [&] {
                QFileDialog* dialog = visibleChild<QFileDialog>(window(), "savefile");
                ASSERT_NE(dialog, nullptr);
                filters = dialog->nameFilters();
                proposed = dialog->findChild<QLineEdit*>()->text();
                if (cancel) {
                    dialog->reject();
                } else {
                    dialog->selectFile(chosen);
                    static_cast<QDialog*>(dialog)->accept(); // as its Save button does
                }
            },
            [&] { return GetSaveFileNameW(&ofn); });
        EXPECT_EQ(filters, QStringList{QStringLiteral("json 文件 (*.json)")});
        EXPECT_EQ(proposed, QStringLiteral("西溪花园.json"));
        if (cancel) {
            EXPECT_FALSE(ok);
        } else {
            EXPECT_TRUE(ok);
            // The chosen name already ends in .json, so the default extension must not be added a
            // second time.
            EXPECT_EQ(QString::fromWCharArray(file), chosen);
        }
    }
}

// ----- the module's dialogs, mirrored ------------------------------------

QPushButton* buttonStarting(QWidget& dialog, const QString& start)
{
    // The start of the label alone is compared, so the rest of it may differ; the first match in
    // the order of the children wins.
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text().startsWith(start))
            return b;
    return nullptr;
}

// Text as an input method commits it, as typing Chinese does.
void commit(QLineEdit& edit, const QString& text)
{
    // The edit gets the focus first, as it has when a user types. The committed text goes in at
    // the cursor, so an edit that is not empty keeps what it held.
    edit.setFocus();
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(&edit, &event);
}

// Reads the core's own windows rather than the Qt widgets, to show that what was typed arrived
// there. Only direct children of the dialog count, in the order the core lists its windows.
std::vector<std::wstring> coreEditTexts(HWND dialog)
{
    std::vector<std::wstring> texts;
    for (HWND c : arx::win::windows())
        if (GetParent(c) == dialog && arx::win::className(c) == L"Edit")
            texts.push_back(arx::win::windowText(c));
    return texts;
}

TEST_F(Desktop, TheProjectDialogIsFilledIdentifiedAndSavedThroughQtWidgets)
{
    open("site.dxf");
    loadModule();
    showWindow();
    QString caption, boxText;
    QStringList typed;
    std::vector<std::wstring> inCore;
    int rows = -1;
    // Armed before the command is typed, since typing it does not return until the dialog is
    // closed. The whole exchange with the dialog happens in here, and the checks on what it
    // gathered come after.
    QTimer::singleShot(0, &window(), [&] {
        QDialog* dialog = visibleChild<QDialog>(window(), "dialog");
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        // Saving with nothing filled in: the core's message box comes up over
        // the dialog, and is answered there.
        QTimer::singleShot(0, dialog, [&, dialog] {
            // This runs inside the first click on the save button: the click opens the message box
            // and waits in its loop, so the timer that answers it is armed beforehand.
            QMessageBox* box = visibleChild<QMessageBox>(*dialog, "messagebox");
            ASSERT_NE(box, nullptr);
            boxText = box->text();
            box->buttons().front()->click();
        });
        ASSERT_NE(buttonStarting(*dialog, QStringLiteral("保")), nullptr);
        buttonStarting(*dialog, QStringLiteral("保"))->click();

        QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 2);
        // The order of the children need not be that on the screen, so the edits are sorted from
        // top to bottom: the code comes first, then the name.
        std::sort(edits.begin(), edits.end(), [](QLineEdit* a, QLineEdit* b) { return a->y() < b->y(); });
        commit(*edits[0], QStringLiteral("2101-330106-04-01-583217"));
        commit(*edits[1], QStringLiteral("西溪花园二期"));
        for (QLineEdit* e : edits)
            typed << e->text();
        // Read while the dialog is up, as its windows in the core go when it closes.
        inCore = coreEditTexts(arx::win::focusDialog());

        buttonStarting(*dialog, QStringLiteral("识"))->click();
        // Gives the tree widget the chance to take over the rows found before they are counted.
        QApplication::processEvents();
        rows = dialog->findChild<QTreeWidget*>()->topLevelItemCount();
        // With both fields filled in, the same button that brought up the message box now closes
        // the dialog.
        buttonStarting(*dialog, QStringLiteral("保"))->click();
    });
    type(QStringLiteral("voraProject"));
    // type() has returned, so the dialog must be gone by now, in Qt and, as checked last, in the
    // core.
    const bool closed = visibleChild<QDialog>(window(), "dialog") == nullptr;
    EXPECT_FALSE(caption.isEmpty());
    EXPECT_FALSE(boxText.isEmpty());
    EXPECT_EQ(typed, (QStringList{QStringLiteral("2101-330106-04-01-583217"), QStringLiteral("西溪花园二期")}));
    EXPECT_EQ(inCore, (std::vector<std::wstring>{L"2101-330106-04-01-583217", L"西溪花园二期"}));
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(arx::win::openDialogs().empty());
}

// ----- the drawing view ----------------------------------------------------

bool near(DrawingPoint a, DrawingPoint b, double tolerance = 1e-6)
{
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

TEST_F(Desktop, TheViewShowsTheCoresViewAndZoomsAboutTheCursor)
{
    open("site.dxf");
    showWindow();
    DrawingView& view = window().view();
    ASSERT_TRUE(DrawingView::setCoreView({{10.0, 20.0}, 50.0, 50.0}));
    const DrawingPoint middle = view.transform().toScreen({10.0, 20.0});
    EXPECT_TRUE(near(middle, {view.width() / 2.0, view.height() / 2.0})) << middle.x << " " << middle.y;

    // The cursor is away from the middle, so a zoom about the view's centre would move the point
    // under it and fail.
    const DrawingPoint cursor{40.0, 30.0};
    const DrawingPoint under = view.transform().toDrawing(cursor);
    // The height is copied before the wheel turns, because the core's view is changed by it.
    const double height = DrawingView::coreView()->height;
    QWheelEvent wheel(QPointF(cursor.x, cursor.y), view.mapToGlobal(QPointF(cursor.x, cursor.y)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    // An angle of 120 is one notch. Turned away from the user it enlarges by 1.25, so a height of
    // 50 would become 40.
    EXPECT_NEAR(DrawingView::coreView()->height, height / 1.25, 1e-9);
    EXPECT_TRUE(near(view.transform().toDrawing(cursor), under));

    // What the core sets (as zooming to an entity does) the view shows.
    ASSERT_TRUE(DrawingView::setCoreView({{-5.0, 7.0}, 2.0, 2.0}));
    EXPECT_TRUE(near(view.transform().toScreen({-5.0, 7.0}), {view.width() / 2.0, view.height() / 2.0}));
}

TEST_F(Desktop, AMiddleDoubleClickShowsTheExtents)
{
    open("site.dxf");
    showWindow();
    DrawingView& view = window().view();
    // A view of one unit a million units away: the drawing can come into sight only through the
    // double click.
    ASSERT_TRUE(DrawingView::setCoreView({{1e6, 1e6}, 1.0, 1.0}));
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), view.mapToGlobal(QPointF(5, 5)), Qt::MiddleButton,
                      Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &click);
    DrawingPoint min, max;
    ASSERT_TRUE(arx::desktop::spaceExtents(acDocManagerPtr()->curDocument()->database(), min, max));
    const ViewRecord shown = *DrawingView::coreView();
    EXPECT_TRUE(near(shown.centre, {(min.x + max.x) / 2.0, (min.y + max.y) / 2.0}));
    // The transform does not rotate, so two opposite corners inside the widget mean the whole box
    // is.
    for (const DrawingPoint corner : {min, max}) {
        const DrawingPoint s = view.transform().toScreen(corner);
        EXPECT_TRUE(s.x >= 0.0 && s.x <= view.width() && s.y >= 0.0 && s.y <= view.height()) << s.x << " " << s.y;
    }
}

TEST(DesktopFont, TextsAreDrawnInAFontWithChinese)
{
    const QFont font = arx::desktop::drawingFont();
    const QFontMetrics metrics(font);
    // Chinese characters are mixed with a Latin letter and a digit because one font has to carry
    // them together.
    for (const QChar c : QStringLiteral("西溪花园二期号楼A1"))
        EXPECT_TRUE(metrics.inFont(c)) << QFontInfo(font).family().toStdString() << " lacks U+" << std::hex
                                       << static_cast<unsigned>(c.unicode());
}

// Layers A (red), B (green, frozen), C (blue, off) with a line each, and a
// reference to a block whose line is by block, in yellow.
AcDbDatabase* layeredDrawing()
{
    // The caller owns the database; the tests pass it on to a document through a unique_ptr. When
    // a table cannot be opened, what has been built so far is returned.
    auto* db = new AcDbDatabase(true);
    AcDbLayerTable* layers = nullptr;
    if (db->getSymbolTable(layers, AcDb::kForWrite) != Acad::eOk)
        return db;
    const struct {
        const wchar_t* name;
        int colour;
        bool frozen, off;
    } rows[] = {{L"A", 1, false, false}, {L"B", 3, true, false}, {L"C", 5, false, true}};
    for (const auto& row : rows) {
        auto* layer = new AcDbLayerTableRecord;
        (void)layer->setName(row.name);
        (void)layer->setColorIndex(static_cast<Adesk::UInt16>(row.colour));
        (void)layer->setIsFrozen(row.frozen);
        (void)layer->setIsOff(row.off);
        // An accepted record belongs to the database and is closed; a refused one is still this
        // function's to delete.
        if (layers->add(layer) == Acad::eOk)
            layer->close();
        else
            delete layer;
    }
    layers->close();
    const struct {
        const wchar_t* layer;
        AcGePoint3d from, to;
    } lines[] = {{L"A", {-8, 0, 0}, {8, 0, 0}}, {L"B", {0, -8, 0}, {0, 8, 0}}, {L"C", {-8, -8, 0}, {8, 8, 0}}};
    for (const auto& l : lines) {
        auto* line = new AcDbLine(l.from, l.to);
        (void)line->setLayer(l.layer);
        arx::test::appendEntity(db, line);
    }
    AcDbBlockTable* blocks = nullptr;
    if (db->getSymbolTable(blocks, AcDb::kForWrite) != Acad::eOk)
        return db;
    auto* block = new AcDbBlockTableRecord;
    (void)block->setName(L"MARK");
    AcDbObjectId blockId;
    // The outcome is kept so that the block table is closed on both ways before the record is
    // either dropped or filled.
    const bool added = blocks->add(blockId, block) == Acad::eOk;
    blocks->close();
    if (!added) {
        delete block;
        return db;
    }
    block->close();
    // Colour 0 takes the colour of the reference, 2, so the line is drawn yellow from (4, 1) to
    // (4, 6), clear of the red line along y = 0.
    auto* inner = new AcDbLine({0, 0, 0}, {0, 5, 0});
    (void)inner->setColorIndex(0);
    arx::test::appendEntity(db, inner, blockId);
    auto* ref = new AcDbBlockReference({4, 1, 0}, blockId);
    (void)ref->setColorIndex(2);
    arx::test::appendEntity(db, ref);
    return db;
}

TEST_F(Desktop, ThePaintingHidesFrozenAndOffLayersAndColoursByLayerAndBlock)
{
    arx::editor::addDocument(std::unique_ptr<AcDbDatabase>(layeredDrawing()), L"");
    showWindow();
    DrawingView& view = window().view();
    ASSERT_TRUE(DrawingView::setCoreView({{0.0, 0.0}, 20.0, 20.0}));
    // grab() paints the widget there and then, so the image shows the view just set.
    const QImage image = view.grab().toImage();
    int red = 0, green = 0, blue = 0, yellow = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Smoothed lines blend into the background: the hue tells.
            const int r = c.red(), g = c.green(), b = c.blue();
            // A channel has to lead by more than 50. Pure red (255, 0, 0) counts as red alone, and
            // yellow (255, 255, 0) as neither red nor green, since its two channels are equal.
            red += r > g + 50 && r > b + 50;
            green += g > r + 50 && g > b + 50;
            blue += b > r + 50 && b > g + 50;
            yellow += r > b + 50 && g > b + 50;
        }
    EXPECT_GT(red, 50);
    // The frozen layer's line crosses the whole view, so a single green pixel means it was drawn;
    // the same goes for blue and the layer that is off.
    EXPECT_EQ(green, 0);
    EXPECT_EQ(blue, 0);
    EXPECT_GT(yellow, 20);
}

TEST_F(Desktop, ABulgeBendsItsEdgeToTheSideItsSignSays)
{
    // Two 10 x 10 squares drawn counter-clockwise; the right edge of the
    // first bulges out (+0.5: its middle 2.5 units outside), that of the
    // second in (-0.5: 2.5 units inside).
    auto* db = new AcDbDatabase(true);
    const struct {
        double left;
        // A bulge times half the chord is the height of the arc: 0.5 x 5 = 2.5. The first square's
        // edge at x = 10 therefore reaches 12.5, and the second's at x = 30 goes back to 27.5.
        double bulge;
        double arcX; // where the edge's middle is drawn
        double notX; // where it would be with the other sign
    } cases[] = {{0.0, 0.5, 12.5, 7.5}, {20.0, -0.5, 27.5, 32.5}};
    for (const auto& c : cases) {
        // The bulge is given with vertex 1 and bends the edge that starts there, the one from
        // vertex 1 up to vertex 2.
        auto* pl = new AcDbPolyline;
        (void)pl->addVertexAt(0, AcGePoint2d(c.left, 0.0));
        (void)pl->addVertexAt(1, AcGePoint2d(c.left + 10.0, 0.0), c.bulge);
        (void)pl->addVertexAt(2, AcGePoint2d(c.left + 10.0, 10.0));
        (void)pl->addVertexAt(3, AcGePoint2d(c.left, 10.0));
        (void)pl->setClosed(true);
        (void)pl->setColorIndex(1);
        arx::test::appendEntity(db, pl);
    }
    arx::editor::addDocument(std::unique_ptr<AcDbDatabase>(db), L"");
    showWindow();
    DrawingView& view = window().view();
    // 40 units wide about x = 16 shows at least -4 to 36, which takes in both squares and the
    // places looked at.
    ASSERT_TRUE(DrawingView::setCoreView({{16.0, 5.0}, 20.0, 40.0}));
    const QImage image = view.grab().toImage();
    // Looks at the 5 x 5 pixels around the point, which allows for rounding and for the smoothing
    // of the curve, and goes by the hue as a smoothed pixel is not pure red.
    auto redNear = [&](double x, double y) {
        const DrawingPoint s = view.transform().toScreen({x, y});
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QColor c = image.pixelColor(static_cast<int>(s.x) + dx, static_cast<int>(s.y) + dy);
                if (c.red() > c.green() + 50 && c.red() > c.blue() + 50)
                    return true;
            }
        return false;
    };
    for (const auto& c : cases) {
        // y = 5 is the middle of the edge, where the two signs lie farthest apart.
        EXPECT_TRUE(redNear(c.arcX, 5.0)) << c.bulge;
        EXPECT_FALSE(redNear(c.notX, 5.0)) << c.bulge;
    }
}

TEST_F(Desktop, ShapesSmallerThanAPixelStayVisibleAsOneAndTinyTextsAreLeftOut)
{
    // At 0.5 pixels a unit: a circle and a line a fifth of a pixel across in
    // red, and a text a quarter of a pixel high in green.
    auto* db = new AcDbDatabase(true);
    const struct {
        // Owned by the database once it is appended in the loop below.
        AcDbEntity* entity;
        // Where to look: the middle of the shape, as each is far smaller than a pixel.
        AcGePoint3d at;
        bool seen;
    } cases[] = {
        {new AcDbCircle({100, 50, 0}, {0, 0, 1}, 0.2), {100, 50, 0}, true},
        {new AcDbLine({-60, 20, 0}, {-59.6, 20.1, 0}), {-59.8, 20.05, 0}, true},
        {new AcDbText({40, -30, 0}, L"号", AcDbObjectId::kNull, 0.5, 0.0), {40.2, -29.8, 0}, false},
    };
    for (const auto& c : cases) {
        (void)c.entity->setColorIndex(c.seen ? 1 : 3);
        arx::test::appendEntity(db, c.entity);
    }
    arx::editor::addDocument(std::unique_ptr<AcDbDatabase>(db), L"");
    showWindow();
    DrawingView& view = window().view();
    // Two units for each pixel of the widget, in height and width alike, give exactly the 0.5
    // pixels a unit that the sizes above count on.
    ASSERT_TRUE(DrawingView::setCoreView({{0.0, 0.0}, view.height() * 2.0, view.width() * 2.0}));
    ASSERT_NEAR(view.transform().scale(), 0.5, 1e-9);
    const QImage image = view.grab().toImage();
    for (const auto& c : cases) {
        const DrawingPoint s = view.transform().toScreen({c.at.x, c.at.y});
        const QPoint pixel(static_cast<int>(std::floor(s.x)), static_cast<int>(std::floor(s.y)));
        if (c.seen) {
            // The pixel must be pure red: a smoothed shape a fifth of a pixel across would hardly
            // tint the background.
            EXPECT_EQ(image.pixelColor(pixel), QColor(255, 0, 0)) << s.x << "," << s.y;
            continue;
        }
        // The pixels around the text must still have the plain background colour, so not even a
        // faint trace of it may be drawn.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                EXPECT_EQ(image.pixelColor(pixel + QPoint(dx, dy)), QColor(33, 40, 48)) << dx << "," << dy;
    }
}

TEST_F(Desktop, ACrowdedViewDrawsItsCurvesInPlainPixels)
{
    // 150 x 150 short slanted red lines, a polyline of no vertices among
    // them, a long yellow line across, and a reference to a block whose long
    // line is by block, the reference yellow: at this density every curve is
    // plain pixels, the long ones and the block's too.
    auto* db = new AcDbDatabase(true);
    for (int i = 0; i < 150 * 150; ++i) {
        // A line in each unit cell of a 150 x 150 grid: i = 5000 goes to column 50, row 33.
        auto* line = new AcDbLine({double(i % 150), double(i / 150), 0}, {i % 150 + 0.3, i / 150 + 0.1, 0});
        (void)line->setColorIndex(1);
        arx::test::appendEntity(db, line);
        if (i == 5000)
            arx::test::appendEntity(db, new AcDbPolyline);
    }
    // The short lines reach 0.1 above their whole y, so a line at 75.3 runs between two rows of
    // them. The reference at 40.3 is placed in the same way.
    auto* across = new AcDbLine({-10, 75.3, 0}, {160, 75.3, 0});
    (void)across->setColorIndex(2);
    arx::test::appendEntity(db, across);
    AcDbBlockTable* blocks = nullptr;
    ASSERT_EQ(db->getSymbolTable(blocks, AcDb::kForWrite), Acad::eOk);
    auto* block = new AcDbBlockTableRecord;
    (void)block->setName(L"LONG");
    AcDbObjectId blockId;
    ASSERT_EQ(blocks->add(blockId, block), Acad::eOk);
    block->close();
    blocks->close();
    // 170 units from the reference's x = -10 reach 160, the same span as the line above.
    auto* inner = new AcDbLine({0, 0, 0}, {170, 0, 0});
    (void)inner->setColorIndex(0);
    arx::test::appendEntity(db, inner, blockId);
    auto* ref = new AcDbBlockReference({-10, 40.3, 0}, blockId);
    (void)ref->setColorIndex(2);
    arx::test::appendEntity(db, ref);
    arx::editor::addDocument(std::unique_ptr<AcDbDatabase>(db), L"");
    showWindow();
    DrawingView& view = window().view();
    // The view covers at least -5 to 155 both ways, so the two long lines run past the edges of
    // that square.
    ASSERT_TRUE(DrawingView::setCoreView({{75.0, 75.0}, 160.0, 160.0}));
    const QImage image = view.grab().toImage();
    int blended = 0;
    for (const double y : {75.3, 40.3}) {
        // Only the y of this point is used, to find the row of pixels the line is drawn in.
        const DrawingPoint s = view.transform().toScreen({20.0, y});
        int yellow = 0;
        for (int x = 0; x < image.width(); ++x)
            yellow += image.pixelColor(x, static_cast<int>(std::floor(s.y))) == QColor(255, 255, 0);
        // A widget wider than it is high shows more than the 170 units the lines span, so they
        // need not fill the row; half of it is asked for.
        EXPECT_GT(yellow, view.width() / 2) << y;
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The background, red and yellow are the colours a plain pixel can have here. Anything
            // else comes from smoothing.
            blended += c != QColor(33, 40, 48) && c != QColor(255, 0, 0) && c != QColor(255, 255, 0);
        }
    EXPECT_EQ(blended, 0);
}

} // namespace

namespace {

// The layers of the entities an interactive selection answered, with the
// view clicked and dragged by `act` while it waits.
std::vector<std::wstring> selectedLayers(arx::desktop::MainWindow& window, std::function<void()> act, int& result)
{
    // The selection waits for the user inside acedSSGet(), so the mouse work is queued first and
    // runs in its loop. `act` has to end the selection itself, which the tests do with a right
    // click.
    QTimer::singleShot(0, &window, std::move(act));
    ads_name set = {0, 0};
    result = acedSSGet(L"", nullptr, nullptr, nullptr, set);
    std::vector<std::wstring> layers;
    // Without RTNORM there is no set to read. The caller tells this from an empty answer by
    // `result`.
    if (result != RTNORM)
        return layers;
    for (const AcDbObjectId& id : arx::test::takeSelectionIds(set)) {
        AcDbEntity* entity = nullptr;
        if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead) == Acad::eOk) {
            // The reference is put on no layer by the drawing above, so it is told apart by its
            // class. The name is copied before the entity is closed.
            layers.push_back(AcDbBlockReference::cast(entity) ? L"(reference)" : entity->layer());
            entity->close();
        }
    }
    return layers;
}

void mouse(QWidget& view, QEvent::Type type, Qt::MouseButton button, QPointF at)
{
    // The last button argument is the state after the event, so a release reports no button held.
    QMouseEvent event(type, at, view.mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

void click(QWidget& view, Qt::MouseButton button, QPointF at)
{
    mouse(view, QEvent::MouseButtonPress, button, at);
    mouse(view, QEvent::MouseButtonRelease, button, at);
}

void drag(QWidget& view, QPointF from, QPointF to)
{
    mouse(view, QEvent::MouseButtonPress, Qt::LeftButton, from);
    // A move on the way and one at the end come before the release, as with a real mouse, so the
    // view sees the button held while the cursor travels.
    mouse(view, QEvent::MouseMove, Qt::LeftButton, (from + to) / 2);
    mouse(view, QEvent::MouseMove, Qt::LeftButton, to);
    mouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, to);
}

int highlighted(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The highlight's orange, blended into the background or not.
            const int r = c.red(), g = c.green(), b = c.blue();
            // Orange has red over green over blue, each by a clear step. The drawing's own colours
            // fall out: pure red has no green lead over blue, and yellow has no red lead over
            // green.
            n += r > b + 60 && g > b + 30 && r > g + 30;
        }
    return n;
}

TEST_F(Desktop, SelectionsPickWithThePickBoxAWindowAndACrossingAndEndOnARightClick)
{
    arx::editor::addDocument(std::unique_ptr<AcDbDatabase>(layeredDrawing()), L"");
    showWindow();
    DrawingView& view = window().view();
    ASSERT_TRUE(DrawingView::setCoreView({{0.0, 0.0}, 20.0, 20.0}));
    // Positions are given in drawing units and turned into widget pixels at the time of the call.
    auto at = [&view](double x, double y) {
        const DrawingPoint s = view.transform().toScreen({x, y});
        return QPointF(s.x, s.y);
    };
    int result = 0;
    // -1 is no possible count, so these show when the queued work has not run.
    int litBefore = -1, litAfter = -1;
    QString prompt;
    // A click on the red line, 2 pixels off it, picks it and highlights it.
    EXPECT_EQ(selectedLayers(
                  window(),
                  [&] {
                      // The prompt has to be read while the selection waits, since the command
                      // prompt is back afterwards.
                      prompt = window().findChild<QLabel*>(QStringLiteral("commandprompt"))->text();
                      litBefore = highlighted(view.grab().toImage());
                      // The offset is in pixels and not in drawing units: the click misses the
                      // line itself but lies within the pick box.
                      click(view, Qt::LeftButton, at(-4.0, 0.0) + QPointF(0, 2));
                      litAfter = highlighted(view.grab().toImage());
                      click(view, Qt::RightButton, at(-6.0, 6.0));
                  },
                  result),
              std::vector<std::wstring>{L"A"});
    EXPECT_EQ(result, RTNORM);
    EXPECT_EQ(prompt, QStringLiteral("Select objects:")); // the selection's prompt at the input
    EXPECT_EQ(window().findChild<QLabel*>(QStringLiteral("commandprompt"))->text(), QStringLiteral("Command:"));
    EXPECT_EQ(litBefore, 0);
    EXPECT_GT(litAfter, 20);

    // A click on nothing picks nothing; left to right is a window (the
    // reference only, highlighted through what its block holds), right to
    // left a crossing (what it meets too).
    int litReference = -1;
    EXPECT_EQ(selectedLayers(
                  window(),
                  [&] {
                      click(view, Qt::LeftButton, at(-5.0, 5.0));
                      // From x = 3 to 5 and y = 0.5 to 6.5 the window holds the reference's line
                      // at x = 4, y = 1 to 6, whole, and stays clear of the red line at y = 0.
                      drag(view, at(3.0, 0.5), at(5.0, 6.5));
                      litReference = highlighted(view.grab().toImage());
                      click(view, Qt::RightButton, at(-6.0, 6.0));
                  },
                  result),
              std::vector<std::wstring>{L"(reference)"});
    EXPECT_GT(litReference, 20);
    const std::vector<std::wstring> crossed = selectedLayers(
        window(),
        [&] {
            // From right to left: the box from x = -3 to -1 is crossed by the red line without
            // containing it, and is far from the reference at x = 4.
            drag(view, at(-1.0, -0.5), at(-3.0, 0.5));
            click(view, Qt::RightButton, at(-6.0, 6.0));
        },
        result);
    // Membership is checked instead of the whole answer, so the check speaks for the red line and
    // the reference alone.
    EXPECT_NE(std::find(crossed.begin(), crossed.end(), L"A"), crossed.end());
    EXPECT_EQ(std::find(crossed.begin(), crossed.end(), L"(reference)"), crossed.end());
}

// ----- palette sets as docks ----------------------------------------------

class PaletteDock : public Desktop {
protected:
    // The window is up before the module is loaded and its command typed, so the palette set
    // appears in a window that is already showing. After that Qt's events are worked off first,
    // then the core's messages.
    void SetUp() override
    {
        Desktop::SetUp();
        showWindow();
        loadModule();
        type(QStringLiteral("voraPanel"));
        QApplication::processEvents();
        arx::win::pumpMessages(); // the pane paints once the queue is idle
    }

    // Null when the core has no palette set. The other helpers use the result unchecked, so they
    // need SetUp() to have brought the set up.
    static CAdUiPaletteSet* set()
    {
        const std::vector<CAdUiPaletteSet*> sets = arx::win::paletteSets();
        return sets.empty() ? nullptr : sets.front();
    }
    // The first child in the core's window order. A null class takes any child, and names are
    // compared without regard to case, as Win32 does.
    static HWND childOfClass(HWND parent, const wchar_t* cls)
    {
        for (HWND w : arx::win::windows())
            if (GetParent(w) == parent && (cls == nullptr || _wcsicmp(arx::win::className(w).c_str(), cls) == 0))
                return w;
        return nullptr;
    }
    static HWND pane() { return childOfClass(set()->GetActivePalette()->m_hWnd, nullptr); }

    // Asked of the front end on each call, so a test does not hold on to a dock across changes.
    QDockWidget* dock() { return m_frontEnd->palettes().dock(set()->m_hWnd); }
    arx::desktop::PaletteView& view() { return *static_cast<arx::desktop::PaletteView*>(dock()->widget()); }

    // Where the core last drew the text in the pane, in the view's coordinates.
    QRect shownText(const std::wstring& text)
    {
        // Outstanding paints are carried out first; otherwise the picture could still be the one
        // from before the last click.
        arx::win::pumpMessages();
        RECT pr{}, vr{};
        GetWindowRect(pane(), &pr);
        GetWindowRect(set()->GetActivePalette()->m_hWnd, &vr);
        // The rectangles are relative to the pane, so they are shifted by the pane's offset from
        // the palette. A text that is not drawn gives an empty rectangle, which the tests take as
        // not shown.
        for (const arx::win::DrawOp& op : arx::win::windowPicture(pane()))
            if (op.kind == arx::win::DrawKind::Text && op.text == text)
                return QRect(op.rect.left, op.rect.top, op.rect.right - op.rect.left, op.rect.bottom - op.rect.top)
                    .translated(pr.left - vr.left, pr.top - vr.top);
        return {};
    }

    // A click; a double click is Qt's press, release, double click and release.
    void clickAt(QPoint at, bool twice = false)
    {
        // The second press of a double click arrives as MouseButtonDblClick instead of a press,
        // each followed by a release of its own.
        const QEvent::Type presses[] = {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick};
        for (int i = 0; i < (twice ? 2 : 1); ++i) {
            QMouseEvent press(presses[i], at, view().mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&view(), &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, view().mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(&view(), &release);
        }
        // What the click posted to the core's queue is handled before the test looks at the
        // outcome.
        arx::win::pumpMessages();
    }
};

TEST_F(PaletteDock, VoraPanelShowsTheSetAsADockWithThePanesItemsPainted)
{
    ASSERT_NE(set(), nullptr);
    ASSERT_NE(dock(), nullptr);
    EXPECT_TRUE(dock()->isVisible());
    EXPECT_EQ(dock()->windowTitle(), QStringLiteral("空间数据"));
    EXPECT_FALSE(dock()->isFloating());
    EXPECT_EQ(window().dockWidgetArea(dock()), Qt::RightDockWidgetArea);
    EXPECT_EQ(set()->GetDockBarID(), static_cast<UINT>(AFX_IDW_DOCKBAR_RIGHT));
    // The set has the view's size, below its own title bar.
    RECT r{};
    GetWindowRect(set()->m_hWnd, &r);
    EXPECT_EQ(r.right - r.left, view().width());
    // The core counts the set's title bar in its window rectangle while the view does not, so the
    // height differs by it and the width is the same.
    EXPECT_EQ(r.bottom - r.top, view().height() + CAdUiPaletteSet::kTitleBarHeight);

    const QImage image = view().grab().toImage();
    for (const wchar_t* item :
         {L"项目信息", L"项目范围线提取", L"单体范围线提取", L"数据预览", L"生成数据包", L"使用手册"}) {
        SCOPED_TRACE(arx::toUtf8(item));
        const QRect at = shownText(item);
        ASSERT_FALSE(at.isEmpty());
        int inked = 0;
        // Dark pixels are counted as ink. The text's rectangle may reach past the view's right
        // edge, so the columns are cut to the image.
        for (int y = at.top(); y <= at.bottom(); ++y)
            for (int x = at.left(); x <= std::min(at.right(), image.width() - 1); ++x)
                inked += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        EXPECT_GT(inked, 10);
        // The item's icon, 16 pixels square from 24 left of its text at the
        // row's top, drawn from its pixels: more colours than a plain square.
        std::set<QRgb> colours;
        // 11 rows above the middle of the text to 4 below it make 16 rows, and 24 to 9 columns
        // left of it make 16 columns.
        for (int y = at.center().y() - 11; y < at.center().y() + 5; ++y)
            for (int x = at.left() - 24; x < at.left() - 8; ++x)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 4u);
    }
}

TEST_F(PaletteDock, ClicksOnAnItemReachTheCoresPane)
{
    // The pane ignores double clicks as such: the second press of one is a
    // press of its own, which makes a second click.
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "double click" : "click");
        // Emptied on each round, so the count below belongs to this round's clicks.
        window().history().clear();
        const QRect at = shownText(L"数据预览");
        ASSERT_FALSE(at.isEmpty());
        clickAt(at.center(), twice);
        EXPECT_EQ(history().count(QStringLiteral("功能实现中.")), twice ? 2 : 1) << history().toStdString();
    }
}

TEST_F(PaletteDock, ADoubleClickReachesThePaneMarkedAsOne)
{
    // A press on a group's box collapses or expands the group; the second
    // press of a double click comes as a double click, which the pane
    // ignores, so the group collapses once either way.
    const struct {
        bool twice;
        bool itemShown;
    } cases[] = {{false, false}, {true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.twice ? "double click" : "click");
        // Located again on each round, because the picture is drawn anew when the group changes.
        const QRect caption = shownText(L"输出");
        ASSERT_FALSE(caption.isEmpty());
        // The group's box is near the left edge, at the height of its caption.
        clickAt(QPoint(8, caption.center().y()), c.twice);
        EXPECT_EQ(!shownText(L"数据预览").isEmpty(), c.itemShown);
        // Opens the group again, so the next case starts from the same state.
        if (!c.itemShown)
            clickAt(QPoint(8, caption.center().y()));
    }
}

TEST_F(PaletteDock, ResizingGoesToTheSetAndTheWheelScrollsASmallPane)
{
    HWND bar = nullptr;
    const QRect before = shownText(L"使用手册");
    // Floating frees the dock from the main window's layout, so it can take a size too small for
    // the items.
    dock()->setFloating(true);
    dock()->resize(200, 120);
    QApplication::processEvents();
    RECT client{};
    GetClientRect(pane(), &client);
    EXPECT_EQ(client.bottom, view().height());
    bar = childOfClass(pane(), L"ScrollBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(IsWindowVisible(bar));
    const QPoint middle = view().rect().center();
    // The pixel delta is empty and the angle is one notch towards the user, which scrolls down.
    QWheelEvent wheel(middle, view().mapToGlobal(middle), {}, {0, -WHEEL_DELTA}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view(), &wheel);
    SCROLLINFO info{};
    // GetScrollInfo() needs the structure's size and the fields wanted set beforehand; only the
    // position is asked for.
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &info));
    EXPECT_GT(info.nPos, 0);
    // Scrolling down moves the last item up, so it now lies higher than it did in the docked pane.
    EXPECT_LT(shownText(L"使用手册").top(), before.top());
}

TEST_F(PaletteDock, TheCloseButtonIsTheSetsCloseBoxAndVoraPanelShowsItAgain)
{
    ASSERT_TRUE(dock()->close());
    QApplication::processEvents();
    // Closing the dock has to reach the core's set too, so both sides are checked, and again after
    // the command shows them.
    EXPECT_FALSE(set()->IsWindowVisible());
    EXPECT_FALSE(dock()->isVisible());
    type(QStringLiteral("voraPanel"));
    QApplication::processEvents();
    EXPECT_TRUE(set()->IsWindowVisible());
    EXPECT_TRUE(dock()->isVisible());
}

TEST_F(PaletteDock, DockingElsewhereOrFloatingGoesToTheCoresKeptState)
{
    // The set starts out docked on the right, so each row is a real move: to the left, then
    // floating, then back to the right.
    const struct {
        Qt::DockWidgetArea area; // NoDockWidgetArea: floating
        UINT dockBar;
    } cases[] = {
        {Qt::LeftDockWidgetArea, AFX_IDW_DOCKBAR_LEFT},
        {Qt::NoDockWidgetArea, AFX_IDW_DOCKBAR_FLOAT},
        {Qt::RightDockWidgetArea, AFX_IDW_DOCKBAR_RIGHT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dockBar);
        if (c.area == Qt::NoDockWidgetArea) {
            dock()->setFloating(true);
        } else {
            // Floating is ended before the dock is given its new area, since the case before may
            // have left it floating.
            dock()->setFloating(false);
            window().addDockWidget(c.area, dock());
        }
        QApplication::processEvents();
        EXPECT_EQ(set()->GetDockBarID(), c.dockBar);
        arx::win::DockState kept;
        ASSERT_TRUE(arx::win::readDockState(
            GUID{0x8CDB41AD, 0x6200, 0x4425, {0xBF, 0x0D, 0x21, 0x1D, 0x3F, 0xC0, 0x52, 0x00}}, kept));
        // The kept state is read back on each round and must agree with the live set, so a move is
        // stored when it happens and not just at the end of the run.
        EXPECT_EQ(kept.dockBar, c.dockBar);
    }
}

} // namespace
