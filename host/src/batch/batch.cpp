// `arxhost batch`: options, the drawings, one host process per drawing, the
// export names, the summary and the report.
#include "batch/batch.h"

#include <cjson/cJSON.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/tr.h"
#include "base/utf8.h"
#include "hostsession.h"
#include "projects.h"

namespace fs = std::filesystem;

namespace arx::batch {

namespace {

// The person reads the usage, the complaints about the command line, the
// progress and the summary in the host's language; the report's keys and
// values and the drawings' failure reasons stay English (programs read them).
std::wstring w(const std::string& s) { return arx::fromUtf8(s); }

// The building and basement names are also searched for in the dialogs' messages, and all three
// serve as table headings and report keys, so a change here reaches the report's readers.
constexpr const char* kBoundaryLayer = "PREDLINE";
constexpr const char* kBuildingLayer = "MNMRLINE";
constexpr const char* kBasementLayer = "UNDERGROUNGOUTDOORCOMTOURLINE";
// The longest file name the file system takes, in bytes.
constexpr std::size_t kNameBytes = 255;

// `code` and `name` are optional so that an empty value differs from none: an empty --name without
// --code is still refused. `jobs` at 0 means one per hardware thread.
struct Options {
    std::vector<std::string> inputs;
    bool recursive = false;
    std::string out;
    std::string projects;
    std::optional<std::string> code;
    std::optional<std::string> name;
    bool save = false;
    unsigned jobs = 0;
    std::string report;
};

// One drawing's outcome. A single worker fills it; placeExports then completes it once the workers
// are done. A count of -1 means the job never got as far as counting.
struct Result {
    fs::path path;       // absolute
    std::string drawing; // as shown
    int boundaries = -1;
    int buildings = -1;
    int basements = -1;
    int unnamed = 0;
    std::vector<std::string> warnings;
    // Empty means success so far, and the later steps go by that: a drawing with a failure here is
    // not given an export name, and makes the exit status 1.
    std::string failure;
    std::string proposed; // the export's proposed file name
    std::string temp;     // where the export was written
    // Set by placeExports, and cleared again if the file cannot be put in the out folder.
    std::string exportFile;
    bool clash = false;
    bool saved = false;
};

void usage(std::ostream& err)
{
    err << arx::trUtf8(
        L"usage: arxhost batch --out FOLDER [-r] [--projects FILE | --code CODE [--name NAME]] [--save]\n"
        L"                     [--jobs N] [--report FILE] DRAWING|FOLDER...")
        << "\n";
}

// Answers false once the complaint is written; the caller adds the usage. Asking for help returns
// at once, before the checks for required options, so it works without --out.
bool parseOptions(int argc, char** argv, Options& o, std::ostream& err, bool& help)
{
    help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as it stands, even one that starts with a dash, and moves `i`
        // past it.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                err << "arxhost batch: " << arx::trUtf8(L"%1 needs a value", {w(a)}) << "\n";
                return false;
            }
            into = argv[++i];
            return true;
        };
        std::string v;
        if (a == "-h" || a == "--help") {
            help = true;
            return true;
        } else if (a == "-r" || a == "--recursive") {
            o.recursive = true;
        } else if (a == "--save") {
            o.save = true;
        } else if (a == "--out") {
            if (!value(o.out))
                return false;
        } else if (a == "--projects") {
            if (!value(o.projects))
                return false;
        } else if (a == "--code") {
            if (!value(v))
                return false;
            o.code = v;
        } else if (a == "--name") {
            if (!value(v))
                return false;
            o.name = v;
        } else if (a == "--report") {
            if (!value(o.report))
                return false;
        } else if (a == "--jobs" || a == "-j") {
            if (!value(v))
                return false;
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            // The whole value must be a number, so "4x" is refused. A number too large for long
            // comes back as the largest long and falls to the upper limit.
            if (v.empty() || *end != '\0' || n < 1 || n > 1024) {
                err << "arxhost batch: " << arx::trUtf8(L"--jobs takes a number from 1 to 1024, not %1", {w(v)})
                    << "\n";
                return false;
            }
            o.jobs = static_cast<unsigned>(n);
        } else if (!a.empty() && a[0] == '-') {
            // A drawing whose name starts with a dash has to be given with a folder, as in
            // "./-a.dxf".
            err << "arxhost batch: " << arx::trUtf8(L"unknown option %1", {w(a)}) << "\n";
            return false;
        } else {
            o.inputs.push_back(a);
        }
    }
    if (o.out.empty()) {
        err << "arxhost batch: " << arx::trUtf8(L"--out FOLDER is needed") << "\n";
        return false;
    }
    if (o.inputs.empty()) {
        err << "arxhost batch: " << arx::trUtf8(L"no drawing or folder given") << "\n";
        return false;
    }
    if (!o.projects.empty() && (o.code || o.name)) {
        err << "arxhost batch: " << arx::trUtf8(L"--projects and --code/--name exclude each other") << "\n";
        return false;
    }
    if (o.name && !o.code) {
        err << "arxhost batch: " << arx::trUtf8(L"--name needs --code") << "\n";
        return false;
    }
    const std::string code = o.code.value_or(std::string());
    const std::string name = o.name.value_or(std::string());
    // The inputs are not checked here: runBatchCommand checks each drawing's path, so one bad name
    // fails that drawing and not the whole run.
    for (const std::string* s : std::initializer_list<const std::string*>{&o.out, &o.projects, &o.report, &code, &name})
        if (firstInvalidUtf8(*s) != std::string::npos) {
            err << "arxhost batch: " << arx::trUtf8(L"%1 is not UTF-8", {w(*s)}) << "\n";
            return false;
        }
    return true;
}

