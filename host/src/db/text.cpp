// Single- and multi-line texts and the text box model.
#include "arx/dbents.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "base/textfold.h"
#include "entgeom.h"
#include "internal.h"

// Implements single- and multi-line text entities and estimates their extents without any font,
// from fixed character advances. Both kinds reduce their text to a width and a height, place that
// box relative to an anchor point according to the alignment, and turn it into four world corners,
// from which the extents are built. Multi-line text first strips its format codes and wraps the
// result into lines. Transforms rebuild height, rotation and normal from the transformed text
// directions, so the box follows the entity.
ARX_DEFINE_MEMBERS(AcDbText, AcDbEntity, L"TEXT")
ARX_DEFINE_MEMBERS(AcDbMText, AcDbEntity, L"MTEXT")

namespace {
// Advance of a character that is not full width, relative to a full-width one.
constexpr double kNarrowAdvance = 0.6;
// Distance between multi-line text baselines, relative to the text height.
constexpr double kLineSpacing = 5.0 / 3.0;
} // namespace

namespace arx {

// Two full-width and three narrow characters make 2 + 3 * 0.6 = 3.8 units; at height 2.5 and width
// factor 1 the text is 9.5 wide.
double textWidth(std::wstring_view text, double height, double widthFactor)
{
    double units = 0.0;
    for (wchar_t c : text)
        units += isFullWidthChar(c) ? 1.0 : kNarrowAdvance;
    return units * height * widthFactor;
}

} // namespace arx

namespace {

// World corners of the box [x0, x0 + w] x [y0, y0 + h] in the text's own
// frame at `anchor`, turned by `rotation` in the plane of `normal`.
void boxCorners(const AcGePoint3d& anchor, const AcGeVector3d& normal, double rotation, double x0, double y0, double w,
                double h, AcGePoint3d corners[4])
{
    AcGeVector3d ax, ay, az;
    arx::planeAxes(normal, ax, ay, az);
    // dir runs along the baseline and up is dir turned a further quarter turn: at a rotation of 90
    // degrees dir is ay and up is -ax.
    AcGeVector3d dir = ax * std::cos(rotation) + ay * std::sin(rotation);
    AcGeVector3d up = ay * std::cos(rotation) - ax * std::sin(rotation);
    // The corners go round the box: lower left, lower right, upper right, upper left as seen in
    // the text's own frame.
    corners[0] = anchor + dir * x0 + up * y0;
    corners[1] = anchor + dir * (x0 + w) + up * y0;
    corners[2] = anchor + dir * (x0 + w) + up * (y0 + h);
    corners[3] = anchor + dir * x0 + up * (y0 + h);
}

} // namespace

// ---- single-line text -----------------------------------------------------

AcDbText::Chars& AcDbText::Chars::operator=(const Chars& other)
{
    if (this != &other)
        assign(other.c_str());
    return *this;
}

void AcDbText::Chars::release()
{
    // The last element tells the two forms apart: nonzero means that m_room holds a pointer to a
    // heap string, zero that it holds the characters themselves.
    if (m_room[kInline])
        delete[] heap();
    // Leaves an empty inline string, so a second release() frees nothing.
    m_room[0] = m_room[kInline] = 0;
}

void AcDbText::Chars::assign(const ACHAR* text)
{
    if (!text)
        text = L"";
    // Copied before the old string goes: text may point into it.
    const std::size_t n = std::wcslen(text);
    // A string of exactly kInline characters still fits: its terminator falls on m_room[kInline],
    // and that zero is at the same time the mark of the inline form.
    if (n > kInline) {
        // Allocated before release(), so that if new throws, the old string is still whole.
        ACHAR* p = new ACHAR[n + 1];
        std::wmemcpy(p, text, n + 1);
        release();
        // The pointer's bytes are copied into the character array, whose type and alignment are
        // not those of a pointer. The mark is set after release(), which clears it.
        std::memcpy(m_room, &p, sizeof p);
        m_room[kInline] = 1;
        return;
    }
    // Goes through a local copy because release() frees the heap string or clears the start of
    // m_room, and text may lie in either.
    ACHAR copy[kInline + 1];
    std::wmemcpy(copy, text, n + 1);
    release();
    std::wmemcpy(m_room, copy, n + 1);
}

