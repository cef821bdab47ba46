// The main job done in the desktop window as a person does it, against a
// headless run of the same steps: the two transcripts of the core's events
// and the two exports must be the same bytes.
//
// The window is driven in-process under Qt's offscreen platform through its
// real widgets: keys typed into the command line, clicks on the palette at
// the place an item is painted, keys and input-method text in the mirrored
// dialogs' fields, clicks on their buttons and double clicks on list rows,
// a window dragged in the drawing view while the core's selection waits,
// the message boxes' buttons, and the Qt save dialog's name field.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "arx/aduipalette.h"
#include "arx/db.h"
#include "arx/winuser.h"
#include "automation/automation.h"
#include "base/utf8.h"
#include "desktop/desktop.h"
#include "desktop/drawingview.h"
#include "desktop/mainwindow.h"
#include "desktop/palettedock.h"
#include "desktoptest.h"
#include "editor/editorsys.h"
#include "transcript/transcript.h"
#include "win/gdi.h"
#include "win/palettes.h"
#include "win/winsys.h"

namespace {

namespace fs = std::filesystem;

const fs::path& scratch()
{
    static const fs::path folder = [] {
        const fs::path f = fs::path(ARX_BINARY_DIR) / "tests" / "desktop" / ("workflow-" + std::to_string(::getpid()));
        fs::remove_all(f);
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

const auto* const kApplication =
    arx::desktoptest::addOffscreenApplication({"desktop_workflow_test", {}, {}, scratch()});

// A new empty folder under the scratch folder, named after `what`.
fs::path freshFolder(const std::string& what)
{
    static int made = 0;
    const fs::path folder = scratch() / (what + "-" + std::to_string(++made));
    fs::create_directories(folder);
    return folder;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs arxhost with `args`, its output thrown away; answers its exit status.
int runHost(const std::vector<std::string>& args, const fs::path& config)
{
    std::vector<std::string> words{ARX_BIN_DIR "/arxhost"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=" + config.string(), "XDG_CONFIG_HOME=" + config.string(),
                                 "LC_ALL=C.UTF-8"};
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One thing the person does once the window shows what it needs.
struct Step {
    const char* what;
    std::function<bool()> ready;
    std::function<void()> act;
};

// Runs steps in order from the event loop, each once it is ready. A step's
// act may start one of the core's modal loops and return only when it ends:
// the next step is looked for from inside that loop, on a timer of its own
// (Qt does not fire one timer again inside its own handler).
class Person {
public:
    Person(arx::desktop::MainWindow& window, std::vector<Step> steps) : m_window(window), m_steps(std::move(steps)) {}

    // Runs until every step is done; false, with the step it stopped at, when
    // one does not become ready in time (the window is then closed, which
    // abandons the core's modals).
    [[nodiscard]] bool run(std::string& stuck)
    {
        m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        QTimer::singleShot(0, &m_window, [this] { poll(); });
        while (m_next < m_steps.size() && m_stuck.empty())
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        stuck = m_stuck;
        return m_stuck.empty();
    }

private:
    void poll()
    {
        if (m_next >= m_steps.size() || !m_stuck.empty())
            return;
        Step& step = m_steps[m_next];
        if (!step.ready()) {
            if (std::chrono::steady_clock::now() > m_deadline) {
                m_stuck = step.what;
                m_window.close();
                return;
            }
            QTimer::singleShot(2, &m_window, [this] { poll(); });
            return;
        }
        ++m_next;
        QTimer::singleShot(0, &m_window, [this] { poll(); });
        step.act();
    }

    arx::desktop::MainWindow& m_window;
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    std::string m_stuck;
    std::chrono::steady_clock::time_point m_deadline;
};

void typeKeys(QWidget& widget, const QString& text)
{
    for (const QChar c : text) {
        const int key = c.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&widget, &release);
    }
}

void pressKey(QWidget& widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

// Text as an input method commits it over what is selected, as typing
// Chinese does.
void commit(QLineEdit& edit, const QString& text)
{
    edit.setFocus();
    edit.selectAll();
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(&edit, &event);
}

void mouse(QWidget& widget, QEvent::Type type, QPoint at)
{
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

QDialog* dialogTitled(QWidget& window, const QString& title)
{
    for (QDialog* d : window.findChildren<QDialog*>(QStringLiteral("dialog")))
        if (d->isVisible() && d->windowTitle().trimmed() == title)
            return d;
    return nullptr;
}

QPushButton* buttonStarting(QWidget* dialog, const QString& start)
{
    if (dialog == nullptr)
        return nullptr;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->isVisible() && b->text().startsWith(start))
            return b;
    return nullptr;
}

QMessageBox* messageBox(QWidget& window, const QString& text)
{
    for (QMessageBox* box : window.findChildren<QMessageBox*>(QStringLiteral("messagebox")))
        if (box->isVisible() && box->text().contains(text))
            return box;
    return nullptr;
}

// The box's button that gives `answer` (IDOK, IDYES, ...).
QAbstractButton* answerButton(QMessageBox* box, int answer)
{
    if (box == nullptr)
        return nullptr;
    for (QAbstractButton* b : box->buttons())
        if (b->property("arxAnswer").toInt() == answer)
            return b;
    return nullptr;
}

void append(std::vector<Step>& steps, std::vector<Step> more)
{
    for (Step& step : more)
        steps.push_back(std::move(step));
}

class Workflow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings of the run's own: a module loaded registers itself, and
        // a later start would load it.
        ::setenv("XDG_CONFIG_HOME", freshFolder("desktop-config").c_str(), 1);
        m_frontEnd = std::make_unique<arx::desktop::DesktopFrontEnd>(*qApp);
        m_frontEnd->setCoreTranscript(&m_transcript);
        arx::setFrontEnd(m_frontEnd.get());
        arx::editor::start();
    }
    void TearDown() override { shutDown(); }

    // Ends the run as arxhost does, so the transcript holds what the end
    // prints too.
    void shutDown()
    {
        if (m_frontEnd == nullptr)
            return;
        arx::editor::shutdown();
        arx::automation::shutdown();
        arx::win::pumpMessages();
        arx::setFrontEnd(nullptr);
        m_frontEnd.reset();
        (void)m_transcript.finish();
    }

    arx::desktop::MainWindow& window() { return m_frontEnd->window(); }

    static CAdUiPaletteSet* paletteSet()
    {
        const std::vector<CAdUiPaletteSet*> sets = arx::win::paletteSets();
        return sets.empty() ? nullptr : sets.front();
    }

    QWidget* paletteView()
    {
        CAdUiPaletteSet* set = paletteSet();
        QDockWidget* dock = set ? m_frontEnd->palettes().dock(set->m_hWnd) : nullptr;
        return dock != nullptr && dock->isVisible() ? dock->widget() : nullptr;
    }

    // Where the pane last painted `item`, in the palette view's coordinates;
    // empty while it is not painted.
    QRect paintedItem(const std::wstring& item)
    {
        CAdUiPaletteSet* set = paletteSet();
        if (set == nullptr || set->GetActivePalette() == nullptr)
            return {};
        HWND palette = set->GetActivePalette()->m_hWnd;
        HWND pane = nullptr;
        for (HWND w : arx::win::windows())
            if (GetParent(w) == palette)
                pane = w;
        if (pane == nullptr)
            return {};
        RECT pr{}, vr{};
        GetWindowRect(pane, &pr);
        GetWindowRect(palette, &vr);
        for (const arx::win::DrawOp& op : arx::win::windowPicture(pane))
            if (op.kind == arx::win::DrawKind::Text && op.text == item)
                return QRect(op.rect.left, op.rect.top, op.rect.right - op.rect.left, op.rect.bottom - op.rect.top)
                    .translated(pr.left - vr.left, pr.top - vr.top);
        return {};
    }

    Step clickPaneItem(const wchar_t* item)
    {
        return {"a click on a pane item", [this, item] { return paletteView() && !paintedItem(item).isEmpty(); },
                [this, item] {
                    QWidget* view = paletteView();
                    const QPoint at = paintedItem(item).center();
                    mouse(*view, QEvent::MouseButtonPress, at);
                    mouse(*view, QEvent::MouseButtonRelease, at);
                    arx::win::pumpMessages(); // what the pane posts, as the window's timer would
                }};
    }

    Step clickButton(const char* what, const QString& dialog, const QString& button)
    {
        return {what, [this, dialog, button] { return buttonStarting(dialogTitled(window(), dialog), button); },
                [this, dialog, button] { buttonStarting(dialogTitled(window(), dialog), button)->click(); }};
    }

    Step answerBox(const char* what, const QString& text, int answer)
    {
        return {what, [this, text, answer] { return answerButton(messageBox(window(), text), answer); },
                [this, text, answer] { answerButton(messageBox(window(), text), answer)->click(); }};
    }

    // The visible fields of the dialog titled `title`, from the top.
    QList<QLineEdit*> edits(const QString& title)
    {
        QList<QLineEdit*> found;
        if (QDialog* d = dialogTitled(window(), title))
            for (QLineEdit* e : d->findChildren<QLineEdit*>())
                if (e->isVisible())
                    found << e;
        std::sort(found.begin(), found.end(), [](QLineEdit* a, QLineEdit* b) { return a->y() < b->y(); });
        return found;
    }

    QTreeWidget* buildingList()
    {
        QDialog* d = dialogTitled(window(), QStringLiteral("单体范围线维护"));
        return d ? d->findChild<QTreeWidget*>() : nullptr;
    }

    // A double click on `row` (from 0) of the building list once it has
    // `rows` rows and that one is unnamed, then its name typed and saved.
    std::vector<Step> nameBuilding(int row, int rows, const QString& name)
    {
        const QString dialog = QStringLiteral("单体信息");
        return {{"a double click on an unnamed row",
                 [this, row, rows] {
                     QTreeWidget* list = buildingList();
                     return list != nullptr && messageBox(window(), QString()) == nullptr
                            && list->topLevelItemCount() == rows
                            && list->topLevelItem(row)->text(0) == QStringLiteral("未命名");
                 },
                 [this, row] {
                     QTreeWidget* list = buildingList();
                     const QPoint at = list->visualItemRect(list->topLevelItem(row)).center();
                     QWidget& shown = *list->viewport();
                     mouse(shown, QEvent::MouseButtonPress, at);
                     mouse(shown, QEvent::MouseButtonRelease, at);
                     mouse(shown, QEvent::MouseButtonDblClick, at);
                     mouse(shown, QEvent::MouseButtonRelease, at);
                 }},
                {"naming the building", [this, dialog] { return edits(dialog).size() == 1; },
                 [this, dialog, name] { commit(*edits(dialog).front(), name); }},
                clickButton("saving the name", dialog, QStringLiteral("保"))};
    }

    // A window dragged from left to right around the entity of `handle` in
    // the drawing view while a selection waits, then Enter on the command
    // line.
    Step windowAround(std::uint64_t handle)
    {
        return {"a window around an entity",
                [] { return arx::topModal() != nullptr && arx::topModal()->kind() == "selection"; },
                [this, handle] {
                    AcDbObjectId id;
                    AcDbEntity* entity = nullptr;
                    AcDbExtents extents;
                    ASSERT_EQ(
                        acDocManagerPtr()->curDocument()->database()->getAcDbObjectId(id, false, AcDbHandle(handle)),
                        Acad::eOk);
                    ASSERT_EQ(acdbOpenAcDbEntity(entity, id, AcDb::kForRead), Acad::eOk);
                    const Acad::ErrorStatus got = entity->getGeomExtents(extents);
                    entity->close();
                    ASSERT_EQ(got, Acad::eOk);
                    const AcGePoint3d low = extents.minPoint(), high = extents.maxPoint();
                    const double pad = (high.x - low.x) / 20.0;
                    arx::desktop::DrawingView& view = window().view();
                    const arx::desktop::DrawingPoint from = view.transform().toScreen({low.x - pad, high.y + pad});
                    const arx::desktop::DrawingPoint to = view.transform().toScreen({high.x + pad, low.y - pad});
                    auto at = [](arx::desktop::DrawingPoint p) { return QPoint(int(p.x), int(p.y)); };
                    mouse(view, QEvent::MouseButtonPress, at(from));
                    mouse(view, QEvent::MouseMove, (at(from) + at(to)) / 2);
                    mouse(view, QEvent::MouseMove, at(to));
                    mouse(view, QEvent::MouseButtonRelease, at(to));
                    pressKey(window().commandInput(), Qt::Key_Return);
                }};
    }

    std::unique_ptr<arx::desktop::DesktopFrontEnd> m_frontEnd;
    std::ostringstream m_transcriptText;
    arx::Transcript m_transcript{m_transcriptText};
};

const QString kCode = QStringLiteral("2112-330108-04-01-734561");
const QString kName = QStringLiteral("滨江花园");
const QString kProject = QStringLiteral("项目信息维护");
const QString kBuildings = QStringLiteral("单体范围线维护");

TEST_F(Workflow, TheMainJobInTheWindowWritesTheHeadlessRunsTranscriptAndExport)
{
    const fs::path drawing = fs::path(ARX_SOURCE_DIR) / "examples" / "site.dxf";
    const fs::path exported = scratch() / "项目.json";

    // The same steps as script lines.
    const fs::path script = scratch() / "workflow.script";
    std::ofstream(script, std::ios::binary) << "load ${BIN}/vora2018.arx\n"
                                               "command voraPanel\n"
                                               "click 项目信息\n"
                                               "type 1003 "
                                            << kCode.toStdString() << "\ntype 1004 " << kName.toStdString()
                                            << "\n"
                                               "press 1017\n"
                                               "press 1\n"
                                               "click 单体范围线提取\n"
                                               "press 1016\n"
                                               "answer OK\n"
                                               "press 1006\n"
                                               "pick 2A\n"
                                               "enter\n"
                                               "dblclick 1001 4\n"
                                               "type 1013 4号楼\n"
                                               "press 1\n"
                                               "dblclick 1001 6\n"
                                               "type 1013 5号楼\n"
                                               "press 1\n"
                                               "press 1008\n"
                                               "answer OK\n"
                                               "press 2\n"
                                               "click 生成数据包\n"
                                               "answer Yes\n"
                                               "savefile \""
                                            << exported.string() << "\"\nanswer OK\n";
    const fs::path headlessTranscript = scratch() / "headless.transcript";
    const fs::path config = freshFolder("headless-config");
    fs::remove(exported);
    ASSERT_EQ(runHost({"--headless", "--transcript", headlessTranscript.string(), "--script", script.string(),
                       drawing.string()},
                      config),
              0);
    const std::string headlessExport = readFile(exported);
    ASSERT_FALSE(headlessExport.empty());
    fs::remove(exported);

    // The desktop: the drawing and the module as the command line and the
    // File menu open them, then the person.
    std::wstring why;
    ASSERT_EQ(arx::editor::openDrawing(drawing.wstring(), why), Acad::eOk) << arx::toUtf8(why);
    ASSERT_NE(arx::editor::loadModule(arx::fromUtf8(ARX_BIN_DIR "/vora2018.arx"), why),
              arx::editor::LoadResult::kFailed)
        << arx::toUtf8(why);
    window().resize(1000, 700);
    m_frontEnd->show();
    QApplication::processEvents();

    std::vector<Step> steps{
        {"typing voraPanel", [] { return true; },
         [this] {
             typeKeys(window().commandInput(), QStringLiteral("voraPanel"));
             pressKey(window().commandInput(), Qt::Key_Return);
         }},
        clickPaneItem(L"项目信息"),
        {"typing the code and the name", [&] { return edits(kProject).size() == 2; },
         [&] {
             const QList<QLineEdit*> fields = edits(kProject);
             fields[0]->setFocus();
             typeKeys(*fields[0], kCode);
             commit(*fields[1], kName);
         }},
        clickButton("identifying the boundaries", kProject, QStringLiteral("识")),
        clickButton("saving the project", kProject, QStringLiteral("保")),
        clickPaneItem(L"单体范围线提取"),
        clickButton("auto-identifying", kBuildings, QStringLiteral("自动识别")),
        answerBox("the identification's box", QStringLiteral("自动识别完成"), IDOK),
        clickButton("picking a building", kBuildings, QStringLiteral("拾取单体")),
        windowAround(0x2A),
    };
    append(steps, nameBuilding(3, 6, QStringLiteral("4号楼")));
    append(steps, nameBuilding(5, 6, QStringLiteral("5号楼")));
    append(steps, {
                      clickButton("saving the buildings", kBuildings, QStringLiteral("保")),
                      answerBox("the saving's box", QStringLiteral("保存成功"), IDOK),
                      clickButton("closing the buildings", kBuildings, QStringLiteral("关")),
                      clickPaneItem(L"生成数据包"),
                      answerBox("the export's question", QStringLiteral("是否继续"), IDYES),
                      {"the save dialog",
                       [this] {
                           for (QFileDialog* d : window().findChildren<QFileDialog*>(QStringLiteral("savefile")))
                               if (d->isVisible())
                                   return true;
                           return false;
                       },
                       [&] {
                           QFileDialog* dialog = nullptr;
                           for (QFileDialog* d : window().findChildren<QFileDialog*>(QStringLiteral("savefile")))
                               if (d->isVisible())
                                   dialog = d;
                           auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                           ASSERT_NE(name, nullptr);
                           name->selectAll();
                           commit(*name, QString::fromStdString(exported.string()));
                           QDialogButtonBox* buttons = dialog->findChild<QDialogButtonBox*>();
                           ASSERT_NE(buttons, nullptr);
                           QPushButton* save = buttons->button(QDialogButtonBox::Save);
                           ASSERT_NE(save, nullptr);
                           save->click();
                       }},
                      answerBox("the export's end", QStringLiteral("导出成功"), IDOK),
                  });
    Person person(window(), std::move(steps));
    std::string stuck;
    EXPECT_TRUE(person.run(stuck)) << "stuck at " << stuck << "; the transcript so far:\n" << m_transcriptText.str();
    shutDown();

    const std::string desktop = m_transcriptText.str();
    EXPECT_EQ(desktop, readFile(headlessTranscript));
    // The transcript is the whole job's, not an empty one on both sides.
    for (const std::string& line : std::vector<std::string>{
             "+ dialog closed: \" 项目信息维护\" IDOK", "+ dialog closed: \"单体信息\" IDOK",
             "1 found, 1 total\n+ selection closed", "+ save file chosen: " + exported.string(), "| 导出成功"})
        EXPECT_NE(desktop.find(line + "\n"), std::string::npos) << line;
    EXPECT_EQ(readFile(exported), headlessExport);
}

} // namespace