bool isDrawingFile(const fs::path& p)
{
    std::string ext = p.extension().string();
    // Lower case first, so "PLAN.DXF" counts too. The unsigned char keeps bytes above 0x7F from
    // reaching tolower as negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".dxf";
}

// The drawings the inputs name: a file as given, a folder's *.dxf sorted by
// path. A name that is neither is kept: it fails as a drawing that does not
// open.
std::vector<fs::path> collectDrawings(const Options& o)
{
    std::vector<fs::path> found;
    for (const std::string& input : o.inputs) {
        std::error_code ec;
        // Made absolute and normal so that "a/../x.dxf" and "x.dxf" compare equal when repeats are
        // dropped below. Links are not resolved.
        const fs::path p = fs::absolute(input, ec).lexically_normal();
        if (!fs::is_directory(p, ec)) {
            found.push_back(p);
            continue;
        }
        std::vector<fs::path> here;
        auto take = [&](const fs::directory_entry& e) {
            // A separate error code: `ec` steers the walk, and a single entry that cannot be
            // examined must not end it.
            std::error_code fec;
            if (e.is_regular_file(fec) && isDrawingFile(e.path()))
                here.push_back(e.path().lexically_normal());
        };
        if (o.recursive) {
            for (auto it = fs::recursive_directory_iterator(p, fs::directory_options::skip_permission_denied, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
                take(*it);
        } else {
            for (auto it = fs::directory_iterator(p, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
                take(*it);
        }
        // Directory order is unspecified; sorting makes the run repeatable. Only this folder's
        // files are sorted, so the inputs keep their command-line order.
        std::sort(here.begin(), here.end());
        found.insert(found.end(), here.begin(), here.end());
    }
    // A drawing named twice is worked once.
    std::vector<fs::path> unique;
    // The first mention keeps its place, so the order of the results follows the inputs.
    for (const fs::path& p : found)
        if (std::find(unique.begin(), unique.end(), p) == unique.end())
            unique.push_back(p);
    return unique;
}

// Under the current folder the relative path is shown, elsewhere the absolute one. From /a,
// /a/b/x.dxf shows as b/x.dxf, while /c/x.dxf would start with ".." and stays whole.
std::string displayName(const fs::path& p)
{
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    const fs::path rel = p.lexically_relative(cwd);
    if (!ec && !rel.empty() && *rel.begin() != "..")
        return rel.string();
    return p.string();
}

// Paths, codes and names are put into one-line commands for the host, so runBatchCommand refuses
// those that hold a break before a job starts.
bool holdsLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

struct Project {
    std::optional<std::string> code; // none: the drawing's store
    std::string name;
};

// Works one drawing through the module in a process of its own.
class DrawingJob {
public:
    // Everything is held by reference, so the options, both strings and the result must outlive
    // the job.
    DrawingJob(const Options& options, const std::string& program, const std::string& work, Result& result)
        : m_options(options), m_program(program), m_work(work), m_r(result)
    {}

    // Starts the host, runs the steps and ends the host. work() answers false only when the host
    // stopped taking lines; a step that fails in the ordinary way sets the failure itself and
    // answers true.
    void run(const Project& project, std::size_t index)
    {
        // A folder for each index, so hosts running side by side do not share a configuration.
        const std::string config = m_work + "/config" + std::to_string(index);
        std::error_code ec;
        fs::create_directories(config, ec);
        std::string why;
        if (!m_host.start(m_program, config, why)) {
            m_r.failure = "the host did not start: " + why;
            return;
        }
        // A reason already recorded is kept, since it says more than the host's end does.
        if (!work(project, index) && m_r.failure.empty())
            m_r.failure = m_host.timedOut() ? "the host stopped answering and was ended"
                                            : "the host ended before the job was done";
        const int status = m_host.finish();
        // By the shell's convention a status above 128 is 128 plus the signal: 139 reads as signal
        // 11.
        if (status >= 128 && m_r.failure.empty())
            m_r.failure = "the host ended with signal " + std::to_string(status - 128);
    }

private:
    bool send(const std::string& line) { return m_host.send(line, m_lines); }

    // Sends a line, then answers every message box it brings up (OK, or Yes
    // where it asks); the boxes' texts are kept in m_boxes.
    bool sendAnswering(const std::string& line)
    {
        if (!send(line))
            return false;
        // Gathers the lines of the command and of each answer, because messageBoxes has to see the
        // whole exchange to tell whether a box is still open.
        std::vector<std::string> all = m_lines;
        // A box that comes back every time it is answered ends the job.
        for (int answers = 0; answers < 16; ++answers) {
            const Boxes b = messageBoxes(all);
            if (!b.open)
                break;
            if (!send(b.offersYes ? "answer Yes" : "answer OK"))
                return false;
            all.insert(all.end(), m_lines.begin(), m_lines.end());
        }
        m_boxes = messageBoxes(all).texts;
        // The callers then read the whole exchange from m_lines, not just the reply to the last
        // answer.
        m_lines = std::move(all);
        return true;
    }

    // The texts end up in a table row and a progress line, so a message of several lines is joined
    // with spaces.
    static std::string oneLine(std::string text)
    {
        for (char& c : text)
            if (c == '\n')
                c = ' ';
        return text;
    }

    // Takes the drawing through load, open, project dialog, building dialog, export and save, in
    // that order. A bad boundary or code does not stop it, so that the report still gets its
    // counts; the reason is chosen near the end.
    bool work(const Project& project, std::size_t index)
    {
        if (!send("load ${BIN}/vora2018.arx"))
            return false;
        if (const std::string why = failureOf(m_lines); !why.empty()) {
            m_r.failure = "the module does not load: " + why;
            return true;
        }
        if (!send("open " + HostSession::quote(m_r.path.string())))
            return false;
        if (const std::string why = failureOf(m_lines); !why.empty()) {
            m_r.failure = "does not open: " + why;
            return true;
        }

        // The project dialog: code and name, identify on PREDLINE, save.
        if (!sendAnswering("command voraProject"))
            return false;
        // Any message at this point ends the drawing, as the steps below work on the dialog's
        // fields and lists.
        if (!m_boxes.empty()) {
            m_r.failure = oneLine(m_boxes.front());
            return true;
        }
        if (!send("show"))
            return false;
        // The rows the drawing already had. Identify's new rows come after them, so only rows from
        // this index on are checked for a made-up name.
        const std::size_t storedRows = listRows(m_lines, 1011, 2).size();
        std::string code;
        std::string name;
        if (project.code) {
            code = *project.code;
            name = project.name;
            if (!send("type 1003 " + HostSession::quote(code)) || !send("type 1004 " + HostSession::quote(name)))
                return false;
        } else {
            // Both fields are read from the lines of the "show" above, so no other line may be
            // sent in between.
            code = editText(m_lines, 1003);
            name = editText(m_lines, 1004);
        }
        if (!sendAnswering("press 1017"))
            return false;
        // Only noted for now: the building step still runs and fills its counts.
        std::string boundaryFailure;
        if (!m_boxes.empty())
            boundaryFailure = "no planning boundary: " + oneLine(m_boxes.front());
        if (!send("show"))
            return false;
        const auto boundaries = listRows(m_lines, 1011, 2);
        m_r.boundaries = static_cast<int>(boundaries.size());
        // Identify names an outline without a name text after its row.
        for (std::size_t row = storedRows; row < boundaries.size(); ++row)
            if (boundaries[row][0] == "范围线" + std::to_string(row + 1))
                ++m_r.unnamed;
        if (!sendAnswering("press 1"))
            return false;
        std::string codeFailure;
        // The dialog stays open with a message: the code refused, or the
        // project not written ("保存失败").
        if (!m_boxes.empty()) {
            if (m_boxes.front() == "保存失败")
                codeFailure = "the project was not saved: " + m_boxes.front();
            else
                codeFailure = "bad code \"" + code + "\": " + oneLine(m_boxes.front());
            // Leaves the dialog so that the building step can go on and give its counts although
            // the project was refused.
            if (!send("escape"))
                return false;
        }

        // The building dialog: auto-identify on the other two layers, save.
        if (!sendAnswering("post voraWnd voraCommand 2"))
            return false;
        if (!sendAnswering("press 1016"))
            return false;
        // The dialog's messages for a layer that is missing or gave nothing.
        std::string buildingLayerNote;
        std::string basementLayerNote;
        // Each message is matched by its text and the layer name within it; others are passed
        // over. m_boxes holds only what the last sendAnswering brought up.
        for (const std::string& text : m_boxes) {
            const bool missing = text.find("图层不存在") != std::string::npos;
            if (missing && text.find(kBuildingLayer) != std::string::npos)
                buildingLayerNote = std::string("no layer ") + kBuildingLayer;
            else if (missing && text.find(kBasementLayer) != std::string::npos)
                basementLayerNote = std::string("no layer ") + kBasementLayer;
            else if (text.starts_with("未识别到建筑单体范围线"))
                buildingLayerNote = std::string("nothing recognised on ") + kBuildingLayer;
            else if (text.starts_with("未识别到地下室范围线"))
                basementLayerNote = std::string("nothing recognised on ") + kBasementLayer;
        }
        if (!send("show"))
            return false;
        // From -1 to 0: from here on the report shows a number, even when the list turns out
        // empty.
        m_r.buildings = 0;
        m_r.basements = 0;
        // The first column is the name, the second the kind. A row of neither kind is not counted
        // as an outline but can still count as unnamed.
        for (const auto& row : listRows(m_lines, 1001, 3)) {
            if (row[1] == "建筑单体")
                ++m_r.buildings;
            else if (row[1] == "地下室")
                ++m_r.basements;
            if (row[0].empty() || row[0] == "未命名")
                ++m_r.unnamed;
        }
        if (!sendAnswering("press 1008"))
            return false;
        std::string listFailure;
        // Any message other than the success text is a failure; with several, the last is kept.
        for (const std::string& text : m_boxes)
            if (text != "保存成功")
                listFailure = "the building list was not saved: " + oneLine(text);
        if (!send("press 2"))
            return false;

        // A layer that gave nothing is worth a warning only if the other gave something: 3
        // buildings and no basement layer warns and still exports. With neither, the failure below
        // covers it.
        if (m_r.basements > 0 && !buildingLayerNote.empty())
            m_r.warnings.push_back(buildingLayerNote);
        if (m_r.buildings > 0 && !basementLayerNote.empty())
            m_r.warnings.push_back(basementLayerNote);

        // One reason is reported, the first that applies in this order; the refused code or
        // unsaved project leads.
        if (!codeFailure.empty())
            m_r.failure = codeFailure;
        else if (!boundaryFailure.empty())
            m_r.failure = boundaryFailure;
        else if (m_r.buildings + m_r.basements == 0)
            m_r.failure = "no building or basement on MNMRLINE or UNDERGROUNGOUTDOORCOMTOURLINE";
        else if (m_r.unnamed > 0)
            m_r.failure = std::to_string(m_r.unnamed) + " outline(s) without a name";
        else if (!listFailure.empty())
            m_r.failure = listFailure;

        if (m_r.failure.empty()) {
            // Named by index, so jobs running side by side in the one working folder do not meet.
            m_r.temp = m_work + "/" + std::to_string(index) + ".json";
            if (!exportProject())
                return false;
        }
        // Depends on the project having been accepted, not on the export: a drawing that failed
        // for an unnamed outline is still saved.
        if (m_options.save && codeFailure.empty()) {
            if (!send("save"))
                return false;
            // A failed save is a warning only, so the drawing can still count as exported.
            if (const std::string why = failureOf(m_lines); !why.empty())
                m_r.warnings.push_back("not saved: " + why);
            else
                m_r.saved = true;
        }
        return true;
    }

    // The tool pane's "生成数据包": confirmed, saved to the job's own file.
    bool exportProject()
    {
        // Asks for the export, confirms it, reads the proposed name and then saves elsewhere. As
        // in work(), false means the host is gone, while a refused export sets the failure and
        // answers true.
        if (!send("post voraWnd voraCommand 4"))
            return false;
        if (!messageBoxes(m_lines).open) {
            m_r.failure = "the export did not start";
            return true;
        }
        if (!send("answer Yes"))
            return false;
        static const std::string kHead = "+ save file \"";
        static const std::string kTail = "\" filter \"";
        for (const std::string& l : m_lines) {
            // Matches only at the start of the line.
            if (l.rfind(kHead, 0) != 0)
                continue;
            // The name lies between the two marks, so a line + save file "a.json" filter "..."
            // gives a.json. The last tail mark is taken; without one, the rest of the line is the
            // name.
            const std::size_t tail = l.rfind(kTail);
            m_r.proposed = l.substr(kHead.size(), tail == std::string::npos ? std::string::npos : tail - kHead.size());
        }
        if (m_r.proposed.empty()) {
            const Boxes b = messageBoxes(m_lines);
            m_r.failure = b.texts.empty() ? "the export offered no file" : oneLine(b.texts.front());
            // An open box is answered so that the host is not left waiting on it when the job goes
            // on to save.
            return b.open ? send("answer OK") : true;
        }
        // The proposed name is not used for the file yet: names can clash between drawings, and
        // placeExports settles that when all are known.
        if (!sendAnswering("savefile " + HostSession::quote(m_r.temp)))
            return false;
        // Only the success message counts as an export; otherwise the first message, or the lack
        // of one, becomes the failure.
        if (std::find(m_boxes.begin(), m_boxes.end(), "导出成功") == m_boxes.end())
            m_r.failure = m_boxes.empty() ? "the export wrote nothing" : oneLine(m_boxes.front());
        return true;
    }

    const Options& m_options;
    const std::string& m_program;
    const std::string& m_work;
    Result& m_r;
    HostSession m_host;
    std::vector<std::string> m_lines;
    std::vector<std::string> m_boxes;
};

// Cuts UTF-8 text to at most `bytes` bytes, at a whole character.
std::string cutUtf8(const std::string& s, std::size_t bytes)
{
    if (s.size() <= bytes)
        return s;
    // s[n] is the first byte to be dropped. If it is a continuation byte the cut would split a
    // character, so it moves back: two three-byte characters cut to 4 bytes leave 3.
    std::size_t n = bytes;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return s.substr(0, n);
}

} // namespace

// Makes one file name out of the proposed name with `extra` put before the extension: "a.json"
// with "_b" gives "a_b.json".
std::string safeExportName(const std::string& proposed, const std::string& extra)
{
    std::string s = proposed;
    for (char& c : s) {
        const auto u = static_cast<unsigned char>(c);
        // Separators and control characters become underscores, so the name cannot lead into
        // another folder. Bytes from 0x80 up are left alone, which keeps UTF-8 whole.
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F)
            c = '_';
    }
    std::string ext;
    // Taken off before any cutting, so a long name loses the end of its stem and not its
    // extension.
    if (s.size() >= 5 && s.compare(s.size() - 5, 5, ".json") == 0) {
        ext = ".json";
        s.resize(s.size() - 5);
    }
    std::string tail = extra;
    for (char& c : tail) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F)
            c = '_';
    }
    const std::size_t fixed = ext.size() + tail.size();
    if (fixed >= kNameBytes)
        tail = cutUtf8(tail, kNameBytes / 2);
    // The proposed stem gives way to the limit: with ".json" and a 7-byte extra it may have 243
    // bytes.
    s = cutUtf8(s, kNameBytes - ext.size() - tail.size());
    // A proposal of just ".json" leaves nothing in front and becomes "_.json".
    if (s.empty() && tail.empty())
        s = "_";
    return s + tail + ext;
}

