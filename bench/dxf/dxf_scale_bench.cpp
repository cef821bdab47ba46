// Opening drawings with many named things, at 1x, 4x and 16x: layers,
// entries of one dictionary, and blocks (each with one line, inserted once),
// and the lookups by name behind them. The cost per item should stay the
// same from one size to the next (items_per_second flat): loading checks
// every record's name against its table and sets every entry by key.
//
// The drawings are written by the host's own writer, as a drawing the host
// saved comes back; the blocks are also read as a writer that leaves out the
// BLOCK_RECORD table makes them (BLOCKS alone, R2000), the form such a drawing
// has before the host first saves it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "arx/db.h"
#include "base/utf8.h"
#include "dxf/dxf.h"

namespace {

enum class Kind { Layers, Entries, Blocks, BareBlocks };

std::wstring nameOf(const wchar_t* prefix, int i) { return prefix + std::to_wstring(i); }

void addLayers(AcDbDatabase& db, int n)
{
    AcDbLayerTable* layers = nullptr;
    if (db.getSymbolTable(layers, AcDb::kForWrite) != Acad::eOk)
        return;
    for (int i = 0; i < n; ++i) {
        auto* rec = new AcDbLayerTableRecord;
        rec->setName(nameOf(L"Layer", i).c_str());
        if (layers->add(rec) == Acad::eOk)
            rec->close();
        else
            delete rec;
    }
    layers->close();
}

void addEntries(AcDbDatabase& db, int n)
{
    AcDbDictionary* nod = nullptr;
    if (db.getNamedObjectsDictionary(nod, AcDb::kForWrite) != Acad::eOk)
        return;
    auto* big = new AcDbDictionary;
    AcDbObjectId id;
    if (nod->setAt(L"BIG", big, id) != Acad::eOk) {
        delete big;
        nod->close();
        return;
    }
    nod->close();
    for (int i = 0; i < n; ++i) {
        auto* entry = new AcDbDictionary;
        if (big->setAt(nameOf(L"Entry", i).c_str(), entry, id) == Acad::eOk)
            entry->close();
        else
            delete entry;
    }
    big->close();
}

void addBlocks(AcDbDatabase& db, int n)
{
    AcDbBlockTable* blocks = nullptr;
    if (db.getSymbolTable(blocks, AcDb::kForWrite) != Acad::eOk)
        return;
    AcDbBlockTableRecord* model = nullptr;
    if (acdbOpenObject(model, db.modelSpaceId(), AcDb::kForWrite) != Acad::eOk) {
        blocks->close();
        return;
    }
    for (int i = 0; i < n; ++i) {
        auto* rec = new AcDbBlockTableRecord;
        rec->setName(nameOf(L"Block", i).c_str());
        AcDbObjectId block;
        if (blocks->add(block, rec) != Acad::eOk) {
            delete rec;
            continue;
        }
        auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0));
        if (rec->appendAcDbEntity(line) == Acad::eOk)
            line->close();
        else
            delete line;
        rec->close();
        auto* ref = new AcDbBlockReference(AcGePoint3d(i, 0, 0), block);
        if (model->appendAcDbEntity(ref) == Acad::eOk)
            ref->close();
        else
            delete ref;
    }
    model->close();
    blocks->close();
}

// The blocks as a writer without a BLOCK_RECORD table writes them.
std::string bareBlocks(int n)
{
    unsigned handle = 0x100;
    auto hex = [&] {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%X", handle++);
        return std::string(buf);
    };
    // The block records the reader makes take handles past the seed.
    unsigned seed = handle + 4 * static_cast<unsigned>(n);
    char seedText[16];
    std::snprintf(seedText, sizeof seedText, "%X", seed);
    std::string out = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\n" + std::string(seedText)
                      + "\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n";
    for (int i = 0; i < n; ++i) {
        const std::string name = "Block" + std::to_string(i);
        out += "0\nBLOCK\n5\n" + hex() + "\n8\n0\n2\n" + name + "\n70\n0\n10\n0\n20\n0\n30\n0\n3\n" + name + "\n";
        out += "0\nLINE\n5\n" + hex() + "\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";
        out += "0\nENDBLK\n5\n" + hex() + "\n8\n0\n";
    }
    out += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < n; ++i)
        out += "0\nINSERT\n5\n" + hex() + "\n8\n0\n2\nBlock" + std::to_string(i) + "\n10\n" + std::to_string(i)
               + "\n20\n0\n30\n0\n";
    return out + "0\nENDSEC\n0\nEOF\n";
}

