// Reading a drawing: the structure's events handed to the kinds, then one
// pass that resolves what only the whole file tells (block references,
// cycles of blocks, the current layer, dangling pointers).
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cwctype>
#include <fstream>
#include <unordered_set>

#include "context.h"
#include "dxf/dxf.h"

namespace arx {
namespace {

using namespace arx::dxf;

std::wstring upperName(std::wstring s)
{
    for (auto& ch : s)
        ch = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(ch)));
    return s;
}

bool isKnownSection(const std::string& s)
{
    return s == "HEADER" || s == "CLASSES" || s == "TABLES" || s == "BLOCKS" || s == "ENTITIES" || s == "OBJECTS";
}

RawRecord rawOf(const Record& r)
{
    RawRecord raw;
    raw.type.assign(r.type);
    raw.tags.reserve(r.tags.size());
    for (const Tag& t : r.tags)
        raw.tags.push_back({t.code, std::string(t.text)});
    return raw;
}

Acad::ErrorStatus statusFor(const std::string& message)
{
    if (message.find("end of file") != std::string::npos)
        return Acad::eEndOfFile;
    if (message.find("group code expected") != std::string::npos
        || message.find("invalid group code") != std::string::npos)
        return Acad::eInvalidDxfCode;
    if (message.find("not a number") != std::string::npos || message.find("not an integer") != std::string::npos
        || message.find("finite") != std::string::npos)
        return Acad::eInvalidFieldValue;
    return Acad::eBadDxfSequence;
}

// The model and paper space before entities arrive, for files that have
// no block records (R12).
void ensureSpaces(LoadContext& c)
{
    if (c.db->modelSpaceId().isNull() || c.db->paperSpaceId().isNull() || c.db->layerZero().isNull())
        addMissingSpaces(c);
}

bool isBlockRecord(AcDbObjectId id)
{
    AcRxClass* cls = id.isNull() ? nullptr : id.objectClass();
    return cls && cls->isDerivedFrom(AcDbBlockTableRecord::desc());
}

AcDbObjectId entityOwner(LoadContext& c, const Record& r)
{
    bool paper = false;
    for (const Tag& t : r.tags) {
        if (t.code == 100)
            break;
        if (t.code == 330 && !c.r12) {
            std::uint64_t h = 0;
            if (parseHandle(t.text, h) && h != 0) {
                if (!c.modelSpace.isNull() && h == c.modelSpace.handle().value())
                    return c.modelSpace;
                if (!c.paperSpace.isNull() && h == c.paperSpace.handle().value())
                    return c.paperSpace;
            }
            AcDbObjectId id = c.idFor(t.text);
            if (isBlockRecord(id) && (id == c.modelSpace || id == c.paperSpace))
                return id;
        }
    }
    for (const Tag& t : r.tags)
        if (t.code == 67)
            paper = t.integer == 1;
    return paper ? c.paperSpace : c.modelSpace;
}

// Block references: names to records, then cycles broken.
void resolveInserts(LoadContext& c)
{
    std::unordered_map<const void*, std::vector<std::pair<std::size_t, AcDbObjectId>>> edges; // block -> inserts
    std::vector<AcDbObjectId> targets(c.inserts.size());
    for (std::size_t k = 0; k < c.inserts.size(); ++k) {
        auto& p = c.inserts[k];
        std::wstring name = p.block;
        const std::wstring u = upperName(name);
        if (u == L"$MODEL_SPACE")
            name = ACDB_MODEL_SPACE;
        if (u == L"$PAPER_SPACE")
            name = ACDB_PAPER_SPACE;
        auto found = c.blocksByName.find(upperName(name));
        if (found == c.blocksByName.end()) {
            c.warn(p.where, "INSERT " + formatHandle(p.insert.handle().value()) + " refers to block '" + narrow(p.block)
                                + "', which the drawing does not define; it shows nothing");
            continue;
        }
        targets[k] = found->second;
        AcDbBlockReference* ref = nullptr;
        if (acdbOpenObject(ref, p.insert, AcDb::kForWrite) == Acad::eOk) {
            ref->setBlockTableRecord(found->second);
            const AcDbObjectId owner = ref->ownerId();
            ref->close();
            edges[IdAccess::stub(owner)].push_back({k, found->second});
        }
    }
    // Depth-first over blocks; an edge back to a block on the path closes a cycle.
    std::unordered_map<const void*, int> state; // 1 on the path, 2 done
    for (auto& [start, unused] : edges) {
        (void)unused;
        if (state[start])
            continue;
        struct Frame {
            const void* block;
            std::size_t next;
        };
        std::vector<Frame> stack{{start, 0}};
        state[start] = 1;
        while (!stack.empty()) {
            Frame& f = stack.back();
            auto it = edges.find(f.block);
            if (it == edges.end() || f.next >= it->second.size()) {
                state[f.block] = 2;
                stack.pop_back();
                continue;
            }
            auto [k, target] = it->second[f.next++];
            const void* t = IdAccess::stub(target);
            if (state[t] == 1) {
                auto& p = c.inserts[k];
                c.warn(p.where, "INSERT " + formatHandle(p.insert.handle().value()) + " places block '"
                                    + narrow(p.block) + "' inside itself; the reference is kept but not followed");
                AcDbBlockReference* ref = nullptr;
                if (acdbOpenObject(ref, p.insert, AcDb::kForWrite) == Acad::eOk) {
                    ref->setBlockTableRecord(AcDbObjectId::kNull);
                    ref->close();
                }
            } else if (state[t] == 0) {
                state[t] = 1;
                stack.push_back({t, 0});
            }
        }
    }
}