namespace {

// Counts terminal columns, not bytes or characters: East Asian wide ranges take two, so "图a" is 3.
// The table's columns line up only if they are padded by this.
int displayWidth(const std::string& s)
{
    int w = 0;
    const std::wstring t = fromUtf8(s);
    for (const wchar_t c : t)
        w += (c >= 0x1100
              && (c <= 0x115F || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
                  || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
                  || (c >= 0xFFE0 && c <= 0xFFE6)))
                 ? 2
                 : 1;
    return w;
}

// -1 marks a count that was never reached and is shown as a dash, to tell it from a true 0.
std::string count(int n) { return n < 0 ? "-" : std::to_string(n); }

void printSummary(const std::vector<Result>& results, std::ostream& out)
{
    std::vector<std::vector<std::string>> table;
    table.push_back({arx::trUtf8(L"drawing"), kBoundaryLayer, kBuildingLayer, kBasementLayer, arx::trUtf8(L"unnamed"),
                     arx::trUtf8(L"export")});
    // `unnamed` starts at 0, not -1, so the boundary count decides whether it means anything yet.
    for (const Result& r : results)
        table.push_back({r.drawing, count(r.boundaries), count(r.buildings), count(r.basements),
                         r.boundaries < 0 ? "-" : std::to_string(r.unnamed),
                         r.failure.empty() ? r.exportFile : arx::trUtf8(L"FAILED: %1", {w(r.failure)})});
    std::vector<int> widths(table[0].size(), 0);
    for (const auto& row : table)
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], displayWidth(row[c]));
    // All but the last cell are padded to the column's width plus 2: in a column 7 wide, "图纸"
    // takes 4 and is followed by 5 spaces.
    for (const auto& row : table) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size())
                line += std::string(static_cast<std::size_t>(widths[c] - displayWidth(row[c]) + 2), ' ');
        }
        out << line << "\n";
    }
    int failed = 0;
    for (const Result& r : results) {
        failed += r.failure.empty() ? 0 : 1;
        for (const std::string& warning : r.warnings)
            out << arx::trUtf8(L"warning: %1: %2", {arx::fromUtf8(r.drawing), arx::fromUtf8(warning)}) << "\n";
        // `clash` is set for every drawing of a group that shares a name, so each of them gets its
        // own note.
        if (r.clash)
            out << arx::trUtf8(
                L"note: %1: another drawing gives the export name \"%2\" too; its drawing's name was added: "
                L"%3",
                {w(r.drawing), w(r.proposed), w(r.exportFile)})
                << "\n";
    }
    out << arx::trUtf8(L"%1 drawing(s): %2 exported, %3 failed",
                       {std::to_wstring(results.size()),
                        std::to_wstring(results.size() - static_cast<std::size_t>(failed)), std::to_wstring(failed)})
        << "\n";
}