// A height that is zero, negative or NaN becomes 2.5, in keeping with setHeight(), which accepts
// only positive ones. The alignment point starts on the position.
AcDbText::AcDbText(const AcGePoint3d& position, const ACHAR* text, AcDbObjectId, double height, double rotation)
    : m_text(text), m_position(position), m_alignment(position), m_height(height > 0.0 ? height : 2.5),
      m_rotation(rotation)
{}

Acad::ErrorStatus AcDbText::setPosition(const AcGePoint3d& value) { return arx::setMember(this, m_position, value); }
Acad::ErrorStatus AcDbText::setAlignmentPoint(const AcGePoint3d& value)
{
    return arx::setMember(this, m_alignment, value);
}
Acad::ErrorStatus AcDbText::setRotation(double value) { return arx::setMember(this, m_rotation, value); }
// Oblique angle, thickness and normal are kept together in m_rare and not as plain members, so
// they go through setters of their own.
Acad::ErrorStatus AcDbText::setOblique(double value) { return arx::setSeldomOblique(this, m_rare, value); }
Acad::ErrorStatus AcDbText::setThickness(double value) { return arx::setSeldomThickness(this, m_rare, value); }
Acad::ErrorStatus AcDbMText::setLocation(const AcGePoint3d& value) { return arx::setMember(this, m_location, value); }
Acad::ErrorStatus AcDbMText::setRotation(double value) { return arx::setMember(this, m_rotation, value); }

Acad::ErrorStatus AcDbText::setTextString(const ACHAR* text)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    // A null text is stored as an empty one, and the text may be this object's own string:
    // assign() allows for both.
    m_text.assign(text);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setHeight(double h) { return arx::setMember(this, m_height, h, h > 0.0); }

Acad::ErrorStatus AcDbText::setWidthFactor(double factor)
{
    return arx::setMember(this, m_widthFactor, factor, factor > 0.0);
}

Acad::ErrorStatus AcDbText::setHorizontalMode(AcDb::TextHorzMode mode)
{
    // The range is tested on the mode itself, not on the stored byte: a value of 256 would become
    // 0 in the cast and pass for a valid mode.
    return arx::setMember(this, m_horz, static_cast<std::uint8_t>(mode),
                          !(mode < AcDb::kTextLeft || mode > AcDb::kTextFit));
}

Acad::ErrorStatus AcDbText::setVerticalMode(AcDb::TextVertMode mode)
{
    return arx::setMember(this, m_vert, static_cast<std::uint8_t>(mode),
                          !(mode < AcDb::kTextBase || mode > AcDb::kTextTop));
}

Acad::ErrorStatus AcDbText::setNormal(const AcGeVector3d& n) { return arx::setSeldomNormal(this, m_rare, n); }

Acad::ErrorStatus AcDbText::setTextStyleName(const ACHAR* name)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (!name || !*name)
        return Acad::eInvalidInput;
    // A null m_style stands for "Standard". The comparison is exact, so another spelling such as
    // "STANDARD" is kept as a name.
    m_style = std::wcscmp(name, L"Standard") == 0 ? nullptr : arx::keptName(name);
    return Acad::eOk;
}

// Decides which point places the text: left on the baseline uses m_position, while other
// alignments start from m_alignment.
bool AcDbText::isDefaultAlignment() const { return m_horz == AcDb::kTextLeft && m_vert == AcDb::kTextBase; }

