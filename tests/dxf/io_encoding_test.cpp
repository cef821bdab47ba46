// Texts in their code pages and binary files: old drawings in the code page
// their header names (under its other spellings too), the user's choice of
// code page for a drawing whose own is wrong, escapes, and binary DXF read
// and written back.
#include <gtest/gtest.h>

#include "base/utf8.h"
#include "io_helpers.h"

namespace {

// An old drawing: a layer, a TEXT and an MTEXT whose texts are given as
// the bytes of the file.
std::string oldDrawing(std::string_view version, std::string_view codePage, std::string_view layer,
                       std::string_view text)
{
    std::string s = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\n" + std::string(version) + "\n";
    if (!codePage.empty())
        s += "  9\n$DWGCODEPAGE\n  3\n" + std::string(codePage) + "\n";
    const bool r12 = version <= "AC1009";
    s += "  0\nENDSEC\n  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n" + std::string(r12 ? "" : "  5\n2\n")
         + " 70\n1\n  0\nLAYER\n" + (r12 ? "" : "  5\n10\n") + "  2\n" + std::string(layer)
         + "\n 70\n0\n 62\n7\n  6\nCONTINUOUS\n  0\nENDTAB\n  0\nENDSEC\n";
    s += "  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  5\n2A\n  8\n" + std::string(layer)
         + "\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 40\n2.5\n  1\n" + std::string(text) + "\n";
    s += "  0\nMTEXT\n  5\n2B\n  8\n" + std::string(layer) + "\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 40\n2.5\n  1\n"
         + std::string(text) + "\\P" + std::string(text) + "\n";
    s += "  0\nENDSEC\n  0\nEOF\n";
    return s;
}

// The TEXT's string and layer and the MTEXT's contents of a drawing.
struct Texts {
    std::string layer, text, mtext;
    bool operator==(const Texts&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Texts& t)
{
    return o << t.layer << " | " << t.text << " | " << t.mtext;
}

Texts textsOf(AcDbDatabase* db)
{
    Texts out;
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk)
        return out;
    const auto ids = arx::db::SymbolTableAccess::entityIds(*ms);
    ms->close();
    for (AcDbObjectId id : ids) {
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk)
            continue;
        if (auto* t = AcDbText::cast(e)) {
            out.text = arx::toUtf8(t->textStringConst());
            out.layer = arx::toUtf8(t->layer());
        }
        if (auto* m = AcDbMText::cast(e))
            out.mtext = arx::toUtf8(m->contents());
        e->close();
    }
    return out;
}

