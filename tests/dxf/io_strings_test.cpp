// Strings the database holds, with control characters and carets: saved in
// the DXF reference's caret notation, ASCII and binary, they load back the
// same in every place a drawing holds a string; read from files other
// programs write, carets are decoded before escapes, and what is kept as
// read is written back as read.
#include <gtest/gtest.h>

#include "io_helpers.h"

namespace {

using namespace std::string_literals;

// One string in the places the drawing holds strings: a layer and a block
// named with it, a TEXT and an MTEXT holding it, and a named-object
// dictionary key, a data table's column name and one of its cells.
struct Placed {
    std::wstring text;
    AcDbHandle textHandle, mtextHandle;
};

std::wstring named(int i, const std::wstring& s) { return L"N" + std::to_wstring(i) + s; }

Placed place(AcDbDatabase* db, int i, const std::wstring& s)
{
    Placed p{s, {}, {}};
    AcDbLayerTable* layers = nullptr;
    EXPECT_EQ(db->getSymbolTable(layers, AcDb::kForWrite), Acad::eOk);
    auto* layer = new AcDbLayerTableRecord();
    EXPECT_EQ(layer->setName(named(i, s).c_str()), Acad::eOk);
    EXPECT_EQ(layers->add(layer), Acad::eOk);
    layer->close();
    layers->close();
    AcDbBlockTable* blocks = nullptr;
    EXPECT_EQ(db->getSymbolTable(blocks, AcDb::kForWrite), Acad::eOk);
    auto* block = new AcDbBlockTableRecord();
    EXPECT_EQ(block->setName(named(i, s).c_str()), Acad::eOk);
    EXPECT_EQ(blocks->add(block), Acad::eOk);
    block->close();
    blocks->close();
    auto* t = new AcDbText();
    t->setTextString(s.c_str());
    t->setLayer(named(i, s).c_str());
    p.textHandle = dxftest::appendEntity(db, t).handle();
    auto* m = new AcDbMText();
    m->setContents(s.c_str());
    p.mtextHandle = dxftest::appendEntity(db, m).handle();
    AcDbDictionary* nod = nullptr;
    EXPECT_EQ(db->getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    auto* table = new AcDbDataTable();
    table->appendColumn(AcDbDataCell::kCharPtr, s.c_str());
    AcDbDataCellArray row;
    row.append(AcDbDataCell(s.c_str()));
    table->appendRow(row, true);
    AcDbObjectId id;
    EXPECT_EQ(nod->setAt(named(i, s).c_str(), table, id), Acad::eOk);
    table->close();
    nod->close();
    return p;
}

// Every place of `p` in `db`, compared with its string.
void expectPlaced(AcDbDatabase* db, int i, const Placed& p)
{
    const std::wstring& s = p.text;
    AcDbObjectId id;
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db->getSymbolTable(layers, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(layers->getAt(named(i, s).c_str(), id), Acad::eOk) << "layer";
    layers->close();
    AcDbBlockTable* blocks = nullptr;
    ASSERT_EQ(db->getSymbolTable(blocks, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(blocks->getAt(named(i, s).c_str(), id), Acad::eOk) << "block";
    blocks->close();
    AcDbText* t = nullptr;
    ASSERT_EQ(db->getAcDbObjectId(id, false, p.textHandle), Acad::eOk);
    ASSERT_EQ(acdbOpenObject(t, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(std::wstring(t->textStringConst()), s) << "TEXT";
    EXPECT_EQ(std::wstring(t->layer()), named(i, s)) << "TEXT's layer";
    t->close();
    AcDbMText* m = nullptr;
    ASSERT_EQ(db->getAcDbObjectId(id, false, p.mtextHandle), Acad::eOk);
    ASSERT_EQ(acdbOpenObject(m, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(std::wstring(m->contents()), s) << "MTEXT";
    m->close();
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(db->getNamedObjectsDictionary(nod, AcDb::kForRead), Acad::eOk);
    AcDbObject* obj = nullptr;
    EXPECT_EQ(nod->getAt(named(i, s).c_str(), obj, AcDb::kForRead), Acad::eOk) << "dictionary key";
    nod->close();
    if (auto* table = AcDbDataTable::cast(obj)) {
        const ACHAR* column = nullptr;
        EXPECT_EQ(table->getColumnNameAt(0, column), Acad::eOk);
        EXPECT_EQ(std::wstring(column ? column : L""), s) << "column name";
        AcDbDataCell cell;
        EXPECT_EQ(table->getCellAt(0, 0, cell), Acad::eOk);
        const ACHAR* value = cell;
        EXPECT_EQ(std::wstring(value ? value : L""), s) << "cell";
    } else {
        ADD_FAILURE() << "the key names no data table";
    }
    if (obj)
        obj->close();
}

// What the database holds, and its value in the file.
struct StringCase {
    std::wstring text;
    std::string written;
};

const StringCase kStrings[] = {
    {L"a\nb", "a^Jb"}, {L"tab\there", "tab^Ihere"},  {L"cr\rlf\n", "cr^Mlf^J"}, {L"esc\x1b", "esc^["}, {L"a^b", "a^ b"},
    {L"^J", "^ J"},    {L"中文^\t楼", "中文^ ^I楼"}, {L"\\S1^2;", "\\S1^ 2;"},
};

TEST(DxfStrings, EveryPlaceHoldsControlCharactersAndCaretsThroughSaveAndLoad)
{
    auto db = std::make_unique<AcDbDatabase>(true, true);
    std::vector<Placed> placed;
    int i = 0;
    for (const auto& c : kStrings)
        placed.push_back(place(db.get(), i++, c.text));
    for (int binary : {0, 1}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        arx::DxfWriteOptions o;
        o.binary = binary;
        const std::string bytes = dxftest::write(db.get(), o);
        const char end = binary ? '\0' : '\n';
        for (const auto& c : kStrings)
            EXPECT_NE(bytes.find(std::string(1, end) + c.written + end), std::string::npos) << c.written;
        auto back = dxftest::read(bytes);
        ASSERT_TRUE(back.database);
        EXPECT_TRUE(back.warnings.empty()) << arx::toUtf8(back.warnings.front().text);
        for (int k = 0; k < i; ++k) {
            SCOPED_TRACE(arx::toUtf8(placed[static_cast<std::size_t>(k)].text));
            expectPlaced(back.database.get(), k, placed[static_cast<std::size_t>(k)]);
        }
        EXPECT_TRUE(dxftest::sameBytes(dxftest::write(back.database.get()), bytes));
        EXPECT_EQ(arx::test::openObjectCount(*back.database), 0);
    }
}

std::string textFile(std::string_view version, std::string_view value)
{
    return dxftest::entitiesFile(version, "  0\nTEXT\n  5\n2A\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n  1\n"
                                              + std::string(value) + "\n");
}

std::wstring firstText(AcDbDatabase* db)
{
    AcDbObjectId id;
    AcDbText* t = nullptr;
    if (db->getAcDbObjectId(id, false, AcDbHandle(0x2A)) != Acad::eOk
        || acdbOpenObject(t, id, AcDb::kForRead) != Acad::eOk)
        return L"(no text)";
    std::wstring s = t->textStringConst();
    t->close();
    return s;
}

// A TEXT's value as other programs write it: what the database holds, and
// what saving writes for it.
TEST(DxfStrings, TextsReadAsOtherProgramsWriteThem)
{
    struct Case {
        std::string file;
        std::wstring text;
        std::string saved;
    };
    const Case cases[] = {
        {"a^Jb", L"a\nb", "a^Jb"},
        {"a^Ib^M", L"a\tb\r", "a^Ib^M"},
        {"^ caret", L"^caret", "^ caret"},
        {"^a stays", L"^a stays", "^ a stays"},
        {"end^", L"end^", "end^ "},
        {"a\\U+000Ab", L"a\nb", "a^Jb"},
        {"\\U+005EJ", L"^J", "^ J"},
        {"^J\\U+4E2D", L"\n中", "^J中"},
        {"tab\tas is", L"tab\tas is", "tab^Ias is"},
        // A NUL has no place in the database's strings, which end at one as
        // the platform's do: it is left out, with a warning, the text after
        // it kept.
        {"a\\U+0000b", L"ab", "ab"},
        {"^@lead", L"lead", "lead"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto r = dxftest::read(textFile("AC1032", c.file));
        ASSERT_TRUE(r.database);
        EXPECT_EQ(firstText(r.database.get()), c.text);
        const bool nul = c.file.find("\\U+0000") != std::string::npos || c.file.find("^@") != std::string::npos;
        ASSERT_EQ(r.warnings.size(), nul ? 1u : 0u);
        if (nul) {
            EXPECT_EQ(r.warnings[0].code, arx::DxfWarningCode::NulCharacters);
        }
        const std::string saved = dxftest::write(r.database.get());
        EXPECT_NE(saved.find("\n  1\n" + c.saved + "\n"), std::string::npos);
        auto again = dxftest::read(saved);
        ASSERT_TRUE(again.database);
        EXPECT_EQ(firstText(again.database.get()), c.text);
    }
}

// Tags the host does not model are written back as they were read: their
// carets are not encoded again, whatever they stand for.
TEST(DxfStrings, KeptTagsGoOutAsRead)
{
    const char* const values[] = {"^a and ^ a", "a^Jb", "end^", "tab\tas is", "\\U+005EJ", "^\\U+0041"};
    for (const char* v : values) {
        SCOPED_TRACE(v);
        // An unmodelled kind, and extended data on a modelled one.
        std::string file = dxftest::entitiesFile(
            "AC1032", "  0\nHATCH\n  5\n2B\n  8\n0\n  2\n" + std::string(v)
                          + "\n 70\n1\n  0\nTEXT\n  5\n2A\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n  1\nx\n"
                            "1001\nACAD\n1000\n"
                          + v + "\n");
        // And a header variable the host does not model, a number after the string.
        const std::string version = "$ACADVER\n  1\nAC1032\n";
        file.insert(file.find(version) + version.size(), "  9\n$MYVAR\n  1\n" + std::string(v) + "\n 70\n5\n");
        auto r = dxftest::read(file);
        ASSERT_TRUE(r.database);
        const std::string saved = dxftest::write(r.database.get());
        EXPECT_NE(saved.find("\n  2\n" + std::string(v) + "\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("$MYVAR\n  1\n" + std::string(v) + "\n 70\n5\n"), std::string::npos);
        EXPECT_NE(saved.find("\n1000\n" + std::string(v) + "\n"), std::string::npos);
        auto again = dxftest::read(saved);
        ASSERT_TRUE(again.database);
        EXPECT_TRUE(dxftest::sameBytes(dxftest::write(again.database.get()), saved));
        // Through a binary file and back: the same.
        arx::DxfWriteOptions binary, ascii;
        binary.binary = 1;
        ascii.binary = 0;
        auto viaBinary = dxftest::read(dxftest::write(again.database.get(), binary));
        ASSERT_TRUE(viaBinary.database);
        EXPECT_TRUE(dxftest::sameBytes(dxftest::write(viaBinary.database.get(), ascii), saved));
    }
}

// MTEXT's chunks are joined before decoding: a writer may cut a caret from
// its letter at a chunk's end.
TEST(DxfStrings, MTextCaretCutBetweenChunks)
{
    const std::string file = dxftest::entitiesFile(
        "AC1032",
        "  0\nMTEXT\n  5\n2C\n  8\n0\n100\nAcDbEntity\n100\nAcDbMText\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n"
        "  3\nline one^\n  1\nJline two\n");
    auto r = dxftest::read(file);
    ASSERT_TRUE(r.database);
    AcDbObjectId id;
    AcDbMText* m = nullptr;
    ASSERT_EQ(r.database->getAcDbObjectId(id, false, AcDbHandle(0x2C)), Acad::eOk);
    ASSERT_EQ(acdbOpenObject(m, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(std::wstring(m->contents()), L"line one\nline two");
    m->close();
}

// Texts taking turns among more layers and styles than a few, whose names
// differ in length, case and script, each read back on its own layer in its
// own style.
TEST(DxfStrings, TextsTakingTurnsAmongLayersAndStylesKeepTheirOwn)
{
    const std::wstring layerNames[] = {L"L", L"LL", L"L中", L"ll2", L"LAYER-4", L"层5", L"L6"};
    const std::wstring styleNames[] = {L"S", L"S中", L"SS", L"s3", L"STYLE-4", L"样式5"};
    auto db = dxftest::newDrawing();
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db->getSymbolTable(layers, AcDb::kForWrite), Acad::eOk);
    for (const std::wstring& n : layerNames) {
        auto* rec = new AcDbLayerTableRecord();
        EXPECT_EQ(rec->setName(n.c_str()), Acad::eOk);
        EXPECT_EQ(layers->add(rec), Acad::eOk);
        rec->close();
    }
    layers->close();
    AcDbTextStyleTable* styles = nullptr;
    ASSERT_EQ(db->getSymbolTable(styles, AcDb::kForWrite), Acad::eOk);
    for (const std::wstring& n : styleNames) {
        auto* rec = new AcDbTextStyleTableRecord();
        EXPECT_EQ(rec->setName(n.c_str()), Acad::eOk);
        EXPECT_EQ(styles->add(rec), Acad::eOk);
        rec->close();
    }
    styles->close();
    constexpr std::size_t kLayers = std::size(layerNames), kStyles = std::size(styleNames);
    std::vector<AcDbHandle> handles;
    for (std::size_t i = 0; i < 3 * kLayers * kStyles; ++i) {
        auto* t = new AcDbText();
        t->setTextString(L"T");
        EXPECT_EQ(t->setLayer(layerNames[(i * i + i / 3) % kLayers].c_str()), Acad::eOk);
        EXPECT_EQ(t->setTextStyleName(styleNames[(i * 5 + i / 7) % kStyles].c_str()), Acad::eOk);
        handles.push_back(dxftest::appendEntity(db.get(), t).handle());
    }
    auto r = dxftest::read(dxftest::write(db.get()));
    ASSERT_TRUE(r.database);
    for (std::size_t i = 0; i < handles.size(); ++i) {
        AcDbObjectId id;
        AcDbText* t = nullptr;
        ASSERT_EQ(r.database->getAcDbObjectId(id, false, handles[i]), Acad::eOk);
        ASSERT_EQ(acdbOpenObject(t, id, AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(std::wstring(t->layer()), layerNames[(i * i + i / 3) % kLayers]) << "text " << i;
        EXPECT_EQ(std::wstring(t->textStyleName()), styleNames[(i * 5 + i / 7) % kStyles]) << "text " << i;
        t->close();
    }
}

} // namespace
