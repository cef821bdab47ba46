// Opening and saving drawings that go wrong: each failure is one line the
// person can act on, whatever the file is called, and the editor goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "arx/docman.h"
#include "base/utf8.h"
#include "dxf/dxf.h"
#include "editor/editorsys.h"
#include "support/failingio.h"
#include "support/scriptedfrontend.h"

namespace fs = std::filesystem;

namespace {

class DrawingFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        arx::editor::start();
        folder = fs::temp_directory_path() / ("arx_drawingfiles_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        arx::setDxfSaveIo(nullptr);
        arx::editor::shutdown();
        fs::remove_all(folder);
    }

    // The path of `name` (UTF-8) in the test's folder, as the editor takes it.
    std::wstring at(const std::string& name) const { return arx::fromUtf8((folder / name).native()); }

    arx::test::ScriptedFrontEnd frontEnd;
    fs::path folder;
};

struct Case {
    const char* what;
    std::function<void(const fs::path&)> setUp; // makes the files the case needs
    bool save;                                  // saveas `name`; else open it
    const char* name;
    int failAt;      // the save's file operation that fails, -1: none (0 writes the new file, 1 gives it the
                     // old one's mode, 2 copies the old one for the backup)
    int error;       // and its errno
    bool succeeds;   // the open or save is carried out
    const char* why; // what the person is told ({} is the folder); empty: nothing
};

void makeFile(const fs::path& path, const std::string& text = "0\nEOF\n") { std::ofstream(path) << text; }

const Case kCases[] = {
    {"a missing file", nullptr, false, "site.dxf", -1, 0, false, "no such file: '{}/site.dxf'"},
    {"a missing file of a Chinese name", nullptr, false, "缺失.dxf", -1, 0, false, "no such file: '{}/缺失.dxf'"},
    {"a folder of a Chinese name", [](const fs::path& f) { fs::create_directory(f / "图纸"); }, false, "图纸", -1, 0,
     false, "'{}/图纸' is a folder, not a drawing"},
    {"a FIFO, which would wait for a writer", [](const fs::path& f) { ::mkfifo((f / "管道.dxf").c_str(), 0600); },
     false, "管道.dxf", -1, 0, false, "'{}/管道.dxf' is not a regular file, not a drawing"},
    {"saving into a missing folder", nullptr, true, "无此目录/图.dxf", -1, 0, false,
     "cannot save '{}/无此目录/图.dxf': the new file could not be written (the folder does not exist)"},
    {"saving over a folder", [](const fs::path& f) { fs::create_directory(f / "图纸.dxf"); }, true, "图纸.dxf", -1, 0,
     false, "cannot save '{}/图纸.dxf': a folder has that name"},
    {"saving over a FIFO", [](const fs::path& f) { ::mkfifo((f / "管道.dxf").c_str(), 0600); }, true, "管道.dxf", -1, 0,
     false, "cannot save '{}/管道.dxf': it is not a regular file"},
    {"a full disk at the write", nullptr, true, "图.dxf", 0, ENOSPC, false,
     "cannot save '{}/图.dxf': the new file could not be written (the disk is full)"},
    {"a full disk at the backup, seen as an I/O error", [](const fs::path& f) { makeFile(f / "图.dxf"); }, true,
     "图.dxf", 2, EIO, false,
     "cannot save '{}/图.dxf': the backup could not be made (the disk could not be written: it may be full, removed "
     "or failing)"},
    {"a folder where the backup goes",
     [](const fs::path& f) {
         makeFile(f / "图.dxf");
         fs::create_directory(f / "图.dxf.bak");
     },
     true, "图.dxf", -1, 0, true,
     "saved '{}/图.dxf', but the backup '{}/图.dxf.bak' could not be kept (a folder has that name)"},
};

std::wstring expected(const char* why, const fs::path& folder)
{
    std::string text = why;
    for (std::size_t at; (at = text.find("{}")) != std::string::npos;)
        text.replace(at, 2, folder.native());
    return arx::fromUtf8(text);
}

TEST_F(DrawingFiles, EachFailureIsOneLineWhateverTheName)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (c.setUp)
            c.setUp(folder);
        std::unique_ptr<arx::test::FailingIo> io;
        if (c.failAt >= 0) {
            io = std::make_unique<arx::test::FailingIo>(c.failAt, c.error);
            arx::setDxfSaveIo(io.get());
        }
        frontEnd.printed.clear();
        std::wstring why;
        Acad::ErrorStatus es = Acad::eOk;
        if (c.save)
            es = arx::editor::saveDrawing(arx::editor::newDocument(), at(c.name), why);
        else
            es = arx::editor::openDrawing(at(c.name), why);
        arx::setDxfSaveIo(nullptr);
        EXPECT_EQ(es == Acad::eOk, c.succeeds);
        const std::wstring told = c.succeeds ? frontEnd.printed : why;
        EXPECT_NE(told.find(expected(c.why, folder)), std::wstring::npos) << arx::toUtf8(told);
        if (!c.succeeds) {
            EXPECT_EQ(why.find(L'\n'), std::wstring::npos) << arx::toUtf8(why);
        }
    }
}

} // namespace