TEST(DxfEncoding, OldDrawingsReadInTheirCodePageAndSaveBackInIt)
{
    struct Case {
        const char* what;
        const char* version;
        const char* codePage;    // as the file spells it
        std::string layer, text; // bytes of the file
        Texts expect;
        const char* writtenCodePage;
    };
    const std::string gbk = "\xB6\xAB\xC7\xF8 \xD2\xBB\xBA\xC5\xC2\xA5"; // 东区 一号楼
    const std::string cp1252 = "Caf\xE9 \x80 \xDF";
    const Case cases[] = {
        {"GBK in R2000",
         "AC1015",
         "ANSI_936",
         "\xB6\xAB\xC7\xF8",
         gbk,
         {"东区", "东区 一号楼", "东区 一号楼\\P东区 一号楼"},
         "ANSI_936"},
        {"GB2312 spelling",
         "AC1015",
         "GB2312",
         "\xB6\xAB\xC7\xF8",
         gbk,
         {"东区", "东区 一号楼", "东区 一号楼\\P东区 一号楼"},
         "ANSI_936"},
        {"GBK in R12",
         "AC1009",
         "ANSI_936",
         "\xB6\xAB\xC7\xF8",
         gbk,
         {"东区", "东区 一号楼", "东区 一号楼\\P东区 一号楼"},
         "ANSI_936"},
        {"Windows Latin",
         "AC1015",
         "ANSI_1252",
         "Caf\xE9",
         cp1252,
         {"Café", "Café € ß", "Café € ß\\PCafé € ß"},
         "ANSI_1252"},
        {"8859_1 spelling", "AC1015", "8859_1", "\xC4rger", "\xC4 \xDF", {"Ärger", "Ä ß", "Ä ß\\PÄ ß"}, "ISO8859-1"},
        {"no code page: ANSI_1252",
         "AC1015",
         "",
         "Caf\xE9",
         cp1252,
         {"Café", "Café € ß", "Café € ß\\PCafé € ß"},
         "ANSI_1252"},
        {"escapes",
         "AC1015",
         "ANSI_1252",
         "L\\U+00E4rm",
         "\\U+4E00\\U+53F7 \\M+5B6AB",
         {"Lärm", "一号 东", "一号 东\\P一号 东"},
         "ANSI_1252"},
        {"UTF-8 from R2007 on",
         "AC1021",
         "ANSI_936",
         "东区",
         "东区 一号楼",
         {"东区", "东区 一号楼", "东区 一号楼\\P东区 一号楼"},
         "ANSI_936"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string file = oldDrawing(k.version, k.codePage, k.layer, k.text);
        auto r = dxftest::read(file);
        ASSERT_TRUE(r.database);
        EXPECT_TRUE(r.warnings.empty()) << arx::toUtf8(r.warnings.front().text);
        EXPECT_EQ(textsOf(r.database.get()), k.expect);
        const std::string out = dxftest::write(r.database.get());
        EXPECT_EQ(dxftest::headerValue(out, "$DWGCODEPAGE"), k.writtenCodePage);
        // Saved in the file's own encoding: the bytes as they were, where the
        // code page has the characters.
        if (std::string_view(k.what) != "escapes") {
            EXPECT_NE(out.find("\n  1\n" + k.text + "\n"), std::string::npos);
            EXPECT_NE(out.find("\n  2\n" + k.layer + "\n"), std::string::npos);
        }
        auto back = dxftest::read(out);
        ASSERT_TRUE(back.database);
        EXPECT_EQ(textsOf(back.database.get()), k.expect);
    }
}

// A character the drawing's code page lacks goes out as \U+XXXX and comes
// back as itself.
TEST(DxfEncoding, CharactersTheCodePageLacksBecomeEscapes)
{
    auto r = dxftest::read(oldDrawing("AC1015", "ANSI_1252", "0", "x"));
    ASSERT_TRUE(r.database);
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, r.database->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    const auto ids = arx::db::SymbolTableAccess::entityIds(*ms);
    ms->close();
    AcDbText* t = nullptr;
    ASSERT_EQ(acdbOpenObject(t, ids[0], AcDb::kForWrite), Acad::eOk);
    t->setTextString(L"一号楼 Café");
    t->close();
    const std::string out = dxftest::write(r.database.get());
    EXPECT_NE(out.find("\n  1\n\\U+4E00\\U+53F7\\U+697C Caf\xE9\n"), std::string::npos);
    auto back = dxftest::read(out);
    EXPECT_EQ(textsOf(back.database.get()).text, "一号楼 Café");
}

// The user names the code page of a drawing whose header is wrong: texts
// read in it, and saving writes it.
TEST(DxfEncoding, TheUsersCodePageWinsOverTheFiles)
{
    const std::string gbk = "\xB6\xAB\xC7\xF8 \xD2\xBB\xBA\xC5\xC2\xA5";
    for (const char* version : {"AC1015", "AC1021"}) {
        SCOPED_TRACE(version);
        const std::string file = oldDrawing(version, "ANSI_1252", "\xB6\xAB\xC7\xF8", gbk);
        auto wrong = dxftest::read(file);
        ASSERT_TRUE(wrong.database);
        EXPECT_NE(textsOf(wrong.database.get()).text, "东区 一号楼");
        for (const char* name : {"ANSI_936", "GBK", "gb2312"}) {
            arx::DxfReadOptions o;
            o.codePage = name;
            auto right = dxftest::read(file, o);
            ASSERT_TRUE(right.database);
            EXPECT_TRUE(right.warnings.empty()) << arx::toUtf8(right.warnings.front().text);
            EXPECT_EQ(textsOf(right.database.get()), (Texts{"东区", "东区 一号楼", "东区 一号楼\\P东区 一号楼"}))
                << name;
            const std::string out = dxftest::write(right.database.get());
            EXPECT_EQ(dxftest::headerValue(out, "$DWGCODEPAGE"), "ANSI_936");
            auto back = dxftest::read(out);
            EXPECT_EQ(textsOf(back.database.get()), textsOf(right.database.get()));
        }
    }
    arx::DxfReadOptions bad;
    bad.codePage = "KLINGON";
    auto r = arx::readDxfBytes(oldDrawing("AC1015", "ANSI_1252", "0", "x"), bad);
    EXPECT_FALSE(r.database);
    EXPECT_EQ(r.status, Acad::eInvalidInput);
    EXPECT_EQ(arx::toUtf8(r.errorText), "unknown code page 'KLINGON'");
}

// Bytes that are no characters of the code page: U+FFFD and a warning that
// tells the user to name the code page.
TEST(DxfEncoding, BytesOutsideTheCodePageAreWarned)
{
    // From R2007 on texts are UTF-8 whatever $DWGCODEPAGE says: bytes that
    // are no UTF-8 read as U+FFFD, as the warning says, not in the code page.
    for (const char* version : {"AC1015", "AC1021"}) {
        SCOPED_TRACE(version);
        const bool utf8 = std::string_view(version) == "AC1021";
        auto r = dxftest::read(oldDrawing(version, utf8 ? "ANSI_1252" : "ANSI_936", "0", "a\xFF\xFE"));
        ASSERT_TRUE(r.database);
        ASSERT_FALSE(r.warnings.empty());
        EXPECT_NE(arx::toUtf8(r.warnings.back().text).find("name the code page"), std::string::npos);
        EXPECT_NE(arx::toUtf8(r.warnings.back().text).find("U+FFFD"), std::string::npos);
        EXPECT_EQ(textsOf(r.database.get()).text, "a\uFFFD\uFFFD");
    }
}

// Binary DXF: read, written back binary as read, ASCII on request, and the
// same drawing whichever way it travels; R12 binary with its one-byte
// group codes too.
TEST(DxfEncoding, BinaryDrawingsRoundTrip)
{
    AcDbObjectId outline;
    auto db = dxftest::newDrawing(&outline);
    dxftest::addStore(db.get(), outline);
    auto* m = new AcDbMText();
    m->setContents((std::wstring(260, L'楼') + L"\\P end").c_str());
    dxftest::appendEntity(db.get(), m);
    const auto entities = dxftest::describeEntities(db.get());
    for (const char* version : {"AC1009", "AC1015", "AC1021", "AC1032"}) {
        SCOPED_TRACE(version);
        auto source = db.get();
        std::unique_ptr<AcDbDatabase> r12;
        if (std::string_view(version) == "AC1009") {
            r12 = dxftest::newDrawing(); // R12 cannot hold the store
            source = r12.get();
        }
        arx::DxfWriteOptions o;
        o.version = arx::fromUtf8(version);
        o.binary = 1;
        const std::string bin = dxftest::write(source, o);
        ASSERT_EQ(bin.compare(0, 22, std::string("AutoCAD Binary DXF\r\n\x1a\0", 22)), 0);
        auto back = dxftest::read(bin);
        ASSERT_TRUE(back.database);
        EXPECT_TRUE(back.binary);
        EXPECT_TRUE(back.warnings.empty()) << arx::toUtf8(back.warnings.front().text);
        EXPECT_EQ(dxftest::describeEntities(back.database.get()), dxftest::describeEntities(source));
        // Saved as read: binary, the same bytes.
        EXPECT_TRUE(dxftest::sameBytes(dxftest::write(back.database.get()), bin));
        // ASCII on request, and back to binary: nothing changes.
        arx::DxfWriteOptions ascii;
        ascii.binary = 0;
        const std::string text = dxftest::write(back.database.get(), ascii);
        EXPECT_NE(text.compare(0, 18, "AutoCAD Binary DXF"), 0);
        auto viaText = dxftest::read(text);
        ASSERT_TRUE(viaText.database);
        EXPECT_EQ(dxftest::describeEntities(viaText.database.get()), dxftest::describeEntities(source));
        arx::DxfWriteOptions binAgain;
        binAgain.binary = 1;
        EXPECT_TRUE(dxftest::sameBytes(dxftest::write(viaText.database.get(), binAgain), bin));
    }
    EXPECT_FALSE(entities.empty());
}

} // namespace

namespace {

// Header variables are read in the code page the header names, even the one
// right after $DWGCODEPAGE; saved, the file reads and saves back the same.
TEST(DxfEncoding, HeaderTextsFollowTheHeadersCodePage)
{
    const std::string file = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$DWGCODEPAGE\n  3\nANSI_936\n"
                             "  9\n$\xB6\xAB\n  1\n\xB6\xAB\xC7\xF8\n  0\nENDSEC\n  0\nEOF\n";
    auto r = dxftest::read(file);
    ASSERT_TRUE(r.database);
    const std::string out = dxftest::write(r.database.get());
    EXPECT_NE(out.find("  9\n$\xB6\xAB\n  1\n\xB6\xAB\xC7\xF8\n"), std::string::npos) << out;
    auto back = dxftest::read(out);
    ASSERT_TRUE(back.database);
    EXPECT_TRUE(dxftest::sameBytes(dxftest::write(back.database.get()), out));
}

} // namespace
