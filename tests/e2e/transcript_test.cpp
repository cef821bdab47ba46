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
// The host runs in a work folder of its own, with XDG_CONFIG_HOME inside it;
// in directives and transcripts the program's folder is written ${BIN}, the
// work folder ${WORK} and the source tree ${SOURCE}; in transcripts the
// product's version is written ${VERSION}. A failing case prints a unified
// diff of the transcripts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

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
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

Case parseCase(const std::string& text)
{
    Case c;
    bool inTranscript = false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!inTranscript && line == "----") {
            inTranscript = c.hasTranscript = true;
            continue;
        }
        if (inTranscript) {
            c.transcript += line + "\n";
            continue;
        }
        c.script += line + "\n";
        if (line.rfind("# ", 0) != 0)
            continue;
        const size_t colon = line.find(": ");
        if (colon == std::string::npos)
            continue;
        const std::string key = line.substr(2, colon - 2);
        const std::string value = line.substr(colon + 2);
        if (key == "exit")
            c.exitStatus = std::stoi(value);
        else if (key == "input")
            c.fromStdin = value == "stdin";
        else if (key == "args")
            c.args = value;
        else if (key == "copy")
            c.copies.push_back(value);
        else if (key == "registration")
            c.registration.push_back(value);
    }
    return c;
}

std::string quoted(const std::string& text)
{
    std::string q = "'";
    q += replaceAll(text, "'", "'\\''");
    q += '\'';
    return q;
}

struct Outcome {
    std::string transcript;
    std::string errors;
    int exitStatus = -1;
};

std::vector<std::string> caseNames()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(ARX_E2E_CASES))
        if (entry.path().extension() == ".case")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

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
        writeFile(work / "script", c.script);
        std::string command = "cd ";
        command += quoted(work.string());
        command += " && XDG_CONFIG_HOME=";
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

        Outcome r;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr)
            return r;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            r.transcript.append(buffer, n);
        const int status = ::pclose(pipe);
        r.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.transcript = replaceAll(normalise(r.transcript), " " ARX_VERSION " ", " ${VERSION} ");
        r.errors = normalise(readFile(work / "errors"));
        return r;
    }

    std::string diff(const std::string& expected, const std::string& actual) const
    {
        writeFile(work / "expected", expected);
        writeFile(work / "actual", actual);
        std::string out;
        const std::string command = "cd " + quoted(work.string()) + " && diff -u expected actual";
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                out.append(buffer, n);
            ::pclose(pipe);
        }
        return out;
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
                                              << diff(c.transcript, r.transcript);
    EXPECT_EQ(r.exitStatus, c.exitStatus) << "standard error:\n" << r.errors;
    // Whatever made the run fail is also told on standard error; a clean run
    // says nothing there.
    EXPECT_EQ(r.errors.empty(), c.exitStatus == 0) << r.errors;
}

std::string caseName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Transcript, ::testing::ValuesIn(caseNames()), caseName);

} // namespace
