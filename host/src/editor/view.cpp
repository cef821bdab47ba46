// The current view of each drawing and its drawing view window.
//
// A database's view starts as its "*Active" viewport and changes only through
// acedSetCurrentView; the views live here, keyed by the database's serial, so
// that a zoom needs no write to the drawing (and so no document lock). The
// drawing view window is a hidden window per database that a front end shows
// the drawing in; focus requests are recorded for the front end.
#include "arx/view.h"

#include <cmath>
#include <unordered_map>

#include "arx/database.h"
#include "arx/docman.h"
#include "arx/winuser.h"
#include "db/access.h"
#include "win/winsys.h"

namespace {

struct ViewState {
    AcGePoint2d centre;
    double height = 100.0;
    double width = 100.0;
    AcGePoint3d target;
    AcGeVector3d direction{0.0, 0.0, 1.0};
    double twist = 0.0;
    double lens = 50.0;
};

std::unordered_map<std::uint64_t, ViewState>& views()
{
    static std::unordered_map<std::uint64_t, ViewState> table;
    return table;
}

std::unordered_map<std::uint64_t, HWND>& viewWindows()
{
    static std::unordered_map<std::uint64_t, HWND> table;
    return table;
}

const wchar_t kViewClass[] = L"AcadDwgView";

// The drawing's "*Active" viewport, or a plan view of 100 by 100 units.
ViewState initialView(AcDbDatabase* db)
{
    ViewState view;
    AcDbViewportTable* table = nullptr;
    if (db->getSymbolTable(table, AcDb::kForRead) != Acad::eOk)
        return view;
    AcDbViewportTableRecord* active = nullptr;
    if (table->getAt(L"*Active", active, AcDb::kForRead) == Acad::eOk) {
        if (active->height() > 0.0 && active->width() > 0.0) {
            view.centre = active->centerPoint();
            view.height = active->height();
            view.width = active->width();
        }
        view.target = active->target();
        if (!active->viewDirection().isZeroLength())
            view.direction = active->viewDirection();
        view.twist = active->viewTwist();
        view.lens = active->lensLength();
        active->close();
    }
    table->close();
    return view;
}

ViewState& viewOf(AcDbDatabase* db)
{
    auto& table = views();
    auto it = table.find(arx::db::DatabaseAccess::serial(*db));
    if (it == table.end())
        it = table.emplace(arx::db::DatabaseAccess::serial(*db), initialView(db)).first;
    return it->second;
}

LRESULT viewWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool positive(double v) { return std::isfinite(v) && v > 0.0; }

} // namespace

Acad::ErrorStatus acedGetCurrentView(AcDbViewTableRecord& view)
{
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (db == nullptr)
        return Acad::eNoDatabase;
    const ViewState& v = viewOf(db);
    // A record the caller cannot write (open for read) refuses each value.
    const Acad::ErrorStatus statuses[] = {
        view.setCenterPoint(v.centre), view.setHeight(v.height),           view.setWidth(v.width),
        view.setTarget(v.target),      view.setViewDirection(v.direction), view.setViewTwist(v.twist),
        view.setLensLength(v.lens),
    };
    for (const Acad::ErrorStatus es : statuses)
        if (es != Acad::eOk)
            return es;
    return Acad::eOk;
}

Acad::ErrorStatus acedSetCurrentView(AcDbViewTableRecord* view, AcDbViewport* viewport)
{
    (void)viewport; // the host has one view per drawing
    if (view == nullptr)
        return Acad::eNullObjectPointer;
    if (!positive(view->height()) || !positive(view->width()))
        return Acad::eInvalidInput;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (db == nullptr)
        return Acad::eNoDatabase;
    ViewState& v = viewOf(db);
    v.centre = view->centerPoint();
    v.height = view->height();
    v.width = view->width();
    v.target = view->target();
    if (!view->viewDirection().isZeroLength())
        v.direction = view->viewDirection();
    v.twist = view->viewTwist();
    v.lens = view->lensLength();
    return Acad::eOk;
}

AcDbObjectId acedGetCurViewportObjectId()
{
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (db == nullptr)
        return AcDbObjectId::kNull;
    if (!db->tilemode())
        return db->paperSpaceVportId();
    AcDbViewportTable* table = nullptr;
    AcDbObjectId id;
    if (db->getSymbolTable(table, AcDb::kForRead) == Acad::eOk) {
        table->getAt(L"*Active", id);
        table->close();
    }
    return id;
}

HWND acedGetAcadDwgView()
{
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (db == nullptr)
        return nullptr;
    HWND& window = viewWindows()[arx::db::DatabaseAccess::serial(*db)];
    if (window != nullptr && IsWindow(window))
        return window;
    const HINSTANCE instance = arx::win::hostInstance();
    WNDCLASSEXW wc{};
    if (!GetClassInfoExW(instance, kViewClass, &wc)) {
        wc = WNDCLASSEXW{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &viewWindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = kViewClass;
        RegisterClassExW(&wc);
    }
    window = CreateWindowExW(0, kViewClass, L"", WS_CHILD, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    return window;
}
