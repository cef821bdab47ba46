// arxhost: the CAD editor that loads ObjectARX-style modules.
//
//   arxhost --headless [--script FILE] [--transcript FILE] [DRAWING ...]
// opens the drawings (a new one when none is given), loads the modules
// registered to load at start-up, then runs the script (standard input when
// no script is given) and writes the transcript to standard output. The exit
// status is 1 when any line could not be carried out, 2 for a bad command
// line.
//
//   arxhost [--transcript FILE] [DRAWING ...]
// runs the same in a desktop window: the desktop front end, a library of its
// own (libarxdesktop.so beside the program) loaded only then, so that
// headless runs never load Qt. Without a display it says so and exits with 2.
//
// --transcript FILE writes the core's events alone (transcript/transcript.h)
// to FILE in either front end, so that a desktop run and a headless run of
// the same steps can be compared; a FILE that cannot be written ends the
// program with 2 before anything runs.
//
//   arxhost batch ...     the main job over many drawings (docs/batch.md)
//   arxhost preview [--headless] EXPORT.json [DRAWING]
// an export's features and findings: printed with --headless, otherwise
// drawn in the desktop window over the drawing (a new one when none is
// given), with the same rule for a missing display as above.
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "automation/automation.h"
#include "base/tr.h"
#include "base/utf8.h"
#include "batch/batch.h"
#include "batch/preview.h"
#include "db/access.h"
#include "editor/editorsys.h"
#include "headless/headless.h"
#include "transcript/transcript.h"
#include "win/winsys.h"

