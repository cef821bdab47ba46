// Headless scripts through the real arxhost program, against the transcripts
// their case files expect.
//
// A case file in cases/ holds the script, a line "----", and the transcript
// the run must print. Comment lines of the script of the form "# KEY: VALUE"
// set up the run:
//   # exit: N              the exit status expected (0 when not given)
//   # input: stdin         the script comes on standard input, not --script
//   # args: WORD...        more words on the command line (drawings)
//   # copy: FILE           a file of the source tree copied into the work folder
//   # registration: LINE   a line of the application registration file
//   # automation: LINE     a line of the host's automation settings file
//   # compare: FILE EXPECTED a file the run leaves in the work folder, which
//                          must equal the source tree's EXPECTED byte for byte
//   # lang: LOCALE         the run's LANG (C.UTF-8 when not given; LC_ALL,
//                          LC_MESSAGES and LANGUAGE are always unset), the
//                          locale that chooses the host's language
// The host runs in a work folder of its own, with XDG_CONFIG_HOME inside it;
// in directives and transcripts the program's folder is written ${BIN}, the
// work folder ${WORK} and the source tree ${SOURCE}; in transcripts the
// product's version is written ${VERSION}. Every case file of the folder runs
// (support/transcript.h); a failing case prints a unified diff of the
// transcripts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/transcript.h"

namespace fs = std::filesystem;
using namespace transcript;

namespace {

struct Case {
    std::string script;
    std::string transcript;
    bool hasTranscript = false; // the "----" line was there
    int exitStatus = 0;
    bool fromStdin = false;
    std::string args;
    std::vector<std::string> copies;
    std::vector<std::string> registration;
    std::vector<std::string> automation;
    std::vector<std::pair<std::string, std::string>> comparisons; // work file, source file
    std::string lang = "C.UTF-8";
};

Case parseCase(const std::string& text)
{
    const CaseFile file = transcript::parseCase(text, 2);
    Case c;
    c.script = file.part(0);
    c.transcript = file.part(1);
    c.hasTranscript = file.parts.size() == 2;
    if (file.has("exit"))
        c.exitStatus = std::stoi(file.value("exit"));
    c.fromStdin = file.value("input") == "stdin";
    c.args = file.value("args");
    c.copies = file.all("copy");
    c.registration = file.all("registration");
    c.automation = file.all("automation");
    if (file.has("lang"))
        c.lang = file.value("lang");
    for (const std::string& value : file.all("compare")) {
        const std::size_t blank = value.find(' ');
        c.comparisons.emplace_back(value.substr(0, blank),
                                   blank == std::string::npos ? std::string() : value.substr(blank + 1));
    }
    return c;
}

struct Outcome {
    std::string transcript;
    std::string errors;
    int exitStatus = -1;
};

class Transcript : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        bin = fs::canonical(ARX_BIN_DIR).string();
        source = fs::canonical(ARX_SOURCE_DIR).string();
        work = fs::temp_directory_path() / ("arx_e2e_" + std::to_string(::getpid()) + "_" + GetParam());
        fs::remove_all(work);
        fs::create_directories(work);
        work = fs::canonical(work);
    }
    void TearDown() override
    {
        if (!HasFailure())
            fs::remove_all(work);
    }

    // ${BIN}, ${WORK} and ${SOURCE} made real.
    std::string expand(const std::string& text) const
    {
        return replaceAll(replaceAll(replaceAll(text, "${BIN}", bin), "${WORK}", work.string()), "${SOURCE}", source);
    }
    // The real folders written back as ${BIN}, ${WORK}, ${SOURCE}.
    std::string normalise(const std::string& text) const
    {
        return replaceAll(replaceAll(replaceAll(text, work.string(), "${WORK}"), bin, "${BIN}"), source, "${SOURCE}");
    }

    Outcome run(const Case& c) const
    {
        for (const std::string& file : c.copies)
            fs::copy_file(fs::path(source) / file, work / fs::path(file).filename());
        if (!c.registration.empty()) {
            std::string text;
            for (const std::string& line : c.registration)
                text += expand(line) + "\n";
            writeFile(work / "config" / "arxhost" / "applications", text);
        }
        if (!c.automation.empty()) {
            std::string text;
            for (const std::string& line : c.automation)
                text += line + "\n";
            writeFile(work / "config" / "arxhost" / "automation", text);
        }
        writeFile(work / "script", c.script);
        std::string command = "cd ";
        command += quoted(work.string());
        command += " && env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=";
        command += quoted(c.lang);
        command += " XDG_CONFIG_HOME=";
        command += quoted((work / "config").string());
        command += ' ';
        command += quoted(bin + "/arxhost");
        command += " --headless";
        if (!c.fromStdin)
            command += " --script script";
        if (!c.args.empty()) {
            command += ' ';
            command += expand(c.args);
        }
        command += c.fromStdin ? " <script" : " </dev/null";
        command += " 2>errors";

        const ShellRun run = shell(command);
        Outcome r;
        r.transcript = replaceAll(normalise(run.out), " " ARX_VERSION " ", " ${VERSION} ");
        r.exitStatus = run.exitStatus;
        r.errors = normalise(readFile(work / "errors"));
        return r;
    }

    std::string bin;
    std::string source;
    fs::path work;
};

TEST_P(Transcript, MatchesTheCase)
{
    const Case c = parseCase(readFile(fs::path(ARX_E2E_CASES) / (GetParam() + ".case")));
    ASSERT_TRUE(c.hasTranscript) << "the case has no \"----\" and transcript";
    const Outcome r = run(c);
    EXPECT_TRUE(r.transcript == c.transcript) << "transcript differs (- expected, + printed):\n"
                                              << unifiedDiff(work, c.transcript, r.transcript);
    EXPECT_EQ(r.exitStatus, c.exitStatus) << "standard error:\n" << r.errors;
    // Whatever made the run fail is also told on standard error; a clean run
    // says nothing there.
    EXPECT_EQ(r.errors.empty(), c.exitStatus == 0) << r.errors;
    for (const auto& [made, expected] : c.comparisons) {
        ASSERT_FALSE(expected.empty()) << "compare: needs a work file and a source file";
        ASSERT_TRUE(fs::exists(work / made)) << made << " was not made";
        EXPECT_TRUE(readFile(work / made) == readFile(fs::path(source) / expected))
            << made << " differs from " << expected;
    }
}

// A case file that is never found would never fail.
TEST(TranscriptCases, AreFound) { EXPECT_FALSE(findCases(ARX_E2E_CASES, ".case").empty()) << ARX_E2E_CASES; }

INSTANTIATE_TEST_SUITE_P(Cases, Transcript, ::testing::ValuesIn(findCases(ARX_E2E_CASES, ".case")), testName);

} // namespace
