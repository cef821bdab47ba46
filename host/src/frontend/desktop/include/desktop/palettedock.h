// The core's palette sets shown as dock widgets of the main window.
//
// A set that becomes visible is shown as a QDockWidget titled with the set's
// caption, at the side and size the core placed it. Inside it a widget paints
// the windows of the set's shown palette (the tool pane) from the pictures
// the core recorded, and hands what the person does back as the core's input:
// mouse presses, releases, double clicks and wheel turns go to the window
// under the cursor, a resize resizes the set (its palettes follow), the
// close button is the set's close box, and docking at another side or
// floating docks the core's bar there, which keeps that state.
#pragma once

#include <QImage>
#include <QWidget>
#include <map>

#include "arx/wintypes.h"

class CAdUiPaletteSet;
class QDockWidget;
class QMainWindow;

namespace arx::desktop {

class PaletteView : public QWidget {
public:
    PaletteView(HWND set, QWidget* parent);

    HWND set() const { return m_set; }
    // The palette's window under the point of this widget (the deepest one
    // shown), and the point in its client coordinates; null for none.
    HWND windowAt(QPoint at, POINT& local) const;
    // The size the widget should have for the set's palette area.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    HWND m_set;
    HWND m_pressed = nullptr;      // the window a press went to, which takes the release
    std::map<int, QImage> m_icons; // by resource id, as the palette's windows load them
};

class PaletteDocks {
public:
    explicit PaletteDocks(QMainWindow* window) : m_window(window) {}

    // A window was shown or hidden, moved or changed.
    void shown(HWND hwnd, bool visible);
    void changed(HWND hwnd);

    // The dock showing the set, or null.
    QDockWidget* dock(HWND set) const;
    // The dock's close button: the set's close box. True when the core hid
    // the set.
    bool close(HWND set);

private:
    void open(CAdUiPaletteSet* set);
    // Docks or floats the dock where the core's bar is.
    void place(CAdUiPaletteSet* set, QDockWidget* dock);

    QMainWindow* m_window;
    std::map<HWND, QDockWidget*> m_docks;
    bool m_closing = false;
    bool m_placing = false; // the dock follows the core: nothing goes back
};

} // namespace arx::desktop
