// Builds icon resources as a module's resource table holds them: an icon
// group (GRPICONDIR) naming its images, each a BITMAPINFOHEADER with its
// colour and mask bitmaps, or a PNG's opening (signature and IHDR).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "arx/winuser.h"

namespace arx::test {

struct IconImageSpec {
    int size = 16;
    int bitCount = 32; // 32, 24 or 8 (a grey palette); 0 for a PNG
    // The colour (0xAARRGGBB) of the pixel at x, y (top first); and whether
    // the mask hides it.
    std::function<std::uint32_t(int x, int y)> colour = [](int, int) { return 0xFF808080u; };
    std::function<bool(int x, int y)> hidden = [](int, int) { return false; };
};

inline void putLe(std::vector<BYTE>& b, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<BYTE>((v >> (8 * i)) & 0xFF));
}

inline std::vector<BYTE> encodeIconImage(const IconImageSpec& s)
{
    std::vector<BYTE> b;
    if (s.bitCount == 0) {
        for (int c : {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A})
            b.push_back(static_cast<BYTE>(c));
        for (int c : {0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52}) // length 13, "IHDR"
            b.push_back(static_cast<BYTE>(c));
        for (int shift : {24, 16, 8, 0})
            b.push_back(static_cast<BYTE>((s.size >> shift) & 0xFF));
        for (int shift : {24, 16, 8, 0})
            b.push_back(static_cast<BYTE>((s.size >> shift) & 0xFF));
        return b;
    }
    const int n = s.size;
    const int paletteSize = s.bitCount == 8 ? 256 : 0;
    putLe(b, 40, 4);
    putLe(b, static_cast<std::uint32_t>(n), 4);
    putLe(b, static_cast<std::uint32_t>(2 * n), 4);
    putLe(b, 1, 2);
    putLe(b, static_cast<std::uint32_t>(s.bitCount), 2);
    for (int i = 0; i < 6; ++i)
        putLe(b, 0, 4); // compression, image size, resolution, colours
    for (int i = 0; i < paletteSize; ++i)
        putLe(b, static_cast<std::uint32_t>(i | (i << 8) | (i << 16)), 4);
    const int colourStride = ((n * s.bitCount + 31) / 32) * 4;
    const int maskStride = ((n + 31) / 32) * 4;
    for (int row = n - 1; row >= 0; --row) {
        std::vector<BYTE> line;
        for (int x = 0; x < n; ++x) {
            const std::uint32_t c = s.colour(x, row);
            if (s.bitCount == 32)
                putLe(line, c, 4); // BGRA
            else if (s.bitCount == 24)
                putLe(line, c & 0xFFFFFF, 3);
            else
                line.push_back(static_cast<BYTE>(c & 0xFF)); // the grey level of its blue
        }
        line.resize(static_cast<std::size_t>(colourStride), 0);
        b.insert(b.end(), line.begin(), line.end());
    }
    for (int row = n - 1; row >= 0; --row) {
        std::vector<BYTE> line(static_cast<std::size_t>(maskStride), 0);
        for (int x = 0; x < n; ++x)
            if (s.hidden(x, row))
                line[static_cast<std::size_t>(x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

// A resource table of icons; the table and its data live as long as the
// object.
class IconResources {
public:
    // Adds icon `id` with those images (given RT_ICON ids from 1000 up).
    void add(WORD id, const std::vector<IconImageSpec>& images)
    {
        std::vector<BYTE> group;
        putLe(group, 0, 2);
        putLe(group, 1, 2);
        putLe(group, static_cast<std::uint32_t>(images.size()), 2);
        for (const IconImageSpec& s : images) {
            const WORD imageId = m_nextImage++;
            m_data.push_back(encodeIconImage(s));
            m_entries.push_back({3, imageId, m_data.back().data(), static_cast<DWORD>(m_data.back().size())});
            group.push_back(static_cast<BYTE>(s.size >= 256 ? 0 : s.size));
            group.push_back(static_cast<BYTE>(s.size >= 256 ? 0 : s.size));
            group.push_back(0); // colours
            group.push_back(0);
            putLe(group, 1, 2);
            putLe(group, static_cast<std::uint32_t>(s.bitCount ? s.bitCount : 32), 2);
            putLe(group, static_cast<std::uint32_t>(m_data.back().size()), 4);
            putLe(group, imageId, 2);
        }
        m_data.push_back(std::move(group));
        m_entries.push_back({14, id, m_data.back().data(), static_cast<DWORD>(m_data.back().size())});
    }
    // Adds a raw resource (broken data, for instance).
    void addRaw(WORD type, WORD id, std::vector<BYTE> data)
    {
        m_data.push_back(std::move(data));
        m_entries.push_back({type, id, m_data.back().data(), static_cast<DWORD>(m_data.back().size())});
    }
    const ARX_RESOURCE_TABLE* table()
    {
        m_table = {static_cast<DWORD>(m_entries.size()), m_entries.data()};
        return &m_table;
    }

private:
    std::deque<std::vector<BYTE>> m_data; // stable addresses
    std::vector<ARX_RESOURCE> m_entries;
    ARX_RESOURCE_TABLE m_table{};
    WORD m_nextImage = 1000;
};

} // namespace arx::test
