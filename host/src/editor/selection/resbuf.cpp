// Result buffers: allocation, release and acutBuildList.
//
// Which C type a group code carries follows the DXF reference's ranges; only
// the ranges a filter or a point list can use are known here, the rest make
// acutBuildList answer null.
#include "arx/resbuf.h"

#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <new>

#include "resbuftypes.h"

namespace arx::selection {

// Decides which member of resval a type uses. acutBuildList relies on it to read the right
// argument and acutRelRb to know what to free, so a change to a range affects both. Codes between
// the ranges, such as 80 to 89, fall through to Unknown.
ValueKind valueKindOf(int type)
{
    switch (type) {
    case RTNONE:
    case RTLB:
    case RTLE:
    case RTDOTE:
    case RTNIL:
    case RTT:
    case RTVOID: return ValueKind::None;
    case RTREAL:
    case RTANG:
    case RTORINT: return ValueKind::Real;
    case RTPOINT:
    case RT3DPOINT: return ValueKind::Point;
    case RTSHORT: return ValueKind::Short;
    case RTLONG: return ValueKind::Long;
    case RTSTR: return ValueKind::String;
    case RTENAME:
    case RTPICKS: return ValueKind::Name;
    default: break;
    }
    if (type == -1 || type == -2 || type == -5)
        return ValueKind::Name;
    if (type == -3)
        return ValueKind::None;
    if (type == -4)
        return ValueKind::String;
    if (type >= 0 && type <= 9)
        return ValueKind::String;
    if (type >= 10 && type <= 39)
        return ValueKind::Point;
    if (type >= 40 && type <= 59)
        return ValueKind::Real;
    if (type >= 60 && type <= 79)
        return ValueKind::Short;
    if (type >= 90 && type <= 99)
        return ValueKind::Long;
    if (type >= 100 && type <= 109)
        return ValueKind::String;
    if (type >= 110 && type <= 119)
        return ValueKind::Point;
    if (type >= 140 && type <= 149)
        return ValueKind::Real;
    if (type >= 170 && type <= 179)
        return ValueKind::Short;
    if (type >= 210 && type <= 219)
        return ValueKind::Point;
    if (type >= 270 && type <= 299)
        return ValueKind::Short;
    if (type >= 300 && type <= 309)
        return ValueKind::String;
    if (type >= 370 && type <= 389)
        return ValueKind::Short;
    if (type >= 390 && type <= 399)
        return ValueKind::String;
    if (type >= 400 && type <= 409)
        return ValueKind::Short;
    if (type >= 410 && type <= 419)
        return ValueKind::String;
    if (type >= 420 && type <= 429)
        return ValueKind::Long;
    if (type >= 430 && type <= 439)
        return ValueKind::String;
    if (type >= 440 && type <= 459)
        return ValueKind::Long;
    if (type >= 460 && type <= 469)
        return ValueKind::Real;
    if (type >= 470 && type <= 481)
        return ValueKind::String;
    if (type == 999)
        return ValueKind::String;
    if (type >= 1000 && type <= 1009)
        return ValueKind::String;
    if (type >= 1010 && type <= 1039)
        return ValueKind::Point;
    if (type >= 1040 && type <= 1059)
        return ValueKind::Real;
    if (type >= 1060 && type <= 1070)
        return ValueKind::Short;
    // Split off from the short range that ends at 1070, because this code carries a 32-bit value.
    if (type == 1071)
        return ValueKind::Long;
    return ValueKind::Unknown;
}

} // namespace arx::selection

using arx::selection::ValueKind;
using arx::selection::valueKindOf;

// Zeroing leaves rbnext null and the value empty, so a fresh buffer can be linked or released at
// once, before a value is stored. Returns null when memory runs out; the type is narrowed to
// short.
resbuf* acutNewRb(int type)
{
    auto* rb = new (std::nothrow) resbuf;
    if (rb == nullptr)
        return nullptr;
    std::memset(rb, 0, sizeof *rb);
    rb->restype = static_cast<short>(type);
    return rb;
}

