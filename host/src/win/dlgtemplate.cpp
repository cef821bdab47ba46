// Decoding the extended dialog template: little-endian words, strings as
// zero-terminated UTF-16 or 0xFFFF followed by a number, each item aligned to
// a 4-byte boundary from the template's start.
#include "win/dlgtemplate.h"

#include "arx/winuser.h"

namespace arx::win {

namespace {

// Reads the template front to back. A read past the end returns 0 or nothing and sets a flag that
// is never cleared, so the decoder can read many fields and check once. The bytes are borrowed and
// must outlive the reader.
class Reader {
public:
    Reader(const BYTE* data, std::size_t size) : m_data(data), m_size(size) {}

    bool failed() const { return m_failed; }

    WORD word()
    {
        if (m_pos + 2 > m_size) {
            m_failed = true;
            return 0;
        }
        const WORD v = static_cast<WORD>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
        m_pos += 2;
        return v;
    }
    DWORD dword()
    {
        // Two statements fix the order of the reads. The bytes 78 56 34 12 give 0x5678 and then
        // 0x1234, joined to 0x12345678.
        const DWORD lo = word();
        const DWORD hi = word();
        return lo | (hi << 16);
    }
    short shortValue() { return static_cast<short>(word()); }
    BYTE byte()
    {
        if (m_pos + 1 > m_size) {
            m_failed = true;
            return 0;
        }
        return m_data[m_pos++];
    }
    // A zero-terminated UTF-16 string (surrogate pairs joined).
    std::wstring string()
    {
        std::wstring s;
        for (;;) {
            const WORD c = word();
            // Running out of data also ends the string, so a missing terminator cannot keep the
            // loop going.
            if (m_failed || c == 0)
                return s;
            if (c >= 0xD800 && c < 0xDC00) {
                const WORD low = word();
                // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which needs a
                // wchar_t wider than 16 bits.
                s.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00)));
            } else {
                s.push_back(static_cast<wchar_t>(c));
            }
        }
    }
    // A string or 0xFFFF and a number: the number goes to `number`.
    std::wstring stringOrNumber(int& number)
    {
        number = 0;
        // Only looks ahead, so a normal string is still read from its first character. The bytes
        // FF FF 80 00 give number 0x80 and an empty string.
        if (m_pos + 2 <= m_size && m_data[m_pos] == 0xFF && m_data[m_pos + 1] == 0xFF) {
            word();
            number = word();
            return {};
        }
        return string();
    }
    // Position 5 becomes 8, while 8 stays 8. The result may lie past the end, in which case the
    // next read fails.
    void align4() { m_pos = (m_pos + 3) & ~static_cast<std::size_t>(3); }
    void bytes(std::vector<BYTE>& out, std::size_t n)
    {
        if (m_pos + n > m_size) {
            m_failed = true;
            return;
        }
        out.assign(m_data + m_pos, m_data + m_pos + n);
        m_pos += n;
    }

private:
    const BYTE* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

// A number outside the table becomes a name such as "#134" for 0x86, so the decoding itself still
// succeeds.
std::wstring predefinedClass(int number)
{
    switch (number) {
    case 0x0080: return L"Button";
    case 0x0081: return L"Edit";
    case 0x0082: return L"Static";
    case 0x0083: return L"ListBox";
    case 0x0084: return L"ScrollBar";
    case 0x0085: return L"ComboBox";
    default: return L"#" + std::to_wstring(number);
    }
}

} // namespace

bool decodeDialogTemplate(const void* data, std::size_t size, DialogTemplate& out, std::string& error)
{
    // The result is cleared first and filled while reading. After a false return it may be partly
    // filled and must not be used.
    out = DialogTemplate{};
    if (data == nullptr) {
        error = "no template";
        return false;
    }
    Reader r(static_cast<const BYTE*>(data), size);
    const WORD version = r.word();
    const WORD signature = r.word();
    // These two words mark the extended form; the older plain template starts with its style and
    // is refused here.
    if (r.failed() || version != 1 || signature != 0xFFFF) {
        error = "not an extended dialog template";
        return false;
    }
    out.helpId = r.dword();
    out.exStyle = r.dword();
    out.style = r.dword();
    const int count = r.word();
    out.x = r.shortValue();
    out.y = r.shortValue();
    out.cx = r.shortValue();
    out.cy = r.shortValue();
    int number = 0;
    out.menu = r.stringOrNumber(number);
    if (number != 0)
        out.menu = L"#" + std::to_wstring(number);
    out.className = r.stringOrNumber(number);
    if (number != 0)
        out.className = predefinedClass(number);
    out.caption = r.string();
    // The font fields are present only with these style bits. Reading them regardless would shift
    // every item that follows.
    if (out.style & (DS_SETFONT | DS_SHELLFONT)) {
        out.pointSize = r.word();
        out.weight = r.word();
        out.italic = r.byte() != 0;
        out.charset = r.byte();
        out.typeface = r.string();
    }
    // The loop also stops at the first failed read, so a count larger than the data does not keep
    // adding empty items.
    for (int i = 0; i < count && !r.failed(); ++i) {
        r.align4();
        DialogItem item;
        item.helpId = r.dword();
        item.exStyle = r.dword();
        item.style = r.dword();
        item.x = r.shortValue();
        item.y = r.shortValue();
        item.cx = r.shortValue();
        item.cy = r.shortValue();
        // The id takes a full 32 bits here, and 0xFFFFFFFF becomes -1.
        item.id = static_cast<int>(r.dword());
        item.className = r.stringOrNumber(number);
        if (number != 0)
            item.className = predefinedClass(number);
        item.text = r.stringOrNumber(item.textResource);
        // The byte count always comes before the creation data, and 0 means there is none.
        const WORD extra = r.word();
        r.bytes(item.creationData, extra);
        out.items.push_back(std::move(item));
    }
    // The one check for all item reads, which works because the reader's failure flag stays set.
    if (r.failed()) {
        error = "the dialog template ends early";
        return false;
    }
    return true;
}

} // namespace arx::win
