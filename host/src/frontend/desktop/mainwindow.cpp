// The main window: tabs, command line, status bar, menus and the window's
// layout kept between runs.
#include "desktop/mainwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "arx/docman.h"
#include "arx/editor.h"
#include "arx/keyboard.h"
#include "arx/winuser.h"
#include "automation/automation.h"
#include "base/tr.h"
#include "base/utf8.h"
#include "desktop/drawingview.h"
#include "desktop/exportpreview.h"
#include "desktop/recentdrawings.h"
#include "editor/editorsys.h"
#include "modal.h"
#include "win/dialog.h"
#include "win/winsys.h"

namespace arx::desktop {

namespace {

// Period of the window's timer in milliseconds, ten ticks a second. closeEvent uses the same delay
// before it tries again to close while a modal unwinds.
constexpr int kRefreshMs = 100;
// The command line's prompt while no selection waits.
std::wstring commandPrompt() { return arx::tr(L"Command:"); }

QString q(const std::wstring& s) { return QString::fromStdWString(s); }

// The window's own texts about drawing files. What the core says about
// drawings (a read-only one, a refused save) comes from the core.
namespace texts {
QString recentMenu() { return QString::fromWCharArray(arx::tr(L"Recent Drawings")); }
QString noRecent() { return QString::fromWCharArray(arx::tr(L"No recent drawings")); }
QString clearRecent() { return QString::fromWCharArray(arx::tr(L"Clear Recent Drawings")); }
QString readOnlyTab() { return QString::fromWCharArray(arx::tr(L" [read-only]")); }
const char16_t kNoticeCaption[] = u"arxhost";
QString gone(const QString& path)
{
    return QString::fromStdWString(
        arx::tr(L"%1 is no longer there; it is taken off the recent drawings.", {path.toStdWString()}));
}
} // namespace texts

// A file name as a menu shows it: Qt takes '&' for the accelerator's mark.
QString menuText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

} // namespace

// Builds the widgets first, then the callbacks of the drawing view, and starts the timer near the
// end, when everything that refresh() touches exists. The recent drawings are made in the
// initialiser list, before any widget, since fillRecentMenu() reads them as soon as rebuildMenus()
// runs.
MainWindow::MainWindow() : m_recent(std::make_unique<RecentDrawings>(settingsFile()))
{
    setWindowTitle(QStringLiteral("arxhost"));
    setObjectName(QStringLiteral("arxhost"));

    auto* centre = new QWidget(this);
    auto* column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_tabs = new QTabBar(centre);
    m_tabs->setExpanding(false);
    m_tabs->setDocumentMode(true);
    m_view = new DrawingView(centre);
    column->addWidget(m_tabs);
    column->addWidget(m_view, 1);
    setCentralWidget(centre);
    // The signal also comes when syncTabs() adds, removes or selects tabs; tabChosen() tells those
    // apart from a click by m_syncing.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { tabChosen(index); });

    auto* dock = new QDockWidget(q(arx::tr(L"Command line")), this);
    // saveState() and restoreState() find a dock by its object name, so a changed name would lose
    // the position kept in the settings.
    dock->setObjectName(QStringLiteral("commandline"));
    // The closable feature is left out, so the dock has no close button and the command line stays
    // within reach.
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* box = new QWidget(dock);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(2, 2, 2, 2);
    m_history = new QPlainTextEdit(box);
    m_history->setReadOnly(true);
    // The oldest lines are dropped beyond this number, so a long session does not grow the history
    // without end.
    m_history->setMaximumBlockCount(5000);
    m_history->setFocusPolicy(Qt::NoFocus);
    auto* line = new QHBoxLayout;
    m_prompt = new QLabel(q(commandPrompt()), box);
    m_prompt->setObjectName(QStringLiteral("commandprompt"));
    m_input = new QLineEdit(box);
    m_input->setObjectName(QStringLiteral("commandinput"));
    // Sends the line's key presses through eventFilter() before the line edit handles them; Enter,
    // Escape and a leading space are taken there.
    m_input->installEventFilter(this);
    line->addWidget(m_prompt);
    line->addWidget(m_input, 1);
    rows->addWidget(m_history, 1);
    rows->addLayout(line);
    dock->setWidget(box);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    resizeDocks({dock}, {160}, Qt::Vertical);

    m_coordinates = new QLabel(QStringLiteral("0.0000, 0.0000"), this);
    statusBar()->addPermanentWidget(m_coordinates);
    // Picks made in the view count only while the topmost modal is a selection; at other times
    // they are dropped here. A refused input is printed and the selection goes on waiting, since
    // nothing here ends it.
    m_view->selectionInput = [this](const SelectionInput& input) {
        if (auto* selection = dynamic_cast<SelectionModal*>(topModal())) {
            std::wstring error;
            if (!selection->take(input, error))
                failed(error);
            m_view->update();
        }
    };
    // Enter in the drawing acts as Enter on an empty command line: it goes to a waiting selection
    // as an empty input, or repeats the last typed command. Clearing first keeps half-typed text
    // from being run.
    m_view->enterPressed = [this] {
        m_input->clear();
        enterTyped();
    };
    m_view->cursorMoved = [this](DrawingPoint p) { m_coordinates->setText(QString::asprintf("%.4f, %.4f", p.x, p.y)); };

    // The timer is how the window follows the core. It also fires inside nested event loops, so
    // the handler has to ask inModal() before it pumps messages, while the refresh is done in
    // either case.
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The core's posted messages run at the top level only, as between
        // two lines of a script.
        if (!inModal())
            arx::win::pumpMessages();
        // Something in the process may have closed a descriptor of a held
        // drawing, which drops its lock.
        if (!arx::editor::keepDrawingLocks().empty())
            syncTabs();
        refresh();
    });
    m_timer->start(kRefreshMs);
    // Fills the menu bar at once instead of leaving it empty until the first tick.
    rebuildMenus();
}