Acad::ErrorStatus AcDbText::getBoundingPoints(AcGePoint3d corners[4]) const
{
    double h = m_height;
    // With "ABCD" at height 2 and width factor 1, w is 4 * 0.6 * 2 = 4.8. Aligned right and top,
    // the box starts at x0 = -4.8 and y0 = -2, so it lies wholly to the left of and below the
    // alignment point.
    double w = arx::textWidth(m_text.c_str(), h, m_widthFactor);
    AcGePoint3d anchor = isDefaultAlignment() ? m_position : m_alignment;
    double rotation = m_rotation;
    double x0 = 0.0;
    double y0 = 0.0;
    switch (horizontalMode()) {
    case AcDb::kTextLeft: x0 = 0.0; break;
    case AcDb::kTextCenter: x0 = -0.5 * w; break;
    case AcDb::kTextRight: x0 = -w; break;
    case AcDb::kTextMid: x0 = -0.5 * w; break;
    case AcDb::kTextAlign:
    case AcDb::kTextFit: {
        // The text fills the baseline from position to alignment point.
        AcGeVector3d base = m_alignment - m_position;
        // Both points define the baseline here, so the anchor goes back to the position, and the
        // width and rotation come from the line between them. When the points coincide there is no
        // direction, and the measured width and own rotation stay.
        anchor = m_position;
        if (!base.isZeroLength()) {
            w = base.length();
            rotation = arx::angleInPlane(normal(), base);
        }
        break;
    }
    }
    switch (verticalMode()) {
    case AcDb::kTextBase:
    case AcDb::kTextBottom: y0 = 0.0; break;
    case AcDb::kTextVertMid: y0 = -0.5 * h; break;
    case AcDb::kTextTop: y0 = -h; break;
    }
    // Middle (horizontal mode 4) centres the box on the point both ways.
    if (m_horz == AcDb::kTextMid)
        y0 = -0.5 * h;
    // The anchor, width and rotation may have been replaced above, so the corners are worked out
    // only now.
    boxCorners(anchor, normal(), rotation, x0, y0, w, h, corners);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbText::getGeomExtents(AcDbExtents& extents) const
{
    AcGePoint3d corners[4];
    if (const Acad::ErrorStatus es = getBoundingPoints(corners); es != Acad::eOk)
        return es;
    // Starts from empty extents, so whatever the caller passed in is dropped. All four corners are
    // added because any of them can be the outermost once the text is turned.
    extents = AcDbExtents();
    for (const AcGePoint3d& p : corners)
        extents.addPoint(p);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbText::transformBy(const AcGeMatrix3d& xform)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (xform.isSingular())
        return Acad::eInvalidInput;
    AcGeVector3d ax, ay, az;
    const AcGeVector3d normal = m_rare.normal();
    arx::planeAxes(normal, ax, ay, az);
    // The baseline and up directions are transformed as vectors; their new lengths give the scale
    // along and across the text.
    AcGeVector3d dir = ax * std::cos(m_rotation) + ay * std::sin(m_rotation);
    AcGeVector3d up = ay * std::cos(m_rotation) - ax * std::sin(m_rotation);
    AcGeVector3d newDir = xform * dir;
    AcGeVector3d newUp = xform * up;
    AcGeVector3d n = arx::transformNormal(xform, normal);
    // The last way out with an error: nothing has been changed up to here, so a refused transform
    // leaves the text as it was.
    if (n.isZeroLength() || newDir.isZeroLength())
        return Acad::eInvalidInput;
    m_position.transformBy(xform);
    m_alignment.transformBy(xform);
    m_height *= newUp.length();
    // Under a scale of 3 along the text and 2 across it, a height of 2.5 becomes 5 and a width
    // factor of 1 becomes 1.5. The width then grows by 2 * 1.5 = 3, as it should.
    m_widthFactor *= newDir.length() / newUp.length();
    m_rare.setNormal(n);
    // The angle is measured in the plane of the new normal, whose axes may differ from the old
    // ones, so the old rotation cannot simply be carried over.
    m_rotation = arx::angleInPlane(n, newDir);
    return Acad::eOk;
}

// ---- multi-line text ------------------------------------------------------

Acad::ErrorStatus AcDbMText::setContents(const ACHAR* text)
{
    return arx::setMember(this, m_contents, text ? text : L"");
}

Acad::ErrorStatus AcDbMText::setTextHeight(double h) { return arx::setMember(this, m_height, h, h > 0.0); }

// Zero is allowed and means no wrapping: layoutLines() breaks lines only for a width above zero.
Acad::ErrorStatus AcDbMText::setWidth(double w) { return arx::setMember(this, m_width, w, w >= 0.0); }

Acad::ErrorStatus AcDbMText::setAttachment(AttachmentPoint a)
{
    return arx::setMember(this, m_attachment, a, !(a < kTopLeft || a > kBottomRight));
}

Acad::ErrorStatus AcDbMText::setNormal(const AcGeVector3d& n)
{
    // Stored at unit length; a zero vector has no direction and fails the condition.
    return arx::setMember(this, m_normal, n.normal(), !n.isZeroLength());
}

Acad::ErrorStatus AcDbMText::setTextStyleName(const ACHAR* name)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (!name || !*name)
        return Acad::eInvalidInput;
    // Here an empty m_style stands for "Standard", where AcDbText uses a null pointer.
    if (std::wcscmp(name, L"Standard") == 0)
        m_style.clear();
    else
        m_style = name;
    return Acad::eOk;
}