bool writeReport(const std::vector<Result>& results, const std::string& file, std::string& why)
{
    // The root owns whatever is added below it, so the single cJSON_Delete frees the whole tree.
    // The printed text is a separate block with its own cJSON_free.
    cJSON* root = cJSON_CreateObject();
    cJSON* list = cJSON_AddArrayToObject(root, "drawings");
    int failed = 0;
    for (const Result& r : results) {
        cJSON* d = cJSON_CreateObject();
        cJSON_AddStringToObject(d, "drawing", r.drawing.c_str());
        cJSON_AddStringToObject(d, "path", r.path.string().c_str());
        cJSON* outlines = cJSON_AddObjectToObject(d, "outlines");
        // A count that was never reached is written as null, so a reading program can tell it from
        // 0.
        auto addCount = [](cJSON* o, const char* key, int n) {
            if (n < 0)
                cJSON_AddNullToObject(o, key);
            else
                cJSON_AddNumberToObject(o, key, n);
        };
        addCount(outlines, kBoundaryLayer, r.boundaries);
        addCount(outlines, kBuildingLayer, r.buildings);
        addCount(outlines, kBasementLayer, r.basements);
        addCount(d, "unnamed", r.boundaries < 0 ? -1 : r.unnamed);
        // Exactly one of "export" and "failure" is null.
        if (r.failure.empty()) {
            cJSON_AddStringToObject(d, "export", r.exportFile.c_str());
            cJSON_AddNullToObject(d, "failure");
        } else {
            cJSON_AddNullToObject(d, "export");
            cJSON_AddStringToObject(d, "failure", r.failure.c_str());
            ++failed;
        }
        cJSON_AddBoolToObject(d, "nameClash", r.clash);
        cJSON_AddBoolToObject(d, "saved", r.saved);
        cJSON* warnings = cJSON_AddArrayToObject(d, "warnings");
        for (const std::string& w : r.warnings)
            cJSON_AddItemToArray(warnings, cJSON_CreateString(w.c_str()));
        cJSON_AddItemToArray(list, d);
    }
    cJSON_AddNumberToObject(root, "exported", static_cast<double>(results.size()) - failed);
    cJSON_AddNumberToObject(root, "failed", failed);
    char* text = cJSON_Print(root);
    cJSON_Delete(root);
    if (text == nullptr) {
        why = "out of memory";
        return false;
    }
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f << text << "\n";
    cJSON_free(text);
    // Closed before the check, as buffered bytes may fail to be written only at this point.
    f.close();
    if (!f) {
        why = "cannot write " + file;
        return false;
    }
    return true;
}

