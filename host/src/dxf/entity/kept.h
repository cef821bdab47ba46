// What the DXF layer keeps of a drawing beside the database: tags of modelled
// objects that the host does not model, records of kinds it does not model,
// and the file's own parts (header order, classes, unknown sections).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dxf/tags.h"

namespace arx {

// A tag kept as read. `anchor` is the index of the schema field it stood
// before (the field count: after the last field), so that a writer emitting
// the schema's fields in order can put it back in place.
struct KeptTag {
    std::uint32_t anchor = 0;
    int code = 0;
    std::string text;
};

// A record written next to an object and kept with it: the BLOCK and ENDBLK
// of a block record, the SEQEND of a polyline, an INSERT's ATTRIBs and SEQEND.
struct KeptRecord {
    std::string type;
    std::uint64_t handle = 0;
    std::uint64_t present = 0;
    std::uint64_t flat = 0;
    std::string layer;         // BLOCK, ENDBLK: the layer they were on
    std::vector<KeptTag> tags; // anchored to the record's own schema
};

struct KeptTags {
    virtual ~KeptTags() = default;
    std::vector<KeptTag> tags;
    // Bit i: optional schema field i was in the file, so it is written even
    // when it holds its default. Bits 48..63 belong to the kind's own code.
    std::uint64_t present = 0;
    // Bit i: point field i was read without its z.
    std::uint64_t flat = 0;
    // Values of a kind's own that the database does not hold (flag bits, the
    // block name of an INSERT whose block is missing).
    std::int64_t bits = 0;
    std::string name;
    // Values as read where the database holds them in another form (a
    // viewport's aspect ratio); written back while the object is unmodified.
    std::vector<double> reals;
    std::vector<KeptRecord> records;
};

// A verbatim record: everything after its 0 tag.
struct RawRecord {
    std::string type;
    std::vector<dxf::OwnedTag> tags;
};

// The file-level parts, held in the database's keptHeader.
struct KeptDocument : KeptTags {
    struct Variable {
        std::string name;
        std::vector<dxf::OwnedTag> values;
    };
    struct Section {
        std::string name;
        std::vector<RawRecord> records;
    };
    std::vector<Variable> header; // in file order
    std::vector<RawRecord> classes;
    std::vector<Section> unknownTables; // TABLE head first, then its records
    std::vector<Section> unknownSections;
    std::vector<std::uint64_t> objectOrder; // OBJECTS as read, by handle
    bool binary = false;
    bool fresh = false;         // made by the writer for a new drawing, not read
    std::uint64_t readSeed = 0; // $HANDSEED as read
    // Handles the writer gave to records written beside an object that has
    // none of its own (a new block's BLOCK and ENDBLK, a new polyline's
    // SEQEND and VERTEX records), by the object's handle and the part, so
    // that every save names them alike.
    std::map<std::pair<std::uint64_t, std::uint32_t>, std::uint64_t> partHandles;
};

} // namespace arx
