// The export preview's dock, its rows and the zoom to each, and the entry
// point arxhost calls for `arxhost preview`.
#include "desktop/exportpreview.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "arx/docman.h"
#include "base/tr.h"
#include "desktop/desktop.h"
#include "desktop/drawingview.h"
#include "desktop/mainwindow.h"
#include "desktop/previewoverlay.h"
#include "editor/editorsys.h"
#include "modal.h"

namespace arx::desktop {

namespace {

const char kDockName[] = "exportpreview";
// Both tables store an index into m_preview.features under this role, or a negative number for a
// finding about the whole file, so one handler can serve either table.
constexpr int kFeatureRole = Qt::UserRole;

QString u(const std::string& s) { return QString::fromStdString(s); }
QString q(const wchar_t* s) { return QString::fromWCharArray(s); }
QString q(const std::wstring& s) { return QString::fromStdWString(s); }

QTreeWidget* table(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QString::fromLatin1(name));
    tree->setRootIsDecorated(false);
    // Qt then measures one row and applies its height to the rest, so no cell here may need more
    // height than the others.
    tree->setUniformRowHeights(true);
    tree->setAllColumnsShowFocus(true);
    tree->setHeaderLabels(headers);
    tree->header()->setStretchLastSection(true);
    return tree;
}

} // namespace

ExportPreview::ExportPreview(MainWindow& window, batch::Preview preview, const QString& path)
    : m_window(window), m_view(&window.view()), m_document(acDocManagerPtr()->curDocument()),
      m_preview(std::move(preview))
{
    // A negative index marks a finding about the whole file, which flags no feature.
    for (const batch::PreviewFinding& f : m_preview.findings)
        if (f.feature >= 0)
            m_flagged.insert(f.feature);
    build(path);
}

// The view's overlay captures this object, so it must be gone before the object is. After a close,
// end() has already run and returns at once, leaving a newer preview's overlay alone.
ExportPreview::~ExportPreview() { end(); }

