// `arxhost batch`: the main job over many drawings. Each drawing is worked
// by an arxhost process of its own, driven with the headless lines a person
// would type (docs/batch.md); this part only decides what to type from the
// transcript and puts the results together.
#pragma once

#include <ostream>
#include <string>

namespace arx::batch {

// argv[0] is "batch". Exit status 0 when every drawing exported, 1 when any
// failed, 2 for a bad command line.
int runBatchCommand(int argc, char** argv, std::ostream& out, std::ostream& err);

// The export's proposed file name made a safe file name: path separators and
// control characters become "_"; `extra` ("_DRAWING" for a name two drawings
// share) goes before ".json"; a name longer than the file system takes (255
// bytes) is cut before them, at a whole character.
std::string safeExportName(const std::string& proposed, const std::string& extra);

} // namespace arx::batch