void finish(LoadContext& c)
{
    DatabaseAccess::addMissingDefaults(*c.db);
    resolveInserts(c);
    if (!c.doc->name.empty()) {
        AcDbLayerTable* lt = nullptr;
        if (c.db->getSymbolTable(lt, AcDb::kForRead) == Acad::eOk) {
            AcDbObjectId id;
            if (lt->getAt(wide(c.doc->name).c_str(), id) == Acad::eOk)
                c.db->setClayer(id);
            else
                c.warn(1, "$CLAYER names layer '" + c.doc->name + "', which is missing; layer 0 is current");
            lt->close();
        }
        c.doc->name.clear();
    }
    for (const auto& e : c.entriesToCheck)
        if (!e.id.isValid())
            c.warn(e.where, "dictionary entry '" + e.key + "' points to handle " + formatHandle(e.id.handle().value())
                                + ", which is not in the drawing; it is left out when saving");
    for (const auto& [id, where] : c.ownersToCheck)
        if (!id.isValid())
            c.warn(where, "pointer to handle " + formatHandle(id.handle().value()) + ", which is not in the drawing");
    // An object still open was never closed by add(): then all are looked at.
    std::vector<AcDbObjectId> all;
    if (DatabaseAccess::openObjectCount(*c.db) > 0)
        all = DatabaseAccess::objectIds(*c.db, true);
    for (AcDbObjectId id : all.empty() ? c.changes.ids : all) {
        AcDbObject* o = nullptr;
        if (acdbOpenObject(o, id, AcDb::kForNotify, true) == Acad::eOk) {
            o->close();
            ObjectAccess::setModifiedSinceLoad(*o, false);
        }
    }
    DatabaseAccess::setSaved(*c.db);
}

// A file mapped into memory for reading. The pages read are handed back
// as the reader moves on, so that a large drawing is not held twice (the
// file and the database) at the peak: the reader keeps views into the text
// only within a record, and a page handed back that is touched again is read
// from the file again. As with any mapped file, another program cutting the
// file short while it is read stops the process (SIGBUS); the host's own
// saves never do, they write a new file and rename it over the old one.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile()
    {
        if (m_data)
            ::munmap(m_data, m_size);
    }
    // False when the file cannot be mapped (empty, not a regular file): read
    // it instead.
    bool map(int fd, std::size_t size)
    {
        if (size == 0)
            return false;
        void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED)
            return false;
        ::madvise(p, size, MADV_SEQUENTIAL);
        m_data = static_cast<char*>(p);
        m_size = size;
        return true;
    }
    std::string_view bytes() const { return {m_data, m_size}; }
    // Hands back the pages well before `offset`; all of them once the
    // reader is done.
    void readUpTo(std::uint64_t offset)
    {
        constexpr std::uint64_t kStep = 1u << 20, kKeep = 256u << 10;
        if (offset < m_size && offset < m_released + kStep + kKeep)
            return;
        const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
        const std::uint64_t upTo = offset >= m_size ? m_size : (offset - kKeep) / page * page;
        if (upTo <= m_released)
            return;
        ::madvise(m_data + m_released, upTo - m_released, MADV_DONTNEED);
        m_released = upTo;
    }

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::uint64_t m_released = 0;
};

