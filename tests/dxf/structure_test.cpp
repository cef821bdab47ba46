// Structure layer: the event sequence of a file, followers of POLYLINE and
// INSERT, nesting errors and repairs, and the parts of one record.
#include "dxf/structure.h"

#include <gtest/gtest.h>

using namespace arx::dxf;

namespace {

// Events as one line of words: "S:HEADER H:$ACADVER=AC1015 R:LINE ...".
struct Outline {
    std::string events;
    // Copied once reading has stopped; empty when the reader reached the end of the file, if need
    // be after repairs.
    std::optional<DxfError> error;
    std::vector<std::string> warnings;
    // Runs parallel to warnings: the code at an index belongs to the text at the same index.
    std::vector<arx::DxfWarningCode> warningCodes;
};

// Drives the reader to its last event and adds one word per event. End and Error both stop the
// loop and both leave their word, so an expected string also states how the reading finished.
Outline outline(std::string_view dxf)
{
    TagReader tags(dxf);
    StructureReader r(tags);
    Outline o;
    for (;;) {
        auto e = r.next();
        std::string w;
        switch (e) {
        case StructureReader::Event::HeaderVariable:
            w = "H:" + std::string(r.record().type);
            // Only the first tag is shown, which keeps the outline short: $EXTMIN has a 10 and a
            // 20 but appears as "H:$EXTMIN=0". A variable without tags gets no equals sign.
            if (!r.record().tags.empty())
                w += "=" + std::string(r.record().tags[0].text);
            break;
        case StructureReader::Event::SectionBegin: w = "S:" + r.section(); break;
        case StructureReader::Event::SectionEnd: w = "/S"; break;
        case StructureReader::Event::TableBegin: w = "T:" + r.table(); break;
        case StructureReader::Event::TableEnd: w = "/T"; break;
        case StructureReader::Event::Record:
            // Followers arrive as children of their head record, not as events of their own, so a
            // POLYLINE with two vertices becomes the single word
            // "R:POLYLINE+VERTEX+VERTEX+SEQEND".
            w = "R:" + std::string(r.record().type);
            for (const auto& c : r.record().children)
                w += "+" + std::string(c.type);
            break;
        case StructureReader::Event::End: w = "END"; break;
        case StructureReader::Event::Error: w = "ERROR"; break;
        }
        o.events += (o.events.empty() ? "" : " ") + w;
        // A break inside the switch leaves only the switch, so the last event is tested again
        // here, after its word has been added.
        if (e == StructureReader::Event::End || e == StructureReader::Event::Error)
            break;
    }
    // Error and warnings are collected after the loop because some arise only with the last
    // events, such as the warning for a missing EOF.
    o.error = r.error();
    for (const auto& w : r.warnings()) {
        o.warnings.push_back(w.text());
        o.warningCodes.push_back(w.code);
    }
    return o;
}

// One sample for several paths: a table whose name equals the type of its record, a POLYLINE and
// an INSERT with 66 set and followers up to SEQEND, an INSERT without 66 that must not take the
// LINE after it, and a section whose tags have no record head.
const char* const kSmall =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$EXTMIN\n10\n0\n20\n0\n0\nENDSEC\n"
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n5\n2\n70\n1\n0\nLAYER\n5\n10\n2\n0\n70\n0\n0\nENDTAB\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nPOLYLINE\n5\n20\n66\n1\n0\nVERTEX\n5\n21\n0\nVERTEX\n5\n22\n0\nSEQEND\n5\n23\n"
    "0\nINSERT\n5\n30\n66\n1\n2\nB\n0\nATTRIB\n5\n31\n0\nSEQEND\n5\n32\n"
    "0\nINSERT\n5\n40\n2\nB\n0\nLINE\n5\n41\n0\nENDSEC\n"
    "0\nSECTION\n2\nTHUMBNAILIMAGE\n90\n2\n310\nABCD\n0\nENDSEC\n0\nEOF\n";

} // namespace