// Reduces the contents to the characters that are measured. "{\fArial;Wall}\PA" gives "Wall", a
// line break and "A": the braces and the font code vanish and \P becomes the break.
std::wstring AcDbMText::text() const
{
    std::wstring out;
    const std::wstring& s = m_contents;
    for (std::size_t i = 0; i < s.size(); ++i) {
        wchar_t c = s[i];
        if (c == L'{' || c == L'}')
            continue;
        // A backslash that ends the string has no code after it and is kept as a character.
        if (c != L'\\' || i + 1 >= s.size()) {
            out += c;
            continue;
        }
        wchar_t code = s[++i];
        switch (code) {
        case L'P':
        case L'X': out += L'\n'; break;
        case L'\\':
        case L'{':
        case L'}': out += code; break;
        case L'~': out += L' '; break;
        // These codes take no argument. They need cases of their own, because the default would
        // skip all text up to the next ';'.
        case L'L':
        case L'l':
        case L'O':
        case L'o':
        case L'K':
        case L'k': break;
        case L'S': {
            // Stacked text "\Sa^b;": measured as "a/b".
            std::size_t end = s.find(L';', i + 1);
            std::wstring part = s.substr(i + 1, end == std::wstring::npos ? std::wstring::npos : end - i - 1);
            std::replace(part.begin(), part.end(), L'^', L'/');
            std::replace(part.begin(), part.end(), L'#', L'/');
            out += part;
            // Without a closing ';' the rest of the string has been taken as the stacked text, so
            // the loop ends here.
            i = end == std::wstring::npos ? s.size() : end;
            break;
        }
        default: {
            // Codes with an argument up to ';' (\f, \H, \W, \Q, \T, \A, \C, \p).
            std::size_t end = s.find(L';', i + 1);
            // Ends on the ';', which the loop's own increment then passes. When there is none, the
            // rest of the string is dropped.
            i = end == std::wstring::npos ? s.size() : end;
            break;
        }
        }
    }
    return out;
}

