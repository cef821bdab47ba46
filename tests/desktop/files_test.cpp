// The desktop window's drawing files, driven in-process under Qt's offscreen
// platform: the recently used drawings of the File menu, and a drawing
// another host holds opened read-only.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabBar>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "arx/docman.h"
#include "automation/automation.h"
#include "base/utf8.h"
#include "desktop/desktop.h"
#include "desktop/mainwindow.h"
#include "desktop/recentdrawings.h"
#include "desktoptest.h"
#include "editor/editorsys.h"
#include "support/otherhost.h"
#include "win/winsys.h"

namespace fs = std::filesystem;

// Failures print Qt's strings as text.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads must stay in the
// global namespace, where Qt declares its types; inside the unnamed namespace below they would not
// be found.
void PrintTo(const QStringList& list, std::ostream* os) { *os << list.join(QStringLiteral("\n  ")).toStdString(); }

namespace {

fs::path scratch() { return arx::desktoptest::scratchFolder("files"); }

// Registration happens while the program's static objects are initialised, so the environment is
// in place before the test runner starts. The settings folder lies inside the scratch folder, so
// removing the latter at the end takes the settings with it.
const auto* const kApplication =
    arx::desktoptest::addOffscreenApplication({"desktop_files_test", scratch() / "config", {}, scratch()});

// The bytes are read untranslated, so two results can be compared for an unchanged file. A file
// that cannot be opened gives an empty string, not an error.
std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Files : public arx::desktoptest::DesktopTest {
protected:
    void SetUp() override
    {
        // The settings go before the base SetUp makes the front end, so each test starts with an
        // empty recent list, whatever the test before it left.
        fs::remove_all(scratch() / "config");
        fs::remove_all(drawings());
        fs::create_directories(drawings());
        DesktopTest::SetUp();
        window().refresh();
    }
    void TearDown() override
    {
        // Locking is switched by a free function, not held in the fixture. TearDown runs after a
        // failed ASSERT too, so a test that turned locks on cannot leave them on for the next.
        arx::editor::useDrawingLocks(false);
        DesktopTest::TearDown();
    }

    static fs::path drawings() { return scratch() / "drawings"; }

    // A small drawing of the test's own, saved while no locks are in use.
    static QString makeDrawing(const std::string& name)
    {
        const fs::path path = drawings() / name;
        std::wstring why;
        AcApDocument* doc = arx::editor::newDocument();
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function
        // returning QString cannot do. After a failed save the document is still closed and the
        // path still returned.
        EXPECT_EQ(arx::editor::saveDrawing(doc, arx::fromUtf8(path.native()), why), Acad::eOk) << arx::toUtf8(why);
        EXPECT_EQ(arx::editor::closeDocument(doc), Acad::eOk);
        return QString::fromStdString(path.native());
    }

    QMenu* fileMenu() { return window().menuBar()->actions().front()->menu(); }
    // The whole text must match, dots included, so "Save" does not find "Save As...". Null when no
    // entry matches.
    QAction* fileAction(const QString& text)
    {
        for (QAction* a : fileMenu()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    QMenu* recentMenu() { return window().findChild<QMenu*>(QStringLiteral("recentdrawings")); }
    // The recent entries as the menu shows them: text, then the tooltip.
    QStringList recentEntries()
    {
        QStringList out;
        for (QAction* a : recentMenu()->actions())
            if (!a->isSeparator())
                out << a->text() + QStringLiteral(" | ") + a->toolTip();
        return out;
    }
    // The index counts from 0 and includes separators, unlike recentEntries(), so recentAction(0)
    // is the entry numbered 1.
    QAction* recentAction(int i) { return recentMenu()->actions().at(i); }

    // Answers the window's next message box about files once it is up, keeping its text.
    void answerNoticeLater(QString& text, int tries = 200)
    {
        // Call this before the action that raises the box: the tests read `text` right after that
        // action, so the timer has to fire in an event loop running inside it. The first look is
        // at 0 ms, then up to 200 more follow 5 ms apart, about a second. If no box shows, `text`
        // stays as it was. It is held by reference and must outlive the polling.
        QTimer::singleShot(tries == 200 ? 0 : 5, &window(), [this, &text, tries] {
            for (auto* box : window().findChildren<QMessageBox*>(QStringLiteral("filenotice")))
                if (box->isVisible()) {
                    text = box->text();
                    box->accept();
                    return;
                }
            if (tries > 0)
                answerNoticeLater(text, tries - 1);
        });
    }

    // Chooses `path` in the window's file dialog called `name` once it is up.
    void chooseFileLater(const char* name, const QString& path, int tries = 200)
    {
        // Polls as answerNoticeLater() does and is likewise armed before the action. `path` is
        // copied, but `name` is kept as a bare pointer, so pass a string literal.
        QTimer::singleShot(tries == 200 ? 0 : 5, &window(), [this, name, path, tries] {
            for (auto* dialog : window().findChildren<QFileDialog*>(QString::fromLatin1(name)))
                if (dialog->isVisible()) {
                    dialog->selectFile(path);
                    // QFileDialog declares accept() protected while QDialog has it public; the
                    // call is virtual, so the file dialog's own version still runs.
                    static_cast<QDialog*>(dialog)->accept();
                    return;
                }
            if (tries > 0)
                chooseFileLater(name, path, tries - 1);
        });
    }
};

// The expected form of one recent entry: entry(1, "/x/d4.dxf") gives "&1 d4.dxf | /x/d4.dxf". An
// ampersand in the name is not doubled here, so use it only for names without one.
QString entry(int n, const QString& path)
{
    return QStringLiteral("&%1 %2 | %3")
        .arg(n)
        .arg(QString::fromStdString(fs::path(path.toStdString()).filename()), path);
}

// ----- recently used drawings ---------------------------------------------

TEST_F(Files, RecentDrawingsAreNewestFirstAtMostEightAndKeptBetweenRuns)
{
    ASSERT_NE(recentMenu(), nullptr);
    EXPECT_EQ(recentEntries(), (QStringList{QStringLiteral("No recent drawings | No recent drawings"),
                                            QStringLiteral("Clear Recent Drawings | Clear Recent Drawings")}));
    EXPECT_FALSE(recentAction(0)->isEnabled());
    QStringList paths;
    for (int i = 0; i < 10; ++i)
        paths << makeDrawing(i == 9 ? std::string("图纸九.dxf")
                                    : std::string("d").append(std::to_string(i)).append(".dxf"));
    for (const QString& p : paths)
        ASSERT_TRUE(window().openPath(p));
    // Opening one on the list again brings it to the top, once.
    ASSERT_TRUE(window().openPath(paths[4]));
    // Opening 0 to 9 leaves 9, 8, 7, 6, 5, 4, 3, 2, with 0 and 1 pushed off by the limit of eight.
    // Reopening 4 moves it to the front and pushes nothing off.
    const QStringList expected{
        entry(1, paths[4]), entry(2, paths[9]), entry(3, paths[8]),
        entry(4, paths[7]), entry(5, paths[6]), entry(6, paths[5]),
        entry(7, paths[3]), entry(8, paths[2]), QStringLiteral("Clear Recent Drawings | Clear Recent Drawings")};
    EXPECT_EQ(recentEntries(), expected);
    EXPECT_EQ(recentAction(1)->statusTip(), paths[9]);

    // The next run's window shows the same list, kept in the settings file
    // as UTF-8.
    arx::desktop::MainWindow again;
    EXPECT_EQ(again.recentDrawings().paths(),
              (QStringList{paths[4], paths[9], paths[8], paths[7], paths[6], paths[5], paths[3], paths[2]}));
    const std::string ini = contents(arx::desktop::MainWindow::settingsFile().toStdString());
    // The search is over the raw bytes of the file, so a name stored in an escaped form would fail
    // here.
    EXPECT_NE(ini.find("图纸九.dxf"), std::string::npos) << ini;

    // What another window of the host puts on the list shows when the menu
    // opens.
    arx::desktop::RecentDrawings(arx::desktop::MainWindow::settingsFile()).add(paths[0]);
    // paths[0] had dropped off the list, so it can only come from the settings file. Emitting the
    // signal runs what opening the menu runs, without a popup.
    Q_EMIT recentMenu()->aboutToShow();
    EXPECT_EQ(recentAction(0)->toolTip(), paths[0]);

    // Clearing empties it for this run and the next.
    recentMenu()->actions().back()->trigger();
    EXPECT_EQ(recentEntries().front(), QStringLiteral("No recent drawings | No recent drawings"));
    EXPECT_TRUE(arx::desktop::RecentDrawings(arx::desktop::MainWindow::settingsFile()).paths().isEmpty());
}

TEST_F(Files, ADrawingChosenFromTheListOpensAndAMissingOneIsTakenOff)
{
    const QString kept = makeDrawing("kept.dxf");
    const QString gone = makeDrawing("gone & lost.dxf");
    ASSERT_TRUE(window().openPath(kept));
    ASSERT_TRUE(window().openPath(gone));
    // Both documents are closed so that the later counts include only what the menu opens.
    ASSERT_EQ(arx::editor::closeDocument(acDocManagerPtr()->curDocument()), Acad::eOk);
    ASSERT_EQ(arx::editor::closeDocument(acDocManagerPtr()->curDocument()), Acad::eOk);
    fs::remove(gone.toStdString());
    // In menu text a single ampersand marks the shortcut key, here the digit, so the one in the
    // file name is doubled to show as itself.
    EXPECT_EQ(recentAction(0)->text(), QStringLiteral("&1 gone && lost.dxf"));

    QString told;
    answerNoticeLater(told);
    recentAction(0)->trigger();
    EXPECT_EQ(told, gone + QStringLiteral(" is no longer there; it is taken off the recent drawings."));
    EXPECT_EQ(arx::editor::documents().size(), 0u);
    EXPECT_EQ(window().recentDrawings().paths(), QStringList{kept});

    // With the missing drawing gone from the list, the kept one has moved up to index 0.
    recentAction(0)->trigger();
    ASSERT_EQ(arx::editor::documents().size(), 1u);
    EXPECT_EQ(QString::fromStdWString(acDocManagerPtr()->curDocument()->fileName()), kept);
}

TEST_F(Files, DrawingsNamedOnTheCommandLineAndSavedUnderANewNameJoinTheList)
{
    const QString first = makeDrawing("first.dxf");
    const QString second = makeDrawing("第二.dxf");
    std::wstring why;
    ASSERT_EQ(arx::editor::openDrawing(first.toStdWString(), why), Acad::eOk);
    arx::editor::newDocument(); // no file: not on the list
    ASSERT_EQ(arx::editor::openDrawing(second.toStdWString(), why), Acad::eOk);
    // The drawings were opened through the editor and not through openPath(), so this call is what
    // puts them on the list, the last opened first.
    window().rememberOpenDrawings();
    EXPECT_EQ(window().recentDrawings().paths(), (QStringList{second, first}));

    const QString copy = QString::fromStdString((drawings() / "另存.dxf").native());
    chooseFileLater("savedrawing", copy);
    fileAction(QStringLiteral("Save As..."))->trigger();
    EXPECT_EQ(window().recentDrawings().paths(), (QStringList{copy, second, first}));
    // A plain save changes nothing.
    fileAction(QStringLiteral("Save"))->trigger();
    EXPECT_EQ(window().recentDrawings().paths(), (QStringList{copy, second, first}));
}

// ----- a drawing another host holds -----------------------------------------

TEST_F(Files, ADrawingAnotherHostHoldsOpensReadOnlyRefusesSaveAndSavesAs)
{
    // The drawing is saved and closed before locks are turned on, which leaves it free for the
    // other host to take.
    const QString path = makeDrawing("图.dxf");
    arx::editor::useDrawingLocks(true);
    arx::test::OtherHost other(path.toStdString());
    ASSERT_TRUE(other.locked());
    const std::string before = contents(path.toStdString());
    const QString pid = QString::number(other.pid());

    QString told;
    answerNoticeLater(told);
    ASSERT_TRUE(window().openPath(path));
    EXPECT_EQ(told, QStringLiteral("图.dxf is open in process %1; opened read-only.").arg(pid));
    EXPECT_EQ(window().tabs().tabText(window().tabs().currentIndex()), QStringLiteral("图.dxf [read-only]"));

    // Emptied so that a second notice that never comes fails as an empty text, not as the first
    // one's.
    told.clear();
    answerNoticeLater(told);
    fileAction(QStringLiteral("Save"))->trigger();
    EXPECT_EQ(told, QStringLiteral(
                        "图.dxf was opened read-only, as process %1 held it; save it under another name (Save As).")
                        .arg(pid));
    EXPECT_EQ(contents(path.toStdString()), before);

    const QString copy = QString::fromStdString((drawings() / "副本.dxf").native());
    chooseFileLater("savedrawing", copy);
    fileAction(QStringLiteral("Save As..."))->trigger();
    // Saving under a new name moves the open document to the copy: the read-only mark goes, and
    // the copy's lock, asked for from another process, names this one as holder.
    EXPECT_EQ(window().tabs().tabText(window().tabs().currentIndex()), QStringLiteral("副本.dxf"));
    EXPECT_EQ(arx::test::holderSeenFromAnotherProcess(copy.toStdString()), static_cast<int>(::getpid()));
}

} // namespace
