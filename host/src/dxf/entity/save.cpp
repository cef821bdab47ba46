// Writing a drawing: sections in the reference's order, the header last
// into the output (it names the handle seed, known only at the end), and the
// save to a file through a new file renamed over the old one.
#include <algorithm>
#include <unordered_map>

#include "base/replacefile.h"
#include "base/utf8.h"
#include "dxf/dxf.h"
#include "loadsave.h"

namespace arx {
namespace {

using namespace arx::dxf;

// True for dictionaries, data tables and generic objects, the kinds that go into the OBJECTS
// section. Entities and table records give false: reachable() and writeObjects() meet them in the
// same id list and must pass over them.
bool isObjectKind(const AcDbObject* o)
{
    return AcDbDictionary::cast(o) || AcDbDataTable::cast(o) || AcDbGenericObject::cast(o);
}

// Takes exactly "AC" and four digits. The fixed form matters beyond this check: elsewhere in this
// file versions are compared as plain strings, which orders them by number only while the lengths
// are equal.
bool validVersion(const std::string& v)
{
    if (v.size() != 6 || v.rfind("AC", 0) != 0)
        return false;
    for (std::size_t i = 2; i < 6; ++i)
        if (v[i] < '0' || v[i] > '9')
            return false;
    // Both ends are included: "AC1015" passes, while "AC1006" and "AC1033" are refused.
    return v >= "AC1009" && v <= "AC1032";
}

// Writes the entities of one block record in the record's own order. A null space or one that
// cannot be opened writes nothing and reports nothing, so a drawing without a paper space still
// saves.
void writeEntities(SaveContext& c, AcDbObjectId space)
{
    AcDbBlockTableRecord* btr = nullptr;
    if (space.isNull() || acdbOpenObject(btr, space, AcDb::kForRead) != Acad::eOk)
        return;
    // The ids are held in a list of their own, so the record can be closed before the first entity
    // is opened.
    const std::vector<AcDbObjectId> ids = SymbolTableAccess::entityIds(*btr);
    btr->close();
    for (AcDbObjectId id : ids) {
        if (id.isErased())
            continue;
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk)
            continue;
        saveEntity(c, e);
        e->close();
    }
}

// The objects to write: the named-object dictionary, the entries of every
// dictionary written, and objects owned by something written (an entity's
// extension dictionary, a table under a dictionary). A detached store and
// everything under it is left out.
std::unordered_map<const void*, bool> reachable(AcDbDatabase* db)
{
    // Keyed by the id's stub. Looking up with [] adds a false entry, so it is the value that says
    // "reached", not the presence of the key; callers must test it the same way.
    std::unordered_map<const void*, bool> in;
    // Owners are collected in a first pass with each object closed again at once, so the walk
    // below starts from a complete list.
    std::vector<std::pair<AcDbObjectId, AcDbObjectId>> objects; // id, owner
    for (AcDbObjectId id : DatabaseAccess::objectIds(*db, false)) {
        AcDbObject* o = nullptr;
        if (acdbOpenObject(o, id, AcDb::kForRead) != Acad::eOk)
            continue;
        if (isObjectKind(o))
            objects.push_back({id, o->ownerId()});
        o->close();
    }
    // An id is marked when it is put on the list, not when it is taken off, so nothing is queued
    // twice and dictionaries that name each other cannot keep the walk going.
    std::vector<AcDbObjectId> todo{db->namedObjectsDictionaryId()};
    in[IdAccess::stub(todo.front())] = true;
    std::unordered_map<const void*, std::vector<AcDbObjectId>> owned;
    for (auto& [id, owner] : objects) {
        if (owner.isNull()) {
            // Read without an owner (LibreCAD's placeholders): written as read. An
            // object that lost its owner since (a removed store) is left out.
            AcDbObject* o = nullptr;
            if (acdbOpenObject(o, id, AcDb::kForRead) == Acad::eOk) {
                const KeptTags* k = ObjectAccess::keptTags(*o).get();
                // The kept owner-absent bit is what tells an object read without an owner from one
                // whose owner went away later; both have a null owner id by now.
                if (k && (k->present & kOwnerAbsent) && !in[IdAccess::stub(id)]) {
                    in[IdAccess::stub(id)] = true;
                    todo.push_back(id);
                }
                o->close();
            }
            continue;
        }
        AcRxClass* cls = owner.objectClass();
        const bool ownerIsObject =
            cls
            && (cls->isDerivedFrom(AcDbDictionary::desc()) || cls->isDerivedFrom(AcDbDataTable::desc())
                || cls->isDerivedFrom(AcDbGenericObject::desc()));
        // An owner outside the object kinds, such as an entity or a block record, is written by
        // other sections, so what it owns is a starting point of the walk. Otherwise the object
        // waits under its owner and gets in only if the walk reaches that owner or a dictionary
        // names it.
        if (!ownerIsObject && owner.isValid() && !owner.isErased()) {
            if (!in[IdAccess::stub(id)])
                todo.push_back(id);
            in[IdAccess::stub(id)] = true;
        } else {
            owned[IdAccess::stub(owner)].push_back(id);
        }
    }
    // Follows two kinds of link from each id: what it owns and, for a dictionary, what it names. A
    // table owned by a dictionary that also lists it is marked by the first loop and skipped by
    // the second. Taking from the back is fine, as only the set is returned, not an order.
    while (!todo.empty()) {
        AcDbObjectId id = todo.back();
        todo.pop_back();
        for (AcDbObjectId child : owned[IdAccess::stub(id)])
            if (!in[IdAccess::stub(child)]) {
                in[IdAccess::stub(child)] = true;
                todo.push_back(child);
            }
        AcDbDictionary* d = nullptr;
        // The typed open fails for anything but a dictionary, and such an object simply has no
        // entries to follow.
        if (acdbOpenObject(d, id, AcDb::kForRead) == Acad::eOk) {
            for (const auto& [key, entry] : DictionaryAccess::entries(*d))
                if (!entry.isNull() && entry.isValid() && !entry.isErased() && !in[IdAccess::stub(entry)]) {
                    in[IdAccess::stub(entry)] = true;
                    todo.push_back(entry);
                }
            d->close();
        }
    }
    return in;
}

// Writes the objects in three passes: the named-object dictionary, those in the order they were
// read, then the rest. With a read order of C, A and a database holding A, C and a new E, the
// output is dictionary, C, A, E.
void writeObjects(SaveContext& c, const KeptDocument* doc)
{
    c.w.string(0, "SECTION");
    c.w.string(2, "OBJECTS");
    auto reach = reachable(c.db);
    std::unordered_map<const void*, bool> written;
    // Shared by the three passes, which overlap freely: an id already seen, null or erased is
    // ignored, so each pass can offer everything it knows.
    auto write = [&](AcDbObjectId id) {
        if (id.isNull() || written.count(IdAccess::stub(id)) || id.isErased())
            return;
        AcDbObject* o = nullptr;
        if (acdbOpenObject(o, id, AcDb::kForRead) != Acad::eOk)
            return;
        const bool object = isObjectKind(o);
        // Marked even when the object is not reachable, which spares later passes from opening it
        // again just to leave it out.
        if (object)
            written[IdAccess::stub(id)] = true;
        if (object && reach[IdAccess::stub(id)])
            saveObject(c, o);
        o->close();
    };
    write(c.db->namedObjectsDictionaryId());
    if (doc)
        for (std::uint64_t h : doc->objectOrder) {
            AcDbObjectId id;
            // The false asks for no new id to be made, so a handle from the read file that the
            // drawing no longer knows is skipped.
            if (c.db->getAcDbObjectId(id, false, AcDbHandle(h)) == Acad::eOk)
                write(id);
        }
    for (AcDbObjectId id : DatabaseAccess::objectIds(*c.db, false))
        write(id);
    c.w.string(0, "ENDSEC");
}

// Judges by the class recorded with the id, so nothing has to be opened, and stops at the first
// table found.
bool hasDataTables(AcDbDatabase* db)
{
    for (AcDbObjectId id : DatabaseAccess::objectIds(*db, false)) {
        AcRxClass* cls = id.objectClass();
        if (cls && cls->isDerivedFrom(AcDbDataTable::desc()))
            return true;
    }
    return false;
}

// Puts out the class records as they were read and adds one for data tables only if the drawing
// holds such a table and no kept record already names DATATABLE; a second record for the same name
// would be a duplicate.
void writeClasses(SaveContext& c, const KeptDocument* doc)
{
    c.w.string(0, "SECTION");
    c.w.string(2, "CLASSES");
    bool dataTableClass = false;
    if (doc)
        for (const auto& r : doc->classes) {
            for (const auto& t : r.tags)
                if (t.code == 1 && t.text == "DATATABLE")
                    dataTableClass = true;
            c.raw(r);
        }
    if (!dataTableClass && hasDataTables(c.db)) {
        c.w.string(0, "CLASS");
        c.w.string(1, "DATATABLE");
        c.w.string(2, "AcDbDataTable");
        c.w.string(3, "ObjectDBX Classes");
        c.w.integer(90, 0);
        if (c.version >= "AC1018")
            c.w.integer(91, 0);
        c.w.integer(280, 0);
        c.w.integer(281, 0);
    }
    c.w.string(0, "ENDSEC");
}

} // namespace

