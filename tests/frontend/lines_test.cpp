// Script lines the headless front end refuses or survives: what the person
// reads for each, and that the lines after it still run.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "headless/headless.h"
#include "headless/verbs.h"

using arx::headless::HeadlessFrontEnd;
using arx::headless::ScriptContext;
using arx::headless::ScriptLine;
using arx::headless::Verb;

namespace {

// Throws a std::exception, whose text the report is expected to repeat after "fault of the host:".
bool throwLine(ScriptContext&, const Verb&, const ScriptLine&) { throw std::runtime_error("out of cheese"); }

// Throws an int, which a handler for std::exception does not catch, so the front end needs a
// catch-all to survive it. There is no text to show, and the report says "an unknown exception".
bool throwOtherLine(ScriptContext&, const Verb&, const ScriptLine&) { throw 42; }

bool echoLine(ScriptContext& ctx, const Verb&, const ScriptLine& line)
{
    // Each word is added with a space before it, so "echo after" notes "echo: after". The verb
    // itself is not among the arguments.
    std::wstring text = L"echo:";
    for (const std::wstring& word : line.args)
        text += L" " + word;
    ctx.note(text);
    return true;
}

// The front end's own verbs and three of the test's.
std::vector<Verb> language()
{
    // Starts from a copy of the built-in verbs, so that real lines such as post run beside the
    // test's own and the shared table is not changed.
    std::vector<Verb> table(arx::headless::verbs().begin(), arx::headless::verbs().end());
    table.push_back({L"boom", L"", arx::headless::kAnyTime, L"throws", &throwLine});
    table.push_back({L"boom2", L"", arx::headless::kAnyTime, L"throws a non-exception", &throwOtherLine});
    table.push_back({L"echo", L"WORD...", arx::headless::kAnyTime, L"notes its words", &echoLine});
    return table;
}

struct Case {
    const char* what;
    // Literals with \x escapes are split where the next letter could be a hex digit. In "\xBF"
    // "echo" the e would otherwise be read as part of the escape.
    std::string script;
    // Compared byte for byte, including the echoed line. Bytes that are not UTF-8 are echoed as
    // U+FFFD: FF and FE give one each, while the cut E5 9B gives one in all. The reported position
    // counts bytes from 1, so after the six bytes of "echo a" the bad one is byte 7.
    std::string transcript;
    int errors;
};

// The numbers sit on the edges of their types. 4294967296 is 2^32, one past the largest message.
// WPARAM takes signed and unsigned 64-bit values, so only 2^64 is too large, while LPARAM is
// signed and already refuses 2^63. The last case uses extreme values that are allowed: getting as
// far as "no window of class" shows that all three were accepted, because a number out of range is
// reported first.
const Case kCases[] = {
    {"an exception escaping a line", "boom\necho after\n",
     "> boom\n!! line 1: fault of the host: out of cheese\n> echo after\necho: after\n", 1},
    {"something else thrown", "boom2\necho after\n",
     "> boom2\n!! line 1: fault of the host: an unknown exception\n> echo after\necho: after\n", 1},
    {"a byte-order mark opening the script",
     "\xEF\xBB\xBF"
     "echo first\n",
     "> echo first\necho: first\n", 0},
    {"a byte-order mark later is text",
     "echo first\n\xEF\xBB\xBF"
     "echo second\n",
     "> echo first\necho: first\n> \xEF\xBB\xBF"
     "echo second\n!! line 2: unknown line \"\xEF\xBB\xBF"
     "echo\"\n",
     1},
    {"a name that is not UTF-8",
     "echo a\xFF\xFE"
     "b.json\necho after\n",
     "> echo a\xEF\xBF\xBD\xEF\xBF\xBD"
     "b.json\n!! line 1: the line is not UTF-8 (byte 7); it is not run, so that no "
     "name in it is changed\n> echo after\necho: after\n",
     1},
    {"a comment that is not UTF-8 is still a comment", "# caf\xE9\necho after\n", "> echo after\necho: after\n", 0},
    {"a cut character", "echo \xE5\x9B\n",
     "> echo \xEF\xBF\xBD\n!! line 1: the line is not UTF-8 (byte 6); it is not run, so that no name in it is "
     "changed\n",
     1},
    {"a message number past 32 bits", "post w 4294967296\n",
     "> post w 4294967296\n!! line 1: MESSAGE 4294967296 is out of range: 0 to 4294967295\n", 1},
    {"a negative message number", "post w -1\n",
     "> post w -1\n!! line 1: MESSAGE -1 is out of range: 0 to 4294967295\n", 1},
    {"a WPARAM past 64 bits", "post w 1024 18446744073709551616\n",
     "> post w 1024 18446744073709551616\n!! line 1: WPARAM 18446744073709551616 is out of range: "
     "-9223372036854775808 to 18446744073709551615\n",
     1},
    {"an LPARAM past its sign", "post w 1024 0 0x8000000000000000\n",
     "> post w 1024 0 0x8000000000000000\n!! line 1: LPARAM 0x8000000000000000 is out of range: "
     "-9223372036854775808 to 9223372036854775807\n",
     1},
    {"numbers in range reach the window", "post w 0xFFFFFFFF 18446744073709551615 -9223372036854775808\n",
     "> post w 0xFFFFFFFF 18446744073709551615 -9223372036854775808\n!! line 1: no window of class \"w\"\n", 1},
};

TEST(HeadlessLines, RefusedOrFaultedLinesAreReportedAndTheRunGoesOn)
{
    // Built once, outside the loop, so that it outlives each front end it is passed to.
    const std::vector<Verb> table = language();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::ostringstream out;
        std::istringstream in(c.script);
        {
            HeadlessFrontEnd frontEnd(out, table);
            frontEnd.addInput(in, L"test", L"/");
            // run answers only 0 or 1, however many lines failed; the number of them comes from
            // errorCount.
            EXPECT_EQ(frontEnd.run(), c.errors == 0 ? 0 : 1);
            EXPECT_EQ(frontEnd.errorCount(), c.errors);
        }
        EXPECT_EQ(out.str(), c.transcript);
    }
}

} // namespace