void ExportPreview::build(const QString& path)
{
    m_dock = new QDockWidget(q(arx::tr(L"Export preview: %1", {QFileInfo(path).fileName().toStdWString()})), &m_window);
    // shown() finds the dock by this name.
    m_dock->setObjectName(QString::fromLatin1(kDockName));
    m_dock->setAttribute(Qt::WA_DeleteOnClose);
    m_dock->setToolTip(path);
    // The dock owns the preview from here on and deletes it with itself. Being a direct child of
    // the dock is also what lets shown() find it.
    setParent(m_dock);
    m_dock->installEventFilter(this);

    auto* box = new QWidget(m_dock);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(4, 4, 4, 4);
    const std::size_t found = m_preview.findings.size();
    // With code "A1", an empty name, three features and no findings this reads "A1: 3 feature(s),
    // no findings"; trimming drops the space left by a missing code or name.
    m_summary = new QLabel(
        u(m_preview.code + " " + m_preview.name).trimmed() + QStringLiteral(": ")
            + q(arx::tr(L"%1 feature(s), ", {std::to_wstring(m_preview.features.size())}))
            + (found == 0 ? q(arx::tr(L"no findings")) : q(arx::tr(L"%1 finding(s)", {std::to_wstring(found)}))),
        box);
    m_summary->setWordWrap(true);
    column->addWidget(m_summary);

    auto* split = new QSplitter(Qt::Vertical, box);
    m_findings =
        table(split, "previewfindings", {q(arx::tr(L"Kind")), q(arx::tr(L"Feature")), q(arx::tr(L"What is wrong"))});
    for (const batch::PreviewFinding& f : m_preview.findings) {
        const bool whole = f.feature < 0;
        // Relies on a non-negative index being a valid position in m_preview.features; it is not
        // checked here.
        const batch::PreviewFeature* feature =
            whole ? nullptr : &m_preview.features[static_cast<std::size_t>(f.feature)];
        auto* row = new QTreeWidgetItem(m_findings, {whole ? q(arx::tr(L"the whole file")) : kindLabel(feature->kind),
                                                     whole ? QString() : u(feature->name), u(f.problem)});
        row->setData(0, kFeatureRole, f.feature);
        row->setToolTip(2, u(f.text));
    }
    m_features =
        table(split, "previewfeatures", {q(arx::tr(L"Kind")), q(arx::tr(L"Feature")), q(arx::tr(L"Positions"))});
    for (std::size_t i = 0; i < m_preview.features.size(); ++i) {
        const batch::PreviewFeature& f = m_preview.features[i];
        // One count per ring, so rings of 5 and 4 positions show as "5, 4".
        QStringList counts;
        for (const auto& ring : f.rings)
            counts << QString::number(ring.size());
        auto* row = new QTreeWidgetItem(
            m_features, {kindLabel(f.kind), u(f.name),
                         f.hasGeometry ? counts.join(QStringLiteral(", ")) : q(arx::tr(L"no geometry"))});
        row->setData(0, kFeatureRole, static_cast<int>(i));
        row->setForeground(0, overlayColour(f.kind).darker(130));
    }
    for (QTreeWidget* tree : {m_findings, m_features}) {
        tree->resizeColumnToContents(0);
        tree->resizeColumnToContents(1);
        // Both signals are needed: currentItemChanged follows the keyboard, while itemClicked lets
        // a click on the row that is already current zoom again. A click on another row runs
        // rowChosen twice, with the same outcome.
        connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { rowChosen(item); });
        connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { rowChosen(item); });
    }
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    column->addWidget(split, 1);
    m_dock->setWidget(box);
    m_window.addDockWidget(Qt::RightDockWidgetArea, m_dock);
    m_window.resizeDocks({m_dock}, {420}, Qt::Horizontal);
    m_dock->show();

    // The drawing that was current at construction is the only one painted over. The members are
    // read at each paint, so a new m_chosen needs no more than an update of the view.
    m_view->overlay = [this](QPainter& p, const QTransform& world) {
        if (acDocManagerPtr()->curDocument() == m_document)
            paintPreviewOverlay(p, world, m_preview, m_flagged, m_chosen, p.viewport());
    };
    m_view->update();
}

