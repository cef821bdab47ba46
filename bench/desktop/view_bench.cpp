// view_bench: times the drawing view's paints on a drawing, offscreen.
//
// Opens the drawing in the editor (as arxhost does), then paints the view
// into an image of the window's size: the first paint after loading (at the
// view the drawing opened with), the extents, wheel steps in and then out
// again about several points, and pans at a middle zoom. Prints the time of
// each kind (the first paint once per run, the others' medians and largest),
// in milliseconds; with --runs N the drawing is opened N times and the first
// paints' median is printed too.
//
// The view is made before the drawing opens, as the desktop's window is, so
// the view's index is read while the drawing opens; with --late-view it is
// made afterwards and the index is read on its own before the first paint,
// its time and the heap it holds printed.
//
// Usage: view_bench [--runs N] [--size WxH] [--steps N] [--late-view] [--shot PREFIX] DRAWING
// --shot writes PREFIX-extents.png, PREFIX-in.png (the extents zoomed 8
// steps about the middle) and PREFIX-first.png, to compare pictures.
#include <QApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

#include "arx/database.h"
#include "arx/docman.h"
#include "base/utf8.h"
#include "desktop/drawingview.h"
#include "desktop/viewindex.h"
#include "editor/editorsys.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

struct Options {
    int runs = 1;
    int width = 1600;
    int height = 1000;
    int steps = 20;
    bool lateView = false;
    std::string shot;
    std::string drawing;
};

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            o.runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--steps" && i + 1 < argc)
            o.steps = std::max(1, std::atoi(argv[++i]));
        else if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2 || o.width < 1 || o.height < 1)
                return false;
        } else if (a == "--late-view")
            o.lateView = true;
        else if (a == "--shot" && i + 1 < argc)
            o.shot = argv[++i];
        else if (!a.empty() && a[0] != '-' && o.drawing.empty())
            o.drawing = a;
        else
            return false;
    }
    return !o.drawing.empty();
}

void print(const char* what, const std::vector<double>& ms)
{
    std::printf("%-22s median %8.2f ms  max %8.2f ms  (%zu)\n", what, median(ms),
                ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()), ms.size());
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: view_bench [--runs N] [--size WxH] [--steps N] [--late-view] [--shot PREFIX] DRAWING\n");
        return 2;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    arx::editor::start();

    std::vector<double> opens, reads, firsts, extents, wheels, pans, heap;
    for (int run = 0; run < o.runs; ++run) {
        std::unique_ptr<arx::desktop::DrawingView> early;
        if (!o.lateView)
            early = std::make_unique<arx::desktop::DrawingView>();
        std::wstring why;
        const Clock::time_point opening = Clock::now();
        if (arx::editor::openDrawing(arx::fromUtf8(o.drawing), why) != Acad::eOk) {
            std::fprintf(stderr, "view_bench: %s\n", arx::toUtf8(why).c_str());
            return 1;
        }
        opens.push_back(msSince(opening));

        std::unique_ptr<arx::desktop::DrawingView> late;
        if (o.lateView)
            late = std::make_unique<arx::desktop::DrawingView>();
        arx::desktop::DrawingView& view = o.lateView ? *late : *early;
        view.resize(o.width, o.height);
        QImage image(o.width, o.height, QImage::Format_ARGB32_Premultiplied);
        auto paint = [&] {
            const Clock::time_point start = Clock::now();
            view.render(&image);
            return msSince(start);
        };
        auto save = [&](const char* name) {
            if (!o.shot.empty() && run == 0)
                image.save(QString::fromStdString(o.shot + "-" + name + ".png"));
        };

        if (o.lateView) {
            auto inUse = [] {
                const struct mallinfo2 m = mallinfo2();
                return static_cast<double>(m.uordblks + m.hblkhd);
            };
            AcDbDatabase* db = acDocManagerPtr()->curDocument()->database();
            const double before = inUse();
            const Clock::time_point reading = Clock::now();
            arx::desktop::ViewIndex::of(db).prepare(db->tilemode() ? db->modelSpaceId() : db->paperSpaceId());
            reads.push_back(msSince(reading));
            heap.push_back((inUse() - before) / 1048576.0);
        }
        firsts.push_back(paint());
        save("first");
        const Clock::time_point whole = Clock::now();
        view.zoomExtents();
        const double extentsStep = msSince(whole);
        extents.push_back(extentsStep + paint());
        save("extents");

        // Wheel steps in, then out, about the middle and three other points.
        const double w = o.width, h = o.height;
        const double points[][2] = {{w / 2, h / 2}, {w * 0.2, h * 0.3}, {w * 0.8, h * 0.75}, {w * 0.6, h * 0.1}};
        for (const auto& at : points) {
            for (const double factor : {1.25, 0.8})
                for (int i = 0; i < o.steps; ++i) {
                    const Clock::time_point start = Clock::now();
                    view.zoomAbout(at[0], at[1], factor);
                    view.render(&image);
                    wheels.push_back(msSince(start));
                    if (factor > 1.0 && i + 1 == 8 && at[0] == w / 2)
                        save("in");
                }
        }
        // Pans at a middle zoom.
        view.zoomExtents();
        for (int i = 0; i < o.steps / 2; ++i)
            view.zoomAbout(w / 2, h / 2, 1.25);
        for (int i = 0; i < 2 * o.steps; ++i) {
            const Clock::time_point start = Clock::now();
            const double d = i < o.steps ? 40.0 : -40.0;
            if (arx::desktop::DrawingView::setCoreView(view.transform().panned(d, d / 2)))
                view.render(&image);
            pans.push_back(msSince(start));
        }

        if (arx::editor::closeDocument(acDocManagerPtr()->curDocument()) != Acad::eOk)
            std::fprintf(stderr, "view_bench: the drawing did not close\n");
    }
    std::printf("%s at %dx%d\n", o.drawing.c_str(), o.width, o.height);
    print("open", opens);
    print("first paint", firsts);
    print("extents (scan + paint)", extents);
    print("wheel step", wheels);
    print("pan", pans);
    if (o.lateView) {
        print("index read", reads);
        std::printf("%-22s median %8.2f MiB\n", "index heap", median(heap));
    }
    arx::editor::shutdown();
    return 0;
}
