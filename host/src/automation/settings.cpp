// The automation settings file: the menu group's name and whether the host
// offers an automation object.
#include <filesystem>
#include <fstream>
#include <string>

#include "automation/automation.h"
#include "base/textfold.h"
#include "base/utf8.h"
#include "editor/editorsys.h"

namespace arx::automation {

namespace {

std::wstring trimmed(const std::wstring& text)
{
    // The carriage return counts as a blank because the file is read in binary, where a CRLF line
    // may keep its "\r" after getline.
    const std::size_t first = text.find_first_not_of(L" \t\r");
    // Without this return, substr would throw for a text that is empty or all blanks.
    if (first == std::wstring::npos)
        return L"";
    const std::size_t last = text.find_last_not_of(L" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

std::wstring settingsFile()
{
    const std::wstring registration = arx::editor::registrationFile();
    if (registration.empty())
        return L"";
    // The settings sit beside the registration file: "/a/b/reg" gives "/a/b/automation".
    return arx::fromUtf8(std::filesystem::path(arx::toUtf8(registration)).parent_path().string()) + L"/automation";
}

// A file that can't be opened yields no lines, so the defaults stand; when a key repeats, its last
// accepted line wins.
Settings readSettings()
{
    Settings settings;
    const std::wstring path = settingsFile();
    if (path.empty())
        return settings;
    std::ifstream file(arx::toUtf8(path), std::ios::binary);
    std::string raw;
    while (std::getline(file, raw)) {
        if (arx::firstInvalidUtf8(raw) != std::string::npos)
            continue;
        const std::wstring line = trimmed(arx::fromUtf8(raw));
        const std::size_t equals = line.find(L'=');
        if (line.empty() || line.front() == L'#' || equals == std::wstring::npos)
            continue;
        // The split is at the first equals sign: "MenuGroup = A=B" gives "menugroup" and "A=B".
        const std::wstring key = arx::foldCase(trimmed(line.substr(0, equals)));
        const std::wstring value = trimmed(line.substr(equals + 1));
        // Values keep their case, so "ON" matches neither branch and leaves the setting unchanged.
        if (key == L"menugroup" && !value.empty())
            settings.menuGroup = value;
        else if (key == L"automation" && (value == L"on" || value == L"off"))
            settings.available = value == L"on";
    }
    return settings;
}

} // namespace arx::automation