// Reads the file before touching the preview already up, so a failed read reports the reason,
// returns null and leaves that preview in place. The pointer returned belongs to its dock and must
// not be deleted by the caller.
ExportPreview* ExportPreview::open(MainWindow& window, const QString& path)
{
    batch::Preview preview;
    std::string why;
    if (!batch::readPreview(path.toStdString(), preview, why)) {
        auto* box =
            new QMessageBox(QMessageBox::Warning, q(arx::tr(L"Preview Export")),
                            q(arx::tr(L"Cannot preview the export: %1", {QString::fromStdString(why).toStdWString()})),
                            QMessageBox::Ok, &window);
        box->setObjectName(QStringLiteral("previewerror"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns without waiting for an answer, so the box lives on the heap and deletes
        // itself when closed.
        box->open();
        return nullptr;
    }
    // Has to precede construction, which builds the flags and the rows from the findings.
    batch::findProblems(preview);
    // The old dock closes before the new preview is built because its close event clears the
    // view's overlay; the other way round, it would wipe the new one.
    if (ExportPreview* before = shown(window))
        before->m_dock->close();
    auto* shownNow = new ExportPreview(window, std::move(preview), path);
    (void)shownNow->zoomToAll();
    return shownNow;
}

void ExportPreview::choose(MainWindow& window)
{
    if (inModal())
        return;
    QFileDialog dialog(&window, q(arx::tr(L"Preview Export")), QString(),
                       q(arx::tr(L"Exports (*.json)")) + QStringLiteral(";;") + q(arx::tr(L"All files (*)")));
    dialog.setObjectName(QStringLiteral("previewexport"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    (void)open(window, dialog.selectedFiles().front());
}

ExportPreview* ExportPreview::shown(MainWindow& window)
{
    // The class has no meta-object of its own, so it is told by its C++
    // type among the docks' children.
    for (QDockWidget* dock : window.findChildren<QDockWidget*>(QString::fromLatin1(kDockName)))
        for (QObject* child : dock->children())
            if (auto* preview = dynamic_cast<ExportPreview*>(child); preview != nullptr && !preview->m_ended)
                return preview;
    return nullptr;
}

void ExportPreview::rowChosen(QTreeWidgetItem* item)
{
    // The item is null when a table loses its current row.
    if (item == nullptr || m_ended)
        return;
    const int index = item->data(0, kFeatureRole).toInt();
    if (index >= 0)
        (void)zoomTo(index);
}

bool ExportPreview::zoomTo(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_preview.features.size())
        return false;
    // Set before the zoom and kept even if that fails, so a feature without positions still
    // becomes the chosen one. The result tells only whether the view was moved.
    m_chosen = index;
    // The bounds start inside out, so the first position sets all four: (0, 0) and (10, 5) end as
    // 0, 0, 10, 5. Without positions the minimum stays above the maximum, which zoomToRange
    // refuses.
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (const auto& ring : m_preview.features[static_cast<std::size_t>(index)].rings)
        for (const auto& [x, y] : ring) {
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
    const bool zoomed = zoomToRange(minX, minY, maxX, maxY);
    if (m_view)
        m_view->update();
    return zoomed;
}

bool ExportPreview::zoomToAll()
{
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (const batch::PreviewFeature& f : m_preview.features)
        for (const auto& ring : f.rings)
            for (const auto& [x, y] : ring) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
    return zoomToRange(minX, minY, maxX, maxY);
}

bool ExportPreview::zoomToRange(double minX, double minY, double maxX, double maxY)
{
    // Written as a negated test so that NaN bounds are refused along with the inside-out ones of
    // an empty range.
    if (m_ended || !m_view || !(minX <= maxX && minY <= maxY))
        return false;
    AcApDocManager* docs = acDocManagerPtr();
    if (docs->curDocument() != m_document) {
        // The drawing may have been closed since; its pointer is only compared.
        const std::vector<AcApDocument*> open = arx::editor::documents();
        // The search must come before activateDocument, so that a pointer to a closed drawing is
        // never passed on. Drawings are not switched while a modal dialog is up.
        if (inModal() || std::find(open.begin(), open.end(), m_document) == open.end()
            || docs->activateDocument(m_document) != Acad::eOk)
            return false;
        m_window.refresh();
    }
    if (!DrawingView::setCoreView(extentsView({minX, minY}, {maxX, maxY}, m_view->width(), m_view->height())))
        return false;
    m_view->update();
    return true;
}

void ExportPreview::end()
{
    if (m_ended)
        return;
    // Set first and never reset, which makes end() harmless to repeat from both the close event
    // and the destructor, and makes later zooms and row choices do nothing.
    m_ended = true;
    if (m_view) {
        m_view->overlay = nullptr;
        m_view->update();
    }
}

bool ExportPreview::eventFilter(QObject* watched, QEvent* event)
{
    // Only observes the close: the base filter returns false, so the dock still receives the event
    // and goes on to close.
    if (watched == m_dock && event->type() == QEvent::Close)
        end();
    return QObject::eventFilter(watched, event);
}

} // namespace arx::desktop

void arxDesktopPreview(arx::FrontEnd* frontEnd, const char* exportFile)
{
    // Does nothing under any other front end, or without a file name.
    auto* desktop = dynamic_cast<arx::desktop::DesktopFrontEnd*>(frontEnd);
    if (desktop == nullptr || exportFile == nullptr)
        return;
    arx::desktop::MainWindow* window = &desktop->window();
    // Copied into a QString because the timer's callback runs after this call has returned, when
    // the caller's buffer may be gone.
    const QString path = QString::fromUtf8(exportFile);
    // Once the loop runs the window is shown, and the view has the size the
    // zoom fits the features into.
    QTimer::singleShot(0, window, [window, path] { (void)arx::desktop::ExportPreview::open(*window, path); });
}