MainWindow::~MainWindow() = default;

// Puts desktop.ini in the folder of the core's registration file. An empty result means there is
// nowhere to keep settings, and restoreLayout() and closeEvent() then skip their work. The
// constructor calls this before the window is built, so it must not use widgets.
QString MainWindow::settingsFile()
{
    const std::wstring registration = arx::editor::registrationFile();
    if (registration.empty())
        return {};
    return q(std::filesystem::path(registration).parent_path().wstring() + L"/desktop.ini");
}

// Restores only docks that exist by now, as they are matched by object name; call it after the
// window's docks are made.
void MainWindow::restoreLayout()
{
    const QString file = settingsFile();
    if (file.isEmpty())
        return;
    QSettings settings(file, QSettings::IniFormat);
    // A first run has no stored value, so restoreGeometry() gets an empty array, returns false and
    // the default size applies.
    if (!restoreGeometry(settings.value(QStringLiteral("window/geometry")).toByteArray()))
        resize(1200, 800);
    restoreState(settings.value(QStringLiteral("window/state")).toByteArray());
}

// The core's frame is the window: a module places its dialogs from the
// frame's rectangle, and the mirrored dialogs are placed in the window's
// coordinates, so the frame takes the window's size whenever it changes.
void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The frame may not exist yet, or may have no window, when Qt sends the first resize.
    CFrameWnd* frame = acedGetAcadFrame();
    if (frame == nullptr || frame->m_hWnd == nullptr)
        return;
    RECT r{};
    GetWindowRect(frame->m_hWnd, &r);
    // Compares sizes only and keeps the frame's own left and top, so a resize that changes nothing
    // sends no move to the core.
    if (r.right - r.left != width() || r.bottom - r.top != height())
        MoveWindow(frame->m_hWnd, r.left, r.top, width(), height(), TRUE);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing while the core waits would tear the window down under a running call, so the event
    // is refused and close() is tried again after the delay. Each try comes back through this
    // check until the modal stack is empty.
    if (inModal()) {
        // The core's loop ends the modal when asked for input; the window
        // closes once it has unwound.
        m_closing = true;
        event->ignore();
        QTimer::singleShot(kRefreshMs, this, [this] { close(); });
        return;
    }
    // The layout is written only on the path that really closes, while the docks still stand where
    // they were left.
    if (const QString file = settingsFile(); !file.isEmpty()) {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QStringLiteral("window/geometry"), saveGeometry());
        settings.setValue(QStringLiteral("window/state"), saveState());
    }
    event->accept();
}

