// The export preview on the desktop: an export file's features drawn over
// the drawing it was opened on (desktop/previewoverlay.h), and a dock with
// its findings and its features, where choosing a row zooms the view to
// that feature through the core's view record.
//
// The file is read and checked by the batch part's preview (batch/preview.h),
// the same code `arxhost preview --headless` prints from. Nothing in the
// drawing changes; closing the dock ends the preview and its overlay.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <set>

#include "batch/preview.h"
#include "seam/frontend.h"

class AcApDocument;
class QDockWidget;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

extern "C" {
// Opens the preview of `exportFile` (UTF-8) in the desktop's window once
// its loop runs: `arxhost preview EXPORT.json [DRAWING]` looks it up.
void arxDesktopPreview(arx::FrontEnd* frontEnd, const char* exportFile);
}

namespace arx::desktop {

class DrawingView;
class MainWindow;

class ExportPreview : public QObject {
public:
    ~ExportPreview() override;

    // Reads `path` and previews it over the current drawing, in place of a
    // preview shown before. Null when the file cannot be read or is no
    // export; a message box (named "previewerror") then says why.
    static ExportPreview* open(MainWindow& window, const QString& path);
    // Asks for an export file (a file dialog named "previewexport") and
    // opens it; nothing when the dialog is cancelled or a modal is up.
    static void choose(MainWindow& window);
    // The preview shown in `window`, or null.
    static ExportPreview* shown(MainWindow& window);

    const batch::Preview& preview() const { return m_preview; }
    QDockWidget& dock() { return *m_dock; }
    // A row per finding: the feature's kind, its name, what is wrong.
    QTreeWidget& findings() { return *m_findings; }
    // A row per feature: kind, name, rings.
    QTreeWidget& features() { return *m_features; }
    // The feature that stands out (the last one chosen), -1 for none.
    int chosen() const { return m_chosen; }

    // Makes the preview's drawing current and zooms the view to feature
    // `index`'s rings with a margin; false when it has no positions or the
    // core refuses the view.
    bool zoomTo(int index);
    // Zooms to all the features.
    bool zoomToAll();

private:
    ExportPreview(MainWindow& window, batch::Preview preview, const QString& path);
    void build(const QString& path);
    void rowChosen(QTreeWidgetItem* item);
    bool zoomToRange(double minX, double minY, double maxX, double maxY);
    // Ends the preview: the overlay goes.
    void end();
    bool eventFilter(QObject* watched, QEvent* event) override;

    MainWindow& m_window;
    QPointer<DrawingView> m_view;
    AcApDocument* m_document = nullptr; // the drawing it was opened over
    batch::Preview m_preview;
    std::set<int> m_flagged; // features with findings
    int m_chosen = -1;
    bool m_ended = false;
    QDockWidget* m_dock = nullptr;
    QLabel* m_summary = nullptr;
    QTreeWidget* m_findings = nullptr;
    QTreeWidget* m_features = nullptr;
};

} // namespace arx::desktop