namespace {

int usage()
{
    std::cerr << arx::toUtf8(arx::tr(L"usage: arxhost [--headless [--script FILE]] [--transcript FILE] [DRAWING ...]\n"
                                     L"       arxhost batch [OPTIONS] DRAWING|FOLDER ...   (arxhost batch --help)\n"
                                     L"       arxhost preview [--headless] EXPORT.json [DRAWING]"))
              << "\n";
    return 2;
}

// Opens a drawing named on the command line; false with `why` set when it
// does not open. Nothing it throws ends the host.
bool openCommandLineDrawing(const std::string& name, std::wstring& why)
{
    if (const std::size_t bad = arx::firstInvalidUtf8(name); bad != std::string::npos) {
        why = arx::tr(L"the name is not UTF-8 (byte %1)", {std::to_wstring(bad + 1)});
        return false;
    }
    try {
        std::error_code ec;
        const std::filesystem::path path = std::filesystem::absolute(name, ec);
        if (ec) {
            why = arx::fromUtf8(ec.message());
            return false;
        }
        return arx::editor::openDrawing(arx::fromUtf8(path.native()), why) == Acad::eOk;
    } catch (const std::exception& e) {
        why = arx::tr(L"fault of the host: %1", {arx::fromUtf8(e.what())});
    } catch (...) {
        why = arx::tr(L"fault of the host: an unknown exception");
    }
    return false;
}

bool set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The desktop front end's entry points (desktop/desktop.h).
struct Desktop {
    void* handle = nullptr;
    arx::FrontEnd* (*create)(int*, char**) = nullptr;
    int (*run)(arx::FrontEnd*) = nullptr;
    void (*destroy)(arx::FrontEnd*) = nullptr;
    void (*preview)(arx::FrontEnd*, const char*) = nullptr; // desktop/exportpreview.h
    void (*setTranscript)(arx::FrontEnd*, arx::Transcript*) = nullptr;
};

bool loadDesktop(Desktop& desktop)
{
    const std::string path = arx::toUtf8(arx::headless::programFolder()) + "/libarxdesktop.so";
    desktop.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (desktop.handle == nullptr) {
        const char* error = ::dlerror();
        std::cerr << "arxhost: "
                  << arx::toUtf8(arx::tr(L"cannot load the desktop front end: %1", {arx::fromUtf8(error ? error : "")}))
                  << "\n";
        return false;
    }
    desktop.create = reinterpret_cast<arx::FrontEnd* (*)(int*, char**)>(::dlsym(desktop.handle, "arxDesktopCreate"));
    desktop.run = reinterpret_cast<int (*)(arx::FrontEnd*)>(::dlsym(desktop.handle, "arxDesktopRun"));
    desktop.destroy = reinterpret_cast<void (*)(arx::FrontEnd*)>(::dlsym(desktop.handle, "arxDesktopDestroy"));
    desktop.preview =
        reinterpret_cast<void (*)(arx::FrontEnd*, const char*)>(::dlsym(desktop.handle, "arxDesktopPreview"));
    desktop.setTranscript = reinterpret_cast<void (*)(arx::FrontEnd*, arx::Transcript*)>(
        ::dlsym(desktop.handle, "arxDesktopSetTranscript"));
    if (desktop.create == nullptr || desktop.run == nullptr || desktop.destroy == nullptr || desktop.preview == nullptr
        || desktop.setTranscript == nullptr) {
        std::cerr << "arxhost: " << arx::toUtf8(arx::tr(L"%1 is not the desktop front end", {arx::fromUtf8(path)}))
                  << "\n";
        return false;
    }
    return true;
}

// Opens the drawings, a new one when none opened, and the start-up modules;
// answers how many of these failed.
int openStartupDrawings(arx::FrontEnd& frontEnd, const std::vector<std::string>& drawings)
{
    int failures = 0;
    for (const std::string& d : drawings) {
        std::wstring why;
        if (!openCommandLineDrawing(d, why)) {
            frontEnd.reportError(arx::tr(L"cannot open %1: %2", {arx::fromUtf8(d), why}));
            ++failures;
        }
    }
    if (acDocManagerPtr()->documentCount() == 0)
        arx::editor::newDocument();
    for (const std::wstring& why : arx::editor::loadStartupModules()) {
        frontEnd.reportError(arx::tr(L"start-up: %1", {why}));
        ++failures;
    }
    return failures;
}

void shutDown()
{
    // The drawings' objects are left to the end of the process: freeing
    // them one by one would only cost time.
    arx::db::DatabaseAccess::keepObjectsUntilExit();
    arx::editor::shutdown();
    arx::automation::shutdown();
    arx::win::pumpMessages();
    arx::setFrontEnd(nullptr);
}

// Ends the file of --transcript; false, said on standard error, when what
// was written did not all reach it.
bool finishTranscript(arx::Transcript* transcript, const std::string& path)
{
    if (transcript == nullptr || transcript->finish())
        return true;
    std::cerr << "arxhost: "
              << arx::toUtf8(arx::tr(L"cannot write the transcript %1: it is not complete", {arx::fromUtf8(path)}))
              << "\n";
    return false;
}

// The desktop run: the same start as a headless one, then the window until
// it is closed; with `exportFile` the window opens with that export's preview.
int runDesktop(int argc, char** argv, const std::vector<std::string>& drawings, arx::Transcript* transcript,
               const std::string& transcriptPath, const std::string& exportFile = {})
{
    // Qt picks its platform from these; with none of them there is no
    // screen to open the window on.
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM")) {
        std::cerr << "arxhost: "
                  << arx::toUtf8(arx::tr(L"no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not "
                                         L"set); run with --headless to use the host without one"))
                  << "\n";
        return 2;
    }
    Desktop desktop;
    if (!loadDesktop(desktop))
        return 2;
    arx::FrontEnd* frontEnd = desktop.create(&argc, argv);
    desktop.setTranscript(frontEnd, transcript);
    arx::setFrontEnd(frontEnd);
    arx::editor::start();
    (void)openStartupDrawings(*frontEnd, drawings);
    if (!exportFile.empty())
        desktop.preview(frontEnd, exportFile.c_str());
    int status = desktop.run(frontEnd);
    shutDown();
    desktop.destroy(frontEnd);
    if (!finishTranscript(transcript, transcriptPath) && status == 0)
        status = 1;
    // The library stays loaded: Qt's own clean-up at exit runs from it.
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // The language of the host's own texts, chosen once from the locale's
    // variables; numbers and files never depend on it.
    arx::setLanguage(arx::languageOf(arx::localeVariables()));
    // The subcommands, each with its own command line.
    if (argc > 1 && std::string(argv[1]) == "batch")
        return arx::batch::runBatchCommand(argc - 1, argv + 1, std::cout, std::cerr);
    if (argc > 1 && std::string(argv[1]) == "preview") {
        arx::batch::PreviewArguments args;
        std::string why;
        if (!arx::batch::readPreviewArguments(argc - 1, argv + 1, args, why) || args.help || args.headless)
            return arx::batch::runPreviewCommand(argc - 1, argv + 1, std::cout, std::cerr);
        std::vector<std::string> drawings;
        if (!args.drawing.empty())
            drawings.push_back(args.drawing);
        return runDesktop(argc, argv, drawings, nullptr, {}, args.exportFile);
    }
    bool headless = false;
    std::string script;
    std::string transcriptPath;
    std::vector<std::string> drawings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--headless")
            headless = true;
        else if (arg == "--script" && i + 1 < argc)
            script = argv[++i];
        else if (arg == "--transcript" && i + 1 < argc)
            transcriptPath = argv[++i];
        else if (arg == "--help" || arg == "-h")
            return usage(), 0;
        else if (!arg.empty() && arg[0] == '-' && arg != "-")
            return usage();
        else
            drawings.push_back(arg);
    }
    // Opened before anything runs: a run whose transcript cannot be kept
    // is not started.
    std::unique_ptr<arx::Transcript> transcript;
    if (!transcriptPath.empty()) {
        std::string why;
        transcript = arx::Transcript::toFile(transcriptPath, why);
        if (transcript == nullptr) {
            std::cerr << "arxhost: " << why << "\n";
            return 2;
        }
    }
    if (!headless)
        return runDesktop(argc, argv, drawings, transcript.get(), transcriptPath);

    // Names go into the host's wide strings as UTF-8; one that is not UTF-8
    // would name another file there, so it is refused.
    if (arx::firstInvalidUtf8(script) != std::string::npos) {
        std::cerr << "arxhost: " << arx::toUtf8(arx::tr(L"the script's name %1 is not UTF-8", {arx::fromUtf8(script)}))
                  << "\n";
        return 2;
    }

    std::ifstream file;
    arx::headless::HeadlessFrontEnd frontEnd(std::cout);
    if (!script.empty() && script != "-") {
        std::error_code ec;
        // A folder opens as a stream that reads nothing: a run of no lines.
        if (!std::filesystem::is_directory(script, ec))
            file.open(script, std::ios::binary);
        if (!file.is_open()) {
            std::cerr << "arxhost: " << arx::toUtf8(arx::tr(L"cannot read the script %1", {arx::fromUtf8(script)}))
                      << "\n";
            return 2;
        }
        const auto folder = std::filesystem::absolute(script, ec).parent_path().lexically_normal();
        if (ec) {
            std::cerr << "arxhost: "
                      << arx::toUtf8(arx::tr(L"cannot read the script %1: %2",
                                             {arx::fromUtf8(script), arx::fromUtf8(ec.message())}))
                      << "\n";
            return 2;
        }
        frontEnd.addInput(file, arx::fromUtf8(std::filesystem::path(script).filename().string()),
                          arx::fromUtf8(folder.string()));
    } else {
        std::error_code ec;
        frontEnd.addInput(std::cin, L"stdin", arx::fromUtf8(std::filesystem::current_path(ec).native()));
    }

    frontEnd.setCoreTranscript(transcript.get());
    arx::setFrontEnd(&frontEnd);
    arx::editor::start();

    const int failures = openStartupDrawings(frontEnd, drawings);
    int status = frontEnd.run();
    shutDown();
    if (failures > 0 || frontEnd.errorCount() > 0 || !finishTranscript(transcript.get(), transcriptPath))
        status = 1;
    return status;
}
