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