// Appends text to the history and keeps track, through m_atLineStart, of whether the next print
// begins on a fresh line. After "done\n", a print of "\nCommand: X\n" loses its first break and
// follows directly; after "done" it keeps the break. Only one break is removed, so "\n\nX" still
// leaves one empty line.
void MainWindow::print(std::wstring_view text)
{
    // A line break opening a print at the start of a line would leave an
    // empty line: the command line is already on a line of its own.
    if (m_atLineStart && !text.empty() && text.front() == L'\n')
        text.remove_prefix(1);
    // Covers a lone "\n" printed at the start of a line, which is empty by now. Returning here
    // also keeps back() off an empty view and leaves m_atLineStart as it was.
    if (text.empty())
        return;
    m_atLineStart = text.back() == L'\n';
    // textCursor() gives a copy, so moving it to the end changes nothing on screen until
    // setTextCursor() puts it back. Inserting at the end keeps the order of prints even if text
    // was selected in the history.
    QTextCursor cursor = m_history->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(q(std::wstring(text)));
    m_history->setTextCursor(cursor);
    m_history->ensureCursorVisible();
}

// Breaks on both sides put the message on a line of its own; print() drops the first one when it
// is not needed.
void MainWindow::failed(const std::wstring& text) { print(L"\n" + text + L"\n"); }

// Brings tabs, menus and view in line with the core. It runs on each timer tick and after actions
// that may change documents or menus, so its steps have to be cheap when nothing changed.
void MainWindow::refresh()
{
    syncTabs();
    rebuildMenus();
    m_view->followCore();
}

// Makes the tabs mirror the core's document list by position: tab i is rewritten to show document
// i. Surplus tabs go from the end and missing ones are added, so closing the first of three
// documents removes the last tab and relabels the other two.
void MainWindow::syncTabs()
{
    const std::vector<AcApDocument*> docs = arx::editor::documents();
    AcApDocument* current = acDocManagerPtr()->curDocument();
    // While this is set, tabChosen() ignores the currentChanged signals that the edits below
    // cause. Without it, removing a tab could activate another document.
    m_syncing = true;
    while (m_tabs->count() > static_cast<int>(docs.size()))
        m_tabs->removeTab(m_tabs->count() - 1);
    for (std::size_t i = 0; i < docs.size(); ++i) {
        const int at = static_cast<int>(i);
        if (at >= m_tabs->count())
            m_tabs->addTab(QString());
        QString title = q(docs[i]->docTitle());
        if (arx::editor::drawingHolder(docs[i]) != 0)
            title += texts::readOnlyTab();
        // Text is set only when it differs, which spares the tab bar a new layout on every tick.
        if (m_tabs->tabText(at) != title)
            m_tabs->setTabText(at, title);
        m_tabs->setTabToolTip(at, q(docs[i]->fileName()));
        // The document's address travels with the tab so that tabChosen() can find it. It is
        // stored before setCurrentIndex() and renewed on every pass, because a tab's document
        // changes when the list shifts.
        m_tabs->setTabData(at, QVariant::fromValue(reinterpret_cast<quintptr>(docs[i])));
        if (docs[i] == current && m_tabs->currentIndex() != at) {
            m_tabs->setCurrentIndex(at);
            m_view->update();
        }
    }
    m_syncing = false;
    setWindowTitle(current ? q(std::wstring(current->docTitle()) + L" - arxhost") : QStringLiteral("arxhost"));
}

// Handles a tab chosen by the person. An index of -1 means that the bar has no current tab.
void MainWindow::tabChosen(int index)
{
    if (m_syncing || index < 0)
        return;
    auto* doc = reinterpret_cast<AcApDocument*>(m_tabs->tabData(index).value<quintptr>());
    if (doc == acDocManagerPtr()->curDocument())
        return;
    // During a modal the first test settles it and activateDocument() is not called. Either way of
    // failing ends in the syncTabs() below, which puts the tab back on the document that is still
    // current.
    if (inModal() || acDocManagerPtr()->activateDocument(doc) != Acad::eOk)
        failed(arx::tr(L"Cannot make %1 current now.", {doc->docTitle()}));
    syncTabs();
    m_view->update();
}

