// The export preview: its findings on small exports made to show each, none
// on the samples' exports, and the headless line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/tr.h"
#include "batch/preview.h"

namespace fs = std::filesystem;

namespace {

// An export of the given boundary features and building features (their
// JSON text).
std::string exportOf(const std::string& boundaries, const std::string& buildings)
{
    // Both arguments are spliced in raw, so a caller joins several features with commas and passes
    // an empty string for an empty collection. The findings number features across both
    // collections, boundaries first: after one boundary the first building is feature 2, and with
    // no boundary it is feature 1.
    return R"({"PrjInfo":{"reviewnum":"C","CensorPrjName":"N"},"RedLineInfo":{"type":"FeatureCollection","features":[)"
           + boundaries + R"(]},"SubPrjInfo":{"type":"FeatureCollection","features":[)" + buildings + "]}}";
}

// The ring is a JSON array of positions placed inside the coordinates array. The name is not
// escaped, so it must hold no quote or backslash.
std::string boundary(const std::string& name, const std::string& ring)
{
    // Each raw string runs to the first parenthesis followed by a quote, so the piece before the
    // name ends with the opening quote of the JSON value and the piece after it begins with the
    // closing one.
    return R"({"type":"Feature","properties":{"Name":")" + name + R"("},"geometry":{"type":"Polygon","coordinates":[)"
           + ring + "]}}";
}

// The type decides how a finding speaks of the feature: the cases below expect JZDT to be called a
// building and DXS a basement. The ring is spliced in as in boundary().
std::string building(const std::string& name, const std::string& type, const std::string& ring)
{
    return R"({"type":"Feature","properties":{"MonomerName":")" + name + R"(","MonomerType":")" + type
           + R"("},"geometry":{"type":"Polygon","coordinates":[)" + ring + "]}}";
}

// A closed ring repeats its first position at the end, so this square has five positions, not
// four.
const std::string kPlot = "[[0,0],[100,0],[100,100],[0,100],[0,0]]";
const std::string kInside = "[[10,10],[20,10],[20,20],[10,20],[10,10]]";
// Runs from x = 90 to x = 120 and so straddles the plot's edge at x = 100: partly inside is not
// enough.
const std::string kAcross = "[[90,10],[120,10],[120,20],[90,20],[90,10]]";
// The sides (10,10)-(20,20) and (20,10)-(10,20) cross at (15,15), though the ring is closed and
// long enough.
const std::string kBowtie = "[[10,10],[20,20],[20,10],[10,20],[10,10]]";
// Ends at (10,11) instead of (10,10). Its five positions keep the count rule out of it, so only
// the closing is at fault.
const std::string kOpen = "[[10,10],[20,10],[20,20],[10,20],[10,11]]";
// Closed, but with three positions it encloses no area; four is the least, a triangle with its
// first corner repeated.
const std::string kShort = "[[10,10],[20,10],[10,10]]";

