// Icons from a module's resources and the image lists made of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arx/commctrl.h"
#include "arx/wingdi.h"
#include "arx/winuser.h"
#include "support/iconresource.h"
#include "support/scriptedfrontend.h"
#include "win/gdi.h"
#include "win/resources.h"
#include "win/winsys.h"

namespace {

using arx::test::IconImageSpec;

// Each test gets a freshly reset window system and one module instance with no icons. A test first
// describes its images through icons, then calls install() to attach the table to the module, and
// only then loads icons by id.
class ImageListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        arx::win::reset();
        module = arx::win::instanceForPath(L"/nowhere/icons.arx");
    }
    void TearDown() override
    {
        // The icons member is destroyed after this method returns, so the module is detached from
        // its table first.
        arx::win::setResources(module, nullptr);
        arx::win::reset();
    }
    void install() { arx::win::setResources(module, icons.table()); }

    // The size of the image LoadIconW chose.
    int loadedSize(WORD id)
    {
        // Both a failed load and an icon that iconImage does not know give 0, which no expected
        // size equals, so the caller's comparison fails. The id reported back is checked as well,
        // so an image of the right size from the wrong resource also fails.
        HICON icon = LoadIconW(module, MAKEINTRESOURCEW(id));
        arx::win::IconImage image;
        int resource = 0;
        if (icon == nullptr || !arx::win::iconImage(icon, image, resource))
            return 0;
        EXPECT_EQ(resource, id);
        return image.width;
    }

    HINSTANCE module = nullptr;
    arx::test::IconResources icons;
    arx::test::ScriptedFrontEnd frontEnd;
};

IconImageSpec sized(int size, int bitCount = 32) { return {size, bitCount}; }

TEST_F(ImageListTest, LoadIconTakesTheStandardSizeElseTheNearest)
{
    // The standard size is 32. Without an exact match the smallest distance wins: 24 is 8 away and
    // 64 is 32 away, so 24 is taken, while 16 and 48 are both 16 away and the tie goes to 48. The
    // sizes are listed in varying order because the position in the group must not matter.
    const struct {
        std::vector<int> sizes;
        int chosen;
    } cases[] = {
        {{16}, 16},     {{16, 32}, 32},  {{48, 16, 32}, 32},
        {{48}, 48},     {{16, 48}, 48}, // as near both ways: the larger
        {{24, 64}, 24}, {{256, 16}, 16},
    };
    WORD id = 100;
    for (const auto& c : cases) {
        std::vector<IconImageSpec> images;
        for (int s : c.sizes)
            images.push_back(sized(s));
        // Ids count up from 100 in case order. The second loop starts at 100 again, so both loops
        // must walk the cases in the same order.
        icons.add(id++, images);
    }
    install();
    id = 100;
    for (const auto& c : cases)
        EXPECT_EQ(loadedSize(id++), c.chosen) << "first size " << c.sizes.front();
}

TEST_F(ImageListTest, LoadIconPrefersMoreColoursAndSharesItsHandle)
{
    // All three images are 32 pixels wide, so only the colour depth can decide. The deepest stands
    // in the middle, so taking simply the first or the last would fail.
    icons.add(7, {sized(32, 8), sized(32, 32), sized(32, 24)});
    install();
    HICON icon = LoadIconW(module, MAKEINTRESOURCEW(7));
    arx::win::IconImage image;
    int id = 0;
    ASSERT_TRUE(arx::win::iconImage(icon, image, id));
    EXPECT_EQ(image.bitCount, 32);
    EXPECT_EQ(LoadIconW(module, MAKEINTRESOURCEW(7)), icon);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_EQ(LoadIconW(module, MAKEINTRESOURCEW(7)), icon) << "a shared icon outlives DestroyIcon";
}

