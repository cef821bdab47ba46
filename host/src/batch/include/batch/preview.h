// The export preview: an export file read back as its features (planning
// boundaries, buildings, basements, each with its name and rings) and the
// findings of what looks wrong in it. Nothing is changed.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace arx::batch {

struct PreviewFeature {
    enum class Kind { kBoundary, kBuilding, kBasement, kOther };
    Kind kind = Kind::kOther;
    std::string name;
    std::string type; // MonomerType as written (buildings and basements)
    std::vector<std::vector<std::pair<double, double>>> rings;
    bool hasGeometry = false;
};

struct PreviewFinding {
    int feature = -1;    // index into the features, -1 for the file as a whole
    std::string problem; // what is wrong, said without the feature's kind and name
    std::string text;    // the whole finding: the feature's kind and name, then the problem
};

struct Preview {
    std::string code;
    std::string name;
    std::vector<PreviewFeature> features;
    std::vector<PreviewFinding> findings;
};

// Reads an export file; false with `why` set when it cannot be read or is
// not an export (no "RedLineInfo" / "SubPrjInfo" feature collections).
[[nodiscard]] bool readPreview(const std::string& path, Preview& preview, std::string& why);

// The findings: rings with fewer than four positions or not closed,
// self-intersecting rings, buildings and basements not wholly inside any
// planning boundary, names used more than once within a kind.
void findProblems(Preview& preview);

// "planning boundary", "building", "basement" or "outline of another type".
const char* kindName(PreviewFeature::Kind kind);
// The same in the host's language (UTF-8).
std::string kindText(PreviewFeature::Kind kind);

// Prints the features and the findings, one per line.
void printPreview(const Preview& preview, std::ostream& out);

// The command line `arxhost preview [--headless] EXPORT.json [DRAWING]`
// (argv[0] is "preview").
struct PreviewArguments {
    bool headless = false;
    bool help = false;
    std::string exportFile;
    std::string drawing; // empty when none is given
};

// Reads the command line; false with `why` set for a bad one (an unknown
// option, no export file, more than two names).
[[nodiscard]] bool readPreviewArguments(int argc, char** argv, PreviewArguments& args, std::string& why);

// The printing `arxhost preview --headless EXPORT.json [DRAWING]`: 0 when
// it read and found nothing wrong, 1 with findings or when the export or
// the drawing cannot be read, 2 for a bad command line. It prints whether
// or not --headless is given; arxhost opens the desktop without it.
int runPreviewCommand(int argc, char** argv, std::ostream& out, std::ostream& err);

} // namespace arx::batch
