// Golden transcripts: what the runners of headless cases share. A runner
// finds its case files itself (every file of its folder with its extension)
// and fails when it finds none, so a new case file always runs and a moved
// folder cannot pass unnoticed.
//
// A case file is parts separated by lines "----", the first the script; the
// script's lines "# KEY: VALUE" are directives for the runner. Each runner
// says how many parts it reads; "----" lines past them are content.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace transcript {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The names (without `extension`) of the case files in `folder`, sorted;
// empty when there are none or the folder is missing.
inline std::vector<std::string> findCases(const fs::path& folder, const std::string& extension)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == extension)
            names.push_back(it->path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A case name as a test name: every character but a letter or digit is "_".
inline std::string testName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

struct CaseFile {
    std::vector<std::string> parts;                              // each line with its line break
    std::vector<std::pair<std::string, std::string>> directives; // in the script's order

    bool has(const std::string& key) const { return !all(key).empty(); }
    // The last value given for `key`, or "".
    std::string value(const std::string& key) const
    {
        const auto values = all(key);
        return values.empty() ? std::string() : values.back();
    }
    std::vector<std::string> all(const std::string& key) const
    {
        std::vector<std::string> out;
        for (const auto& [k, v] : directives)
            if (k == key)
                out.push_back(v);
        return out;
    }
    // The part at `i`, or "" when the file has fewer.
    const std::string& part(std::size_t i) const
    {
        static const std::string none;
        return i < parts.size() ? parts[i] : none;
    }
};

// Splits `text` into at most `maxParts` parts.
inline CaseFile parseCase(const std::string& text, std::size_t maxParts)
{
    CaseFile c;
    c.parts.emplace_back();
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line == "----" && c.parts.size() < maxParts) {
            c.parts.emplace_back();
            continue;
        }
        c.parts.back() += line + "\n";
        if (c.parts.size() > 1 || line.rfind("# ", 0) != 0)
            continue;
        const size_t colon = line.find(": ");
        if (colon != std::string::npos)
            c.directives.emplace_back(line.substr(2, colon - 2), line.substr(colon + 2));
    }
    return c;
}

inline std::string quoted(const std::string& text)
{
    std::string q = "'";
    q += replaceAll(text, "'", "'\\''");
    q += '\'';
    return q;
}

struct ShellRun {
    std::string out;     // standard output
    int exitStatus = -1; // -1 when it did not exit
};

// Runs `command` through the shell.
inline ShellRun shell(const std::string& command)
{
    ShellRun r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return r;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        r.out.append(buffer, n);
    const int status = ::pclose(pipe);
    r.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A unified diff of the two texts (files of that name are left in `work`).
inline std::string unifiedDiff(const fs::path& work, const std::string& expected, const std::string& actual)
{
    writeFile(work / "expected", expected);
    writeFile(work / "actual", actual);
    return shell("cd " + quoted(work.string()) + " && diff -u expected actual").out;
}

} // namespace transcript