// Rebuilds the whole bar, but only when the core's menus differ from those last built. It runs on
// each refresh, and clearing the bar every time would disturb a menu the person has open.
void MainWindow::rebuildMenus()
{
    const std::vector<arx::automation::BarMenu> bar = arx::automation::menuBar();
    // One string stands for all names, labels and macros, with control characters between them so
    // that neighbouring texts cannot run together. A menu "Draw" with the entry "Line" and macro
    // "_line" gives "Draw\1Line\2_line\3".
    std::wstring signature;
    for (const auto& menu : bar) {
        signature += menu.name + L'\x1';
        for (const auto& entry : menu.entries)
            signature += entry.label + L'\x2' + entry.macro + L'\x3';
    }
    // The second test forces a build while the bar is still empty, when an empty signature would
    // otherwise match the empty starting value.
    if (signature == m_menuSignature && !menuBar()->actions().isEmpty())
        return;
    m_menuSignature = signature;
    menuBar()->clear();
    bool fileDone = false;
    for (std::size_t m = 0; m < bar.size(); ++m) {
        const arx::automation::BarMenu& menu = bar[m];
        QMenu* qmenu = menuBar()->addMenu(q(menu.name));
        if (!fileDone) {
            // The host's first menu holds the drawing files.
            fileDone = true;
            qmenu->addAction(q(arx::tr(L"Open...")), QKeySequence::Open, this, [this] { openDrawing(); });
            qmenu->addAction(q(arx::tr(L"Save")), QKeySequence::Save, this, [this] { saveDrawing(); });
            qmenu->addAction(q(arx::tr(L"Save As...")), QKeySequence::SaveAs, this, [this] { saveDrawingAs(); });
            qmenu->addSeparator();
            // Each rebuild makes a new submenu, so the member is replaced and then filled again;
            // fillRecentMenu() works on whichever one is current.
            m_recentMenu = qmenu->addMenu(texts::recentMenu());
            m_recentMenu->setObjectName(QStringLiteral("recentdrawings"));
            m_recentMenu->setToolTipsVisible(true);
            // Another window of the host may have changed the list.
            connect(m_recentMenu, &QMenu::aboutToShow, this, [this] {
                m_recent->load();
                fillRecentMenu();
            });
            fillRecentMenu();
            qmenu->addSeparator();
            qmenu->addAction(q(arx::tr(L"Load Module...")), this, [this] { loadModule(); });
            qmenu->addAction(q(arx::tr(L"Preview Export...")), this, [this] { ExportPreview::choose(*this); });
            qmenu->addSeparator();
            qmenu->addAction(q(arx::tr(L"Exit")), QKeySequence::Quit, this, [this] { close(); });
            if (!menu.entries.empty())
                qmenu->addSeparator();
        }
        for (const auto& entry : menu.entries) {
            if (entry.separator) {
                qmenu->addSeparator();
                continue;
            }
            // The handler holds its own copy of the labels, since `bar` is gone once this method
            // returns. The item is then chosen by its path of menu name and label.
            const std::vector<std::wstring> labels{menu.name, entry.label};
            qmenu->addAction(q(entry.label), this, [this, labels] {
                if (inModal())
                    return;
                print(L"\n" + commandPrompt() + L" " + labels.back() + L"\n");
                std::wstring why;
                if (!arx::automation::chooseMenuItem(labels, why))
                    failed(why);
                refresh();
            });
        }
        if (menu.name == arx::tr(L"Help")) {
            // The host's help: its user manual.
            if (!menu.entries.empty())
                qmenu->addSeparator();
            qmenu->addAction(q(arx::tr(L"User Manual")), this, [this] { showManual(); });
        }
    }
}