// Gives at least one line, an empty one for empty contents; actualHeight() relies on this. Each
// '\n' ends a paragraph, and each paragraph is wrapped on its own.
std::vector<std::wstring> AcDbMText::layoutLines() const
{
    std::vector<std::wstring> lines;
    std::wstring plain = text();
    std::size_t start = 0;
    while (true) {
        std::size_t nl = plain.find(L'\n', start);
        std::wstring para = plain.substr(start, nl == std::wstring::npos ? std::wstring::npos : nl - start);
        // Wrap at the reference width: break after the last space that fits,
        // or before the character that overflows when there is none.
        while (m_width > 0.0 && arx::textWidth(para, m_height, 1.0) > m_width && para.size() > 1) {
            // Starting at 1 means that a line takes at least one character, so the wrapping ends
            // even when the width is less than a single character.
            std::size_t fit = 1;
            while (fit < para.size() && arx::textWidth(para.substr(0, fit + 1), m_height, 1.0) <= m_width)
                ++fit;
            // At height 1 and width 5, "ABCD EFGHIJ" has fit = 8 (4.8 wide); the last space up to
            // there is at 4, giving "ABCD" and "EFGHIJ". The search includes the character just
            // after the fit, so a space there keeps the whole fitting part on one line.
            std::size_t space = para.rfind(L' ', fit);
            std::size_t cut = (space != std::wstring::npos && space > 0) ? space : fit;
            lines.push_back(para.substr(0, cut));
            // The spaces at the break belong to neither line, so they add nothing to the measured
            // widths.
            std::size_t next = cut;
            while (next < para.size() && para[next] == L' ')
                ++next;
            para = para.substr(next);
        }
        lines.push_back(para);
        if (nl == std::wstring::npos)
            break;
        start = nl + 1;
    }
    return lines;
}

// The width of the widest line as laid out, which may be well below the reference width m_width.
double AcDbMText::actualWidth() const
{
    double w = 0.0;
    for (const std::wstring& line : layoutLines())
        w = std::max(w, arx::textWidth(line, m_height, 1.0));
    return w;
}

double AcDbMText::actualHeight() const
{
    std::size_t n = layoutLines().size();
    // Three lines of height 3 measure 3 + 2 * 3 * 5/3 = 13. The count is unsigned, so n - 1 needs
    // the one line that layoutLines() gives at the least.
    return m_height + static_cast<double>(n - 1) * m_height * kLineSpacing;
}

Acad::ErrorStatus AcDbMText::getBoundingPoints(AcGePoint3d corners[4]) const
{
    double w = actualWidth();
    double h = actualHeight();
    int col = (m_attachment - 1) % 3; // 0 left, 1 centre, 2 right
    int row = (m_attachment - 1) / 3; // 0 top, 1 middle, 2 bottom
    // The offsets put the attachment point on the anchor. Attachment 6 gives col 2 and row 1, so
    // the box lies to the left of the location and is centred on it in height.
    double x0 = col == 0 ? 0.0 : (col == 1 ? -0.5 * w : -w);
    double y0 = row == 0 ? -h : (row == 1 ? -0.5 * h : 0.0);
    boxCorners(m_location, m_normal, m_rotation, x0, y0, w, h, corners);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::getGeomExtents(AcDbExtents& extents) const
{
    AcGePoint3d corners[4];
    if (const Acad::ErrorStatus es = getBoundingPoints(corners); es != Acad::eOk)
        return es;
    extents = AcDbExtents();
    for (const AcGePoint3d& p : corners)
        extents.addPoint(p);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::transformBy(const AcGeMatrix3d& xform)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    // There is one height and no width factor to take up different scales along and across the
    // text, so only uniform scaling is accepted.
    if (!xform.isUniScaledOrtho())
        return Acad::eCannotScaleNonUniformly;
    AcGeVector3d ax, ay, az;
    arx::planeAxes(m_normal, ax, ay, az);
    // Taken with the old normal and rotation, so it must come before both are replaced below.
    AcGeVector3d dir = xform * (ax * std::cos(m_rotation) + ay * std::sin(m_rotation));
    double s = arx::uniformScale(xform);
    m_location.transformBy(xform);
    m_normal = arx::transformNormal(xform, m_normal);
    m_height *= s;
    // The reference width scales along with the height, which keeps the line breaks where they
    // were.
    m_width *= s;
    m_rotation = arx::angleInPlane(m_normal, dir);
    return Acad::eOk;
}
