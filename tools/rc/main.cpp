// arxrc: the build's resource compiler. Reads a module's resource script and
// writes the C++ source of its exported resource table.
//
//   arxrc [--depfile FILE] -o OUTPUT.cpp SCRIPT.rc
//
// A fault in the script is reported as FILE:LINE: what, on standard error,
// with exit status 1 and no output written; the output (and the depfile,
// naming every file read, for the build to watch) is written to a temporary
// file first and then renamed over the old one.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "binary.h"
#include "script.h"

namespace {

namespace fs = std::filesystem;

bool writeReplacing(const std::string& path, const std::string& content)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

// A path as make-style depfiles spell it: spaces and # escaped.
std::string depPath(const std::string& path)
{
    std::string s;
    for (char c : fs::absolute(path).lexically_normal().string()) {
        if (c == ' ' || c == '#' || c == '\\')
            s.push_back('\\');
        if (c == '$')
            s.push_back('$');
        s.push_back(c);
    }
    return s;
}

int usage()
{
    std::fprintf(stderr, "usage: arxrc [--depfile FILE] -o OUTPUT.cpp SCRIPT.rc\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string output, depfile, script;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "-o" || a == "--depfile") && i + 1 < argc)
            (a == "-o" ? output : depfile) = argv[++i];
        else if (!a.empty() && a[0] != '-' && script.empty())
            script = a;
        else
            return usage();
    }
    if (output.empty() || script.empty())
        return usage();

    arxrc::Script parsed;
    arxrc::Diagnostic error;
    if (!arxrc::readScript(script, parsed, error)) {
        if (error.line > 0)
            std::fprintf(stderr, "%s:%d: %s\n", error.file.c_str(), error.line, error.message.c_str());
        else
            std::fprintf(stderr, "%s: %s\n", error.file.c_str(), error.message.c_str());
        return 1;
    }
    const std::string source = arxrc::cppSource(arxrc::resources(parsed), fs::path(script).filename().string());
    if (!writeReplacing(output, source)) {
        std::fprintf(stderr, "%s: cannot write\n", output.c_str());
        return 1;
    }
    if (!depfile.empty()) {
        std::string deps = depPath(output) + ":";
        for (const std::string& input : parsed.inputs)
            deps += " \\\n  " + depPath(input);
        deps += "\n";
        if (!writeReplacing(depfile, deps)) {
            std::fprintf(stderr, "%s: cannot write\n", depfile.c_str());
            return 1;
        }
    }
    return 0;
}