// Gives each export its name in the out folder and moves it there.
void placeExports(std::vector<Result>& results, const fs::path& out)
{
    // Keyed by the cleaned name, so "a/b.json" and "a_b.json" count as a clash. The pointers stay
    // good because `results` is not resized here. The order of names and drawings, not of finished
    // threads, decides who gets which name.
    std::map<std::string, std::vector<Result*>> byName;
    for (Result& r : results)
        if (r.failure.empty())
            byName[safeExportName(r.proposed, "")].push_back(&r);
    // Shared by all groups, as a name made longer in one group may equal the plain name of
    // another.
    std::map<std::string, int> taken;
    for (auto& [name, group] : byName) {
        for (Result* r : group) {
            std::string final = name;
            // Every drawing of the group gets its own file name added, the first one too, so none
            // keeps the bare name.
            if (group.size() > 1) {
                r->clash = true;
                final = safeExportName(r->proposed, "_" + r->path.stem().string());
            }
            // Two drawings of one name in different folders: numbered.
            for (int n = 2; taken.count(final) > 0; ++n) {
                // Two drawings called plan.dxf that both propose x.json get x_plan.json and
                // x_plan_2.json.
                std::string extra = "_";
                extra += r->path.stem().string();
                extra += "_";
                extra += std::to_string(n);
                final = safeExportName(r->proposed, extra);
            }
            taken[final] = 1;
            r->exportFile = final;
        }
    }
    // Files move only after every name is settled. One of the same name left in the out folder by
    // an earlier run is replaced.
    for (Result& r : results) {
        if (!r.failure.empty())
            continue;
        const fs::path target = out / r.exportFile;
        std::error_code ec;
        fs::rename(r.temp, target, ec);
        // A rename cannot cross file systems, and the working folder may be on another one than
        // the out folder; then the file is copied and the first one removed.
        if (ec) {
            ec.clear();
            fs::copy_file(r.temp, target, fs::copy_options::overwrite_existing, ec);
            // Kept apart so that the outcome of the removal does not hide that of the copy, which
            // is tested next.
            std::error_code rec;
            fs::remove(r.temp, rec);
        }
        if (ec) {
            // The drawing now counts as failed, which is why this has to run before the summary,
            // the report and the exit status.
            r.failure = "cannot write " + target.string() + ": " + ec.message();
            r.exportFile.clear();
        }
    }
}

