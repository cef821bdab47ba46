// The desktop's main window: the menu bar from the automation model, a tab per
// open drawing over the drawing view, the command line docked at the bottom
// and a status bar with the cursor's drawing coordinates.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <string>

#include "seam/frontend.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTabBar;
class QTimer;
class QWidget;

namespace arx::desktop {

class DrawingView;
class RecentDrawings;

class MainWindow : public QMainWindow {
public:
    MainWindow();
    ~MainWindow() override;

    // Command-line text as the core prints it.
    void print(std::wstring_view text);
    // Makes the tabs, the menu bar and the view follow the core.
    void refresh();

    // Shown while a modal of the core is up; the window closes only when none
    // is (closing with one up abandons it).
    void modalBegin(Modal& modal);
    void modalEnd(Modal& modal);
    bool closing() const { return m_closing; }

    // The parts, for the front end and its tests.
    QTabBar& tabs() { return *m_tabs; }
    DrawingView& view() { return *m_view; }
    QLineEdit& commandInput() { return *m_input; }
    QPlainTextEdit& history() { return *m_history; }
    QLabel& coordinates() { return *m_coordinates; }

    // The folder of the host's settings ($XDG_CONFIG_HOME/arxhost); empty
    // when there is no home folder.
    static QString settingsFile();
    void restoreLayout();

    // Opens a drawing as the File menu does: through the core, onto the
    // recent drawings, with a message box when it opens read-only (another
    // process holds it). False when it did not open (the command line says
    // why).
    bool openPath(const QString& path);
    // Puts the drawings open now (those named on the command line) onto the
    // recent drawings, the last one first.
    void rememberOpenDrawings();
    RecentDrawings& recentDrawings() { return *m_recent; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncTabs();
    void rebuildMenus();
    void tabChosen(int index);
    void enterTyped();
    void escapeTyped();
    void runTyped(const std::wstring& text);
    void openDrawing();
    void loadModule();
    // The user manual (manual.md beside the program) in a window of its own.
    void showManual();
    void saveDrawing();
    void saveDrawingAs();
    void fillRecentMenu();
    // A drawing chosen from the recent ones; one no longer there is taken
    // off the list with a message. A copy of the path: the action that
    // holds it goes when the list is shown again.
    void openRecent(QString path);
    // A message box of the window's own about drawing files (a QMessageBox
    // icon), answered before it returns.
    void tell(int icon, const QString& text);
    void failed(const std::wstring& text);

    QTabBar* m_tabs = nullptr;
    DrawingView* m_view = nullptr;
    QPlainTextEdit* m_history = nullptr;
    QLabel* m_prompt = nullptr;
    QLineEdit* m_input = nullptr;
    QLabel* m_coordinates = nullptr;
    QTimer* m_timer = nullptr;
    std::unique_ptr<RecentDrawings> m_recent;
    QPointer<QMenu> m_recentMenu;
    std::wstring m_menuSignature;
    std::wstring m_lastCommand;
    bool m_syncing = false;
    bool m_atLineStart = true;
    bool m_closing = false;
};

} // namespace arx::desktop
