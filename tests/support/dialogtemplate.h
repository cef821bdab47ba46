// Dialog templates for tests, written as resource compilers write the
// extended template (DLGTEMPLATEEX and its DLGITEMTEMPLATEEX items), for the
// window system's tests and the test modules.
#pragma once

#include <string>
#include <vector>

#include "arx/winuser.h"

namespace arx::test {

// A writer of bytes as resource compilers lay out the extended template.
class Writer {
public:
    void word(unsigned v)
    {
        bytes.push_back(static_cast<BYTE>(v & 0xff));
        bytes.push_back(static_cast<BYTE>((v >> 8) & 0xff));
    }
    void dword(DWORD v)
    {
        word(v & 0xffff);
        word(v >> 16);
    }
    void text(const std::wstring& s)
    {
        for (wchar_t c : s)
            word(static_cast<unsigned>(c));
        word(0);
    }
    void ordinal(unsigned n)
    {
        word(0xFFFF);
        word(n);
    }
    void align()
    {
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
    std::vector<BYTE> bytes;
};

struct ItemSpec {
    std::wstring className; // empty: the ordinal below
    unsigned classOrdinal = 0;
    std::wstring text;
    int id = 0;
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::vector<BYTE> extra;
};

inline std::vector<BYTE> makeTemplate(const std::wstring& caption, DWORD style, int cx, int cy,
                                      const std::vector<ItemSpec>& items, bool font = true)
{
    Writer w;
    w.word(1);
    w.word(0xFFFF);
    w.dword(0); // help id
    w.dword(0); // extended style
    w.dword(style | (font ? DS_SETFONT : 0));
    w.word(static_cast<unsigned>(items.size()));
    w.word(0); // x
    w.word(0); // y
    w.word(static_cast<unsigned>(cx));
    w.word(static_cast<unsigned>(cy));
    w.word(0); // no menu
    w.word(0); // the dialog class
    w.text(caption);
    if (font) {
        w.word(8);
        w.word(400);
        w.bytes.push_back(0);
        w.bytes.push_back(1);
        w.text(L"MS Shell Dlg");
    }
    for (const ItemSpec& item : items) {
        w.align();
        w.dword(0);
        w.dword(0);
        w.dword(item.style);
        w.word(static_cast<unsigned>(item.x));
        w.word(static_cast<unsigned>(item.y));
        w.word(static_cast<unsigned>(item.cx));
        w.word(static_cast<unsigned>(item.cy));
        w.dword(static_cast<DWORD>(item.id));
        if (item.className.empty())
            w.ordinal(item.classOrdinal);
        else
            w.text(item.className);
        w.text(item.text);
        w.word(static_cast<unsigned>(item.extra.size()));
        w.bytes.insert(w.bytes.end(), item.extra.begin(), item.extra.end());
    }
    return w.bytes;
}

} // namespace arx::test