std::string programPath()
{
    char buf[4096];
    // The path of the running program, so each drawing is worked by this same executable. readlink
    // writes no terminator, hence the length from `n`; a failure gives an empty string.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// On a terminal one bar is redrawn in place with a carriage return; otherwise each finished
// drawing gets its own line, which suits a log.
class Progress {
public:
    Progress(std::ostream& out, std::size_t total) : m_out(out), m_total(total), m_tty(::isatty(1) == 1) {}

    void done(const Result& r)
    {
        // The workers call this from their own threads; the lock keeps the counters right and the
        // lines whole.
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_done;
        if (!m_tty) {
            m_out << "[" << m_done << "/" << m_total << "] " << r.drawing << ": "
                  << (r.failure.empty() ? arx::trUtf8(L"exported") : arx::trUtf8(L"failed: %1", {w(r.failure)}))
                  << "\n";
            m_out.flush();
            return;
        }
        const std::size_t width = 30;
        // Multiplied before dividing, as whole numbers would otherwise give 0 until the end: 3 of
        // 12 is 90 / 12, so 7 marks.
        const std::size_t filled = m_total == 0 ? width : width * m_done / m_total;
        // Counted for the bar only; the line form names each failure itself.
        m_failed += r.failure.empty() ? 0 : 1;
        m_out << "\r[" << std::string(filled, '#') << std::string(width - filled, ' ') << "] " << m_done << "/"
              << m_total << " " << arx::trUtf8(L"(%1 failed)", {std::to_wstring(m_failed)});
        if (m_done == m_total)
            m_out << "\n";
        m_out.flush();
    }

private:
    std::ostream& m_out;
    std::size_t m_total;
    bool m_tty;
    std::size_t m_done = 0;
    std::size_t m_failed = 0;
    std::mutex m_mutex;
};

} // namespace