// Releases the whole chain from rb onward, not just one buffer, so a buffer to be kept must be
// unlinked first. Null is accepted. Strings are freed with delete[], so they must come from
// acutNewString or a matching new[].
int acutRelRb(resbuf* rb)
{
    while (rb != nullptr) {
        // Read before the delete, since rb's link is gone afterwards.
        resbuf* next = rb->rbnext;
        ValueKind kind = valueKindOf(rb->restype);
        if (kind == ValueKind::String) {
            delete[] rb->resval.rstring;
        } else if ((rb->restype >= 310 && rb->restype <= 319) || rb->restype == 1004) {
            delete[] rb->resval.rbinary.buf;
        }
        delete rb;
        rb = next;
    }
    return RTNORM;
}

// The caller owns the copy and frees it with delete[], or hands it to a resbuf that acutRelRb will
// free. A null result means either null input or no memory.
wchar_t* acutNewString(const wchar_t* text)
{
    if (text == nullptr)
        return nullptr;
    std::size_t n = std::wcslen(text);
    auto* copy = new (std::nothrow) wchar_t[n + 1];
    if (copy == nullptr)
        return nullptr;
    // The extra character copies the terminating zero too.
    std::wmemcpy(copy, text, n + 1);
    return copy;
}

// Reads pairs of a type and its value until a type of 0; kinds of None take no value. Arguments
// must match the kind exactly, as nothing checks them: a real must be written 5.0, not 5. Example:
// RTDXF0, L"LINE", 8, L"0", 0 gives two buffers, with types 0 and 8. The caller releases the list.
// Null means failure, or a list whose first type is 0.
resbuf* acutBuildList(int type, ...)
{
    std::va_list args;
    va_start(args, type);
    resbuf* head = nullptr;
    // Points at the link to fill next, first head and then the last buffer's rbnext, so the first
    // buffer needs no special case.
    resbuf** tail = &head;
    bool ok = true;
    for (; type != 0; type = va_arg(args, int)) {
        // A plain 0 ends the argument list, so RTDXF0 stands in for group code 0 and is stored as
        // 0.
        int stored = type == RTDXF0 ? 0 : type;
        ValueKind kind = valueKindOf(stored);
        if (kind == ValueKind::Unknown) {
            ok = false;
            break;
        }
        resbuf* rb = acutNewRb(stored);
        if (rb == nullptr) {
            ok = false;
            break;
        }
        *tail = rb;
        // Linked before its value is read, so that a failure below still releases this buffer with
        // the rest.
        tail = &rb->rbnext;
        switch (kind) {
        case ValueKind::None: break;
        case ValueKind::Real: rb->resval.rreal = va_arg(args, double); break;
        case ValueKind::Short: rb->resval.rint = static_cast<short>(va_arg(args, int)); break;
        case ValueKind::Long: rb->resval.rlong = va_arg(args, std::int32_t); break;
        case ValueKind::String: {
            const wchar_t* text = va_arg(args, const wchar_t*);
            // Null text is stored as an empty string, so a null from acutNewString here can only
            // mean that memory ran out.
            rb->resval.rstring = acutNewString(text == nullptr ? L"" : text);
            if (rb->resval.rstring == nullptr)
                ok = false;
            break;
        }
        case ValueKind::Point: {
            const double* p = va_arg(args, const double*);
            if (p == nullptr) {
                ok = false;
                break;
            }
            rb->resval.rpoint[0] = p[0];
            rb->resval.rpoint[1] = p[1];
            // A 2-D point carries x and y only; reading a third word would
            // run past an ads_point2d.
            rb->resval.rpoint[2] = stored == RTPOINT ? 0.0 : p[2];
            break;
        }
        case ValueKind::Name: {
            const std::int64_t* name = va_arg(args, const std::int64_t*);
            if (name == nullptr) {
                ok = false;
                break;
            }
            rb->resval.rlname[0] = name[0];
            rb->resval.rlname[1] = name[1];
            break;
        }
        // Already refused before the buffer was made; the case only completes the switch.
        case ValueKind::Unknown: break;
        }
        // The breaks above leave only the switch, so the flag is what ends the loop; the arguments
        // after a failure are not read.
        if (!ok)
            break;
    }
    va_end(args);
    if (!ok) {
        acutRelRb(head);
        return nullptr;
    }
    return head;
}
