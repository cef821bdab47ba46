// Icons from a module's resources: the icon group (RT_GROUP_ICON, a
// GRPICONDIR) names its images (RT_ICON), each a BITMAPINFOHEADER with its
// colour and mask bitmaps, or a PNG.
//
// LoadIconW decodes the one image it chooses and keeps it behind a handle
// shared by every load of the same resource, as the platform's shared icons
// are; DestroyIcon leaves such an icon alone. PNG images are measured, not
// decoded: their pixels stay empty.
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "internal.h"
#include "win/gdi.h"
#include "win/resources.h"

namespace arx::win {

namespace {

// LoadIconW reads the group directory into GroupEntry records, lets choose pick one, finds that
// image and has decodeIconImage turn it into ARGB pixels. The result goes into the table behind
// icons(), keyed by handle, from which iconImage hands out copies. Nothing removes an entry from
// that table, so a handle once given keeps working for the life of the process.
struct Icon {
    IconImage image;
    int id = 0;
};

std::unordered_map<HICON, Icon>& icons()
{
    static std::unordered_map<HICON, Icon> map;
    return map;
}

// Reads little-endian values from memory it borrows. Only has() looks at the size; the other
// accessors index straight in, so a caller must check the range first.
class Reader {
public:
    Reader(const void* data, std::size_t size) : m_data(static_cast<const BYTE*>(data)), m_size(size) {}
    // The subtraction form cannot wrap as offset + n could. With 40 bytes, offset 24 and n 16
    // pass; offset 41 fails before the subtraction is reached.
    bool has(std::size_t offset, std::size_t n) const { return offset <= m_size && n <= m_size - offset; }
    BYTE byte(std::size_t at) const { return m_data[at]; }
    unsigned word(std::size_t at) const { return m_data[at] | (m_data[at + 1] << 8); }
    std::uint32_t dword(std::size_t at) const
    {
        return static_cast<std::uint32_t>(word(at)) | (static_cast<std::uint32_t>(word(at + 2)) << 16);
    }
    // PNG stores its numbers high byte first, unlike the resource formats.
    std::uint32_t bigDword(std::size_t at) const
    {
        return (static_cast<std::uint32_t>(m_data[at]) << 24) | (m_data[at + 1] << 16) | (m_data[at + 2] << 8)
               | m_data[at + 3];
    }

private:
    const BYTE* m_data;
    std::size_t m_size;
};

constexpr BYTE kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct GroupEntry {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    WORD id = 0;
};

// The entry LoadIconW takes: the wanted size, else the nearest (the larger
// of two as near), and of those the most colours.
const GroupEntry* choose(const std::vector<GroupEntry>& entries, int wanted)
{
    const GroupEntry* best = nullptr;
    const auto key = [wanted](const GroupEntry& e) {
        // Tuples compare left to right. For a wanted 32, widths 24 and 40 both score -8, so 40
        // wins on the second member; bitCount matters only between equal widths.
        return std::make_tuple(-std::abs(e.width - wanted), e.width, e.bitCount);
    };
    // An empty list gives null, and the strict comparison keeps the earliest of equal entries. The
    // result points into the caller's vector.
    for (const GroupEntry& e : entries)
        if (best == nullptr || key(e) > key(*best))
            best = &e;
    return best;
}

} // namespace

// When this returns false, out must not be used: a bad palette index is met only after the size
// and some pixels have been written.
bool decodeIconImage(const void* data, std::size_t size, IconImage& out)
{
    const Reader r(data, size);
    out = IconImage{};
    // The 24 bytes are the signature, the length and type of the first chunk, then width at 16 and
    // height at 20.
    if (r.has(0, 24) && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0) {
        out.width = static_cast<int>(r.bigDword(16));
        out.height = static_cast<int>(r.bigDword(20));
        out.bitCount = 32;
        // A size of 2^31 or more turns negative in the cast and is refused here too.
        return out.width > 0 && out.height > 0;
    }
    if (!r.has(0, 40))
        return false;
    const std::uint32_t headerSize = r.dword(0);
    const auto width = static_cast<std::int32_t>(r.dword(4));
    // The stored height covers the colour rows and the mask rows together, so a 32 by 32 icon has
    // 64 here. Read as signed, a negative height is refused below.
    const auto doubled = static_cast<std::int32_t>(r.dword(8));
    const unsigned bitCount = r.word(14);
    const std::uint32_t compression = r.dword(16);
    const std::uint32_t coloursUsed = r.dword(32);
    if (headerSize < 40 || width <= 0 || width > 1024 || doubled <= 0 || doubled % 2 != 0 || doubled > 2048
        || compression != 0)
        return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return false;
    const int height = doubled / 2;
    // Zero colours used means the full palette for the depth, such as 16 entries at 4 bits. Deeper
    // images index no palette, so their count is ignored.
    const std::size_t paletteSize = bitCount <= 8 ? (coloursUsed ? coloursUsed : 1u << bitCount) : 0;
    if (paletteSize > 256)
        return false;
    const std::size_t palette = headerSize;
    // Rows are padded to whole 32-bit units. At width 17 and 4 bits, 68 bits take 12 bytes; the
    // mask row for the same width takes 4.
    const std::size_t colourStride = ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
    const std::size_t maskStride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
    const std::size_t colours = palette + 4 * paletteSize;
    const std::size_t mask = colours + colourStride * static_cast<std::size_t>(height);
    // These checks cover every row and palette entry, so the loops below read without checking
    // again, apart from the palette index.
    if (!r.has(palette, 4 * paletteSize) || !r.has(colours, colourStride * static_cast<std::size_t>(height))
        || !r.has(mask, maskStride * static_cast<std::size_t>(height)))
        return false;
    out.width = width;
    out.height = height;
    out.bitCount = static_cast<int>(bitCount);
    out.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    // The mask is kept aside because whether it applies is known only once all alpha bytes have
    // been seen.
    std::vector<bool> masked(out.pixels.size());
    bool anyAlpha = false;
    for (int row = 0; row < height; ++row) {
        // Rows are stored bottom first.
        const std::size_t line = colours + colourStride * static_cast<std::size_t>(height - 1 - row);
        const std::size_t maskLine = mask + maskStride * static_cast<std::size_t>(height - 1 - row);
        for (int x = 0; x < width; ++x) {
            std::uint32_t argb = 0;
            const auto ux = static_cast<std::size_t>(x);
            if (bitCount == 32) {
                const std::size_t p = line + 4 * ux;
                argb = (static_cast<std::uint32_t>(r.byte(p + 3)) << 24) | (r.byte(p + 2) << 16) | (r.byte(p + 1) << 8)
                       | r.byte(p);
                // A 32-bit image whose alpha bytes are all zero counts as having no alpha;
                // otherwise it would come out wholly transparent.
                anyAlpha = anyAlpha || r.byte(p + 3) != 0;
            } else if (bitCount == 24) {
                const std::size_t p = line + 3 * ux;
                argb = (r.byte(p + 2) << 16) | (r.byte(p + 1) << 8) | r.byte(p);
            } else {
                const std::size_t bit = ux * bitCount;
                const unsigned b = r.byte(line + bit / 8);
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12,
                // so byte 1 is shifted by 0 and its low half taken.
                const unsigned index = (b >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
                // A palette may be shorter than the depth allows: with 10 colours at 4 bits, index
                // 12 would read past it.
                if (index >= paletteSize)
                    return false;
                const std::size_t p = palette + 4 * index;
                argb = (r.byte(p + 2) << 16) | (r.byte(p + 1) << 8) | r.byte(p);
            }
            const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + ux;
            masked[at] = ((r.byte(maskLine + ux / 8) >> (7 - ux % 8)) & 1) != 0;
            out.pixels[at] = argb;
        }
    }
    // Without an alpha channel the mask says what shows.
    if (bitCount != 32 || !anyAlpha)
        for (std::size_t i = 0; i < out.pixels.size(); ++i)
            out.pixels[i] = masked[i] ? (out.pixels[i] & 0x00FFFFFFu) : (out.pixels[i] | 0xFF000000u);
    return true;
}

// For an unknown handle, out and id stay as they were. The id is that of the icon group, not of
// the image chosen from it.
bool iconImage(HICON icon, IconImage& out, int& id)
{
    auto it = icons().find(icon);
    if (it == icons().end())
        return false;
    out = it->second.image;
    id = it->second.id;
    return true;
}

} // namespace arx::win

using namespace arx::win;

HICON LoadIconW(HINSTANCE instance, LPCWSTR name)
{
    if (instance == nullptr || !IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    ResourceData group;
    if (!findResource(instance, 14, id, group)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const Reader r(group.data, group.size);
    std::vector<GroupEntry> entries;
    // Anything but a reserved word of 0 and type 1, an icon, leaves the list empty, and the load
    // then fails at the choice.
    if (r.has(0, 6) && r.word(0) == 0 && r.word(2) == 1) {
        const unsigned count = r.word(4);
        // A count larger than the data holds is cut to the whole entries present: 34 bytes give
        // two.
        for (unsigned i = 0; i < count && r.has(6 + 14 * i, 14); ++i) {
            const std::size_t at = 6 + 14 * i;
            GroupEntry e;
            // One byte cannot hold 256, so the format stores it as 0.
            e.width = r.byte(at) ? r.byte(at) : 256;
            e.height = r.byte(at + 1) ? r.byte(at + 1) : 256;
            e.bitCount = static_cast<int>(r.word(at + 6));
            e.id = static_cast<WORD>(r.word(at + 12));
            entries.push_back(e);
        }
    }
    const GroupEntry* chosen = choose(entries, GetSystemMetrics(SM_CXICON));
    ResourceData image;
    if (chosen == nullptr || !findResource(instance, 3, chosen->id, image)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The same resource loaded again is the same icon. Its bytes say so, not
    // its address: a module loaded again may hold other data at the same one.
    struct Shared {
        std::vector<BYTE> group;
        std::vector<BYTE> image;
        HICON handle = nullptr;
    };
    static std::map<std::pair<HINSTANCE, WORD>, Shared> shared;
    const auto bytes = [](const ResourceData& d) {
        const auto* p = static_cast<const BYTE*>(d.data);
        return std::vector<BYTE>(p, p + d.size);
    };
    // This inserts an empty record on a first load, even if decoding then fails; its null handle
    // keeps it from matching later.
    Shared& known = shared[{instance, id}];
    if (known.handle != nullptr && icons().count(known.handle) && known.group == bytes(group)
        && known.image == bytes(image))
        return known.handle;
    Icon icon;
    if (!decodeIconImage(image.data, image.size, icon.image)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    icon.id = id;
    static std::uintptr_t next = 0;
    // The first handle is 0x50004. The counter only rises, so a handle is not given to a second
    // icon.
    auto* handle = reinterpret_cast<HICON>(static_cast<std::uintptr_t>(0x50000 + 4 * ++next));
    icons().emplace(handle, std::move(icon));
    // If the bytes had changed, this replaces the remembered handle, while the older icon stays in
    // the table for whoever still holds it.
    known = {bytes(group), bytes(image), handle};
    return handle;
}

BOOL DestroyIcon(HICON icon) { return icons().count(icon) ? TRUE : FALSE; }
