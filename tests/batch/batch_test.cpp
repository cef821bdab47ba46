// arxhost batch run as a person runs it: over folders of drawings the tests
// make, with the project list, the code and the drawings' stores, checked by
// the files it writes, its summary, its report and its exit status.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/projects.h"
#include "drawings.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

struct HostRun {
    int status = -1;
    std::string out;
};

class Batch : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path()
                / ("batch-test-" + std::to_string(::getpid()) + "-"
                   + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "config");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs arxhost with the words in the test's folder, the environment
    // changed as `env` says; the output without its standard error.
    HostRun arxhost(const std::string& words, const std::string& env = "")
    {
        const std::string command = "cd '" + m_dir.string() + "' && env " + env + " XDG_CONFIG_HOME='"
                                    + (m_dir / "config").string() + "' '" + ARX_BIN_DIR + "/arxhost' " + words
                                    + " 2>/dev/null";
        HostRun run;
        std::FILE* p = ::popen(command.c_str(), "r");
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            run.out.append(buf, n);
        const int status = ::pclose(p);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    void site(const std::string& name, const batchtest::Site& s = {})
    {
        fs::create_directories((m_dir / name).parent_path());
        ASSERT_TRUE(batchtest::writeSite(m_dir / name, s)) << name;
    }

    // The report's entry for a drawing (by its name as shown).
    const cJSON* entry(const cJSON* report, const std::string& drawing)
    {
        const cJSON* d = nullptr;
        cJSON_ArrayForEach(d, cJSON_GetObjectItem(report, "drawings"))
        {
            if (drawing == cJSON_GetObjectItem(d, "drawing")->valuestring)
                return d;
        }
        ADD_FAILURE() << "no report entry for " << drawing;
        return nullptr;
    }

    static std::string str(const cJSON* d, const char* key)
    {
        const cJSON* item = cJSON_GetObjectItem(d, key);
        return cJSON_IsString(item) ? item->valuestring : std::string("(null)");
    }

    fs::path m_dir;
};

const char kCodeA[] = "2112-330108-04-01-734561";
const char kCodeB[] = "2201-330106-04-01-100200-001";

