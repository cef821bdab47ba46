// The resource compiler: scripts in, decoded templates, icon entries and
// faults out, and the program's exit status, messages and files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "arx/commctrl.h"
#include "arx/winuser.h"
#include "binary.h"
#include "script.h"
#include "win/dlgtemplate.h"

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>; // relative path -> content

// A folder of its own for each test's files.
class Rc : public ::testing::Test {
protected:
    // The process id and the test's full name go into the folder's name, so tests run in parallel
    // by separate processes don't share files. Removing the folder first clears what an earlier
    // run that was cut short may have left under the same name.
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path()
                / ("arxrc-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Adds to the folder without clearing it, so files written earlier in a test stay readable.
    // Files of the same name are replaced.
    void write(const Files& files)
    {
        for (const auto& [name, content] : files) {
            const fs::path p = m_dir / name;
            fs::create_directories(p.parent_path());
            // The stream is a temporary, closed at the end of this statement, so the content is on
            // disk before the compiler opens the file.
            std::ofstream(p, std::ios::binary) << content;
        }
    }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    // Reads `script.rc` (with the other files) into resources.
    bool compile(const Files& files, std::vector<arxrc::Resource>& out, arxrc::Diagnostic& error)
    {
        write(files);
        arxrc::Script script;
        // On a fault `out` is left as it was and `error` tells the place and the reason.
        if (!arxrc::readScript(path("script.rc"), script, error))
            return false;
        out = arxrc::resources(script);
        return true;
    }

    // The first dialog template of a script, decoded as the host decodes it.
    arx::win::DialogTemplate dialogOf(const std::string& rc, const Files& more = {})
    {
        Files files = more;
        // Set after the copy, so the given script wins over a "script.rc" among the other files.
        files["script.rc"] = rc;
        std::vector<arxrc::Resource> resources;
        arxrc::Diagnostic error;
        arx::win::DialogTemplate t;
        // A function that returns a value can't use ASSERT, so the failure is recorded and an
        // empty template returned. Callers therefore check the number of items before they index
        // into them.
        if (!compile(files, resources, error)) {
            ADD_FAILURE() << error.file << ":" << error.line << ": " << error.message;
            return t;
        }
        for (const auto& r : resources) {
            // Type 5 is the dialog; icon images and their groups have other types and are passed
            // over.
            if (r.type != 5)
                continue;
            std::string why;
            EXPECT_TRUE(arx::win::decodeDialogTemplate(r.bytes.data(), r.bytes.size(), t, why)) << why;
            return t;
        }
        ADD_FAILURE() << "no dialog";
        return t;
    }

    fs::path m_dir;
};

// A dialog around the given lines of controls.
std::string dialogAround(const std::string& controls)
{
    return "1 DIALOGEX 0, 0, 100, 50\nBEGIN\n" + controls + "\nEND\n";
}

// The two bits that a control gets from any statement, CONTROL included, unless the script clears
// them with NOT.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// ----- controls

struct ControlCase {
    // The last two members have defaults, so a row names an extended style or a help id only where
    // its script gives one.
    const char* rc;
    std::wstring className;
    std::wstring text;
    int id;
    DWORD style;
    DWORD exStyle = 0;
    DWORD helpId = 0;
};

TEST_F(Rc, EachControlStatementGivesItsClassAndDefaultStylesAndTheScriptsTermsOnTop)
{
    // The script's terms work on the statement's default style, not on 0. EDITTEXT starts with
    // WS_BORDER and WS_TABSTOP; `ES_AUTOHSCROLL | NOT WS_BORDER` adds one bit and clears another,
    // and WS_TABSTOP stays. Order counts: `NOT WS_TABSTOP | WS_TABSTOP` clears the bit and sets it
    // again. Rows that leave out SS_LEFT or BS_PUSHBUTTON expect the same style as with them,
    // since both are 0. The id `(1000 + 7) | 0x10` comes to 1023, and the suffixes in `0x10L |
    // 0x1u` don't change the sum of bits, 0x11.
    const std::vector<ControlCase> cases = {
        {"LTEXT \"a\", 10, 1, 2, 3, 4", L"Static", L"a", 10, kChild | SS_LEFT | WS_GROUP},
        {"RTEXT \"a\", 10, 1, 2, 3, 4", L"Static", L"a", 10, kChild | SS_RIGHT | WS_GROUP},
        {"CTEXT \"a\", 10, 1, 2, 3, 4", L"Static", L"a", 10, kChild | SS_CENTER | WS_GROUP},
        {"PUSHBUTTON \"a\", 10, 1, 2, 3, 4", L"Button", L"a", 10, kChild | BS_PUSHBUTTON | WS_TABSTOP},
        {"DEFPUSHBUTTON \"a\", 10, 1, 2, 3, 4", L"Button", L"a", 10, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
        {"GROUPBOX \"a\", 10, 1, 2, 3, 4", L"Button", L"a", 10, kChild | BS_GROUPBOX},
        {"EDITTEXT 10, 1, 2, 3, 4", L"Edit", L"", 10, kChild | ES_LEFT | WS_BORDER | WS_TABSTOP},
        // the script's terms: added, NOT clearing, read left to right
        {"EDITTEXT 10, 1, 2, 3, 4, ES_AUTOHSCROLL | NOT WS_BORDER", L"Edit", L"", 10,
         kChild | ES_AUTOHSCROLL | WS_TABSTOP},
        {"LTEXT \"a\", 10, 1, 2, 3, 4, NOT WS_GROUP", L"Static", L"a", 10, kChild | SS_LEFT},
        {"PUSHBUTTON \"a\", 10, 1, 2, 3, 4, NOT WS_TABSTOP | WS_DISABLED", L"Button", L"a", 10, kChild | WS_DISABLED},
        {"PUSHBUTTON \"a\", 10, 1, 2, 3, 4, NOT WS_TABSTOP | WS_TABSTOP", L"Button", L"a", 10, kChild | WS_TABSTOP},
        {"LTEXT \"a\", 10, 1, 2, 3, 4, NOT WS_VISIBLE", L"Static", L"a", 10, WS_CHILD | SS_LEFT | WS_GROUP},
        // extended style and help id after the style
        {"PUSHBUTTON \"a\", 10, 1, 2, 3, 4, 0, WS_EX_TOOLWINDOW, 77", L"Button", L"a", 10, kChild | WS_TABSTOP,
         WS_EX_TOOLWINDOW, 77},
        // CONTROL: WS_CHILD | WS_VISIBLE only; predefined classes by number,
        // in any letter case, others by name
        {"CONTROL \"a\", 10, \"Button\", BS_DEFPUSHBUTTON, 1, 2, 3, 4", L"Button", L"a", 10, kChild | BS_DEFPUSHBUTTON},
        {"CONTROL \"a\", 10, \"static\", SS_RIGHT | NOT WS_VISIBLE, 1, 2, 3, 4", L"Static", L"a", 10,
         WS_CHILD | SS_RIGHT},
        {"CONTROL \"\", 10, \"SysListView32\", LVS_REPORT | WS_BORDER, 1, 2, 3, 4, WS_EX_TOPMOST, 5", WC_LISTVIEWW, L"",
         10, kChild | LVS_REPORT | WS_BORDER, WS_EX_TOPMOST, 5},
        {"CONTROL \"a\", 10, \"Edit\", 0x10L | 0x1u, 1, 2, 3, 4", L"Edit", L"a", 10, kChild | 0x11},
        // a name that only looks like one when cut to 8 bits (U+0142 to 'B')
        {"CONTROL \"a\", 10, \"łutton\", 0, 1, 2, 3, 4", L"łutton", L"a", 10, kChild},
        // ids: none, platform names, expressions
        {"LTEXT \"a\", IDC_STATIC, 1, 2, 3, 4", L"Static", L"a", -1, kChild | WS_GROUP},
        {"LTEXT \"a\", -1, 1, 2, 3, 4", L"Static", L"a", -1, kChild | WS_GROUP},
        {"PUSHBUTTON \"a\", IDCANCEL, 1, 2, 3, 4", L"Button", L"a", IDCANCEL, kChild | WS_TABSTOP},
        {"PUSHBUTTON \"a\", (1000 + 7) | 0x10, 1, 2, 3, 4", L"Button", L"a", 1007 | 0x10, kChild | WS_TABSTOP},
        // statements and NOT in any letter case; constants as the headers spell them
        {"pushbutton \"a\", 10, 1, 2, 3, 4, not WS_TABSTOP", L"Button", L"a", 10, kChild},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.rc);
        const auto t = dialogOf(dialogAround(c.rc));
        // Fatal, because the next line takes the first item; it also catches a control that was
        // read as two.
        ASSERT_EQ(t.items.size(), 1u);
        const auto& item = t.items[0];
        EXPECT_EQ(item.className, c.className);
        EXPECT_EQ(item.text, c.text);
        EXPECT_EQ(item.id, c.id);
        EXPECT_EQ(item.style, c.style);
        EXPECT_EQ(item.exStyle, c.exStyle);
        EXPECT_EQ(item.helpId, c.helpId);
        // Each script gives the four numbers as 1, 2, 3, 4, all different, so two swapped
        // coordinates show up.
        EXPECT_EQ((std::vector<int>{item.x, item.y, item.cx, item.cy}), (std::vector<int>{1, 2, 3, 4}));
    }
}

// ----- texts

TEST_F(Rc, TextsAreUtf8WithDoubledQuotesAndBackslashEscapes)
{
    struct Case {
        const char* literal;
        std::wstring text;
    };
    // The literals are escaped twice, once for C++ and once for the script. `\x4e2d` takes four
    // hex digits and gives one character, `\101` is octal for 'A' (65), and `\a` gives character
    // 8. The expected text for that one is split in two literals because C++ would read the C of
    // "Ctrl" as a further hex digit of `\x08`.
    const std::vector<Case> cases = {
        {"\"建筑单体列表\"", L"建筑单体列表"},
        {"\"say \"\"hi\"\"\"", L"say \"hi\""},
        {"\"\\\"q\\\"\"", L"\"q\""},
        {"\"a\\nb\\tc\\rd\\\\e\"", L"a\nb\tc\rd\\e"},
        {"\"\\x4e2d\\x41\"", L"中A"},
        {"\"\\101\\0\"", std::wstring(L"A") + L'\0'},
        {"\"Save\\aCtrl+S\"", L"Save\x08"
                              L"Ctrl+S"},
        {"L\"wide\"", L"wide"},
        {"\"😀\"", L"\U0001F600"}, // a surrogate pair in the template, joined again by the decoder
        {"\"\"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        const auto t = dialogOf(dialogAround(std::string("LTEXT ") + c.literal + ", 1, 0, 0, 1, 1"));
        ASSERT_EQ(t.items.size(), 1u);
        // The decoder stops a text at its first 0, as the platform reads it.
        const std::wstring want = c.text.substr(0, c.text.find(L'\0'));
        // For the literal `\101\0` only "A" is expected. In a text without a 0, find gives npos
        // and substr keeps the whole of it.
        EXPECT_EQ(t.items[0].text, want);
    }
}

// ----- the dialog

TEST_F(Rc, TheDialogsStyleIsTheDefaultOrStylesOwnWithCaptionAndFontAddingTheirBits)
{
    // The members after `statements` are what the decoded template must hold. Without a FONT
    // statement the size, weight and charset are 0 and the typeface is empty.
    struct Case {
        const char* statements;
        DWORD style;
        DWORD exStyle;
        std::wstring caption;
        int pointSize, weight;
        bool italic;
        int charset;
        std::wstring typeface;
    };
    // STYLE replaces the default style instead of adding to it, so `STYLE WS_POPUP` loses
    // WS_BORDER and WS_SYSMENU. CAPTION and FONT then add their own bits to whichever style holds.
    // DS_SHELLFONT already contains DS_SETFONT, so FONT changes nothing in the last row. A FONT
    // with only a size and a typeface gets weight 0, no italic and charset 1.
    const std::vector<Case> cases = {
        {"", WS_POPUP | WS_BORDER | WS_SYSMENU, 0, L"", 0, 0, false, 0, L""},
        {"CAPTION \"项目\"", WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION, 0, L"项目", 0, 0, false, 0, L""},
        {"STYLE WS_POPUP", WS_POPUP, 0, L"", 0, 0, false, 0, L""},
        {"STYLE WS_POPUP | WS_BORDER | NOT WS_BORDER\nEXSTYLE WS_EX_TOPMOST", WS_POPUP, WS_EX_TOPMOST, L"", 0, 0, false,
         0, L""},
        // CAPTION adds WS_CAPTION whichever comes first
        {"CAPTION \"c\"\nSTYLE WS_POPUP", WS_POPUP | WS_CAPTION, 0, L"c", 0, 0, false, 0, L""},
        {"STYLE WS_POPUP\nFONT 8, \"MS Shell Dlg\"", WS_POPUP | DS_SETFONT, 0, L"", 8, 0, false, 1, L"MS Shell Dlg"},
        {"STYLE DS_SHELLFONT | WS_POPUP\nFONT 9, \"宋体\", 700, 1, 134", WS_POPUP | DS_SHELLFONT, 0, L"", 9, 700, true,
         134, L"宋体"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statements);
        // The statements go between the DIALOGEX line and BEGIN. The control after them shows
        // whether the variable-length caption and typeface were written so that the items can
        // still be found.
        const auto t = dialogOf(std::string("7 DIALOGEX 3, -4, 100, 50, 9\n") + c.statements
                                + "\nBEGIN\nLTEXT \"a\", 1, 0, 0, 1, 1\nEND\n");
        EXPECT_EQ(t.style, c.style);
        EXPECT_EQ(t.exStyle, c.exStyle);
        EXPECT_EQ(t.caption, c.caption);
        EXPECT_EQ(t.pointSize, c.pointSize);
        EXPECT_EQ(t.weight, c.weight);
        EXPECT_EQ(t.italic, c.italic);
        EXPECT_EQ(t.charset, c.charset);
        EXPECT_EQ(t.typeface, c.typeface);
        // The negative y must keep its sign through the template's 16-bit coordinates, and the
        // fifth number of the DIALOGEX line is the help id.
        EXPECT_EQ((std::vector<int>{t.x, t.y, t.cx, t.cy, static_cast<int>(t.helpId)}),
                  (std::vector<int>{3, -4, 100, 50, 9}));
        ASSERT_EQ(t.items.size(), 1u); // the font, when there is one, is read before the items
        EXPECT_EQ(t.items[0].text, L"a");
    }
}

// Each item must start on a 4-byte boundary, and the padding it needs depends on the strings
// before it. A wrong padding would make the decoder read the following item from the wrong place,
// so the check is on all four items, not just the first.
TEST_F(Rc, ItemsFollowOneAnotherAlignedWhateverTheLengthsBefore)
{
    // Texts and class names of odd and even lengths, in braces, with comments
    // between the tokens.
    const auto t = dialogOf("1 DIALOGEX 0, 0, 10, 10 CAPTION \"abc\" FONT 8, \"F\"\n"
                            "{\n"
                            "  CONTROL \"x\", 1, \"SysListView32\", 0, 1, 1, 1, 1 // one\n"
                            "  LTEXT \"xy\", /* two, spanning\n lines */ 2, 2, 2, 2, 2\n"
                            "  CONTROL \"xyz\", 3, \"MyClass\", 0, 3, 3, 3, 3\n"
                            "  EDITTEXT 4, -4, 4, 4, 4\n"
                            "}\n");
    ASSERT_EQ(t.items.size(), 4u);
    const std::vector<std::wstring> classes = {WC_LISTVIEWW, L"Static", L"MyClass", L"Edit"};
    // Item i was written with the id and y of i + 1, so an item out of order or read from a
    // shifted position doesn't match.
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const int n = static_cast<int>(i) + 1;
        EXPECT_EQ(t.items[i].className, classes[i]);
        EXPECT_EQ(t.items[i].id, n);
        EXPECT_EQ(t.items[i].y, n);
        // The first three texts are "x", "xy" and "xyz", cut from one string by length; the fourth
        // is empty because EDITTEXT takes no text.
        EXPECT_EQ(t.items[i].text, std::wstring(L"xyz").substr(0, i < 3 ? i + 1 : 0));
    }
    EXPECT_EQ(t.items[3].x, -4);
}

// ----- names

TEST_F(Rc, NamesComeFromDefinesAndIncludedHeadersRelativeToTheirFile)
{
    // "sub/more.h" is found from the folder of ids.h, not from that of the script. The nested
    // header must be read in full before the line after its #include, as IDC_OTHER takes its value
    // from IDC_FIRST, 0x3E9 or 1001.
    const Files headers = {
        {"include/ids.h", "// ids\n#pragma once\n#define IDD_MAIN 200 // the dialog\n#include \"sub/more.h\"\n"
                          "#define IDC_OTHER (IDC_FIRST)\n"},
        {"include/sub/more.h", "#define IDC_FIRST 0x3E9\n#define IDC_BACK -2 /* before */\n"},
    };
    // The script starts with a UTF-8 byte order mark, which must not become part of the first
    // directive. It includes ids.h twice, which must be no fault. IDC_LOCAL stands for both an id
    // and an x coordinate, so a defined name works wherever a number does.
    const std::string rc = "\xEF\xBB\xBF#include \"include/ids.h\"\n#include \"include/ids.h\"\n"
                           "#define IDC_LOCAL 12L\n"
                           "IDD_MAIN DIALOGEX 0, 0, 10, 10\nBEGIN\n"
                           "LTEXT \"a\", IDC_FIRST, 0, 0, 1, 1\n"
                           "LTEXT \"b\", IDC_BACK, 0, 0, 1, 1\n"
                           "LTEXT \"c\", IDC_OTHER, 0, 0, 1, 1\n"
                           "LTEXT \"d\", IDC_LOCAL, IDC_LOCAL, 0, 1, 1\n"
                           "END\n";
    Files files = headers;
    files["script.rc"] = rc;
    std::vector<arxrc::Resource> resources;
    arxrc::Diagnostic error;
    ASSERT_TRUE(compile(files, resources, error)) << error.file << ":" << error.line << ": " << error.message;
    ASSERT_EQ(resources.size(), 1u);
    // The resource's own id is a name too, IDD_MAIN, resolved through the header.
    EXPECT_EQ(resources[0].id, 200);
    // Compiles the same files a second time, since the first pass gave only encoded bytes and the
    // items are needed decoded.
    const auto t = dialogOf(rc, headers);
    ASSERT_EQ(t.items.size(), 4u);
    EXPECT_EQ((std::vector<int>{t.items[0].id, t.items[1].id, t.items[2].id, t.items[3].id, t.items[3].x}),
              (std::vector<int>{1001, -2, 1001, 12, 12}));

    arxrc::Script script;
    // Reads the files still in the folder from the calls above. The script comes first in the
    // inputs, then the headers in the order they are reached, and the second #include of ids.h
    // adds nothing.
    ASSERT_TRUE(arxrc::readScript(path("script.rc"), script, error));
    // each once, for the build to watch
    EXPECT_EQ(script.inputs,
              (std::vector<std::string>{path("script.rc"), path("include/ids.h"), path("include/sub/more.h")}));
}

// ----- icons

// Little-endian bytes.
std::string le(unsigned v, int n)
{
    // The lowest byte goes first: le(258, 2) gives 2, 1. Bits above the n bytes are dropped. n may
    // be at most 4, because shifting a 32-bit unsigned by 32 is undefined.
    std::string s;
    for (int i = 0; i < n; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    return s;
}

// Width and height take one byte each in the file, so they must fit in 0 to 255. Planes and bit
// count are what the directory claims, which may differ from the header inside `bytes`.
struct IcoImage {
    int width, height, planes, bitCount;
    std::string bytes;
};

std::string icoFile(const std::vector<IcoImage>& images)
{
    std::string dir = le(0, 2) + le(1, 2) + le(static_cast<unsigned>(images.size()), 2);
    std::string data;
    // Images start after the 6-byte header and one 16-byte directory entry each: with two images
    // the first lies at 6 + 32 = 38. The loop moves the offset on by each image's size after
    // writing it, so the images follow one another without gaps.
    std::size_t offset = 6 + 16 * images.size();
    for (const IcoImage& i : images) {
        dir += le(static_cast<unsigned>(i.width), 1) + le(static_cast<unsigned>(i.height), 1) + le(0, 1) + le(0, 1)
               + le(static_cast<unsigned>(i.planes), 2) + le(static_cast<unsigned>(i.bitCount), 2)
               + le(static_cast<unsigned>(i.bytes.size()), 4) + le(static_cast<unsigned>(offset), 4);
        offset += i.bytes.size();
        data += i.bytes;
    }
    return dir + data;
}

// A 16x16 image as a bitmap header (planes 1, 32 bits) and a few bytes, and a
// PNG-like one.
const std::string kBitmapImage =
    le(40, 4) + le(16, 4) + le(32, 4) + le(1, 2) + le(32, 2) + std::string(24, '\0') + "px";
// Starts with the PNG signature and has no bitmap header, so its planes and bit count can come
// only from the icon directory.
const std::string kPngImage = "\x89PNG\r\n\x1a\nrest";

TEST_F(Rc, IconsBecomeNumberedImagesAndTheirGroupAfterThem)
{
    // The first image of a.ico has planes and bit count 0 in the directory while its header says 1
    // and 32; the second, a PNG, has them in the directory. Width and height 0 there are passed on
    // as they are. These files are written here and stay in place when compile() adds the script.
    write({{"icons/a.ico", icoFile({{16, 16, 0, 0, kBitmapImage}, {0, 0, 1, 32, kPngImage}})},
           {"icons/b.ico", icoFile({{32, 32, 1, 8, "abc"}})}});
    std::vector<arxrc::Resource> r;
    arxrc::Diagnostic error;
    // The second path reaches the script as `icons\\b.ico`, an escaped backslash, and must still
    // find the file in the icons folder.
    ASSERT_TRUE(compile({{"script.rc", dialogAround("") + "102 ICON \"icons/a.ico\"\n103 ICON \"icons\\\\b.ico\"\n"}},
                        r, error))
        << error.file << ":" << error.line << ": " << error.message;
    // One dialog, three images and two groups. Fatal, because the checks below index up to the
    // sixth.
    ASSERT_EQ(r.size(), 6u);
    std::vector<std::pair<int, int>> entries;
    for (const auto& e : r)
        entries.push_back({e.type, e.id});
    // Each pair is type and id: 3 is an image, 14 a group. Image numbers run on across icons, so
    // b.ico's only image is 3, not 1. A group keeps the id from the script.
    EXPECT_EQ(entries, (std::vector<std::pair<int, int>>{{5, 1}, {3, 1}, {3, 2}, {14, 102}, {3, 3}, {14, 103}}));
    auto text = [](const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); };
    // Image bytes are taken over unchanged, headers included; only the directory is rewritten.
    EXPECT_EQ(text(r[1].bytes), kBitmapImage);
    EXPECT_EQ(text(r[2].bytes), kPngImage);
    EXPECT_EQ(text(r[4].bytes), "abc");
    // The directory's planes and bit count, 0 for the bitmap, from its header.
    EXPECT_EQ(text(r[3].bytes), le(0, 2) + le(1, 2) + le(2, 2) +                                   //
                                    le(16, 1) + le(16, 1) + le(0, 2) + le(1, 2) + le(32, 2) +      //
                                    le(static_cast<unsigned>(kBitmapImage.size()), 4) + le(1, 2) + //
                                    le(0, 1) + le(0, 1) + le(0, 2) + le(1, 2) + le(32, 2) +        //
                                    le(static_cast<unsigned>(kPngImage.size()), 4) + le(2, 2));
    // An entry of a group has 14 bytes, not the file's 16: it ends in the two-byte number of the
    // image where the file has a four-byte offset. Here that is image 3, with 3 bytes of data,
    // planes 1 and bit count 8 from the directory.
    EXPECT_EQ(text(r[5].bytes), le(0, 2) + le(1, 2) + le(1, 2) + le(32, 1) + le(32, 1) + le(0, 2) + le(1, 2) + le(8, 2)
                                    + le(3, 4) + le(3, 2));
}

// ----- faults

TEST_F(Rc, AFaultIsReportedAtItsFileAndLine)
{
    // `file` and `line` are where the fault is reported, which may be a header and not the script.
    // Paths inside `message` are given without the test's folder.
    struct Case {
        const char* name;
        Files files; // script.rc and what it reads
        std::string file;
        int line;
        std::string message;
    };
    const std::string open = "1 DIALOGEX 0, 0, 10, 10\nBEGIN\n"; // lines 1, 2
    const std::vector<Case> cases = {
        {"unknown constant in a style",
         {{"script.rc", open + "PUSHBUTTON \"a\", 1, 0, 0, 1, 1,\n  WS_TABSTOP | WS_FOO\nEND\n"}},
         "script.rc",
         4,
         "unknown constant 'WS_FOO'"},
        {"unknown id name",
         {{"script.rc", open + "LTEXT \"a\", IDC_NONE, 0, 0, 1, 1\nEND\n"}},
         "script.rc",
         3,
         "unknown constant 'IDC_NONE'"},
        {"missing END",
         {{"script.rc", "\n" + open + "LTEXT \"a\", 1, 0, 0, 1, 1\n"}},
         "script.rc",
         3,
         "dialog 1: missing END for this BEGIN"},
        {"next resource where END belongs",
         {{"script.rc", open + "LTEXT \"a\", 1, 0, 0, 1, 1\n2 DIALOGEX 0, 0, 1, 1\n"}},
         "script.rc",
         4,
         "'2': a control statement or END expected"},
        {"bad number",
         {{"script.rc", open + "LTEXT \"a\", 12a, 0, 0, 1, 1\nEND\n"}},
         "script.rc",
         3,
         "bad number '12a'"},
        {"bad hex number",
         {{"script.rc", open + "LTEXT \"a\", 0xZ, 0, 0, 1, 1\nEND\n"}},
         "script.rc",
         3,
         "bad number '0xZ'"},
        {"number beyond 32 bits",
         {{"script.rc", open + "LTEXT \"a\", 0x100000000, 0, 0, 1, 1\nEND\n"}},
         "script.rc",
         3,
         "number out of range: 0x100000000"},
        {"coordinate beyond 16 bits",
         {{"script.rc", open + "LTEXT \"a\", 1, 0, 40000, 1, 1\nEND\n"}},
         "script.rc",
         3,
         "y out of range: 40000"},
        {"resource id 0",
         {{"script.rc", "0 DIALOGEX 0, 0, 1, 1\nBEGIN\nEND\n"}},
         "script.rc",
         1,
         "resource id out of range: 0"},
        {"missing comma",
         {{"script.rc", open + "LTEXT \"a\" 1, 0, 0, 1, 1\nEND\n"}},
         "script.rc",
         3,
         "',' expected after the text, not '1'"},
        {"unquoted text",
         {{"script.rc", open + "PUSHBUTTON OK, 1, 0, 0, 1, 1\nEND\n"}},
         "script.rc",
         3,
         "the control's text expected as a quoted string, not 'OK'"},
        {"unknown control statement",
         {{"script.rc", open + "LISTBOX 1, 0, 0, 1, 1\nEND\n"}},
         "script.rc",
         3,
         "'LISTBOX': a control statement or END expected"},
        {"unknown dialog statement",
         {{"script.rc", "1 DIALOGEX 0, 0, 1, 1\nMENU 5\nBEGIN\nEND\n"}},
         "script.rc",
         2,
         "dialog 1: unknown statement 'MENU' (STYLE, EXSTYLE, CAPTION, FONT and BEGIN are taken)"},
        {"DIALOG, not DIALOGEX",
         {{"script.rc", "1 DIALOG 0, 0, 1, 1\n"}},
         "script.rc",
         1,
         "unknown resource statement 'DIALOG' (DIALOGEX and ICON are taken)"},
        {"statement without an id",
         {{"script.rc", "\nSTRINGTABLE\nBEGIN\nEND\n"}},
         "script.rc",
         2,
         "'STRINGTABLE' is neither a statement taken here nor a defined id"},
        {"DS_SETFONT without FONT",
         {{"script.rc", "\n1 DIALOGEX 0, 0, 1, 1\nSTYLE DS_SHELLFONT\nBEGIN\nEND\n"}},
         "script.rc",
         2,
         "dialog 1: style DS_SETFONT without a FONT statement"},
        {"NOT outside a style",
         {{"script.rc", open + "LTEXT \"a\", NOT 1, 0, 0, 1, 1\nEND\n"}},
         "script.rc",
         3,
         "NOT is taken only in a style"},
        {"dialog twice",
         {{"script.rc", "1 DIALOGEX 0, 0, 1, 1 BEGIN END\n\n1 DIALOGEX 0, 0, 1, 1 BEGIN END\n"}},
         "script.rc",
         3,
         "dialog 1 is defined twice"},
        {"unterminated string",
         {{"script.rc", open + "LTEXT \"a, 1, 0, 0, 1, 1\nEND\n"}},
         "script.rc",
         3,
         "unterminated string"},
        {"unknown escape",
         {{"script.rc", open + "LTEXT \"a\\q\", 1, 0, 0, 1, 1\nEND\n"}},
         "script.rc",
         3,
         "unknown escape \\q"},
        {"invalid UTF-8",
         {{"script.rc", open + "LTEXT \"\xE5\xBB\", 1, 0, 0, 1, 1\nEND\n"}},
         "script.rc",
         3,
         "invalid UTF-8 in a string"},
        {"overlong UTF-8",
         {{"script.rc", open + "LTEXT \"\xC0\xAF\", 1, 0, 0, 1, 1\nEND\n"}},
         "script.rc",
         3,
         "invalid UTF-8 in a string"},
        {"unterminated comment", {{"script.rc", "\n/* open\n\n"}}, "script.rc", 2, "unterminated comment"},
        {"lines counted through comments and strings",
         {{"script.rc", "/* one\ntwo */ 1 DIALOGEX 0, 0, 1, 1 // three\nBEGIN LTEXT \"a\\nb\", 1, 0, 0, 1, 1\n"
                        "LTEXT \"\", X, 0, 0, 1, 1\nEND\n"}},
         "script.rc",
         4,
         "unknown constant 'X'"},
        {"stray character",
         {{"script.rc", open + "LTEXT \"a\", 1; 0, 0, 1, 1\nEND\n"}},
         "script.rc",
         3,
         "unexpected character ';'"},
        {"other directive",
         {{"script.rc", "#define A 1\n#ifdef A\n"}},
         "script.rc",
         2,
         "unknown directive #ifdef A (only #define, #include and #pragma once are taken)"},
        {"system include", {{"script.rc", "#include <windows.h>\n"}}, "script.rc", 1, "#include \"file\" expected"},
        {"missing header", {{"script.rc", "\n#include \"gone.h\"\n"}}, "script.rc", 2, "cannot read gone.h"},
        {"define without a number",
         {{"script.rc", "#define IDC_X foo\n"}},
         "script.rc",
         1,
         "#define IDC_X: 'foo' is no number"},
        {"define without a value", {{"script.rc", "#define IDC_X\n"}}, "script.rc", 1, "#define NAME NUMBER expected"},
        {"define again, another value",
         {{"script.rc", "#define A 1\n#define A 1\n#define A 2\n"}},
         "script.rc",
         3,
         "A defined again with another value"},
        {"statement in a header",
         {{"script.rc", "#include \"inc/ids.h\"\n"}, {"inc/ids.h", "#define A 1\n\n1 DIALOGEX\n"}},
         "inc/ids.h",
         3,
         "'1': an included header may hold only #define lines"},
        {"fault in a header",
         {{"script.rc", "#include \"ids.h\"\n"}, {"ids.h", "// ids\n#define B 0x\n"}},
         "ids.h",
         2,
         "bad number '0x' in #define B"},
        {"missing icon file",
         {{"script.rc", "\n\n102 ICON \"none.ico\"\n"}},
         "script.rc",
         3,
         "cannot read icon file none.ico"},
        {"not an icon file",
         {{"script.rc", "102 ICON \"a.ico\"\n"}, {"a.ico", "GIF89a"}},
         "script.rc",
         1,
         "a.ico is no icon file: no icon directory"},
        {"icon image outside the file",
         {{"script.rc", "102 ICON \"a.ico\"\n"}, {"a.ico", icoFile({{16, 16, 1, 32, "abcd"}}).substr(0, 24)}},
         "script.rc",
         1,
         "a.ico is no icon file: image 1 lies outside the file"},
        {"icon twice",
         {{"script.rc", "102 ICON \"a.ico\"\n102 ICON \"a.ico\"\n"}, {"a.ico", icoFile({{16, 16, 1, 32, "abcd"}})}},
         "script.rc",
         2,
         "icon 102 is defined twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<arxrc::Resource> resources;
        arxrc::Diagnostic error;
        // Not fatal, like the checks below, so that the folder is emptied at the end of the loop
        // even after a mismatch and the next case starts fresh.
        EXPECT_FALSE(compile(c.files, resources, error));
        // Paths in messages are the script's folder joined with the name.
        std::string message = error.message;
        const std::string dir = m_dir.string() + "/";
        // Takes out every occurrence, as a message may name more than one path. It ends because
        // each erase shortens the message.
        for (std::size_t at; (at = message.find(dir)) != std::string::npos;)
            message.erase(at, dir.size());
        // The file is compared with its folder, since only the message was stripped.
        EXPECT_EQ(error.file, path(c.file));
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(message, c.message);
        // Emptied so that no case reads a file left by an earlier one: the case for a missing
        // header or icon would otherwise depend on the order of the table.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
}

// ----- the program

std::string readAll(const fs::path& p)
{
    // A file that can't be opened reads as an empty string.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(Rc, TheProgramWritesTheSourceAndDepfileOrReportsAndLeavesTheOldOutput)
{
    // The output files exist beforehand with known content, so a run that fails can be shown to
    // leave both untouched.
    write({{"ids.h", "#define IDD_ONE 5\n"},
           {"good.rc", "#include \"ids.h\"\nIDD_ONE DIALOGEX 0, 0, 1, 1\nBEGIN\nEND\n"},
           {"bad.rc", "1 DIALOGEX 0, 0, 1, 1\nBEGIN\nPUSHBUTTON \"a\", 1, 0, 0, 1, 1,\n  WS_FOO\nEND\n"},
           {"out.cpp", "old"},
           {"out.d", "old"}});
    // Runs the built program through the shell and sends its messages to a file in the test's
    // folder, replaced at each run. The result is the exit status, or -1 when the shell did not
    // exit normally, which matches none of the expected values.
    auto run = [&](const std::string& args) {
        const std::string command = std::string(ARXRC_PROGRAM) + " " + args + " 2>" + path("stderr");
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // Ends in a blank, as the path of the script is appended directly.
    const std::string outputs = "-o " + path("out.cpp") + " --depfile " + path("out.d") + " ";

    // Exit status 1 stands for a fault in the script. The failing run comes first, while both
    // outputs still hold "old".
    EXPECT_EQ(run(outputs + path("bad.rc")), 1);
    EXPECT_EQ(readAll(m_dir / "stderr"), path("bad.rc") + ":4: unknown constant 'WS_FOO'\n");
    EXPECT_EQ(readAll(m_dir / "out.cpp"), "old");
    EXPECT_EQ(readAll(m_dir / "out.d"), "old");

    EXPECT_EQ(run(outputs + path("good.rc")), 0);
    EXPECT_EQ(readAll(m_dir / "stderr"), "");
    const std::string source = readAll(m_dir / "out.cpp");
    EXPECT_NE(source.find("// The resources of good.rc,"), std::string::npos) << source;
    // The entry's type and id are both 5: the dialog type, and IDD_ONE as the header defines it.
    EXPECT_NE(source.find("{5, 5, kResource0, sizeof kResource0},"), std::string::npos) << source;
    EXPECT_NE(source.find("ARX_EXPORT const ARX_RESOURCE_TABLE arxResources = {1, kEntries};"), std::string::npos)
        << source;
    // The depfile names the output as the target and lists the script and the header it includes,
    // so a change to ids.h alone makes the build run the compiler again.
    EXPECT_EQ(readAll(m_dir / "out.d"),
              path("out.cpp") + ": \\\n  " + path("good.rc") + " \\\n  " + path("ids.h") + "\n");

    // A wrong command line has a status of its own, 2, apart from the 1 for a faulty script.
    EXPECT_EQ(run(path("good.rc")), 2); // no output named
    // Lists the whole folder to show that none of the three runs left an extra file behind, such
    // as a temporary or an output under a default name.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(m_dir))
        left.push_back(e.path().filename().string());
    // The order of a directory listing is unspecified, so the names are sorted before they are
    // compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"bad.rc", "good.rc", "ids.h", "out.cpp", "out.d", "stderr"}));
}

} // namespace
