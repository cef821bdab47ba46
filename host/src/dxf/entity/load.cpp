// Reading a drawing: the structure's events handed to the kinds, then one
// pass that resolves what only the whole file tells (block references,
// cycles of blocks, the current layer, dangling pointers).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <unordered_set>

#include "base/textfold.h"
#include "dxf/dxf.h"
#include "loadsave.h"

namespace arx {
namespace {

// The status a failed read answers, by the sort of its error.
[[nodiscard]] Acad::ErrorStatus statusOf(DxfErrorCode code) noexcept
{
    switch (dxf::dxfErrorKind(code)) {
    case DxfErrorKind::None: return Acad::eOk;
    case DxfErrorKind::FileNotFound: return Acad::eFileNotFound;
    case DxfErrorKind::FileAccess: return Acad::eFileAccessErr;
    case DxfErrorKind::BadOption: return Acad::eInvalidInput;
    case DxfErrorKind::BadGroupCode: return Acad::eInvalidDxfCode;
    case DxfErrorKind::BadValue: return Acad::eInvalidFieldValue;
    case DxfErrorKind::EndOfFile: return Acad::eEndOfFile;
    case DxfErrorKind::BadSequence: return Acad::eBadDxfSequence;
    }
    return Acad::eBadDxfSequence;
}

using namespace arx::dxf;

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
        raw.tags.push_back({t.code, std::string(t.kept())});
    return raw;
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
        const std::wstring u = upperCase(name);
        if (u == L"$MODEL_SPACE")
            name = ACDB_MODEL_SPACE;
        if (u == L"$PAPER_SPACE")
            name = ACDB_PAPER_SPACE;
        auto found = c.blocksByName.find(upperCase(name));
        if (found == c.blocksByName.end()) {
            c.warn(DxfWarningCode::BlockMissing, p.where, {formatHandle(p.insert.handle().value()), narrow(p.block)},
                   p.insert.handle().value());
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
                c.warn(DxfWarningCode::BlockInsideItself, p.where,
                       {formatHandle(p.insert.handle().value()), narrow(p.block)}, p.insert.handle().value());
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
    if (const Acad::ErrorStatus es = DatabaseAccess::addMissingDefaults(*c.db); es != Acad::eOk)
        c.warn(DxfWarningCode::ObjectRefused, 0,
               {"a table, record or dictionary every drawing has", narrow(acadErrorStatusText(es))});
    resolveInserts(c);
    if (!c.doc->name.empty()) {
        AcDbLayerTable* lt = nullptr;
        if (c.db->getSymbolTable(lt, AcDb::kForRead) == Acad::eOk) {
            AcDbObjectId id;
            if (lt->getAt(wide(c.doc->name).c_str(), id) != Acad::eOk || c.db->setClayer(id) != Acad::eOk)
                c.warn(DxfWarningCode::CurrentLayerMissing, 1, {c.doc->name});
            lt->close();
        }
        c.doc->name.clear();
    }
    for (const auto& e : c.entriesToCheck)
        if (!e.id.isValid())
            c.warn(DxfWarningCode::EntryDangling, e.where, {e.key, formatHandle(e.id.handle().value())},
                   e.id.handle().value());
    for (const auto& [id, where] : c.ownersToCheck)
        if (!id.isValid())
            c.warn(DxfWarningCode::PointerDangling, where, {formatHandle(id.handle().value())}, id.handle().value());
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
    [[nodiscard]] bool map(int fd, std::size_t size)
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

[[nodiscard]] DxfReadResult failure(DxfErrorCode code, MessageArgs args = {})
{
    DxfReadResult res;
    res.errorCode = code;
    res.status = statusOf(code);
    res.errorText = dxf::wide(dxfMessage(code, args));
    return res;
}

// The warnings of both layers in file order (those of the file as a whole
// last), for the caller.
std::vector<DxfReadWarning> inFileOrder(const std::vector<DxfWarning>& structure, std::vector<DxfWarning>& entities)
{
    std::vector<DxfWarning> all = structure;
    all.insert(all.end(), std::make_move_iterator(entities.begin()), std::make_move_iterator(entities.end()));
    auto place = [](const DxfWarning& w) { return w.where == 0 ? ~std::uint64_t{0} : w.where; };
    std::stable_sort(all.begin(), all.end(),
                     [&](const DxfWarning& a, const DxfWarning& b) { return place(a) < place(b); });
    std::vector<DxfReadWarning> out;
    out.reserve(all.size());
    for (const DxfWarning& w : all)
        out.push_back({w.code, w.where, w.handle, dxf::wide(w.text())});
    return out;
}

// One drawing being read: the structure's events handed to the kinds.
class DrawingReader {
public:
    DrawingReader(LoadContext& c, StructureReader& sr, MappedFile* file) : m_c(c), m_sr(sr), m_file(file) {}

    // False on an error (see the structure reader's error()).
    [[nodiscard]] bool readAll()
    {
        for (;;) {
            switch (m_sr.next()) {
            case StructureReader::Event::HeaderVariable: headerVariable(); break;
            case StructureReader::Event::SectionBegin: sectionBegin(); break;
            case StructureReader::Event::SectionEnd: sectionEnd(); break;
            case StructureReader::Event::TableBegin:
                m_c.currentTable = loadTableHead(m_c, m_sr.table(), m_sr.record());
                break;
            case StructureReader::Event::TableEnd: m_c.currentTable = AcDbObjectId::kNull; break;
            case StructureReader::Event::Record: record(); break;
            case StructureReader::Event::End: return true;
            case StructureReader::Event::Error: return false;
            }
        }
    }

private:
    void headerVariable()
    {
        if (m_sr.record().type == "$ACADVER")
            m_sawVersion = true;
        loadHeaderVariable(m_c, m_sr.record());
    }

    void sectionBegin()
    {
        m_section = m_sr.section();
        if (!m_sawVersion && m_section != "HEADER") {
            // A file without $ACADVER is read as R12, as other readers do.
            m_sawVersion = true;
            m_c.r12 = true;
            DatabaseAccess::setDxfVersion(*m_c.db, L"AC1009");
        }
        if (!isKnownSection(m_section))
            m_c.doc->unknownSections.push_back({m_section, {}});
        if (m_section == "BLOCKS" || m_section == "ENTITIES") {
            ensureSpaces(m_c);
            m_c.noteSpaces();
        }
        m_c.inBlocks = m_section == "BLOCKS";
    }

    void sectionEnd()
    {
        if (!m_c.currentBlock.isNull())
            m_c.warn(DxfWarningCode::BlockWithoutEndblk, m_c.tags.line());
        m_c.currentBlock = AcDbObjectId::kNull;
        m_section.clear();
    }

    void record()
    {
        if (m_file)
            m_file->readUpTo(m_c.tags.offset());
        const Record& r = m_sr.record();
        if (m_section == "TABLES") {
            loadTableRecord(m_c, m_sr.table(), r);
        } else if (m_section == "BLOCKS") {
            blocksRecord(r);
        } else if (m_section == "ENTITIES") {
            loadEntity(m_c, r, entityOwner(m_c, r));
        } else if (m_section == "OBJECTS") {
            AcDbObjectId id = loadObject(m_c, r);
            if (!id.isNull())
                m_c.doc->objectOrder.push_back(id.handle().value());
        } else if (m_section == "CLASSES") {
            m_c.doc->classes.push_back(rawOf(r));
        } else if (!m_c.doc->unknownSections.empty()) {
            m_c.doc->unknownSections.back().records.push_back(rawOf(r));
        }
    }

    void blocksRecord(const Record& r)
    {
        if (r.type == "BLOCK") {
            if (!m_c.currentBlock.isNull())
                m_c.warn(DxfWarningCode::BlockInsideBlock, r.where);
            m_c.currentBlock = loadBlockBegin(m_c, r);
        } else if (r.type == "ENDBLK") {
            loadBlockEnd(m_c, r);
            m_c.currentBlock = AcDbObjectId::kNull;
        } else if (m_c.currentBlock.isNull()) {
            m_c.warn(DxfWarningCode::EntityOutsideBlock, r.where, {r.type});
            loadEntity(m_c, r, m_c.db->modelSpaceId());
        } else {
            loadEntity(m_c, r, m_c.currentBlock);
        }
    }

    LoadContext& m_c;
    StructureReader& m_sr;
    MappedFile* m_file;
    std::string m_section;
    bool m_sawVersion = false;
};

[[nodiscard]] DxfReadResult readDrawing(std::string_view bytes, const DxfReadOptions& options, MappedFile* file)
{
    TagReader tags(bytes);
    if (!options.codePage.empty() && !tags.setCodePage(options.codePage, true)) {
        DxfReadResult res = failure(DxfErrorCode::UnknownCodePageOption, {options.codePage});
        res.binary = tags.binary();
        return res;
    }
    auto db = std::make_unique<AcDbDatabase>(false, true);
    auto doc = std::make_shared<KeptDocument>();
    doc->binary = tags.binary();
    LoadContext c(db.get(), doc.get(), tags);
    StructureReader sr(tags);
    DxfReadResult res;
    if (!DrawingReader(c, sr, file).readAll()) {
        const DxfError& e = *sr.error();
        res.errorCode = e.code;
        res.status = statusOf(e.code);
        res.errorText = dxf::wide(e.text());
        res.errorWhere = e.where;
        res.binary = e.binary;
        res.warnings = inFileOrder(sr.warnings(), c.warnings);
        return res;
    }
    res.binary = tags.binary();
    if (file)
        file->readUpTo(bytes.size());
    if (tags.badCharacters() > 0)
        c.warnings.push_back({DxfWarningCode::BadCharacters,
                              dxfMessage(DxfWarningCode::BadCharacters, {std::to_string(tags.badCharacters())}), 0,
                              tags.binary()});
    if (tags.nulCharacters() > 0)
        c.warnings.push_back({DxfWarningCode::NulCharacters,
                              dxfMessage(DxfWarningCode::NulCharacters, {std::to_string(tags.nulCharacters())}), 0,
                              tags.binary()});
    // The user named the code page because the file's own is wrong: saving
    // writes the named one.
    if (!options.codePage.empty())
        DatabaseAccess::setCodePage(*db, dxf::wide(tags.codec().name()));
    DatabaseAccess::setKeptHeader(*db, doc);
    finish(c);
    res.warnings = inFileOrder(sr.warnings(), c.warnings);
    res.database = std::move(db);
    return res;
}

} // namespace

DxfReadResult readDxfBytes(std::string_view bytes, const DxfReadOptions& options)
{
    return readDrawing(bytes, options, nullptr);
}

DxfReadResult readDxfDescriptor(int fd, const std::filesystem::path& path, const DxfReadOptions& options)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return failure(DxfErrorCode::NotARegularFile, {path.native()});
    {
        MappedFile mapped;
        if (mapped.map(fd, static_cast<std::size_t>(st.st_size)))
            return readDrawing(mapped.bytes(), options, &mapped);
    }
    // Read from the start whatever the descriptor's offset, leaving it as it
    // was.
    std::string bytes;
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failure(DxfErrorCode::CannotRead, {path.native()});
        bytes.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    return readDxfBytes(bytes, options);
}

DxfReadResult readDxfFile(const std::filesystem::path& path, const DxfReadOptions& options)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return failure(DxfErrorCode::IsAFolder, {path.native()});
    // Opened without waiting: a FIFO opened for reading would otherwise wait
    // for a writer for ever. Only a regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failure(errno == ENOENT ? DxfErrorCode::NoSuchFile : DxfErrorCode::CannotRead, {path.native()});
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failure(DxfErrorCode::NotARegularFile, {path.native()});
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    DxfReadResult read = readDxfDescriptor(fd, path, options);
    ::close(fd);
    return read;
}

} // namespace arx
