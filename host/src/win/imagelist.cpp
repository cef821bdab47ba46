// Image lists: images of one size, made from icons scaled to it, drawn into
// a context's record.
//
// Scaling takes the nearest source pixel for each image pixel. The list's
// initial size and growth only reserve storage.
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "internal.h"
#include "win/gdi.h"

namespace arx::win {

namespace {

// Image lists live in a table that owns them, and callers hold only handles, which findList
// resolves. ImageList_ReplaceIcon takes a copy of an icon through iconImage, scales it and stores
// it, so an entry does not depend on the icon afterwards. ImageList_Draw records the index and the
// icon's id and size rather than pixels; imageListImage gives out the pixels.
struct Entry {
    IconImage image;
    int iconId = 0;
    // The icon's size before scaling.
    SIZE iconSize{};
};

struct ImageList {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    std::vector<Entry> images;
};

std::unordered_map<HIMAGELIST, std::unique_ptr<ImageList>>& lists()
{
    static std::unordered_map<HIMAGELIST, std::unique_ptr<ImageList>> map;
    return map;
}

// The pointer is borrowed and holds until ImageList_Destroy; adding other lists does not move it.
ImageList* findList(HIMAGELIST handle)
{
    auto it = lists().find(handle);
    return it == lists().end() ? nullptr : it->second.get();
}

IconImage scaled(const IconImage& from, int cx, int cy)
{
    IconImage out;
    out.width = cx;
    out.height = cy;
    out.bitCount = from.bitCount;
    // An image that was measured but not decoded keeps the new size and stays without pixels.
    if (from.pixels.empty())
        return out;
    out.pixels.resize(static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy));
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) {
            // Samples at the centre of each target pixel. From 32 wide to 16, x = 0 reads column 1
            // and x = 15 reads column 31.
            const int sx = std::min(from.width - 1, (2 * x + 1) * from.width / (2 * cx));
            const int sy = std::min(from.height - 1, (2 * y + 1) * from.height / (2 * cy));
            out.pixels[static_cast<std::size_t>(y * cx + x)] =
                from.pixels[static_cast<std::size_t>(sy * from.width + sx)];
        }
    return out;
}

} // namespace

bool imageListImage(HIMAGELIST list, int index, IconImage& out, int& iconId, SIZE& iconSize)
{
    const ImageList* l = findList(list);
    if (l == nullptr || index < 0 || index >= static_cast<int>(l->images.size()))
        return false;
    const Entry& e = l->images[static_cast<std::size_t>(index)];
    out = e.image;
    iconId = e.iconId;
    iconSize = e.iconSize;
    return true;
}

int liveImageListCount() { return static_cast<int>(lists().size()); }

} // namespace arx::win

using namespace arx::win;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow)
{
    (void)grow;
    // Both sizes must be positive, since scaled divides by them.
    if (cx <= 0 || cy <= 0)
        return nullptr;
    auto l = std::make_unique<ImageList>();
    l->cx = cx;
    l->cy = cy;
    l->flags = flags;
    // A negative count cast to size_t would ask for an enormous reservation.
    l->images.reserve(static_cast<std::size_t>(std::max(initial, 0)));
    static std::uintptr_t next = 0;
    // Numbers are not reused, so a destroyed list's handle cannot reach a newer list.
    auto* handle = reinterpret_cast<HIMAGELIST>(static_cast<std::uintptr_t>(0x60000 + 4 * ++next));
    lists().emplace(handle, std::move(l));
    return handle;
}

// Erasing frees the list and its images; a second call with the same handle returns FALSE.
BOOL ImageList_Destroy(HIMAGELIST list) { return lists().erase(list) ? TRUE : FALSE; }

int ImageList_GetImageCount(HIMAGELIST list)
{
    const ImageList* l = findList(list);
    return l ? static_cast<int>(l->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy)
{
    const ImageList* l = findList(list);
    if (l == nullptr || cx == nullptr || cy == nullptr)
        return FALSE;
    *cx = l->cx;
    *cy = l->cy;
    return TRUE;
}

// Index -1 appends; any other index must already exist and is overwritten. Returns the position
// used, or -1 with the list unchanged.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon)
{
    ImageList* l = findList(list);
    IconImage image;
    int id = 0;
    // The null test must come first, as the last test reads the list.
    if (l == nullptr || !iconImage(icon, image, id) || index < -1 || index >= static_cast<int>(l->images.size()))
        return -1;
    Entry e{scaled(image, l->cx, l->cy), id, {image.width, image.height}};
    if (index == -1) {
        l->images.push_back(std::move(e));
        return static_cast<int>(l->images.size()) - 1;
    }
    l->images[static_cast<std::size_t>(index)] = std::move(e);
    return index;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style)
{
    (void)style;
    const ImageList* l = findList(list);
    if (l == nullptr || index < 0 || index >= static_cast<int>(l->images.size()))
        return FALSE;
    const Entry& e = l->images[static_cast<std::size_t>(index)];
    DrawOp op;
    op.kind = DrawKind::Image;
    // The area is the list's image size, not the icon's own: x = 10 in a list 16 wide ends at 26.
    op.rect = {x, y, x + l->cx, y + l->cy};
    op.clip = op.rect;
    op.image = index;
    op.iconId = e.iconId;
    op.iconSize = e.iconSize;
    return recordDrawing(dc, std::move(op)) ? TRUE : FALSE;
}