// Opens the manual in a window that does not block the drawing: show() returns at once, and the
// dialog deletes itself when closed. The text is read completely before that, so the local file
// object may go at the end of the method.
void MainWindow::showManual()
{
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/manual.md"));
    if (!file.open(QIODevice::ReadOnly)) {
        failed(arx::tr(L"The manual is not beside the program: %1", {file.fileName().toStdWString()}));
        return;
    }
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("manual"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(q(arx::tr(L"User Manual")));
    auto* browser = new QTextBrowser(dialog);
    browser->setMarkdown(QString::fromUtf8(file.readAll()));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    dialog->resize(760, 640);
    dialog->show();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Space counts as Enter only on an empty line; after a first character it is typed as
        // usual, so a line can hold several words.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
            || (key->key() == Qt::Key_Space && m_input->text().isEmpty())) {
            enterTyped();
            // Returning true keeps the key from the line edit, which would otherwise handle it as
            // well.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            escapeTyped();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Decides who gets the line: first a waiting selection, then nobody if another modal is up, else
// the core as a command. The line is trimmed, so blanks alone count as empty, and it is cleared in
// every case, also when the text is then dropped.
void MainWindow::enterTyped()
{
    const std::wstring text = m_input->text().trimmed().toStdWString();
    m_input->clear();
    if (auto* selection = dynamic_cast<SelectionModal*>(topModal())) {
        // With an empty line the input keeps its default kind and no text, which is how a bare
        // Enter reaches the selection.
        SelectionInput input;
        if (!text.empty()) {
            input.kind = SelectionInput::Kind::kWord;
            input.text = text;
        }
        print(text.empty() ? L"\n" : L"\n" + text + L"\n");
        std::wstring error;
        if (!selection->take(input, error))
            failed(error);
        return;
    }
    if (inModal())
        return;
    if (text.empty()) {
        // Repeats what runTyped() last stored. Items chosen from the menus do not go through
        // runTyped(), so they do not change what Enter repeats.
        if (!m_lastCommand.empty())
            runTyped(m_lastCommand);
        return;
    }
    runTyped(text);
}

// Escape goes to the innermost thing that waits: a selection gets its own kind of input, a dialog
// of the core with the focus gets the key, and with no modal at all only the typed text is dropped
// and the cancel line printed.
void MainWindow::escapeTyped()
{
    m_input->clear();
    if (auto* selection = dynamic_cast<SelectionModal*>(topModal())) {
        std::wstring error;
        if (!selection->take({.kind = SelectionInput::Kind::kEscape, .handles = {}, .text = {}}, error))
            failed(error);
        return;
    }
    if (HWND dialog = arx::win::focusDialog(); dialog != nullptr && inModal()) {
        (void)arx::win::dialogKey(dialog, VK_ESCAPE);
        return;
    }
    if (!inModal())
        print(L"\n*Cancel*\n");
}

// Stores the text before running it, so a command that fails can still be repeated with Enter. The
// space added at the end finishes the last word: "LINE" is handed over as "LINE ".
void MainWindow::runTyped(const std::wstring& text)
{
    m_lastCommand = text;
    print(L"\n" + commandPrompt() + L" " + text + L"\n");
    // The core runs each typed word as a command, as a menu macro does, and
    // prints why one cannot run.
    arx::automation::typeMacro(text + L" ");
    refresh();
}

void MainWindow::openDrawing()
{
    if (inModal())
        return;
    QFileDialog dialog(this, q(arx::tr(L"Open Drawing")), QString(),
                       q(arx::tr(L"Drawings (*.dxf *.DXF)")) + QStringLiteral(";;") + q(arx::tr(L"All files (*)")));
    dialog.setObjectName(QStringLiteral("opendrawing"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    openPath(dialog.selectedFiles().front());
}

// The common way in for a drawing picked in the dialog or from the recent list. Only a drawing
// that opened joins the recent list; on failure the reason is printed and false is returned.
bool MainWindow::openPath(const QString& path)
{
    if (inModal())
        return false;
    std::wstring why;
    if (arx::editor::openDrawing(path.toStdWString(), why) != Acad::eOk) {
        failed(arx::tr(L"Cannot open %1: %2", {path.toStdWString(), why}));
        refresh();
        return false;
    }
    m_recent->add(path);
    fillRecentMenu();
    // The new drawing is shown before the notice, because tell() waits for its box to be closed.
    refresh();
    m_view->update();
    if (const std::wstring notice = arx::editor::readOnlyNotice(acDocManagerPtr()->curDocument()); !notice.empty())
        tell(QMessageBox::Information, q(notice));
    return true;
}

void MainWindow::rememberOpenDrawings()
{
    // A document that was never saved has an empty file name and nothing to reopen, so it is
    // passed over.
    for (AcApDocument* doc : arx::editor::documents())
        if (*doc->fileName() != L'\0')
            m_recent->add(q(doc->fileName()));
    fillRecentMenu();
}

void MainWindow::fillRecentMenu()
{
    // There is no submenu until rebuildMenus() has met a first menu, but a drawing can be opened
    // before that.
    if (m_recentMenu == nullptr)
        return;
    // Deleted later, not by clear(): the action chosen may be the one whose
    // handler is filling the menu.
    for (QAction* old : m_recentMenu->actions()) {
        m_recentMenu->removeAction(old);
        old->deleteLater();
    }
    const QStringList& paths = m_recent->paths();
    for (int i = 0; i < paths.size(); ++i) {
        // The handler below captures this copy, not a reference into the list, which changes when
        // an entry is added or removed.
        const QString path = paths[i];
        QAction* action =
            m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(menuText(QFileInfo(path).fileName())), this,
                                    [this, path] { openRecent(path); });
        action->setToolTip(path);
        action->setStatusTip(path);
        action->setData(path);
    }
    if (paths.isEmpty())
        m_recentMenu->addAction(texts::noRecent())->setEnabled(false);
    m_recentMenu->addSeparator();
    QAction* clear = m_recentMenu->addAction(texts::clearRecent(), this, [this] {
        m_recent->clear();
        fillRecentMenu();
    });
    clear->setEnabled(!paths.isEmpty());
}

// Takes the path by value, so it stays good after fillRecentMenu() has replaced the entry that was
// chosen. A file that no longer exists is removed from the list and reported without asking the
// core to open it.
void MainWindow::openRecent(QString path)
{
    if (inModal())
        return;
    if (!QFileInfo(path).isFile()) {
        m_recent->remove(path);
        fillRecentMenu();
        tell(QMessageBox::Warning, texts::gone(path));
        return;
    }
    openPath(path);
}

// Shows a box and returns when it is closed. exec() runs an event loop of its own and the timer
// goes on firing in it, so callers finish their refresh first.
void MainWindow::tell(int icon, const QString& text)
{
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), QString::fromUtf16(texts::kNoticeCaption), text,
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("filenotice"));
    box.exec();
}

void MainWindow::loadModule()
{
    if (inModal())
        return;
    // Modules come beside the program (vora2018.arx among them).
    const QString path = QFileDialog::getOpenFileName(
        this, q(arx::tr(L"Load Module")), QCoreApplication::applicationDirPath(),
        q(arx::tr(L"Modules (*.arx)")) + QStringLiteral(";;") + q(arx::tr(L"All files (*)")));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    std::wstring why;
    if (arx::editor::loadModule(path.toStdWString(), why) == arx::editor::LoadResult::kFailed)
        failed(arx::tr(L"Cannot load %1: %2", {path.toStdWString(), why}));
    // Shows at once whatever the module changed in menus or documents; this is done after a failed
    // load too.
    refresh();
}

void MainWindow::saveDrawing()
{
    AcApDocument* doc = acDocManagerPtr()->curDocument();
    if (doc == nullptr || inModal())
        return;
    // A drawing without a file name has no place to be saved to, so the person is asked for one.
    if (*doc->fileName() == L'\0') {
        saveDrawingAs();
        return;
    }
    std::wstring why;
    const Acad::ErrorStatus es = arx::editor::saveDrawing(doc, L"", why);
    if (es != Acad::eOk)
        failed(arx::tr(L"Cannot save: %1", {why}));
    refresh();
    // A lock conflict is told twice: in the history with the other failures, and in a box that
    // cannot be overlooked. The box comes last because it blocks.
    if (es == Acad::eLockConflict)
        tell(QMessageBox::Warning, q(why));
}

void MainWindow::saveDrawingAs()
{
    AcApDocument* doc = acDocManagerPtr()->curDocument();
    if (doc == nullptr || inModal())
        return;
    QFileDialog dialog(this, q(arx::tr(L"Save Drawing As")), QString(), q(arx::tr(L"DXF drawings (*.dxf)")));
    dialog.setObjectName(QStringLiteral("savedrawing"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Completes a name typed without an extension: "plan" is saved as "plan.dxf".
    dialog.setDefaultSuffix(QStringLiteral("dxf"));
    dialog.selectFile(q(doc->fileName()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    std::wstring why;
    const std::wstring path = dialog.selectedFiles().front().toStdWString();
    const Acad::ErrorStatus es = arx::editor::saveDrawing(doc, path, why);
    if (es != Acad::eOk) {
        failed(arx::tr(L"Cannot save as %1: %2", {path, why}));
    } else {
        // The list takes the new path only after the save succeeded, so a refused name never
        // appears among the recent drawings.
        m_recent->add(q(path));
        fillRecentMenu();
    }
    refresh();
    if (es == Acad::eLockConflict)
        tell(QMessageBox::Warning, q(why));
}

// Called with the modal that starts. Only a selection uses the command line, so other modals leave
// the prompt and the focus alone.
void MainWindow::modalBegin(Modal& modal)
{
    if (auto* selection = dynamic_cast<SelectionModal*>(&modal)) {
        print(L"\n" + selection->prompt);
        // The selection's own prompt stands where "Command:" stood, as the
        // platform's command line shows it.
        const QString prompt = q(selection->prompt).trimmed();
        // A prompt of nothing but blanks would leave the label empty; ">" then shows that input is
        // awaited.
        m_prompt->setText(prompt.isEmpty() ? QStringLiteral(">") : prompt);
        m_input->setFocus();
    }
}

// Undoes the prompt set by modalBegin(). The view is repainted after any kind of modal, as the
// drawing may have changed meanwhile.
void MainWindow::modalEnd(Modal& modal)
{
    if (dynamic_cast<SelectionModal*>(&modal) != nullptr)
        m_prompt->setText(q(commandPrompt()));
    m_view->update();
}

} // namespace arx::desktop
