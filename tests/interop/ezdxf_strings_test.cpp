// Strings with control characters and carets, saved by the host in ASCII and
// binary DXF, read by ezdxf as the host reads them: ezdxf decodes the caret
// notation of a value where it reads the text (read_strings.py), so the
// texts, MTEXT contents, layer and block names and dictionary keys it shows
// are the ones the database holds.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/utf8.h"
#include "dxf/dxf.h"
#include "interop.h"
#include "support/entities.h"

namespace {

using namespace interop;

// One database holds each string below five times over: in a layer name, a block name, a key of
// the named-object dictionary, a TEXT and an MTEXT. It is saved in both DXF forms, and a single
// Python run reports on the two files together. The report is JSON with one member per file, and
// it is compared with the strings kept here as UTF-8. Texts are looked up by entity handle, names
// by searching the reported lists.
const wchar_t* const kStrings[] = {
    L"a\nb", L"tab\there", L"cr\rlf", L"a^b", L"^J", L"end^", L"中文^\t楼", L"\\S1^2;", L"esc\x1b[0m", L"^^ ",
};

TEST(EzdxfStrings, ReadsControlCharactersAndCaretsAsTheHostWroteThem)
{
    if (!haveEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed for " << kPython;
    auto db = std::make_unique<AcDbDatabase>(true, true);
    std::vector<std::pair<std::string, std::string>> texts, mtexts; // handle, text
    std::vector<std::string> names;
    int i = 0;
    for (const wchar_t* s : kStrings) {
        // The number keeps names distinct whatever a reader makes of the characters after it: the
        // fifth string, ^J, becomes N4^J.
        const std::wstring name = L"N" + std::to_wstring(i++) + s;
        names.push_back(arx::toUtf8(name));
        AcDbLayerTable* layers = nullptr;
        ASSERT_EQ(db->getSymbolTable(layers, AcDb::kForWrite), Acad::eOk);
        auto* layer = new AcDbLayerTableRecord();
        ASSERT_EQ(layer->setName(name.c_str()), Acad::eOk);
        ASSERT_EQ(layers->add(layer), Acad::eOk);
        layer->close();
        // The next pass opens the same table for write again, so it must be closed by then.
        layers->close();
        AcDbBlockTable* blocks = nullptr;
        ASSERT_EQ(db->getSymbolTable(blocks, AcDb::kForWrite), Acad::eOk);
        auto* block = new AcDbBlockTableRecord();
        ASSERT_EQ(block->setName(name.c_str()), Acad::eOk);
        ASSERT_EQ(blocks->add(block), Acad::eOk);
        block->close();
        blocks->close();
        AcDbDictionary* nod = nullptr;
        ASSERT_EQ(db->getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
        auto* entry = new AcDbDictionary();
        AcDbObjectId id;
        ASSERT_EQ(nod->setAt(name.c_str(), entry, id), Acad::eOk);
        entry->close();
        nod->close();
        auto* t = new AcDbText();
        t->setTextString(s);
        // The expected text comes from s and is not read back from the entity, so a change made by
        // setTextString would show too.
        texts.emplace_back(handleText(arx::test::appendEntity(db.get(), t).handle()), arx::toUtf8(s));
        auto* m = new AcDbMText();
        m->setContents(s);
        mtexts.emplace_back(handleText(arx::test::appendEntity(db.get(), m).handle()), arx::toUtf8(s));
    }
    std::vector<std::filesystem::path> files;
    std::string command = std::string(kPython) + " " + quote(script("read_strings.py"));
    for (int binary : {0, 1}) {
        files.push_back(scratch() / (binary ? "strings_bin.dxf" : "strings.dxf"));
        arx::DxfWriteOptions o;
        o.binary = binary;
        std::wstring error;
        ASSERT_EQ(arx::saveDxfFile(db.get(), files.back(), &error, o), Acad::eOk) << arx::toUtf8(error);
        command.append(" ").append(quote(files.back()));
    }
    int rc = -1;
    const Json all = parse(run(command, &rc));
    ASSERT_EQ(rc, 0);
    ASSERT_TRUE(all);
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        // The report is keyed by the path exactly as it was passed on the command line.
        const cJSON* got = at(all.get(), file.c_str());
        ASSERT_TRUE(got);
        // A handle absent from the report gives an empty string, which fails here because none of
        // the strings is empty.
        for (const auto& [handle, text] : texts)
            EXPECT_EQ(str(at(got, "texts"), handle.c_str()), text) << "TEXT " << handle;
        for (const auto& [handle, text] : mtexts)
            EXPECT_EQ(str(at(got, "mtexts"), handle.c_str()), text) << "MTEXT " << handle;
        const auto layers = strs(at(got, "layers"));
        const auto blocks = strs(at(got, "blocks"));
        const auto keys = strs(at(got, "keys"));
        // Only presence is checked, so layers, blocks and keys the drawing holds besides these do
        // no harm.
        for (const auto& name : names) {
            EXPECT_NE(std::find(layers.begin(), layers.end(), name), layers.end()) << "layer " << name;
            EXPECT_NE(std::find(blocks.begin(), blocks.end(), name), blocks.end()) << "block " << name;
            EXPECT_NE(std::find(keys.begin(), keys.end(), name), keys.end()) << "key " << name;
        }
    }
}

} // namespace
