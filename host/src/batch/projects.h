// The project list of a batch: a CSV file (UTF-8, a byte-order mark
// allowed, fields as RFC 4180 quotes them) whose header row names the
// columns drawing, code and name.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace arx::batch {

struct ProjectRow {
    std::string drawing;
    std::string code;
    std::string name;
};

// Splits CSV text into records of fields; false with `why` for an
// unclosed quote or text after a closing quote.
[[nodiscard]] bool parseCsv(const std::string& text, std::vector<std::vector<std::string>>& records, std::string& why);

class ProjectList {
public:
    [[nodiscard]] bool load(const std::filesystem::path& file, std::string& why);
    // The row for a drawing: the one whose drawing names it relative to the
    // list's folder, else the only one with its file name. Null with `why`
    // set when none, or more than one, does.
    const ProjectRow* find(const std::filesystem::path& drawing, std::string& why) const;

private:
    std::filesystem::path m_folder;
    std::vector<ProjectRow> m_rows;
};

} // namespace arx::batch