// Builds the body first in a string of its own, then the header straight into `out`, and joins the
// two. On an error return `out` is left as it was, since it is cleared only once the body is
// complete.
Acad::ErrorStatus writeDxfBytes(AcDbDatabase* db, std::string& out, const DxfWriteOptions& options,
                                std::wstring* errorText)
{
    auto fail = [&](Acad::ErrorStatus es, const std::wstring& text) {
        if (errorText)
            *errorText = text;
        return es;
    };
    if (!db)
        return fail(Acad::eNoDatabase, L"no drawing to write");
    // The version asked for wins over the drawing's own; if both are empty the newest one accepted
    // here is used.
    std::string version = narrow(options.version.empty() ? DatabaseAccess::dxfVersion(*db) : options.version);
    if (version.empty())
        version = "AC1032";
    if (!validVersion(version))
        return fail(Acad::eInvalidInput, L"cannot write DXF version '" + wide(version) + L"'");
    // validVersion() has already refused anything older, so this means AC1009 to AC1011. "AC1010"
    // becomes AC1009, or AC1015 if the named-object dictionary has entries.
    if (version < "AC1012") {
        version = "AC1009";
        // R12 has no objects: a drawing holding any is written as R2000.
        AcDbDictionary* nod = nullptr;
        if (db->getNamedObjectsDictionary(nod, AcDb::kForRead) == Acad::eOk) {
            if (nod->numEntries() > 0)
                version = "AC1015";
            nod->close();
        }
    }
    // The cast gives null for a missing header or one of another type, and both are treated as a
    // new drawing.
    auto* doc = dynamic_cast<KeptDocument*>(DatabaseAccess::keptHeader(*db).get());
    if (!doc) {
        // A new drawing: the handles the writer gives are kept for the next save.
        auto made = std::make_shared<KeptDocument>();
        made->fresh = true;
        doc = made.get();
        // `doc` is a plain pointer and `made` ends with this block, so `doc` stays good only
        // because the drawing holds on to the shared object.
        DatabaseAccess::setKeptHeader(*db, made);
    }
    // -1 follows the form of the file that was read, 1 forces binary, and other values give text.
    const bool binary = options.binary == -1 ? (doc && doc->binary) : options.binary == 1;
    std::optional<TextCodec> codec;
    // Before AC1021 texts are in a code page; UTF-8 is none of them.
    if (version < "AC1021")
        codec = TextCodec::forCodePage(narrow(DatabaseAccess::codePage(*db)));
    // A drawing marked UTF-8 but saved as AC1015 loses its codec here and falls back to ANSI_1252
    // below.
    if (codec && codec->isUtf8())
        codec.reset();
    if (!codec)
        codec = version < "AC1021" ? TextCodec::forCodePage("ANSI_1252") : TextCodec();

    std::string body;
    TagWriter bw(body, binary, &*codec, binary && version <= "AC1009");
    SaveContext c(db, bw);
    c.doc = doc;
    c.version = version;
    // Turns off CLASSES, OBJECTS and the unknown sections below, and tells the record writers to
    // leave out what R12 lacks.
    c.r12 = version <= "AC1009";
    if (!c.r12)
        writeClasses(c, doc);
    saveTables(c);
    saveBlocks(c);
    c.w.string(0, "SECTION");
    c.w.string(2, "ENTITIES");
    // Both spaces share one ENTITIES section, model space first.
    writeEntities(c, db->modelSpaceId());
    writeEntities(c, db->paperSpaceId());
    c.w.string(0, "ENDSEC");
    if (!c.r12)
        writeObjects(c, doc);
    if (doc && !c.r12)
        for (const auto& s : doc->unknownSections) {
            c.w.string(0, "SECTION");
            c.w.string(2, s.name);
            for (const auto& r : s.records) {
                // A record without a type holds loose tags that belong to no record, so they are
                // written one by one.
                if (r.type.empty()) {
                    for (const auto& t : r.tags)
                        c.w.tag(t);
                } else {
                    c.raw(r);
                }
            }
            c.w.string(0, "ENDSEC");
        }
    c.w.string(0, "EOF");

    out.clear();
    // Must be given the same form, codec and flags as the body's writer, because the two outputs
    // become one file.
    TagWriter hw(out, binary, &*codec, binary && version <= "AC1009");
    SaveContext h(db, hw);
    h.version = version;
    h.r12 = c.r12;
    // One past the highest handle written, but never below the seed that was read, so handles used
    // up earlier are not given out again. Largest 2F with a read seed of 50 gives 50; largest 7A
    // gives 7B (hex).
    h.seed = std::max(bw.largestHandle() + 1, doc->readSeed);
    saveHeader(h);
    // The body's writer began with the sentinel too.
    out.append(body, binary ? 22 : 0, std::string::npos);
    return Acad::eOk;
}

// ---- files ----------------------------------------------------------------

namespace {
// What saves write through; null: the real file operations.
FileReplaceIo* gIo = nullptr;
} // namespace

// Returns the previous operations so the caller can put them back. The pointer is only stored, so
// the object must outlive the saves made while it is set.
FileReplaceIo* setDxfSaveIo(FileReplaceIo* io)
{
    FileReplaceIo* old = gIo;
    gIo = io;
    return old;
}

// The whole drawing is turned into bytes before the disk is touched, so a drawing that cannot be
// written leaves the existing file as it is. Such errors return their own code; failures of the
// file itself all return eFileAccessErr.
Acad::ErrorStatus saveDxfFile(AcDbDatabase* db, const std::filesystem::path& path, std::wstring* errorText,
                              const DxfWriteOptions& options)
{
    // Names are shown from their bytes as UTF-8: path::wstring() would go
    // through the locale, and throws for a name the locale cannot spell.
    const std::wstring shown = arx::fromUtf8(path.native());
    // An error number of 0 means there is no system reason to show, and the bracketed part is left
    // out.
    auto fail = [&](const std::wstring& what, int e) {
        if (errorText)
            *errorText = L"cannot save '" + shown + L"': " + what + (e ? L" (" + fileErrorText(e) + L")" : L"");
        return Acad::eFileAccessErr;
    };
    std::string bytes;
    std::wstring text;
    Acad::ErrorStatus es = writeDxfBytes(db, bytes, options, &text);
    if (es != Acad::eOk) {
        if (errorText)
            *errorText = text;
        return es;
    }
    std::error_code ec;
    // The form with `ec` does not throw. A file that is not there yet passes both tests below and
    // goes on to be created.
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status))
        return fail(L"a folder has that name", 0);
    // A FIFO or a device is not replaced, and reading it for the backup
    // could wait for ever.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return fail(L"it is not a regular file", 0);
    // Added to the full name, not put in place of the extension: "plan.dxf" is backed up as
    // "plan.dxf.bak".
    const std::filesystem::path bak = path.native() + ".bak";
    using Step = FileReplaceResult::Step;
    const FileReplaceResult r = replaceFile(path, bytes, bak, gIo);
    switch (r.failed) {
    case Step::Done:
    case Step::SyncFolder: break; // in place; as durable as the file system makes it
    case Step::Refused: return fail(L"the drawing may not be written", r.error);
    case Step::WriteNew: return fail(L"the new file could not be written", r.error);
    case Step::Damaged: return fail(L"writing it in place failed, and its old content could not be put back", r.error);
    case Step::CopyBackup: return fail(L"the backup could not be made", r.error);
    case Step::Rename: return fail(L"the new file could not replace the old one", r.error);
    // The drawing is saved, so this goes on to return eOk with errorText filled. Callers must
    // judge success by the status, not by an empty text.
    case Step::KeepBackup:
        if (errorText)
            *errorText = L"saved '" + shown + L"', but the backup '" + arx::fromUtf8(bak.native())
                         + L"' could not be kept (" + r.reasonText() + L")";
        break;
    }
    // Reached only when the new content is in place; the failing steps have returned, so the
    // drawing keeps its unsaved state after them.
    DatabaseAccess::setSaved(*db);
    return Acad::eOk;
}

} // namespace arx
