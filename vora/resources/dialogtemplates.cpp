// The module's dialog templates and its exported resource table. Each dialog
// is written as a plain list of controls; encodeTemplate lays it out as a
// resource compiler lays out an extended template: little-endian, the header,
// the font, then each item aligned to 4 bytes.
#include "resources/dialogtemplates.h"

#include <string_view>

#include "arx/commctrl.h"
#include "arx/module.h"

namespace vora::resources {
namespace {

enum class Kind { Button, Edit, Static, ListView };

struct Control {
    Kind kind;
    int id; // -1: none
    std::u16string_view text;
    int x, y, cx, cy;
    DWORD style; // beyond WS_CHILD | WS_VISIBLE
};

struct Dialog {
    WORD id;
    int cx, cy;
    std::vector<Control> controls;
};

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kDefaultButton = BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr DWORD kGroup = BS_GROUPBOX;
constexpr DWORD kLabel = SS_LEFT;
constexpr DWORD kEditBox = ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kListBox = LVS_REPORT | WS_BORDER | WS_TABSTOP;

const std::vector<Dialog>& dialogs()
{
    static const std::vector<Dialog> all = {
        {kBuildingDialog,
         289,
         277,
         {
             {Kind::Button, -1, u"建筑单体列表", 7, 4, 270, 247, kGroup},
             {Kind::ListView, 1001, u"", 16, 16, 257, 209, kListBox | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
             {Kind::Button, 1016, u"自动识别", 18, 232, 50, 14, kButton},
             {Kind::Button, 1006, u"拾取单体", 80, 232, 50, 14, kButton},
             {Kind::Button, 1018, u"拾取地下室", 131, 232, 50, 14, kButton},
             {Kind::Button, 1007, u"移除", 206, 232, 33, 14, kButton},
             {Kind::Button, 1014, u"定位", 243, 232, 29, 14, kButton},
             {Kind::Button, 1008, u"保  存", 166, 256, 50, 14, kButton},
             {Kind::Button, IDCANCEL, u"关  闭", 227, 256, 50, 14, kButton},
         }},
        {kProjectDialog,
         257,
         235,
         {
             {Kind::Button, -1, u"基本信息", 10, 7, 238, 55, kGroup},
             {Kind::Static, 1002, u"发改委项目赋码:", 25, 19, 60, 8, kLabel},
             {Kind::Edit, 1003, u"", 85, 17, 159, 14, kEditBox},
             {Kind::Static, -1, u"项目名称:", 49, 37, 36, 8, kLabel},
             {Kind::Edit, 1004, u"", 85, 34, 159, 14, kEditBox},
             {Kind::Button, -1, u"项目范围线", 10, 65, 238, 139, kGroup},
             {Kind::ListView, 1011, u"", 26, 78, 184, 104, kListBox},
             {Kind::Button, 1017, u"识  别", 212, 94, 31, 14, kButton},
             {Kind::Button, 1010, u"拾  取", 211, 116, 31, 14, kButton},
             {Kind::Button, 1019, u"移 除", 212, 162, 31, 14, kButton},
             {Kind::Button, 1014, u"定 位", 211, 182, 32, 14, kButton},
             {Kind::Static, -1, u"注意: 项目范围线坐标必须位于浙江省内.", 26, 189, 144, 8, kLabel},
             {Kind::Button, IDOK, u"保  存", 163, 214, 41, 14, kDefaultButton},
             {Kind::Button, IDCANCEL, u"关  闭", 206, 214, 44, 14, kButton},
         }},
        {kInputDialog,
         211,
         57,
         {
             {Kind::Button, IDOK, u"保  存", 87, 36, 50, 14, kDefaultButton},
             {Kind::Button, IDCANCEL, u"关  闭", 143, 36, 50, 14, kButton},
             {Kind::Static, -1, u"名称:", 12, 16, 36, 8, kLabel},
             {Kind::Edit, 1013, u"", 48, 13, 149, 14, kEditBox},
         }},
    };
    return all;
}

class Writer {
public:
    void word(unsigned v)
    {
        m_bytes.push_back(static_cast<std::uint8_t>(v & 0xff));
        m_bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
    }
    void dword(DWORD v)
    {
        word(v & 0xffff);
        word(v >> 16);
    }
    void text(std::u16string_view s)
    {
        for (char16_t c : s)
            word(c);
        word(0);
    }
    void align()
    {
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
    }
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

unsigned classOrdinal(Kind kind)
{
    switch (kind) {
    case Kind::Button: return 0x0080;
    case Kind::Edit: return 0x0081;
    case Kind::Static: return 0x0082;
    case Kind::ListView: return 0;
    }
    return 0;
}

std::vector<std::uint8_t> encodeTemplate(const Dialog& dialog)
{
    Writer w;
    w.word(1);      // version
    w.word(0xFFFF); // extended template
    w.dword(0);     // help id
    w.dword(0);     // extended style
    w.dword(kDialogStyle);
    w.word(static_cast<unsigned>(dialog.controls.size()));
    w.word(0); // x
    w.word(0); // y
    w.word(static_cast<unsigned>(dialog.cx));
    w.word(static_cast<unsigned>(dialog.cy));
    w.word(0); // no menu
    w.word(0); // the dialog class
    w.text(u"Dialog");
    w.word(8);     // point size
    w.word(400);   // weight
    w.word(0x100); // not italic, charset 1 (default)
    w.text(u"MS Shell Dlg");
    for (const Control& c : dialog.controls) {
        w.align();
        w.dword(0); // help id
        w.dword(0); // extended style
        w.dword(WS_CHILD | WS_VISIBLE | c.style);
        w.word(static_cast<unsigned>(c.x));
        w.word(static_cast<unsigned>(c.y));
        w.word(static_cast<unsigned>(c.cx));
        w.word(static_cast<unsigned>(c.cy));
        w.dword(static_cast<DWORD>(c.id)); // -1 (IDC_STATIC) as the full word
        if (unsigned ordinal = classOrdinal(c.kind)) {
            w.word(0xFFFF);
            w.word(ordinal);
        } else {
            w.text(u"SysListView32");
        }
        w.text(c.text);
        w.word(0); // no creation data
    }
    return w.take();
}

struct Encoded {
    std::vector<std::vector<std::uint8_t>> data;
    std::vector<ARX_RESOURCE> entries;
};

const Encoded& encoded()
{
    static const Encoded all = [] {
        Encoded e;
        for (const Dialog& d : dialogs())
            e.data.push_back(encodeTemplate(d));
        for (std::size_t i = 0; i < e.data.size(); ++i)
            e.entries.push_back({5, dialogs()[i].id, e.data[i].data(), static_cast<DWORD>(e.data[i].size())});
        return e;
    }();
    return all;
}

} // namespace

const std::vector<std::uint8_t>& dialogTemplate(WORD id)
{
    static const std::vector<std::uint8_t> none;
    const auto& d = dialogs();
    for (std::size_t i = 0; i < d.size(); ++i)
        if (d[i].id == id)
            return encoded().data[i];
    return none;
}

} // namespace vora::resources

// Filled when the module is loaded, before the host looks the table up.
ARX_EXPORT const ARX_RESOURCE_TABLE arxResources = {static_cast<DWORD>(vora::resources::encoded().entries.size()),
                                                    vora::resources::encoded().entries.data()};