DxfReadResult readDrawing(std::string_view bytes, const DxfReadOptions& options, MappedFile* file)
{
    DxfReadResult res;
    TagReader tags(bytes);
    res.binary = tags.binary();
    if (!options.codePage.empty() && !tags.setCodePage(options.codePage, true)) {
        res.status = Acad::eInvalidInput;
        res.errorText = L"unknown code page '" + dxf::wide(options.codePage) + L"'";
        return res;
    }
    auto db = std::make_unique<AcDbDatabase>(false, true);
    auto doc = std::make_shared<KeptDocument>();
    doc->binary = tags.binary();
    LoadContext c(db.get(), doc.get(), tags);
    StructureReader sr(tags);
    std::string section;
    bool sawVersion = false;
    for (bool done = false; !done;) {
        switch (sr.next()) {
        case StructureReader::Event::HeaderVariable:
            if (sr.record().type == "$ACADVER")
                sawVersion = true;
            loadHeaderVariable(c, sr.record());
            break;
        case StructureReader::Event::SectionBegin:
            section = sr.section();
            if (!sawVersion && section != "HEADER") {
                // A file without $ACADVER is read as R12, as other readers do.
                sawVersion = true;
                c.r12 = true;
                DatabaseAccess::setDxfVersion(*db, L"AC1009");
            }
            if (!isKnownSection(section))
                doc->unknownSections.push_back({section, {}});
            if (section == "BLOCKS" || section == "ENTITIES") {
                ensureSpaces(c);
                c.noteSpaces();
            }
            c.inBlocks = section == "BLOCKS";
            break;
        case StructureReader::Event::SectionEnd:
            if (!c.currentBlock.isNull())
                c.warn(tags.line(), "the last BLOCK has no ENDBLK");
            c.currentBlock = AcDbObjectId::kNull;
            section.clear();
            break;
        case StructureReader::Event::TableBegin: c.currentTable = loadTableHead(c, sr.table(), sr.record()); break;
        case StructureReader::Event::TableEnd: c.currentTable = AcDbObjectId::kNull; break;
        case StructureReader::Event::Record: {
            if (file)
                file->readUpTo(tags.offset());
            const Record& r = sr.record();
            if (section == "TABLES") {
                loadTableRecord(c, sr.table(), r);
            } else if (section == "BLOCKS") {
                if (r.type == "BLOCK") {
                    if (!c.currentBlock.isNull())
                        c.warn(r.where, "BLOCK inside a BLOCK: the first one ends here");
                    c.currentBlock = loadBlockBegin(c, r);
                } else if (r.type == "ENDBLK") {
                    loadBlockEnd(c, r);
                    c.currentBlock = AcDbObjectId::kNull;
                } else if (c.currentBlock.isNull()) {
                    c.warn(r.where, std::string(r.type) + " outside a BLOCK; put into model space");
                    loadEntity(c, r, db->modelSpaceId());
                } else {
                    loadEntity(c, r, c.currentBlock);
                }
            } else if (section == "ENTITIES") {
                loadEntity(c, r, entityOwner(c, r));
            } else if (section == "OBJECTS") {
                AcDbObjectId id = loadObject(c, r);
                if (!id.isNull())
                    doc->objectOrder.push_back(id.handle().value());
            } else if (section == "CLASSES") {
                doc->classes.push_back(rawOf(r));
            } else if (!doc->unknownSections.empty()) {
                doc->unknownSections.back().records.push_back(rawOf(r));
            }
            break;
        }
        case StructureReader::Event::End: done = true; break;
        case StructureReader::Event::Error: {
            const DxfError& e = *sr.error();
            res.status = statusFor(e.message);
            res.errorText = dxf::wide(e.text());
            res.errorWhere = e.where;
            res.binary = e.binary;
            res.warnings = std::move(c.warnings);
            return res;
        }
        }
    }
    if (file)
        file->readUpTo(bytes.size());
    for (const auto& w : sr.warnings())
        c.warnings.insert(c.warnings.begin(), dxf::wide(w.text()));
    if (tags.badCharacters() > 0)
        c.warnings.push_back(
            L"texts hold " + std::to_wstring(tags.badCharacters())
            + L" bytes that are no characters of the code page; shown as U+FFFD (name the code page to fix)");
    // The user named the code page because the file's own is wrong: saving
    // writes the named one.
    if (!options.codePage.empty())
        DatabaseAccess::setCodePage(*db, dxf::wide(tags.codec().name()));
    DatabaseAccess::setKeptHeader(*db, doc);
    finish(c);
    res.warnings = std::move(c.warnings);
    res.database = std::move(db);
    return res;
}

} // namespace

DxfReadResult readDxfBytes(std::string_view bytes, const DxfReadOptions& options)
{
    return readDrawing(bytes, options, nullptr);
}

DxfReadResult readDxfFile(const std::filesystem::path& path, const DxfReadOptions& options)
{
    DxfReadResult res;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        res.status = Acad::eFileAccessErr;
        res.errorText = L"'" + path.wstring() + L"' is a folder, not a drawing";
        return res;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        res.status = errno == ENOENT ? Acad::eFileNotFound : Acad::eFileAccessErr;
        res.errorText = (errno == ENOENT ? L"no such file: '" : L"cannot read '") + path.wstring() + L"'";
        return res;
    }
    struct stat st {};
    if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
        MappedFile mapped;
        if (mapped.map(::fileno(f), static_cast<std::size_t>(st.st_size))) {
            std::fclose(f);
            return readDrawing(mapped.bytes(), options, &mapped);
        }
    }
    std::string bytes;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    }
    const bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) {
        res.status = Acad::eFileAccessErr;
        res.errorText = L"cannot read '" + path.wstring() + L"'";
        return res;
    }
    return readDxfBytes(bytes, options);
}

} // namespace arx