TEST_F(ImageListTest, AnIconWhoseDataChangedInPlaceLoadsAfresh)
{
    // As a module loaded again may put other data at the same address.
    std::vector<BYTE> group{0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 0xE8, 0x03}; // image 1000
    const auto small = arx::test::encodeIconImage(sized(16));
    const auto large = arx::test::encodeIconImage(sized(48));
    // The group is found as type 14, id 9, and its images as type 3. Both images are in the table
    // from the start, so the later change touches nothing but the group's own bytes.
    const ARX_RESOURCE entries[] = {{14, 9, group.data(), static_cast<DWORD>(group.size())},
                                    {3, 1000, small.data(), static_cast<DWORD>(small.size())},
                                    {3, 1001, large.data(), static_cast<DWORD>(large.size())}};
    const ARX_RESOURCE_TABLE table{3, entries};
    arx::win::setResources(module, &table);
    EXPECT_EQ(loadedSize(9), 16);
    // Byte 18 is the low byte of the image id, so 0x03E8 becomes 0x03E9. Table, addresses and
    // lengths stay as they were and setResources is not called again, so an icon remembered by
    // address alone would still answer 16.
    group[18] = 0xE9; // image 1001
    EXPECT_EQ(loadedSize(9), 48);
}

TEST_F(ImageListTest, AMissingOrBrokenIconLoadsAsNothing)
{
    icons.add(1, {sized(16)});
    icons.addRaw(14, 2, {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 0x99, 0x99}); // no such image
    icons.addRaw(14, 3, {0, 0, 1, 0});                                                          // cut short
    icons.addRaw(14, 4, {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 0x10, 0x27});
    icons.addRaw(3, 10000, {40, 0, 0, 0, 16, 0}); // image 10000 (0x2710) is cut short
    install();
    EXPECT_NE(LoadIconW(module, MAKEINTRESOURCEW(1)), nullptr);
    // Id 5 was never added, so a missing icon must fail just as the three broken ones do. The last
    // error is cleared on each pass, or the code left by the previous id would satisfy the check.
    for (WORD id : {2, 3, 4, 5}) {
        SetLastError(0);
        EXPECT_EQ(LoadIconW(module, MAKEINTRESOURCEW(id)), nullptr) << id;
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND) << id;
    }
    EXPECT_EQ(LoadIconW(arx::win::instanceForPath(L"/nowhere/other.arx"), MAKEINTRESOURCEW(1)), nullptr)
        << "another instance's icons are not this one's";
}

TEST_F(ImageListTest, ImagesDecodeTopFirstWithTheMaskWhereNoAlphaIs)
{
    // Red on the top row, blue below; the top left pixel masked out.
    const auto colour = [](int, int y) { return y == 0 ? 0x00FF0000u : 0x000000FFu; };
    const auto hidden = [](int x, int y) { return x == 0 && y == 0; };
    // Only the blue channel feeds the 8-bit image: red has blue 0 and becomes black, blue has 0xFF
    // and becomes white.
    const struct {
        int bitCount;
        std::uint32_t topRight;
        std::uint32_t bottomLeft;
    } cases[] = {
        {32, 0xFFFF0000u, 0xFF0000FFu}, // no alpha anywhere: the mask decides
        {24, 0xFFFF0000u, 0xFF0000FFu},
        {8, 0xFF000000u, 0xFFFFFFFFu}, // grey levels of the blue channel
    };
    for (const auto& c : cases) {
        const auto bytes = arx::test::encodeIconImage({4, c.bitCount, colour, hidden});
        arx::win::IconImage image;
        ASSERT_TRUE(arx::win::decodeIconImage(bytes.data(), bytes.size(), image)) << c.bitCount;
        // Four by four pixels, top row first: index 0 is the top left, 3 the top right and 3 * 4 =
        // 12 the bottom left.
        ASSERT_EQ(image.pixels.size(), 16u);
        EXPECT_EQ(image.pixels[0] >> 24, 0u) << c.bitCount << ": the masked pixel shows";
        EXPECT_EQ(image.pixels[3], c.topRight) << c.bitCount;
        EXPECT_EQ(image.pixels[12], c.bottomLeft) << c.bitCount;
        EXPECT_FALSE(arx::win::decodeIconImage(bytes.data(), bytes.size() - 1, image)) << "cut short";
    }
    // The mask hides the top left pixel here too, but a pixel with alpha 0x80 makes the image's
    // own alpha count, so that pixel keeps its value.
    const auto alpha = arx::test::encodeIconImage({2, 32, [](int, int) { return 0x80102030u; }, hidden});
    arx::win::IconImage image;
    ASSERT_TRUE(arx::win::decodeIconImage(alpha.data(), alpha.size(), image));
    EXPECT_EQ(image.pixels[0], 0x80102030u) << "with alpha the mask is not applied";
    const auto png = arx::test::encodeIconImage({48, 0});
    ASSERT_TRUE(arx::win::decodeIconImage(png.data(), png.size(), image));
    EXPECT_EQ(image.width, 48);
}