// The drawing's DXF, made once per kind and size.
const std::string& drawing(Kind kind, int n)
{
    static std::map<std::pair<Kind, int>, std::string> made;
    auto [it, added] = made.try_emplace({kind, n});
    if (!added)
        return it->second;
    if (kind == Kind::BareBlocks) {
        it->second = bareBlocks(n);
        return it->second;
    }
    AcDbDatabase db;
    switch (kind) {
    case Kind::Layers: addLayers(db, n); break;
    case Kind::Entries: addEntries(db, n); break;
    default: addBlocks(db, n); break;
    }
    std::wstring why;
    if (arx::writeDxfBytes(&db, it->second, {}, &why) != Acad::eOk)
        std::fprintf(stderr, "the drawing cannot be written: %s\n", arx::toUtf8(why).c_str());
    return it->second;
}

void open(benchmark::State& state, Kind kind)
{
    const int n = static_cast<int>(state.range(0));
    const std::string& bytes = drawing(kind, n);
    for (auto _ : state) {
        arx::DxfReadResult read = arx::readDxfBytes(bytes);
        if (!read.database || !read.warnings.empty()) {
            state.SkipWithError(read.database ? "warnings" : arx::toUtf8(read.errorText).c_str());
            break;
        }
        benchmark::DoNotOptimize(read.database.get());
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void BM_OpenLayers(benchmark::State& state) { open(state, Kind::Layers); }
void BM_OpenDictionaryEntries(benchmark::State& state) { open(state, Kind::Entries); }
void BM_OpenBlocksSavedByTheHost(benchmark::State& state) { open(state, Kind::Blocks); }
void BM_OpenBlocksWithoutRecords(benchmark::State& state) { open(state, Kind::BareBlocks); }
BENCHMARK(BM_OpenLayers)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDictionaryEntries)->Arg(3125)->Arg(12500)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenBlocksSavedByTheHost)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenBlocksWithoutRecords)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// A thousand names spread over a table or dictionary of that many, looked up
// in another letter case: the time per lookup should not grow with the size.
std::vector<std::wstring> sampled(const wchar_t* prefix, int n)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < n; i += n / 1000)
        names.push_back(nameOf(prefix, i));
    return names;
}

void BM_LayerLookups(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    AcDbDatabase db;
    addLayers(db, n);
    AcDbLayerTable* layers = nullptr;
    if (db.getSymbolTable(layers, AcDb::kForRead) != Acad::eOk) {
        state.SkipWithError("no layer table");
        return;
    }
    const std::vector<std::wstring> names = sampled(L"LAYER", n);
    for (auto _ : state) {
        for (const std::wstring& name : names) {
            AcDbObjectId id;
            benchmark::DoNotOptimize(layers->getAt(name.c_str(), id));
        }
    }
    layers->close();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
}
BENCHMARK(BM_LayerLookups)->Arg(2500)->Arg(10000)->Arg(40000);

void BM_DictionaryLookups(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    AcDbDatabase db;
    addEntries(db, n);
    AcDbDictionary* nod = nullptr;
    AcDbDictionary* big = nullptr;
    AcDbObjectId bigId;
    if (db.getNamedObjectsDictionary(nod, AcDb::kForRead) != Acad::eOk) {
        state.SkipWithError("no named-object dictionary");
        return;
    }
    nod->getAt(L"BIG", bigId);
    nod->close();
    if (acdbOpenObject(big, bigId, AcDb::kForRead) != Acad::eOk) {
        state.SkipWithError("no dictionary");
        return;
    }
    const std::vector<std::wstring> names = sampled(L"entry", n);
    for (auto _ : state) {
        for (const std::wstring& name : names) {
            AcDbObjectId id;
            benchmark::DoNotOptimize(big->getAt(name.c_str(), id));
        }
    }
    big->close();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
}
BENCHMARK(BM_DictionaryLookups)->Arg(3125)->Arg(12500)->Arg(50000);

} // namespace

BENCHMARK_MAIN();