TEST(DxfStructure, EventsOfASmallFile)
{
    auto o = outline(kSmall);
    EXPECT_FALSE(o.error);
    EXPECT_TRUE(o.warnings.empty());
    // The thumbnail's tags come as one record with an empty type, hence the bare "R:".
    EXPECT_EQ(o.events, "S:HEADER H:$ACADVER=AC1015 H:$EXTMIN=0 /S S:TABLES T:LAYER R:LAYER /T /S "
                        "S:ENTITIES R:POLYLINE+VERTEX+VERTEX+SEQEND R:INSERT+ATTRIB+SEQEND R:INSERT R:LINE /S "
                        "S:THUMBNAILIMAGE R: /S END");
}

TEST(DxfStructure, BrokenNesting)
{
    struct Case {
        const char* name;
        std::string input;
        std::string events;
        bool error;
        std::uint64_t where; // error line, or the first warning's line
        int code;            // the error's DxfErrorCode, or the first warning's DxfWarningCode
    };
    using E = arx::DxfErrorCode;
    using W = arx::DxfWarningCode;
    // Errors and warnings have separate enums but share the int column of the table; the error
    // flag of a case tells which enum its number belongs to.
    auto code = [](auto c) { return static_cast<int>(c); };
    // Lines count from 1, and a tag is located by the line of its group code: the second SECTION
    // of the first case is at 7, not 8. Where the input runs out, the line is the one after the
    // last, as 9 for the eight lines cut inside a section. A POLYLINE without SEQEND is reported
    // where it begins, at 5, not at the LINE that ends it.
    const Case cases[] = {
        {"missing ENDSEC before next SECTION",
         "0\nSECTION\n2\nENTITIES\n0\nLINE\n0\nSECTION\n2\nOBJECTS\n0\nENDSEC\n0\nEOF\n",
         "S:ENTITIES R:LINE /S S:OBJECTS /S END", false, 7, code(W::NoEndsec)},
        {"missing ENDTAB", "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n0\nENDSEC\n0\nEOF\n",
         "S:TABLES T:LTYPE /T /S END", false, 9, code(W::NoEndtab)},
        {"missing EOF", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n", "S:ENTITIES /S END", false, 7, code(W::NoEof)},
        {"POLYLINE without SEQEND", "0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n0\nVERTEX\n0\nLINE\n0\nENDSEC\n0\nEOF\n",
         "S:ENTITIES R:POLYLINE+VERTEX R:LINE /S END", false, 5, code(W::FollowersWithoutSeqend)},
        {"cut inside a section", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n", "S:ENTITIES R:LINE ERROR", true, 9,
         code(E::CutInSection)},
        {"EOF inside a section", "0\nSECTION\n2\nENTITIES\n0\nEOF\n", "S:ENTITIES /S END", false, 5, code(W::NoEndsec)},
        {"not a DXF file", "hello\nworld\n", "ERROR", true, 1, code(E::GroupCodeExpected)},
        {"empty file", "", "ERROR", true, 1, code(E::NoSection)},
        {"record outside TABLE", "0\nSECTION\n2\nTABLES\n0\nLAYER\n0\nENDSEC\n0\nEOF\n", "S:TABLES ERROR", true, 5,
         code(E::RecordOutsideTable)},
        {"TABLE without a name", "0\nSECTION\n2\nTABLES\n0\nTABLE\n70\n1\n0\nENDTAB\n", "S:TABLES ERROR", true, 5,
         code(E::TableWithoutName)},
        {"SECTION without a name", "0\nSECTION\n8\nX\n", "ERROR", true, 1, code(E::SectionWithoutName)},
        {"entity in HEADER", "0\nSECTION\n2\nHEADER\n0\nLINE\n", "S:HEADER ERROR", true, 5,
         code(E::HeaderVariableExpected)},
    };
    for (const auto& c : cases) {
        auto o = outline(c.input);
        EXPECT_EQ(o.events, c.events) << c.name;
        EXPECT_EQ(bool(o.error), c.error) << c.name;
        // EXPECT_EQ does not stop the test, so an error that failed to appear must be ruled out
        // again before it is dereferenced.
        if (c.error && o.error) {
            EXPECT_EQ(o.error->where, c.where) << c.name << ": " << o.error->text();
            EXPECT_EQ(code(o.error->code), c.code) << c.name << ": " << o.error->text();
        }
        if (!c.error) {
            // An assertion, since front() on an empty vector is undefined; a failure here also
            // skips the remaining cases.
            ASSERT_FALSE(o.warnings.empty()) << c.name;
            EXPECT_EQ(o.warnings.front().rfind("line " + std::to_string(c.where) + ":", 0), 0u)
                << c.name << ": " << o.warnings.front();
            EXPECT_EQ(code(o.warningCodes.front()), c.code) << c.name << ": " << o.warnings.front();
        }
    }
}

TEST(DxfStructure, CutAtEveryByteNeverEndsSilently)
{
    const std::string full = kSmall;
    // The longest prefix lacks the last two bytes and ends in "EO". Without only the final newline
    // the EOF would still be whole, and there would be nothing to warn of.
    for (std::size_t n = 0; n + 1 < full.size(); ++n) {
        auto o = outline(std::string_view(full).substr(0, n));
        // A cut may give an error, or End with at least one warning. A cut right after the last
        // ENDSEC, for instance, takes the second way.
        const bool ended = o.events.size() >= 3 && o.events.ends_with("END") && !o.error;
        if (ended) {
            EXPECT_FALSE(o.warnings.empty()) << "cut at " << n << ": " << o.events;
        }
    }
}

// The four bytes of the TEXT are two characters in code page 936 and not valid UTF-8, so the
// comparison holds only if the reader applies the header's code page to the sections after it.
TEST(DxfStructure, CodePageFollowsTheHeader)
{
    const std::string dxf = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nANSI_936\n0\nENDSEC\n"
                            "0\nSECTION\n2\nENTITIES\n0\nTEXT\n1\n\xD6\xD0\xCE\xC4\n0\nENDSEC\n0\nEOF\n";
    TagReader tags(dxf);
    StructureReader r(tags);
    std::string text;
    // Error has to end the loop as well as End; text then stays empty and the comparison below
    // fails.
    for (auto e = r.next(); e != StructureReader::Event::End && e != StructureReader::Event::Error; e = r.next())
        if (e == StructureReader::Event::Record && r.record().type == "TEXT")
            text = r.record().tags[0].text;
    EXPECT_EQ(text, "中文");
}

TEST(DxfRecordParts, SplitsHandleOwnerGroupsSubclassesAndXdata)
{
    const std::string dxf = "0\nLINE\n5\n2A\n102\n{ACAD_REACTORS\n330\n1F\n102\n}\n330\n1F\n100\nAcDbEntity\n8\n0\n"
                            "100\nAcDbLine\n10\n1\n20\n2\n30\n0\n1001\nAPP\n1000\nx\n330\n99\n";
    TagReader tags(dxf);
    StructureReader r(tags);
    ASSERT_EQ(r.next(), StructureReader::Event::Error); // no SECTION: read records directly instead
    // A second reader starts again at the first byte, as the first one has already consumed tags.
    TagReader tags2(dxf);
    Tag head;
    // The 0/LINE tag is taken off first, so index 0 in the record is the handle's tag and all
    // positions checked below count from there.
    ASSERT_TRUE(tags2.next(head));
    Record rec;
    rec.type = head.text;
    for (Tag t; tags2.next(t);)
        rec.tags.push_back(t);
    RecordParts p;
    ASSERT_TRUE(splitRecord(rec, p));
    // A negative index stands for absent, so it is ruled out before being used as a subscript.
    ASSERT_GE(p.handle, 0);
    EXPECT_EQ(rec.tags[p.handle].text, "2A");
    // Both 330 tags ahead of the markers hold 1F, so the text could not tell which was taken; the
    // position can.
    ASSERT_GE(p.owner, 0);
    EXPECT_EQ(p.owner, 4); // the 330 after the reactors, not the one inside them
    ASSERT_EQ(p.appGroups.size(), 1u);
    EXPECT_EQ(p.appGroups[0].name, "ACAD_REACTORS");
    // Ranges are half open, and whole includes both 102 tags: 1 opens the group, 2 is its 330, 3
    // closes it.
    EXPECT_EQ(p.appGroups[0].whole.begin, 1u);
    EXPECT_EQ(p.appGroups[0].whole.end, 4u);
    ASSERT_EQ(p.subclasses.size(), 3u);
    // The tags ahead of the first 100 form a part of their own with an empty name.
    EXPECT_EQ(p.subclasses[0].name, "");
    EXPECT_EQ(p.subclasses[1].name, "AcDbEntity");
    EXPECT_EQ(p.subclasses[2].name, "AcDbLine");
    // The three coordinates at 8 to 10, without the 100 marker at 7 and without the xdata that
    // starts at 11.
    EXPECT_EQ(p.subclasses[2].tags.end - p.subclasses[2].tags.begin, 3u);
    EXPECT_EQ(p.xdata.begin, 11u);
    EXPECT_EQ(p.xdata.end, rec.tags.size());

    Record bad;
    Tag open{.code = 102, .type = ValueType::String, .text = "{ACAD_XDICTIONARY"};
    bad.tags = {open};
    std::string why;
    EXPECT_FALSE(splitRecord(bad, p, &why));
    EXPECT_NE(why.find("without '}'"), std::string::npos);
    // The second opening is reported as nesting although the closing brace is missing too, so it
    // has to be noticed before the end of the record is.
    bad.tags = {open, open};
    EXPECT_FALSE(splitRecord(bad, p, &why));
    EXPECT_NE(why.find("nested"), std::string::npos);
}

TEST(DxfHandles, ParseAndFormat)
{
    std::uint64_t h = 0;
    EXPECT_TRUE(parseHandle("1F", h));
    EXPECT_EQ(h, 0x1Fu);
    // Sixteen digits fill all 64 bits; the seventeen further down are refused.
    EXPECT_TRUE(parseHandle("ffffffffffffffff", h));
    EXPECT_FALSE(parseHandle("", h));
    EXPECT_FALSE(parseHandle("12345678901234567", h));
    EXPECT_FALSE(parseHandle("G1", h));
    EXPECT_EQ(formatHandle(0xABC), "ABC");
}

TEST(DxfHandles, OnlyHexDigitsWithBlanksAroundAreAHandle)
{
    struct Case {
        std::string_view text;
        bool ok;
        std::uint64_t value;
    };
    // The last entry is a digit followed by the byte of 'A' with its high bit set, which a check
    // that drops that bit would accept.
    const Case cases[] = {
        {"F", true, 0xF},
        {"a", true, 0xA},
        {" 1a\t", true, 0x1A},
        {"0000000000000001", true, 1},
        {"FEDCBA9876543210", true, 0xFEDCBA9876543210u},
        {"09afAF", true, 0x09AFAF},
        {" ", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {"0x1", false, 0},
        {"1 2", false, 0},
        // The characters beside the digits' and letters' ranges.
        {"/", false, 0},
        {":", false, 0},
        {"@", false, 0},
        {"G", false, 0},
        {"`", false, 0},
        {"g", false, 0},
        {"1\xC1", false, 0},
    };
    for (const Case& c : cases) {
        // 7 is the value of no valid case, so finding it afterwards shows that a refused text left
        // the output untouched.
        std::uint64_t h = 7;
        EXPECT_EQ(parseHandle(c.text, h), c.ok) << c.text;
        EXPECT_EQ(h, c.ok ? c.value : 7u) << c.text;
    }
}