TEST_F(Batch, AFolderOfDrawingsGivesTheRightExportsSummaryReportAndStatus)
{
    site("in/a.dxf");
    site("in/b1.dxf");
    site("in/sub dir/b2.dxf"); // the same project as b1
    site("in/nobuildinglayer.dxf", {.buildingLayer = false});
    site("in/unnamed.dxf", {.unnamedBuilding = true});
    site("in/unnamedplot.dxf", {.unnamedBoundary = true});
    site("in/badcode.dxf");
    site("in/nothing.dxf", {.buildingLayer = false, .basement = false});
    site("in/nobasement.dxf", {.basement = false}); // its layer is there, empty
    writeFile(m_dir / "in/broken.dxf", "0\nSECTION\n2\nENTITIES\nthis is no drawing\n");
    // A byte-order mark, quoted fields, a row matched by its relative path
    // ahead of one of the same file name.
    const std::string a = std::string(",") + kCodeA + ",";
    const std::string b = std::string(",") + kCodeB + ",";
    const std::string rows[] = {
        "drawing,code,name",
        "a.dxf" + a + "\"滨江花园, 一期\"",
        "b1.dxf" + b + "\"西溪 \"\"二期\"\"\"",
        "other/b2.dxf,0000-000000-00-00-000000,wrong row",
        "\"sub dir/b2.dxf\"" + b + "\"西溪 \"\"二期\"\"\"",
        "nobuildinglayer.dxf" + a + "地下",
        "unnamed.dxf" + a + "未名",
        "unnamedplot.dxf" + a + "无名地块",
        "badcode.dxf,2112-330108-04-01,错码",
        "nobasement.dxf" + a + "无地下",
        "nothing.dxf" + a + "空",
        "broken.dxf" + a + "坏",
    };
    std::string csv = "\xEF\xBB\xBF";
    for (const std::string& row : rows)
        csv += row + "\r\n";
    writeFile(m_dir / "in/projects.csv", csv);

    const HostRun run = arxhost("batch -r --jobs 3 --projects in/projects.csv --out out --report report.json in");
    EXPECT_EQ(run.status, 1) << run.out;

    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(m_dir / "out"))
        files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    const std::string exportA = std::string(kCodeA) + "_滨江花园, 一期.json";
    const std::string exportB = std::string(kCodeB) + "_西溪 \"二期\"";
    std::vector<std::string> expected = {exportA, exportB + "_b1.json", exportB + "_b2.json",
                                         std::string(kCodeA) + "_地下.json", std::string(kCodeA) + "_无地下.json"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected) << run.out;

    std::unique_ptr<cJSON, void (*)(cJSON*)> report(cJSON_Parse(readFile(m_dir / "report.json").c_str()), cJSON_Delete);
    ASSERT_TRUE(report);
    EXPECT_EQ(cJSON_GetObjectItem(report.get(), "exported")->valueint, 5);
    EXPECT_EQ(cJSON_GetObjectItem(report.get(), "failed")->valueint, 5);

    struct Expect {
        const char* drawing;
        const char* failure; // part of the reason; null: exported
        int boundaries, buildings, basements, unnamed;
        bool clash;
    };
    const Expect cases[] = {
        {"in/a.dxf", nullptr, 1, 2, 1, 0, false},
        {"in/b1.dxf", nullptr, 1, 2, 1, 0, true},
        {"in/sub dir/b2.dxf", nullptr, 1, 2, 1, 0, true},
        {"in/nobuildinglayer.dxf", nullptr, 1, 0, 1, 0, false},
        {"in/unnamed.dxf", "1 outline(s) without a name", 1, 2, 1, 1, false},
        {"in/unnamedplot.dxf", "1 outline(s) without a name", 1, 2, 1, 1, false},
        {"in/badcode.dxf", "发改委项目赋码格式不正确", 1, 2, 1, 0, false},
        {"in/nothing.dxf", "no building or basement", 1, 0, 0, 0, false},
        {"in/nobasement.dxf", nullptr, 1, 2, 0, 0, false},
        {"in/broken.dxf", "does not open", -1, -1, -1, -1, false},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(c.drawing);
        const cJSON* d = entry(report.get(), c.drawing);
        ASSERT_NE(d, nullptr);
        if (c.failure == nullptr) {
            EXPECT_EQ(str(d, "failure"), "(null)");
        } else {
            EXPECT_NE(str(d, "failure").find(c.failure), std::string::npos) << str(d, "failure");
            EXPECT_EQ(str(d, "export"), "(null)");
        }
        const cJSON* outlines = cJSON_GetObjectItem(d, "outlines");
        auto n = [](const cJSON* o, const char* key) {
            const cJSON* item = cJSON_GetObjectItem(o, key);
            return cJSON_IsNumber(item) ? item->valueint : -1;
        };
        EXPECT_EQ(n(outlines, "PREDLINE"), c.boundaries);
        EXPECT_EQ(n(outlines, "MNMRLINE"), c.buildings);
        EXPECT_EQ(n(outlines, "UNDERGROUNGOUTDOORCOMTOURLINE"), c.basements);
        EXPECT_EQ(n(d, "unnamed"), c.unnamed);
        EXPECT_EQ(cJSON_IsTrue(cJSON_GetObjectItem(d, "nameClash")), c.clash);
    }
    // The layer missing beside one that gave outlines is a warning only.
    EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(entry(report.get(), "in/nobuildinglayer.dxf"), "warnings")), 1);
    EXPECT_NE(run.out.find("warning: in/nobuildinglayer.dxf: no layer MNMRLINE\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("warning: in/nobasement.dxf: nothing recognised on UNDERGROUNGOUTDOORCOMTOURLINE\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("note: in/b1.dxf: another drawing gives the export name"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  PREDLINE  MNMRLINE  UNDERGROUNGOUTDOORCOMTOURLINE  unnamed  export\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  FAILED: 1 outline(s) without a name\n"), std::string::npos) << run.out;
    // Not on a terminal: a plain line per drawing as it is done.
    EXPECT_NE(run.out.find("/10] in/a.dxf: exported\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("/10] in/broken.dxf: failed: does not open: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("10 drawing(s): 5 exported, 5 failed"), std::string::npos) << run.out;
    // Nothing was saved without --save.
    EXPECT_FALSE(fs::exists(m_dir / "in/a.dxf.bak"));
}

// The person reads the progress and the summary in the locale's language;
// the report, read by programs, is English in every locale, down to the
// reasons the hosts it runs give for a drawing that does not open.
TEST_F(Batch, ThePersonReadsTheLocalesLanguageAndTheReportStaysEnglish)
{
    site("one.dxf");
    ASSERT_EQ(::mkfifo((m_dir / "pipe.dxf").c_str(), 0600), 0); // no drawing, and it does not block
    struct Case {
        const char* env;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"LANG=C.UTF-8",
         {"] pipe.dxf: failed: does not open: ", "] one.dxf: exported\n",
          "drawing   PREDLINE  MNMRLINE  UNDERGROUNGOUTDOORCOMTOURLINE  unnamed  export\n",
          "  FAILED: does not open: ", "2 drawing(s): 1 exported, 1 failed\n"}},
        {"LANG=zh_CN.UTF-8",
         {"] pipe.dxf: 失败: does not open: ", "] one.dxf: 已导出\n",
          "图形      PREDLINE  MNMRLINE  UNDERGROUNGOUTDOORCOMTOURLINE  未命名  导出文件\n",
          "  失败: does not open: ", "2 个图形: 1 个已导出，1 个失败\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        const HostRun run =
            arxhost(std::string("batch --jobs 2 --out out --code ") + kCodeA + " --report report.json one.dxf pipe.dxf",
                    std::string("-u LC_ALL -u LANGUAGE -u LC_MESSAGES ") + c.env);
        EXPECT_EQ(run.status, 1) << run.out;
        for (const std::string& line : c.lines)
            EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
        std::unique_ptr<cJSON, void (*)(cJSON*)> report(cJSON_Parse(readFile(m_dir / "report.json").c_str()),
                                                        cJSON_Delete);
        ASSERT_TRUE(report);
        EXPECT_EQ(str(entry(report.get(), "pipe.dxf"), "failure"),
                  "does not open: cannot open " + (m_dir / "pipe.dxf").string() + ": '" + (m_dir / "pipe.dxf").string()
                      + "' is not a regular file, not a drawing");
    }
}

// The export of a drawing whose outlines are all named, as the batch gives
// it and as a person gives it through the dialogs.
TEST_F(Batch, ExportsEqualTheDialogWorkflowsByteForByte)
{
    site("one.dxf", {.buildings = 3});
    writeFile(m_dir / "job.script", std::string("load ${BIN}/vora2018.arx\nopen one.dxf\ncommand voraProject\n")
                                        + "type 1003 " + kCodeA + "\ntype 1004 滨江花园\npress 1017\npress 1\n"
                                        + "post voraWnd voraCommand 2\npress 1016\nanswer OK\npress 1008\n"
                                        + "answer OK\npress 2\npost voraWnd voraCommand 4\nanswer Yes\n"
                                        + "savefile hand.json\nanswer OK\nquit\n");
    const HostRun hand = arxhost("--headless --script job.script");
    ASSERT_EQ(hand.status, 0) << hand.out;
    const HostRun batch =
        arxhost(std::string("batch --jobs 1 --out out --code ") + kCodeA + " --name 滨江花园 one.dxf");
    ASSERT_EQ(batch.status, 0) << batch.out;
    const std::string exported = readFile(m_dir / "out" / (std::string(kCodeA) + "_滨江花园.json"));
    EXPECT_FALSE(exported.empty());
    EXPECT_EQ(exported, readFile(m_dir / "hand.json"));
}

TEST_F(Batch, SaveKeepsTheProjectInTheDrawingWithItsBackupForTheNextRun)
{
    site("one.dxf");
    const std::string before = readFile(m_dir / "one.dxf");
    ASSERT_EQ(arxhost(std::string("batch --save --out out --code ") + kCodeA + " --name 甲 one.dxf").status, 0);
    EXPECT_EQ(readFile(m_dir / "one.dxf.bak"), before);
    EXPECT_NE(readFile(m_dir / "one.dxf"), before);
    // Without --code the code and name come from the drawing's store now,
    // and the stored lists give the same export.
    const HostRun again = arxhost("batch --out out2 one.dxf");
    EXPECT_EQ(again.status, 0) << again.out;
    const std::string name = std::string(kCodeA) + "_甲.json";
    EXPECT_EQ(readFile(m_dir / "out2" / name), readFile(m_dir / "out" / name));
}

TEST_F(Batch, WithoutSaveTheDrawingIsLeftAsItWas)
{
    site("one.dxf");
    const std::string before = readFile(m_dir / "one.dxf");
    ASSERT_EQ(arxhost(std::string("batch --out out --code ") + kCodeA + " one.dxf").status, 0);
    EXPECT_EQ(readFile(m_dir / "one.dxf"), before);
    // No project in the store: the code the dialog refuses.
    const HostRun bare = arxhost("batch --out out one.dxf");
    EXPECT_EQ(bare.status, 1);
    EXPECT_NE(bare.out.find("发改委项目赋码必须填写"), std::string::npos) << bare.out;
}

TEST_F(Batch, ABadCommandLineEndsWithStatusTwoAndDoesNothing)
{
    site("one.dxf");
    writeFile(m_dir / "badheader.csv", "file,code,name\none.dxf,x,y\n");
    writeFile(m_dir / "unclosed.csv", "drawing,code,name\none.dxf,\"x,y\n");
    const char* lines[] = {
        "batch one.dxf",                                     // no --out
        "batch --out out",                                   // nothing to work
        "batch --out out --jobs 0 one.dxf",                  // no jobs
        "batch --out out --jobs many one.dxf",               // not a number
        "batch --out out --frobnicate one.dxf",              // unknown option
        "batch --out out --code",                            // a value missing
        "batch --out out --name 甲 one.dxf",                 // a name without a code
        "batch --out out --projects p.csv --code x one.dxf", // both ways at once
        "batch --out out --projects missing.csv one.dxf",    // no such list
        "batch --out out --projects badheader.csv one.dxf",
        "batch --out out --projects unclosed.csv one.dxf",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(arxhost(line).status, 2);
        EXPECT_FALSE(fs::exists(m_dir / "out" / (std::string(kCodeA) + "_.json")));
    }
    EXPECT_FALSE(fs::exists(m_dir / "one.dxf.bak"));
}

TEST(BatchCsv, RecordsAndFieldsAsRfc4180QuotesThem)
{
    using Records = std::vector<std::vector<std::string>>;
    struct Case {
        const char* text;
        Records records;
    };
    const Case cases[] = {
        {"a,b,c\n", {{"a", "b", "c"}}},
        {"\xEF\xBB\xBF"
         "a,b\r\nc,d",
         {{"a", "b"}, {"c", "d"}}},
        {"\"x, y\",\"say \"\"hi\"\"\",\n", {{"x, y", "say \"hi\"", ""}}},
        {"\"two\nlines\",z\n\n", {{"two\nlines", "z"}}},
        {",,\n", {{"", "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Records records;
        std::string why;
        ASSERT_TRUE(arx::batch::parseCsv(c.text, records, why)) << why;
        EXPECT_EQ(records, c.records);
    }
    for (const char* bad : {"\"open,b\n", "\"closed\"x,b\n"}) {
        Records records;
        std::string why;
        EXPECT_FALSE(arx::batch::parseCsv(bad, records, why)) << bad;
        EXPECT_FALSE(why.empty());
    }
}

TEST(BatchCsv, ADrawingIsFoundByItsRelativePathElseByItsOnlyFileName)
{
    const fs::path dir = fs::temp_directory_path() / ("batch-csv-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    writeFile(dir / "p.csv", "drawing,code,name\n"
                             "x/a.dxf,1,by file name\n"
                             "y\\a.dxf,2,by path\n"
                             "b.dxf,3,b\n"
                             "q/c.dxf,4,c1\n"
                             "r/c.dxf,5,c2\n");
    arx::batch::ProjectList list;
    std::string why;
    ASSERT_TRUE(list.load(dir / "p.csv", why)) << why;
    struct Case {
        fs::path drawing;
        const char* code; // null: not found
    };
    const Case cases[] = {
        {dir / "y/a.dxf", "2"},     // the relative path, with a backslash in the list
        {dir / "z/a.dxf", nullptr}, // two rows of that file name, neither its path
        {dir / "deep/er/b.dxf", "3"}, {dir / "c.dxf", nullptr}, {dir / "q/c.dxf", "4"}, {dir / "d.dxf", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawing.string());
        const arx::batch::ProjectRow* row = list.find(c.drawing, why);
        if (c.code == nullptr) {
            EXPECT_EQ(row, nullptr);
        } else {
            ASSERT_NE(row, nullptr) << why;
            EXPECT_EQ(row->code, c.code);
        }
    }
    fs::remove_all(dir);
}

TEST(BatchNames, TheProposedNameMadeASafeFileName)
{
    const std::string longName(300, 'n');
    const std::string wide = [] {
        std::string s;
        for (int i = 0; i < 100; ++i)
            s += "楼";
        return s;
    }();
    struct Case {
        std::string proposed, extra, expected;
    };
    const Case cases[] = {
        {"A_B.json", "", "A_B.json"},
        {"A_B/C\\D.json", "", "A_B_C_D.json"},
        {"A_B\tC\x7f.json", "", "A_B_C_.json"},
        {"A_B.json", "_site", "A_B_site.json"},
        {"A_B.json", "_a/b", "A_B_a_b.json"},
        {"A_" + longName + ".json", "", "A_" + longName.substr(0, 255 - 7) + ".json"},
        // 3-byte characters are never cut in half.
        {"A_" + wide + ".json", "_x", "A_" + wide.substr(0, 246) + "_x.json"},
    };
    for (const Case& c : cases) {
        const std::string got = arx::batch::safeExportName(c.proposed, c.extra);
        EXPECT_EQ(got, c.expected) << c.proposed;
        EXPECT_LE(got.size(), 255u);
    }
}

} // namespace