TEST_F(ImageListTest, IconsAreScaledToTheListsImageSize)
{
    // 32 pixels: the left half red, the right half blue.
    icons.add(104, {sized(16), {32, 32, [](int x, int) { return x < 16 ? 0xFFFF0000u : 0xFF0000FFu; }}});
    icons.add(108, {sized(16)});
    install();
    // The list starts with room for one image and grows by one, so the second append below goes
    // past the initial size.
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    ASSERT_NE(list, nullptr);
    // Index -1 appends and answers the new image's index, here 0 and then 1.
    EXPECT_EQ(ImageList_ReplaceIcon(list, -1, LoadIconW(module, MAKEINTRESOURCEW(108))), 0);
    EXPECT_EQ(ImageList_ReplaceIcon(list, -1, LoadIconW(module, MAKEINTRESOURCEW(104))), 1);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    arx::win::IconImage image;
    int id = 0;
    SIZE from{};
    ASSERT_TRUE(arx::win::imageListImage(list, 1, image, id, from));
    EXPECT_EQ(id, 104);
    EXPECT_EQ(from.cx, 32) << "the 32-pixel image was loaded";
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.pixels.size(), 256u);
    // Halving 32 columns to 16 puts source columns 14 and 15 into column 7 and 16 and 17 into
    // column 8, so the edge between red and blue falls exactly between these two pixels.
    EXPECT_EQ(image.pixels[7], 0xFFFF0000u);
    EXPECT_EQ(image.pixels[8], 0xFF0000FFu);
    // Replacing in place, and the refusals.
    EXPECT_EQ(ImageList_ReplaceIcon(list, 0, LoadIconW(module, MAKEINTRESOURCEW(104))), 0);
    ASSERT_TRUE(arx::win::imageListImage(list, 0, image, id, from));
    EXPECT_EQ(id, 104);
    // Index 2 equals the count. Only -1 appends, so this is refused, and the count below stays 2.
    EXPECT_EQ(ImageList_ReplaceIcon(list, 2, LoadIconW(module, MAKEINTRESOURCEW(104))), -1);
    EXPECT_EQ(ImageList_ReplaceIcon(list, -1, nullptr), -1);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    EXPECT_TRUE(ImageList_Destroy(list));
    // The handle stops being valid with the first call, so destroying it again reports failure.
    EXPECT_FALSE(ImageList_Destroy(list));
    EXPECT_EQ(arx::win::liveImageListCount(), 0);
    EXPECT_EQ(ImageList_Create(0, 16, ILC_COLOR32, 1, 1), nullptr);
}

TEST_F(ImageListTest, DrawingAnImageRecordsItAtTheListsSize)
{
    icons.add(109, {sized(16), sized(32), sized(48)});
    install();
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    ImageList_ReplaceIcon(list, -1, LoadIconW(module, MAKEINTRESOURCEW(109)));
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 100, 30);
    HGDIOBJ old = SelectObject(dc, bitmap);
    EXPECT_TRUE(ImageList_Draw(list, 0, dc, 20, 5, ILD_NORMAL));
    // The refused draw must leave no trace: the picture below holds exactly one entry.
    EXPECT_FALSE(ImageList_Draw(list, 6, dc, 20, 5, ILD_NORMAL)) << "no image 6";
    const arx::win::Picture p = arx::win::contextPicture(dc);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].kind, arx::win::DrawKind::Image);
    EXPECT_EQ(p[0].image, 0);
    EXPECT_EQ(p[0].iconId, 109);
    // The entry keeps the size of the loaded image, 32, while its rectangle has the list's size:
    // 20 + 16 = 36 and 5 + 16 = 21.
    EXPECT_EQ(p[0].iconSize.cx, 32);
    EXPECT_EQ(p[0].rect.left, 20);
    EXPECT_EQ(p[0].rect.top, 5);
    EXPECT_EQ(p[0].rect.right, 36);
    EXPECT_EQ(p[0].rect.bottom, 21);
    ImageList_Destroy(list);
    // The device context is still good here, so the failure comes from the destroyed list alone.
    EXPECT_FALSE(ImageList_Draw(list, 0, dc, 20, 5, ILD_NORMAL));
    // GDI expects a bitmap to be deselected before it is deleted, hence the old object goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace
