// Application registrations, kept in a small text file in the user's
// configuration folder.
//
// The file holds one section per application:
//   [vora]
//   module = /opt/vora/vora2018.arx
//   description = arx spatial extension
//   managed = 0
//   loadreason = 2
//   groups = vora
// Values are UTF-8 and run to the end of the line. Writing replaces the file
// safely (base/replacefile.h), so a failed write leaves the old file whole.
#include "arx/module.h"
#include "arx/wstr.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "arx/wstr.h"
#include "base/replacefile.h"
#include "base/textfold.h"
#include "base/utf8.h"
#include "internal.h"

namespace {

// Loads, edits and saves application registrations as a list of sections, each a list of key and
// value pairs. Nothing is cached: a lookup or change reads the whole file again, works on that
// copy and, for a change, writes the whole list back. Keys this code does not know are therefore
// carried over, while comments and blank lines are dropped on reading and do not return. Section
// names match without regard to case, but keys must match exactly.
struct Entry {
    std::wstring key;
    std::wstring value;
};

// Entries stay in file order. If a key occurs twice, get() and set() both use the first one. The
// pointer from get() points into the entries, so a later set() that adds a key can make it
// invalid.
struct Section {
    std::wstring name;
    std::vector<Entry> entries;

    const std::wstring* get(const std::wstring& key) const
    {
        for (auto& e : entries)
            if (e.key == key)
                return &e.value;
        return nullptr;
    }
    void set(const std::wstring& key, const std::wstring& value)
    {
        for (auto& e : entries)
            if (e.key == key) {
                e.value = value;
                return;
            }
        entries.push_back({key, value});
    }
};

// A missing file is kept apart from an unreadable or malformed one because a write may start from
// nothing in the first case but must not in the others.
enum class ReadResult { kOk, kNoFile, kCannotRead, kParseError };

// Adds the parsed sections to the list. After kParseError the list holds whatever came before the
// bad line, so callers use it only on kOk.
[[nodiscard]] ReadResult readFile(std::vector<Section>& sections)
{
    const std::string path = arx::toUtf8(arx::editor::registrationFile());
    std::error_code ec;
    // The path is empty when registrationFile() finds no folder for the user; that counts as
    // having no file.
    if (path.empty() || !std::filesystem::exists(path, ec))
        return ReadResult::kNoFile;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ReadResult::kCannotRead;
    std::string line;
    while (std::getline(in, line)) {
        const std::wstring text(arx::trimBlanks(arx::fromUtf8(line)));
        if (text.empty() || text[0] == L'#' || text[0] == L';')
            continue;
        const std::wstring_view view = text;
        if (text.front() == L'[') {
            if (text.back() != L']')
                return ReadResult::kParseError;
            // For "[vora]", six characters long, substr(1, 4) leaves "vora".
            sections.push_back({std::wstring(arx::trimBlanks(view.substr(1, text.size() - 2))), {}});
            continue;
        }
        const auto eq = text.find(L'=');
        // A line without "=" or one ahead of the first section makes the whole file malformed. The
        // first "=" splits the line, so "a = b=c" gives the key "a" and the value "b=c".
        if (eq == std::wstring::npos || sections.empty())
            return ReadResult::kParseError;
        sections.back().entries.push_back(
            {std::wstring(arx::trimBlanks(view.substr(0, eq))), std::wstring(arx::trimBlanks(view.substr(eq + 1)))});
    }
    return ReadResult::kOk;
}

// Rewrites the whole file from the list, in the form readFile() parses. An error from creating the
// folder is not looked at; the result comes from replaceFile() alone.
[[nodiscard]] bool writeFile(const std::vector<Section>& sections)
{
    const std::filesystem::path path(arx::toUtf8(arx::editor::registrationFile()));
    if (path.empty())
        return false;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ostringstream out;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (i > 0)
            out << "\n";
        out << "[" << arx::toUtf8(sections[i].name) << "]\n";
        for (auto& e : sections[i].entries)
            out << arx::toUtf8(e.key) << " = " << arx::toUtf8(e.value) << "\n";
    }
    return arx::replaceFile(path, out.str()).replaced();
}

// The sections a write starts from: none when there is no file yet. A file
// that cannot be read or is not a registration file is not written over, so
// that the other applications' registrations in it are not lost.
[[nodiscard]] bool readForUpdate(std::vector<Section>& sections)
{
    switch (readFile(sections)) {
    case ReadResult::kOk: return true;
    case ReadResult::kNoFile: sections.clear(); return true;
    case ReadResult::kCannotRead:
    case ReadResult::kParseError: break;
    }
    return false;
}

// The result points into the vector, so adding or erasing a section afterwards can make it
// invalid. That is why callers take the address of a new section after push_back.
Section* findSection(std::vector<Section>& sections, const std::wstring& name)
{
    for (auto& s : sections)
        if (_wcsicmp(s.name.c_str(), name.c_str()) == 0)
            return &s;
    return nullptr;
}

} // namespace

namespace arx::editor {

std::wstring registrationFile()
{
    // The first absolute folder wins: XDG_CONFIG_HOME, then .config under HOME, then .config under
    // the home folder in the user database. Relative values are passed over, since they would
    // change meaning with the working directory. With just HOME=/home/u the result is
    // /home/u/.config/arxhost/applications.
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        base = std::string(home) + "/.config";
    else if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir && *user->pw_dir == '/')
        base = std::string(user->pw_dir) + "/.config";
    else
        return L""; // never a shared folder: whatever is registered there would be loaded
    return arx::fromUtf8(base + "/arxhost/applications");
}

// Returns module paths in file order. A file that is missing or cannot be parsed gives an empty
// list.
std::vector<std::wstring> startupRegistrations()
{
    std::vector<std::wstring> out;
    std::vector<Section> sections;
    if (readFile(sections) != ReadResult::kOk)
        return out;
    for (auto& s : sections) {
        const std::wstring* module = s.get(L"module");
        const std::wstring* reason = s.get(L"loadreason");
        if (module == nullptr || module->empty() || reason == nullptr)
            continue;
        // Text that does not start with a number becomes 0, which has no startup bit, so the
        // module is not listed. The disabled bit overrides the startup bit.
        const long flags = std::wcstol(reason->c_str(), nullptr, 10);
        if ((flags & AcadApp::kOnAutoCADStartup) && !(flags & AcadApp::kLoadDisabled))
            out.push_back(*module);
    }
    return out;
}

} // namespace arx::editor

AcadAppInfo::ReadErrorStatus AcadAppInfo::readFromRegistry()
{
    std::vector<Section> sections;
    switch (readFile(sections)) {
    case ReadResult::kNoFile: return kKeyMissing;
    case ReadResult::kCannotRead: return kCannotRead;
    case ReadResult::kParseError: return kParseError;
    case ReadResult::kOk: break;
    }
    const Section* s = findSection(sections, m_appName);
    if (s == nullptr)
        return kKeyMissing;
    // Members whose key is absent keep the value they had. They are filled in before the module is
    // checked, so kNoModuleName can still leave a new description, managed flag and load reason
    // behind.
    if (const std::wstring* v = s->get(L"description"))
        m_appDesc = *v;
    if (const std::wstring* v = s->get(L"managed"))
        m_managed = *v == L"1";
    if (const std::wstring* v = s->get(L"loadreason"))
        m_loadReason = static_cast<AcadApp::LoadReasons>(std::wcstol(v->c_str(), nullptr, 10));
    const std::wstring* module = s->get(L"module");
    if (module == nullptr || module->empty())
        return kNoModuleName;
    m_moduleName = *module;
    return kSuccess;
}

AcadAppInfo::WriteErrorStatus AcadAppInfo::writeToRegistry()
{
    if (m_appName.empty())
        return WriteErrorStatus::kWriteFailed;
    std::vector<Section> sections;
    if (!readForUpdate(sections))
        return WriteErrorStatus::kWriteFailed;
    Section* s = findSection(sections, m_appName);
    if (s == nullptr) {
        sections.push_back({m_appName, {}});
        s = &sections.back();
    }
    // Just these four keys are replaced, so a group list stored earlier by
    // writeGroupNameToRegistry() survives.
    s->set(L"module", m_moduleName);
    s->set(L"description", m_appDesc);
    s->set(L"managed", m_managed ? L"1" : L"0");
    s->set(L"loadreason", std::to_wstring(static_cast<int>(m_loadReason)));
    return writeFile(sections) ? WriteErrorStatus::kSuccess : WriteErrorStatus::kWriteFailed;
}

AcadAppInfo::WriteErrorStatus AcadAppInfo::writeGroupNameToRegistry(const ACHAR* group)
{
    if (m_appName.empty() || group == nullptr || *group == 0)
        return WriteErrorStatus::kWriteFailed;
    std::vector<Section> sections;
    if (!readForUpdate(sections))
        return WriteErrorStatus::kWriteFailed;
    Section* s = findSection(sections, m_appName);
    if (s == nullptr) {
        // This may create a section holding nothing but groups. Until writeToRegistry() adds a
        // module, readFromRegistry() answers kNoModuleName for it and startupRegistrations() skips
        // it.
        sections.push_back({m_appName, {}});
        s = &sections.back();
    }
    std::wstring groups = s->get(L"groups") ? *s->get(L"groups") : L"";
    std::wstringstream list(groups);
    std::wstring word;
    // The list is split at blanks, so a group name has to be one word. A name already listed in
    // either case succeeds without a write; otherwise "vora" plus "tools" is stored as "vora
    // tools".
    while (list >> word)
        if (_wcsicmp(word.c_str(), group) == 0)
            return WriteErrorStatus::kSuccess;
    s->set(L"groups", groups.empty() ? std::wstring(group) : groups + L" " + group);
    return writeFile(sections) ? WriteErrorStatus::kSuccess : WriteErrorStatus::kWriteFailed;
}

AcadAppInfo::WriteErrorStatus AcadAppInfo::delFromRegistry()
{
    std::vector<Section> sections;
    if (readFile(sections) != ReadResult::kOk)
        return WriteErrorStatus::kWriteFailed;
    for (auto it = sections.begin(); it != sections.end(); ++it)
        if (_wcsicmp(it->name.c_str(), m_appName.c_str()) == 0) {
            // Erasing invalidates the iterator, so the function returns from inside the loop. If
            // no section matches, the file is left untouched and the call succeeds.
            sections.erase(it);
            return writeFile(sections) ? WriteErrorStatus::kSuccess : WriteErrorStatus::kWriteFailed;
        }
    return WriteErrorStatus::kSuccess;
}