// Answers 2 when the command line, the out folder or the project list is unusable, 1 when there is
// no drawing or working folder or when a drawing or the report fails, and 0 otherwise.
int runBatchCommand(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    Options o;
    bool help = false;
    if (!parseOptions(argc, argv, o, err, help)) {
        usage(err);
        return 2;
    }
    if (help) {
        usage(out);
        return 0;
    }
    std::error_code ec;
    const fs::path outFolder = fs::absolute(o.out, ec).lexically_normal();
    fs::create_directories(outFolder, ec);
    // The folder itself is asked for, so one that already existed is as good as one just made.
    if (!fs::is_directory(outFolder, ec)) {
        err << "arxhost batch: " << arx::trUtf8(L"cannot make the folder %1", {w(o.out)}) << "\n";
        return 2;
    }
    ProjectList projects;
    // Loaded before any host starts, so a bad list stops the run with nothing done.
    if (!o.projects.empty()) {
        std::string why;
        if (!projects.load(o.projects, why)) {
            err << "arxhost batch: " << why << "\n";
            return 2;
        }
    }
    const std::vector<fs::path> drawings = collectDrawings(o);
    if (drawings.empty()) {
        err << "arxhost batch: " << arx::trUtf8(L"no drawing (*.dxf) found") << "\n";
        return 1;
    }

    // The jobs' own folder: the exports land there first (a short path the
    // save dialog takes) and each process keeps its configuration there.
    const char* tmp = std::getenv("TMPDIR");
    // A TMPDIR of 120 bytes or more is passed over for /tmp, to keep the paths short.
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' && std::strlen(tmp) < 120 ? tmp : "/tmp") + "/arxbatch-XXXXXX";
    // mkdtemp writes the made-up part into the pattern itself, which is then the folder's path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        err << "arxhost batch: " << arx::trUtf8(L"cannot make a working folder in %1", {w(pattern)}) << "\n";
        return 1;
    }
    const std::string work = pattern;
    const std::string program = programPath();

    // Both are sized once, before the threads start. Each worker touches only the entries of its
    // own index, so they need no lock.
    std::vector<Result> results(drawings.size());
    std::vector<Project> plan(drawings.size());
    // What can be refused without a host is marked as failed here; the workers then skip the
    // drawing but still report it as done.
    for (std::size_t i = 0; i < drawings.size(); ++i) {
        Result& r = results[i];
        r.path = drawings[i];
        r.drawing = displayName(drawings[i]);
        if (firstInvalidUtf8(r.path.string()) != std::string::npos) {
            r.failure = "the drawing's name is not UTF-8";
            continue;
        }
        if (holdsLineBreak(r.path.string())) {
            r.failure = "the drawing's name holds a line break";
            continue;
        }
        Project& p = plan[i];
        if (!o.projects.empty()) {
            std::string why;
            // A drawing the list does not settle fails with the list's reason; it does not fall
            // back on its own stored project.
            const ProjectRow* row = projects.find(r.path, why);
            if (row == nullptr) {
                r.failure = why;
                continue;
            }
            p.code = row->code;
            p.name = row->name;
        } else if (o.code) {
            p.code = *o.code;
            p.name = o.name.value_or(std::string());
        }
        if (p.code && (holdsLineBreak(*p.code) || holdsLineBreak(p.name)))
            r.failure = "the code or name holds a line break";
    }

    // hardware_concurrency may answer 0, which becomes 1. There are never more threads than
    // drawings: 8 for 3 drawings becomes 3.
    unsigned jobs = o.jobs != 0 ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, drawings.size()));
    Progress progress(out, drawings.size());
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        // The atomic step hands each index to exactly one worker, and a slow drawing holds up only
        // its own thread. A worker ends when it draws a number past the last drawing.
        for (std::size_t i; (i = next++) < drawings.size();) {
            if (results[i].failure.empty()) {
                DrawingJob job(o, program, work, results[i]);
                job.run(plan[i], i);
            }
            progress.done(results[i]);
        }
    };
    std::vector<std::thread> threads;
    for (unsigned j = 0; j < jobs; ++j)
        threads.emplace_back(worker);
    // All must have ended before the exports are named, as names depend on every drawing's result.
    for (std::thread& t : threads)
        t.join();

    // The order matters: the exports still lie in the working folder, so they are moved before it
    // is removed, and the summary needs the final names and failures.
    placeExports(results, outFolder);
    fs::remove_all(work, ec);
    printSummary(results, out);
    int status = 0;
    for (const Result& r : results)
        if (!r.failure.empty())
            status = 1;
    // Written even when drawings failed, since it carries their reasons. If it cannot be written,
    // the status is 1 although all exports may be in place.
    if (!o.report.empty()) {
        std::string why;
        if (!writeReport(results, o.report, why)) {
            err << "arxhost batch: " << why << "\n";
            status = 1;
        }
    }
    return status;
}

} // namespace arx::batch
