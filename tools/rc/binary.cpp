// Laying out the binary resources and writing them as C++ data.
#include "binary.h"

#include <cstdio>

namespace arxrc {

namespace {

// Collects the bytes of one dialog template or one icon directory, lowest byte first.
// dialogTemplate and resources append the fields strictly in their binary order and then take the
// finished vector; nothing already written is patched, so a count has to be known before it is
// written.
class Writer {
public:
    // Keeps the low eight bits and drops the rest, which word relies on: 0x1234 goes out as 0x34,
    // then 0x12.
    void byte(unsigned v) { m_bytes.push_back(static_cast<std::uint8_t>(v & 0xff)); }
    void word(unsigned v)
    {
        byte(v);
        byte(v >> 8);
    }
    void dword(std::uint32_t v)
    {
        word(v & 0xffff);
        word(v >> 16);
    }
    // The closing zero word is written for an empty string too, so a missing caption still takes
    // two bytes.
    void text(const std::u16string& s)
    {
        for (char16_t c : s)
            word(c);
        word(0);
    }
    // Counts from the start of the vector, so it gives template alignment only while a Writer
    // holds a single template that begins at byte 0.
    void align()
    {
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
    }
    void bytes(const std::vector<std::uint8_t>& b) { m_bytes.insert(m_bytes.end(), b.begin(), b.end()); }
    // Moves the buffer out, so this is the last call on a Writer.
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

constexpr std::uint32_t kSetFont = 0x40; // DS_SETFONT

// Planes and bit count of an image from its BITMAPINFOHEADER (40 bytes,
// planes at 12, bit count at 14); an image in another form (PNG) keeps the
// directory's.
void fillFromBitmapHeader(IconImage& image)
{
    const auto& b = image.bytes;
    // The first four bytes are the header's own size, little-endian; anything but 40 leaves the
    // directory's values alone.
    if (b.size() < 40 || b[0] != 40 || b[1] != 0 || b[2] != 0 || b[3] != 0)
        return;
    // Only a zero is filled in; a value the icon's directory gave wins over the header.
    if (image.planes == 0)
        image.planes = static_cast<std::uint16_t>(b[12] | (b[13] << 8));
    if (image.bitCount == 0)
        image.bitCount = static_cast<std::uint16_t>(b[14] | (b[15] << 8));
}

} // namespace

std::vector<std::uint8_t> dialogTemplate(const Dialog& d)
{
    Writer w;
    w.word(1);      // version
    w.word(0xFFFF); // extended template
    w.dword(d.helpId);
    w.dword(d.exStyle);
    w.dword(d.style);
    w.word(static_cast<unsigned>(d.controls.size()));
    // The cast keeps the two's complement pattern of a negative position: -1 is written as 0xFFFF.
    w.word(static_cast<std::uint16_t>(d.x));
    w.word(static_cast<std::uint16_t>(d.y));
    w.word(static_cast<std::uint16_t>(d.cx));
    w.word(static_cast<std::uint16_t>(d.cy));
    w.word(0); // no menu
    w.word(0); // the dialog class
    w.text(d.caption);
    // Tests the style bit and not hasFont, because the bit tells a reader whether font fields
    // follow. Parser::dialog keeps the two in step.
    if (d.style & kSetFont) {
        w.word(d.pointSize);
        w.word(d.weight);
        w.byte(d.italic);
        w.byte(d.charset);
        w.text(d.typeface);
    }
    for (const Control& c : d.controls) {
        // Padding goes before an item, so none follows the last one. With no font and the caption
        // "A" the header ends at byte 34, and the first control starts at 36.
        w.align();
        w.dword(c.helpId);
        w.dword(c.exStyle);
        w.dword(c.style);
        w.word(static_cast<std::uint16_t>(c.x));
        w.word(static_cast<std::uint16_t>(c.y));
        w.word(static_cast<std::uint16_t>(c.cx));
        w.word(static_cast<std::uint16_t>(c.cy));
        w.dword(c.id);
        if (c.classOrdinal != 0) {
            w.word(0xFFFF);
            w.word(c.classOrdinal);
        } else {
            w.text(c.className);
        }
        w.text(c.text);
        w.word(0); // no creation data
    }
    return w.take();
}

std::vector<Resource> resources(const Script& script)
{
    std::vector<Resource> out;
    std::size_t nextDialog = 0;
    std::size_t nextIcon = 0;
    unsigned nextImage = 1;
    // Dialogs and icons lie in separate vectors; `order` holds true for a dialog and false for an
    // icon, and the two counters walk the vectors to restore the script's sequence.
    for (bool isDialog : script.order) {
        if (isDialog) {
            const Dialog& d = script.dialogs[nextDialog++];
            out.push_back({5, d.id, dialogTemplate(d)});
            continue;
        }
        const Icon& icon = script.icons[nextIcon++];
        Writer group;
        group.word(0); // reserved
        group.word(1); // icons
        group.word(static_cast<unsigned>(icon.images.size()));
        // Taken by value, so filling in planes and bit count changes this copy and leaves the
        // script as it was read.
        for (IconImage image : icon.images) {
            fillFromBitmapHeader(image);
            const unsigned number = nextImage++;
            out.push_back({3, static_cast<std::uint16_t>(number), image.bytes});
            group.byte(image.width);
            group.byte(image.height);
            group.byte(image.colorCount);
            group.byte(image.reserved);
            group.word(image.planes);
            group.word(image.bitCount);
            group.dword(static_cast<std::uint32_t>(image.bytes.size()));
            group.word(number);
        }
        out.push_back({14, icon.id, group.take()});
    }
    return out;
}

std::string cppSource(const std::vector<Resource>& resources, const std::string& scriptName)
{
    std::string s;
    s += "// The resources of " + scriptName + ", written by the resource compiler arxrc.\n";
    s += "#include \"arx/module.h\"\n#include \"arx/winuser.h\"\n\nnamespace {\n\n";
    char buffer[16];
    for (std::size_t i = 0; i < resources.size(); ++i) {
        const Resource& r = resources[i];
        s += "// type " + std::to_string(r.type) + ", id " + std::to_string(r.id) + "\n";
        s += "alignas(4) const unsigned char kResource" + std::to_string(i) + "[] = {";
        for (std::size_t b = 0; b < r.bytes.size(); ++b) {
            // Starts a new line before bytes 0, 16, 32 and so on.
            s += b % 16 == 0 ? "\n    " : " ";
            std::snprintf(buffer, sizeof buffer, "0x%02x,", r.bytes[b]);
            s += buffer;
        }
        s += "\n};\n\n";
    }
    s += "const ARX_RESOURCE kEntries[] = {\n";
    for (std::size_t i = 0; i < resources.size(); ++i) {
        const Resource& r = resources[i];
        const std::string name = "kResource" + std::to_string(i);
        // The name is rebuilt from the index, so both loops must number the resources alike.
        s += "    {" + std::to_string(r.type) + ", " + std::to_string(r.id) + ", " + name + ", " + "sizeof " + name
             + "},\n";
    }
    // C++ has no empty array, so a filler row stands in; the table's count is still written as 0.
    if (resources.empty())
        s += "    {0, 0, nullptr, 0},\n";
    s += "};\n\n} // namespace\n\n";
    s += "ARX_EXPORT const ARX_RESOURCE_TABLE arxResources = {" + std::to_string(resources.size()) + ", kEntries};\n";
    return s;
}

} // namespace arxrc