// The process id in the name keeps test processes running side by side from overwriting each
// other's files. Within one process the same name is written over, and the caller removes the
// file.
fs::path writeTemp(const std::string& name, const std::string& text)
{
    const fs::path p = fs::temp_directory_path() / ("preview-" + std::to_string(::getpid()) + "-" + name);
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and the
    // file closed before anyone reads the path.
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

// Takes the text through a real file, as readPreview() wants a path. A refused file gives a single
// entry starting with "unreadable: ", so callers can compare refusals and findings in the same
// way.
std::vector<std::string> findingsOf(const std::string& json, arx::Language language = arx::Language::kEnglish)
{
    // Set before reading and checking, because both the reason and the findings are worded in the
    // language of the moment.
    arx::setLanguage(language);
    const fs::path p = writeTemp("case.json", json);
    arx::batch::Preview preview;
    std::string why;
    std::vector<std::string> texts;
    if (!arx::batch::readPreview(p.string(), preview, why)) {
        texts.push_back("unreadable: " + why);
    } else {
        arx::batch::findProblems(preview);
        // The feature index counts from 0 and the printed number from 1: index 1 becomes "2. ".
        for (const auto& f : preview.findings)
            texts.push_back(std::to_string(f.feature + 1) + ". " + f.text);
    }
    fs::remove(p);
    // Back to English for both outcomes, since the language is shared by the whole process and
    // other tests compare English text.
    arx::setLanguage(arx::Language::kEnglish);
    return texts;
}

// Each finding in English and in Chinese: the whole text, and the problem
// alone (what the desktop lists beside the feature's kind and name).
TEST(Preview, EachFindingOnAnExportMadeToShowIt)
{
    struct Case {
        const char* what;
        std::string json;
        std::vector<std::string> findings;
        std::vector<std::string> chinese;
    };
    // Whole lists are compared, so a case also fails on an extra finding: the short ring must not
    // be reported as outside the boundary too. In the shared name case the boundary bears the same
    // name but is not counted, hence features 2 and 3 only, and the finding is put on the later
    // one. The two equal rings there show that overlapping brings no finding of its own.
    const Case cases[] = {
        {"all well", exportOf(boundary("地块", kPlot), building("1号楼", "JZDT", kInside)), {}, {}},
        {"a building on the boundary's edge is inside",
         exportOf(boundary("地块", kPlot), building("1号楼", "JZDT", "[[0,0],[10,0],[10,10],[0,10],[0,0]]")),
         {},
         {}},
        {"fewer than four positions",
         exportOf(boundary("地块", kPlot), building("1号楼", "JZDT", kShort)),
         {"2. building \"1号楼\" ring has 3 position(s), fewer than four"},
         {"2. 建筑“1号楼”：环只有 3 个点，少于四个"}},
        {"fewer than four positions in the second ring",
         exportOf(boundary("地块", kPlot),
                  R"({"type":"Feature","properties":{"MonomerName":"2号楼","MonomerType":"JZDT"},)"
                  R"("geometry":{"type":"Polygon","coordinates":[)"
                      + kInside + "," + kShort + "]}}"),
         {"2. building \"2号楼\" ring 2 has 3 position(s), fewer than four"},
         {"2. 建筑“2号楼”：第 2 环只有 3 个点，少于四个"}},
        {"not closed",
         exportOf(boundary("地块", kPlot), building("车库", "DXS", kOpen)),
         {"2. basement \"车库\" ring is not closed"},
         {"2. 地下室“车库”：环未闭合"}},
        {"crossing itself",
         exportOf(boundary("地块", kBowtie), ""),
         {"1. planning boundary \"地块\" crosses itself"},
         {"1. 规划范围线“地块”：自相交"}},
        {"outside every boundary",
         exportOf(boundary("地块", kPlot), building("1号楼", "JZDT", kAcross) + "," + building("车库", "DXS", kInside)),
         {"2. building \"1号楼\" is not wholly inside any planning boundary"},
         {"2. 建筑“1号楼”：不完全在任何规划范围线内"}},
        {"no boundary at all",
         exportOf("", building("车库", "DXS", kInside)),
         {"1. basement \"车库\" is not wholly inside any planning boundary"},
         {"1. 地下室“车库”：不完全在任何规划范围线内"}},
        {"a name used twice among the buildings and basements",
         exportOf(boundary("1号楼", kPlot),
                  building("1号楼", "JZDT", kInside) + "," + building("1号楼", "DXS", kInside)),
         {"3. buildings and basements share the name \"1号楼\" (features 2, 3)"},
         {"3. 建筑和地下室同名“1号楼” (要素 2, 3)"}},
        {"no geometry",
         exportOf(boundary("地块", kPlot),
                  R"({"type":"Feature","properties":{"MonomerName":"5号楼","MonomerType":"JZDT"},"geometry":null})"),
         {"2. building \"5号楼\" has no geometry"},
         {"2. 建筑“5号楼”：没有几何图形"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findingsOf(c.json), c.findings) << c.what;
        EXPECT_EQ(findingsOf(c.json, arx::Language::kChinese), c.chinese) << c.what;
    }
}

// The desktop lists a finding's problem beside the feature's kind and name:
// the problem is the text without them, in either language; a finding said
// of names rather than of one feature is its whole text.
TEST(Preview, AFindingsProblemIsItsTextWithoutTheFeature)
{
    // Gives one finding of each sort: the building, feature 2, reaches past the plot, and the
    // basement inside it, feature 3, repeats the building's name.
    const fs::path p =
        writeTemp("problem.json", exportOf(boundary("地块", kPlot), building("1号楼", "JZDT", kAcross) + ","
                                                                        + building("1号楼", "DXS", kInside)));
    for (const arx::Language language : {arx::Language::kEnglish, arx::Language::kChinese}) {
        arx::setLanguage(language);
        // A new preview for each language, so the findings of one pass cannot show up in the next.
        arx::batch::Preview preview;
        std::string why;
        ASSERT_TRUE(arx::batch::readPreview(p.string(), preview, why)) << why;
        arx::batch::findProblems(preview);
        std::vector<std::string> problems;
        for (const auto& f : preview.findings)
            problems.push_back(f.problem);
        const std::vector<std::string> english = {"is not wholly inside any planning boundary",
                                                  "buildings and basements share the name \"1号楼\" (features 2, 3)"};
        const std::vector<std::string> chinese = {"不完全在任何规划范围线内", "建筑和地下室同名“1号楼” (要素 2, 3)"};
        EXPECT_EQ(problems, language == arx::Language::kChinese ? chinese : english);
    }
    arx::setLanguage(arx::Language::kEnglish);
    fs::remove(p);
}

// site-export.json is clean. In sample-export.json the boundary's southern
// edge is an arc bowed into the site (to y = 18 at x = 120) while the
// basement's southern edge runs at y = 15: the basement really does stick out
// of the planning boundary, and that is the one finding.
TEST(Preview, TheSamplesExportsShowOnlyWhatIsReallyWrongInThem)
{
    struct Case {
        const char* name;
        std::vector<std::string> findings;
    };
    const Case cases[] = {
        {"site-export.json", {}},
        {"sample-export.json", {"5. basement \"地下车库\" is not wholly inside any planning boundary"}},
    };
    for (const Case& c : cases) {
        arx::batch::Preview preview;
        std::string why;
        // Stops the test when the file cannot be read, as an empty list of findings would then
        // pass for a clean export.
        ASSERT_TRUE(arx::batch::readPreview(std::string(ARX_SOURCE_DIR) + "/examples/" + c.name, preview, why)) << why;
        arx::batch::findProblems(preview);
        std::vector<std::string> texts;
        for (const auto& f : preview.findings)
            texts.push_back(std::to_string(f.feature + 1) + ". " + f.text);
        EXPECT_EQ(texts, c.findings) << c.name;
        // Guards the case that expects no findings: an export read as empty would have none
        // either.
        EXPECT_GE(preview.features.size(), 5u);
    }
}

TEST(Preview, AFileThatIsNoExportIsRefused)
{
    // The second text is valid JSON but has no feature collections. Each must give exactly one
    // entry.
    for (const std::string& json : {std::string("not json"), std::string(R"({"PrjInfo":{}})")})
        EXPECT_EQ(findingsOf(json).size(), 1u) << json;
    // Searching backwards from position 0 can match only at the start, so 0 means the text begins
    // with the prefix.
    EXPECT_EQ(findingsOf("not json").front().rfind("unreadable: ", 0), 0u);
}

// Printed with --headless; the desktop without it. Options go anywhere.
TEST(Preview, TheCommandLineSaysWhetherToPrintOrToDraw)
{
    struct Case {
        std::vector<const char*> words;
        bool good;
        arx::batch::PreviewArguments args;
    };
    // Help needs no file, while a lone --headless does. A third name and an unknown option are
    // refused. The expected arguments of the refused lines are left empty because they are not
    // compared.
    const Case cases[] = {
        {{"e.json"}, true, {.headless = false, .help = false, .exportFile = "e.json", .drawing = ""}},
        {{"e.json", "d.dxf"}, true, {.headless = false, .help = false, .exportFile = "e.json", .drawing = "d.dxf"}},
        {{"--headless", "e.json"}, true, {.headless = true, .help = false, .exportFile = "e.json", .drawing = ""}},
        {{"e.json", "d.dxf", "--headless"},
         true,
         {.headless = true, .help = false, .exportFile = "e.json", .drawing = "d.dxf"}},
        {{"--help"}, true, {.headless = false, .help = true, .exportFile = "", .drawing = ""}},
        {{}, false, {}},
        {{"--headless"}, false, {}},
        {{"e.json", "d.dxf", "x"}, false, {}},
        {{"--script", "e.json"}, false, {}},
    };
    for (const Case& c : cases) {
        // The program's name takes the first place, as in main(), so {"e.json", "d.dxf"} is passed
        // with a count of 3. The casts only fit the words to the char** parameter.
        std::vector<char*> argv{const_cast<char*>("preview")};
        std::string line = "preview";
        for (const char* w : c.words) {
            argv.push_back(const_cast<char*>(w));
            line += std::string(" ") + w;
        }
        arx::batch::PreviewArguments args;
        std::string why;
        const bool good = arx::batch::readPreviewArguments(static_cast<int>(argv.size()), argv.data(), args, why);
        EXPECT_EQ(good, c.good) << line << ": " << why;
        // A refused line must give a reason and an accepted one must not, so the reason is empty
        // exactly when the result is good. The arguments are compared only when both the result
        // and the expectation are good.
        if (!good || !c.good) {
            EXPECT_EQ(why.empty(), good) << line;
            continue;
        }
        EXPECT_EQ(args.headless, c.args.headless) << line;
        EXPECT_EQ(args.help, c.args.help) << line;
        EXPECT_EQ(args.exportFile, c.args.exportFile) << line;
        EXPECT_EQ(args.drawing, c.args.drawing) << line;
    }
}

// The output of `arxhost WORDS`, run with the environment `env` changes.
std::string run(const std::string& words, int& status, const std::string& env = "")
{
    // A configuration directory of its own keeps the user's settings out of the run; it is removed
    // at the end.
    const fs::path config = fs::temp_directory_path() / ("preview-config-" + std::to_string(::getpid()));
    // The extra changes come first because env takes its -u options before any assignment. The
    // words are not quoted, so a caller can add redirections or a here-document.
    const std::string command =
        "env " + env + " XDG_CONFIG_HOME='" + config.string() + "' '" + ARX_BIN_DIR + "/arxhost' " + words;
    std::string out;
    // Only standard output comes through the pipe.
    std::FILE* p = ::popen(command.c_str(), "r");
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    // pclose() waits for the command and returns a wait status, not the exit code. A command ended
    // by a signal has no exit code and is given as -1.
    const int s = ::pclose(p);
    status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    fs::remove_all(config);
    return out;
}

TEST(Preview, TheCommandAndTheHeadlessLinePrintTheFeaturesAndFindings)
{
    const fs::path bad = writeTemp("bad.json", exportOf(boundary("地块", kPlot), building("1号楼", "JZDT", kAcross)));
    int status = 0;
    const std::string sample = std::string(ARX_SOURCE_DIR) + "/examples/site-export.json";
    std::string out = run("preview --headless '" + sample + "'", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("  1. planning boundary \"一期地块\": ring of "), std::string::npos) << out;
    EXPECT_NE(out.find(". basement \"地下车库\""), std::string::npos) << out;
    EXPECT_NE(out.find("no findings"), std::string::npos) << out;

    struct Language {
        const char* env;
        const char* findings;
    };
    // LC_ALL and LC_MESSAGES outrank LANG, and LANGUAGE can override the choice of messages, so
    // they are unset to let LANG decide. Both rings are listed with 5 points, the repeated closing
    // one included.
    const Language languages[] = {
        {"", "1 finding(s):\n  2. building \"1号楼\" is not wholly inside"},
        {"-u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=zh_CN.UTF-8",
         "C N 的导出文件: 2 个要素\n  1. 规划范围线“地块”: 环(5 点)\n  2. 建筑“1号楼”: 环(5 点)\n"
         "1 个问题:\n  2. 建筑“1号楼”：不完全在任何规划范围线内\n"},
    };
    for (const Language& l : languages) {
        // Findings make the exit status 1, where the export without any gave 0 above.
        out = run("preview --headless '" + bad.string() + "'", status, l.env);
        EXPECT_EQ(status, 1) << l.env;
        EXPECT_NE(out.find(l.findings), std::string::npos) << l.env << "\n" << out;
    }
    // Lines that cannot be understood exit with 2, apart from the 1 for findings, and leave
    // standard output empty.
    for (const char* badLine : {"preview", "preview --headless", "preview --bogus a.json", "preview a b c"}) {
        EXPECT_EQ(run(std::string(badLine) + " 2>/dev/null", status), "") << badLine;
        EXPECT_EQ(status, 2) << badLine;
    }

    // The bytes are kept to show at the end that previewing leaves the export as it was.
    const std::string before = [&] {
        std::ifstream in(bad, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // Here --headless belongs to the host, which reads commands from standard input. The quoted
    // EOF stops the shell from expanding anything in them. The second command names a file that
    // does not exist, to show that the error carries its line number.
    out = run("--headless 2>/dev/null <<'EOF'\npreview " + bad.string() + "\npreview nothere.json\nEOF", status);
    EXPECT_NE(out.find("> preview " + bad.string() + "\n| export of C N: 2 feature(s)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("|   2. building \"1号楼\" is not wholly inside any planning boundary\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("!! line 2: cannot read "), std::string::npos) << out;
    EXPECT_EQ(status, 1);
    std::ifstream in(bad, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
    fs::remove(bad);
}

} // namespace
