// Reading and writing one record against its schema: fields matched by code,
// the tags beyond the schema kept in place.
#include "schema.h"

#include <gtest/gtest.h>

using namespace arx::dxf;

namespace {

std::vector<std::pair<int, std::string>> tagsOf(std::string_view dxf)
{
    std::vector<std::pair<int, std::string>> out;
    TagReader reader(dxf);
    for (Tag t; reader.next(t);)
        out.emplace_back(t.code, std::string(t.text));
    return out;
}

Record recordOf(TagReader& reader)
{
    Record r;
    r.type = "THING";
    for (Tag t; reader.next(t);)
        r.tags.push_back(t);
    return r;
}

} // namespace

// A repeated group that nobody reads (a Custom field read without a reader)
// comes back as read, in its place between the fields around it.
TEST(DxfSchema, ACustomFieldWithoutAReaderKeepsItsTags)
{
    const Schema s{{handleField(), ownerField()}, {marker("AcDbThing"), integer(70), custom({10, 20}), real(40)}};
    const std::string in =
        "  5\n1A\n330\n0\n100\nAcDbThing\n 70\n1\n 10\n1.0\n 20\n2.0\n 10\n3.0\n 20\n4.0\n 40\n5.0\n";
    TagReader reader(in);
    const Record record = recordOf(reader);
    ReadRecord rr;
    readAgainst(s, record, rr);
    ASSERT_EQ(rr.kept.size(), 4u);
    for (const arx::KeptTag& k : rr.kept)
        EXPECT_EQ(k.anchor, static_cast<std::uint32_t>(s.find(FieldType::Custom)));
    std::vector<Value> values = rr.values;
    settlePresence(s, values, nullptr);
    std::string out;
    TagWriter w(out, false, nullptr);
    writeAgainst(w, s, values, &rr.kept, {});
    EXPECT_EQ(tagsOf(out), tagsOf(in)) << out;

    // A reader of its own takes the tags: nothing is kept twice.
    int seen = 0;
    readAgainst(s, record, rr, [&](int, const std::vector<Tag>&, std::size_t&) { ++seen; });
    EXPECT_EQ(seen, 4);
    EXPECT_TRUE(rr.kept.empty());
}

// One ReadRecord read against schemas taking turns, as the reader uses it:
// each record's values are its own, a field it does not hold at its default
// whatever an earlier record held there (fields past the 48 that have a
// presence bit too).
TEST(DxfSchema, ARecordReadAfterOthersHoldsOnlyItsOwnValues)
{
    std::vector<Field> reals;
    for (int code = 10; code < 60; ++code)
        reals.push_back(real(code));
    for (int code = 110; code < 120; ++code)
        reals.push_back(real(code));
    const Schema wide{reals};
    const Schema small{{handleField(), ownerField()}, {marker("AcDbThing"), str(1), integer(70), real(40)}};
    std::string all;
    for (const Field& f : wide.fields())
        all += std::to_string(f.code) + "\n" + std::to_string(f.code + 0.5) + "\n";
    struct Case {
        const Schema* schema;
        std::string tags;
    };
    const Case cases[] = {
        {&wide, all},
        {&small, "  5\n1A\n330\n1F\n100\nAcDbThing\n  1\nabc\n 70\n3\n 40\n2.5\n"},
        {&wide, " 10\n1.5\n119\n9.5\n"},
        {&small, " 40\n7.5\n"},
        {&wide, all},
        {&wide, ""},
    };
    ReadRecord rr;
    int step = 0;
    for (const Case& c : cases) {
        ++step;
        TagReader reader(c.tags);
        const Record record = recordOf(reader);
        readAgainst(*c.schema, record, rr);
        for (std::size_t f = 0; f < c.schema->size(); ++f) {
            const Field& fd = (*c.schema)[f];
            const int code = fd.type == FieldType::Marker ? 100 : fd.code;
            const Tag* given = nullptr;
            for (const Tag& t : record.tags)
                if (t.code == code)
                    given = &t;
            const Value& v = rr.values[f];
            SCOPED_TRACE("step " + std::to_string(step) + ", code " + std::to_string(code));
            EXPECT_EQ(v.present, given != nullptr);
            const bool text =
                fd.type == FieldType::String || fd.type == FieldType::Handle || fd.type == FieldType::Owner;
            EXPECT_EQ(v.s, given && text ? std::string(given->text) : std::string());
            EXPECT_EQ(v.i, given && fd.type == FieldType::Int ? given->integer : 0);
            EXPECT_EQ(v.v[0], given && fd.type == FieldType::Real ? given->real : 0.0);
        }
    }
}

// Tags inside a {group} and after an embedded object (101) are kept, not
// taken for the fields or the handle whose codes they have, and go out where
// they stood.
TEST(DxfSchema, GroupsAndTheTailKeepTagsWithTheCodesOfFields)
{
    const Schema s{{handleField(), ownerField()}, {marker("AcDbThing"), integer(70), real(40)}};
    struct Case {
        const char* what;
        std::string tags;
        std::int64_t field70;
        std::size_t kept;
        bool asRead = true; // false: the fields left out are written with their defaults
    };
    const Case cases[] = {
        {"group before the fields",
         "  5\n1A\n102\n{APP\n 70\n9\n  5\n2B\n 40\n9.5\n102\n}\n330\n0\n100\nAcDbThing\n 70\n1\n 40\n5.0\n", 1, 5},
        {"group among the fields", "  5\n1A\n330\n0\n100\nAcDbThing\n102\n{APP\n 70\n9\n102\n}\n 70\n1\n 40\n5.0\n", 1,
         3},
        {"embedded object",
         "  5\n1A\n330\n0\n100\nAcDbThing\n 70\n1\n 40\n5.0\n101\nEmbedded Object\n 70\n9\n  5\n2B\n", 1, 3},
        {"embedded object first", "  5\n1A\n330\n0\n100\nAcDbThing\n101\nEmbedded Object\n 70\n9\n 40\n9.5\n", 0, 3,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TagReader reader(c.tags);
        const Record record = recordOf(reader);
        ReadRecord rr;
        readAgainst(s, record, rr);
        EXPECT_EQ(rr.values[static_cast<std::size_t>(s.handleField())].s, "1A");
        EXPECT_EQ(rr.values[static_cast<std::size_t>(s.first(70))].i, c.field70);
        ASSERT_EQ(rr.kept.size(), c.kept);
        std::vector<Value> values = rr.values;
        settlePresence(s, values, nullptr);
        std::string out;
        TagWriter w(out, false, nullptr);
        writeAgainst(w, s, values, &rr.kept, {});
        if (c.asRead)
            EXPECT_EQ(tagsOf(out), tagsOf(c.tags)) << out;
        else
            EXPECT_NE(out.find(" 70\n0\n 40\n0.0\n101\n"), std::string::npos) << out;
    }
}
