// Points, vectors and matrices.
#include "arx/ge.h"

#include <algorithm>
#include <cstring>
#include <numbers>

// Does the vector, point and matrix arithmetic for plane and space geometry. Matrices are indexed
// row first and act on column vectors, so the translation sits in the last column and A * B
// applies B before A. The setTo methods overwrite the whole matrix and return it, and the static
// factories run them on a fresh one. Degenerate input raises no error: a vector too short to
// normalize becomes zero, and a rotation without an axis or an inverse without a pivot becomes the
// identity.
AcGeTol AcGeContext::gTol;

const AcGeVector2d AcGeVector2d::kXAxis(1.0, 0.0);
const AcGeVector2d AcGeVector2d::kYAxis(0.0, 1.0);
const AcGePoint2d AcGePoint2d::kOrigin(0.0, 0.0);
// The identity of vector addition, hence the zero vector.
const AcGeVector3d AcGeVector3d::kIdentity(0.0, 0.0, 0.0);
const AcGeVector3d AcGeVector3d::kXAxis(1.0, 0.0, 0.0);
const AcGeVector3d AcGeVector3d::kYAxis(0.0, 1.0, 0.0);
const AcGeVector3d AcGeVector3d::kZAxis(0.0, 0.0, 1.0);
const AcGePoint3d AcGePoint3d::kOrigin(0.0, 0.0, 0.0);
const AcGeMatrix3d AcGeMatrix3d::kIdentity;

// ---- 2-D ------------------------------------------------------------------

AcGeVector2d AcGeVector2d::normal(const AcGeTol& tol) const
{
    double len = length();
    // A vector within the tolerance has no dependable direction; the zero result lets callers
    // detect that with isZeroLength().
    if (len <= tol.equalVector())
        return {0.0, 0.0};
    return {x / len, y / len};
}

double AcGeVector2d::angle() const
{
    double a = std::atan2(y, x);
    // atan2 gives -pi to pi; the lower half is moved up a full turn, so (0, -1) gives 3 pi / 2
    // rather than -pi / 2.
    if (a < 0.0)
        a += 2.0 * std::numbers::pi;
    return a;
}

bool AcGeVector2d::isEqualTo(const AcGeVector2d& v, const AcGeTol& tol) const
{
    return (*this - v).length() <= tol.equalVector();
}

// ---- 3-D vectors and points -----------------------------------------------

AcGeVector3d AcGeVector3d::normal(const AcGeTol& tol) const
{
    double len = length();
    if (len <= tol.equalVector())
        return {0.0, 0.0, 0.0};
    return {x / len, y / len, z / len};
}

// Changes the vector in place; one within the tolerance is overwritten with zero and its direction
// is lost.
AcGeVector3d& AcGeVector3d::normalize(const AcGeTol& tol)
{
    *this = normal(tol);
    return *this;
}

AcGeVector3d AcGeVector3d::perpVector() const
{
    // Cross with the axis least aligned with this vector.
    double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    // The least aligned axis keeps the cross product well away from zero: (0, 0, 5) is crossed
    // with x and gives (0, 5, 0). The result is not of unit length, and a zero vector gives zero.
    if (ax <= ay && ax <= az)
        return crossProduct(kXAxis);
    if (ay <= az)
        return crossProduct(kYAxis);
    return crossProduct(kZAxis);
}

double AcGeVector3d::angleTo(const AcGeVector3d& v) const
{
    // The cross product's length and the dot product carry the same factor of both lengths, so
    // neither vector need be a unit one. The result is unsigned, 0 to pi, and stays accurate near
    // both ends, where an arc cosine would not.
    return std::atan2(crossProduct(v).length(), dotProduct(v));
}

bool AcGeVector3d::isEqualTo(const AcGeVector3d& v, const AcGeTol& tol) const
{
    return (*this - v).length() <= tol.equalVector();
}

bool AcGeVector3d::isParallelTo(const AcGeVector3d& v, const AcGeTol& tol) const
{
    // With unit vectors the cross product's length is the sine of the angle, so the tolerance does
    // not depend on how long the inputs are. Opposite directions count as parallel; a zero vector
    // is parallel to nothing.
    AcGeVector3d a = normal(tol), b = v.normal(tol);
    if (a.isZeroLength(tol) || b.isZeroLength(tol))
        return false;
    return a.crossProduct(b).length() <= tol.equalVector();
}

AcGeVector3d& AcGeVector3d::transformBy(const AcGeMatrix3d& m)
{
    // The translation column is left out, since a direction does not move with the origin. The
    // sums go to locals because each row needs the old x, y and z.
    double nx = m.entry[0][0] * x + m.entry[0][1] * y + m.entry[0][2] * z;
    double ny = m.entry[1][0] * x + m.entry[1][1] * y + m.entry[1][2] * z;
    double nz = m.entry[2][0] * x + m.entry[2][1] * y + m.entry[2][2] * z;
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

AcGePoint3d& AcGePoint3d::transformBy(const AcGeMatrix3d& m)
{
    double nx = m.entry[0][0] * x + m.entry[0][1] * y + m.entry[0][2] * z + m.entry[0][3];
    double ny = m.entry[1][0] * x + m.entry[1][1] * y + m.entry[1][2] * z + m.entry[1][3];
    double nz = m.entry[2][0] * x + m.entry[2][1] * y + m.entry[2][2] * z + m.entry[2][3];
    double w = m.entry[3][0] * x + m.entry[3][1] * y + m.entry[3][2] * z + m.entry[3][3];
    // With a bottom row of 0 0 0 1, w is 1 and no division is needed. Only a projective matrix
    // gives another value; at w = 0 the coordinates stay undivided.
    if (w != 1.0 && w != 0.0) {
        nx /= w;
        ny /= w;
        nz /= w;
    }
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

// ---- matrices -------------------------------------------------------------

AcGeMatrix3d::AcGeMatrix3d() { setToIdentity(); }

AcGeMatrix3d& AcGeMatrix3d::setToIdentity()
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            entry[r][c] = (r == c) ? 1.0 : 0.0;
    return *this;
}

AcGeMatrix3d& AcGeMatrix3d::setToTranslation(const AcGeVector3d& v)
{
    // Clears whatever rotation or scale the matrix held, so the result is the translation alone.
    setToIdentity();
    entry[0][3] = v.x;
    entry[1][3] = v.y;
    entry[2][3] = v.z;
    return *this;
}

AcGeMatrix3d& AcGeMatrix3d::setToRotation(double angle, const AcGeVector3d& axis, const AcGePoint3d& center)
{
    setToIdentity();
    AcGeVector3d u = axis.normal();
    // Without an axis there is no rotation to build, and the matrix stays the identity set above.
    if (u.isZeroLength())
        return *this;
    double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    // Rodrigues' formula for a unit axis u, counter-clockwise seen from the tip of u. About z by
    // 90 degrees c is 0 and s is 1, so the first column is (0, 1, 0): x turns into y.
    double R[3][3] = {
        {t * u.x * u.x + c, t * u.x * u.y - s * u.z, t * u.x * u.z + s * u.y},
        {t * u.x * u.y + s * u.z, t * u.y * u.y + c, t * u.y * u.z - s * u.x},
        {t * u.x * u.z - s * u.y, t * u.y * u.z + s * u.x, t * u.z * u.z + c},
    };
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            entry[r][k] = R[r][k];
    // p' = R (p - c) + c
    const double cc[3] = {center.x, center.y, center.z};
    // The translation c - R c keeps the centre in place. For 90 degrees about z at (1, 0, 0) it is
    // (1, -1, 0): the centre turns to (0, 1, 0) and is moved back to (1, 0, 0).
    for (int r = 0; r < 3; ++r)
        entry[r][3] = cc[r] - (R[r][0] * cc[0] + R[r][1] * cc[1] + R[r][2] * cc[2]);
    return *this;
}

AcGeMatrix3d& AcGeMatrix3d::setToScaling(double scale, const AcGePoint3d& center)
{
    return setToScaling(AcGeScale3d(scale), center);
}

AcGeMatrix3d& AcGeMatrix3d::setToScaling(const AcGeScale3d& scale, const AcGePoint3d& center)
{
    setToIdentity();
    entry[0][0] = scale.sx;
    entry[1][1] = scale.sy;
    entry[2][2] = scale.sz;
    // From p' = s (p - c) + c: a factor of 2 about x = 3 gives 2x - 3, which leaves 3 where it is.
    entry[0][3] = center.x * (1.0 - scale.sx);
    entry[1][3] = center.y * (1.0 - scale.sy);
    entry[2][3] = center.z * (1.0 - scale.sz);
    return *this;
}

AcGeMatrix3d& AcGeMatrix3d::setToPlaneToWorld(const AcGeVector3d& normal)
{
    // The plan view's plane, by far the most common: the rule below gives
    // exactly the identity for it.
    if (normal.x == 0.0 && normal.y == 0.0 && normal.z > 0.0)
        return setToIdentity();
    AcGeVector3d n = normal.normal();
    if (n.isZeroLength())
        return setToIdentity();
    // The DXF arbitrary-axis rule: near the world z axis the x axis comes
    // from world y x N, elsewhere from world z x N.
    constexpr double limit = 1.0 / 64.0;
    // World z x N shrinks to nothing as N nears the z axis, hence the switch to world y. N = (1,
    // 0, 0) gives the x axis (0, 1, 0) and the y axis (0, 0, 1); N = (0, 0, -1) gives (-1, 0, 0)
    // and (0, 1, 0).
    AcGeVector3d ax = (std::fabs(n.x) < limit && std::fabs(n.y) < limit) ? AcGeVector3d::kYAxis.crossProduct(n)
                                                                         : AcGeVector3d::kZAxis.crossProduct(n);
    // The cross product is only as long as the sine of the angle between its factors, so it must
    // be brought to unit length.
    ax.normalize();
    AcGeVector3d ay = n.crossProduct(ax).normal();
    return setCoordSystem(AcGePoint3d::kOrigin, ax, ay, n);
}

// Column c receives the image of unit axis c. The axes are stored as given, neither normalized nor
// checked, so the result is a rigid motion only if they are unit vectors at right angles.
AcGeMatrix3d& AcGeMatrix3d::setCoordSystem(const AcGePoint3d& origin, const AcGeVector3d& xAxis,
                                           const AcGeVector3d& yAxis, const AcGeVector3d& zAxis)
{
    setToIdentity();
    const AcGeVector3d* axes[3] = {&xAxis, &yAxis, &zAxis};
    for (int c = 0; c < 3; ++c) {
        entry[0][c] = axes[c]->x;
        entry[1][c] = axes[c]->y;
        entry[2][c] = axes[c]->z;
    }
    entry[0][3] = origin.x;
    entry[1][3] = origin.y;
    entry[2][3] = origin.z;
    return *this;
}

void AcGeMatrix3d::getCoordSystem(AcGePoint3d& origin, AcGeVector3d& xAxis, AcGeVector3d& yAxis,
                                  AcGeVector3d& zAxis) const
{
    xAxis = {entry[0][0], entry[1][0], entry[2][0]};
    yAxis = {entry[0][1], entry[1][1], entry[2][1]};
    zAxis = {entry[0][2], entry[1][2], entry[2][2]};
    origin = {entry[0][3], entry[1][3], entry[2][3]};
}

AcGeMatrix3d AcGeMatrix3d::translation(const AcGeVector3d& v) { return AcGeMatrix3d().setToTranslation(v); }

AcGeMatrix3d AcGeMatrix3d::rotation(double angle, const AcGeVector3d& axis, const AcGePoint3d& center)
{
    return AcGeMatrix3d().setToRotation(angle, axis, center);
}

AcGeMatrix3d AcGeMatrix3d::scaling(double scale, const AcGePoint3d& center)
{
    return AcGeMatrix3d().setToScaling(scale, center);
}

AcGeMatrix3d AcGeMatrix3d::scaling(const AcGeScale3d& scale, const AcGePoint3d& center)
{
    return AcGeMatrix3d().setToScaling(scale, center);
}

AcGeMatrix3d AcGeMatrix3d::planeToWorld(const AcGeVector3d& normal) { return AcGeMatrix3d().setToPlaneToWorld(normal); }

AcGeMatrix3d AcGeMatrix3d::worldToPlane(const AcGeVector3d& normal)
{
    // The plane-to-world matrix is a rotation: its inverse is its transpose.
    return planeToWorld(normal).transpose();
}

AcGeMatrix3d AcGeMatrix3d::operator*(const AcGeMatrix3d& m) const
{
    // The product is built apart from both operands, which lets the in-place forms below pass
    // *this as either one.
    AcGeMatrix3d r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += entry[i][k] * m.entry[k][j];
            r.entry[i][j] = s;
        }
    return r;
}

AcGeMatrix3d& AcGeMatrix3d::operator*=(const AcGeMatrix3d& m)
{
    *this = *this * m;
    return *this;
}

// The new factor acts last: a point goes through the old matrix first, then through `left`.
AcGeMatrix3d& AcGeMatrix3d::preMultiplyBy(const AcGeMatrix3d& left)
{
    *this = left * *this;
    return *this;
}

// The new factor acts first: a point goes through `right`, then through the old matrix.
AcGeMatrix3d& AcGeMatrix3d::postMultiplyBy(const AcGeMatrix3d& right)
{
    *this = *this * right;
    return *this;
}

AcGeMatrix3d AcGeMatrix3d::inverse() const
{
    // Gauss-Jordan elimination with partial pivoting on [M | I].
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = entry[i][j];
            a[i][j + 4] = (i == j) ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        // Taking the largest entry left in the column limits rounding error and gets past a zero
        // on the diagonal: a matrix that swaps x and y starts with 0 there, yet has an inverse.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        // No usable pivot means the matrix is singular. The identity comes back with nothing to
        // mark it as a fallback, so a caller that must tell the cases apart has to test
        // beforehand.
        if (std::fabs(a[pivot][col]) < 1e-300)
            return AcGeMatrix3d();
        if (pivot != col)
            for (int j = 0; j < 8; ++j)
                std::swap(a[col][j], a[pivot][j]);
        // Copied first, because the loop overwrites a[col][col] with 1 on its way along the row.
        double p = a[col][col];
        for (int j = 0; j < 8; ++j)
            a[col][j] /= p;
        // Clears the column above the diagonal as well as below it, so no back substitution is
        // needed afterwards.
        for (int r = 0; r < 4; ++r) {
            if (r == col || a[r][col] == 0.0)
                continue;
            double f = a[r][col];
            for (int j = 0; j < 8; ++j)
                a[r][j] -= f * a[col][j];
        }
    }
    // The left half has been reduced to the identity, which leaves the inverse in the right half.
    AcGeMatrix3d inv;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            inv.entry[i][j] = a[i][j + 4];
    return inv;
}

AcGeMatrix3d& AcGeMatrix3d::invert()
{
    *this = inverse();
    return *this;
}

AcGeMatrix3d AcGeMatrix3d::transpose() const
{
    // All four rows take part, so a translation lands in the bottom row. The transpose is
    // therefore the inverse only for a rotation without translation.
    AcGeMatrix3d t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t.entry[i][j] = entry[j][i];
    return t;
}

double AcGeMatrix3d::det() const
{
    // Covers the upper left 3 x 3 part only; translation has no effect, and a negative value means
    // the transform mirrors.
    const auto& m = entry;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
           + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

bool AcGeMatrix3d::isSingular(const AcGeTol& tol) const
{
    // Relative to the columns' lengths, so that a transform that only scales
    // down a great deal (a block inserted at 1e-7) is not taken as flat: the
    // ratio is the volume of the unit cube's image over that of a box with
    // the same edges at right angles.
    double edges = 1.0;
    for (int k = 0; k < 3; ++k)
        edges *= AcGeVector3d(entry[0][k], entry[1][k], entry[2][k]).length();
    // At a uniform scale of 1e-7 both the determinant and the product of the lengths are about
    // 1e-21, a ratio of 1, so the matrix is not singular.
    return edges == 0.0 || std::fabs(det()) <= tol.equalVector() * edges;
}

// The tolerance argument is ignored in favour of a fixed relative one. The determinant's sign is
// not looked at, so a mirroring matrix passes too.
bool AcGeMatrix3d::isUniScaledOrtho(const AcGeTol&) const
{
    AcGeVector3d c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = {entry[0][k], entry[1][k], entry[2][k]};
    double s = c[0].length();
    if (s == 0.0)
        return false;
    // Relative tests: the columns must be equally long and at right angles.
    constexpr double rel = 1e-9;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(c[k].length() - s) > rel * s)
            return false;
    // Dot products grow with the square of the column length, so the limit must as well.
    double s2 = s * s;
    return std::fabs(c[0].dotProduct(c[1])) <= rel * s2 && std::fabs(c[0].dotProduct(c[2])) <= rel * s2
           && std::fabs(c[1].dotProduct(c[2])) <= rel * s2;
}

// The longest column decides: factors 1, 2 and 3 along the axes give 3. A length has no sign, so
// mirroring does not show in the result.
double AcGeMatrix3d::scale() const
{
    double s = 0.0;
    for (int k = 0; k < 3; ++k)
        s = std::max(s, AcGeVector3d(entry[0][k], entry[1][k], entry[2][k]).length());
    return s;
}

AcGeVector3d AcGeMatrix3d::translation() const { return {entry[0][3], entry[1][3], entry[2][3]}; }

// Compares entry by entry with one absolute tolerance, so the translation is held to the same
// limit as the rotation part.
bool AcGeMatrix3d::isEqualTo(const AcGeMatrix3d& m, const AcGeTol& tol) const
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::fabs(entry[i][j] - m.entry[i][j]) > tol.equalPoint())
                return false;
    return true;
}

// ---- distances ------------------------------------------------------------

double acutDistance(const ads_point p1, const ads_point p2)
{
    // Reads all three elements, so a point used in the plane needs its z set as well.
    double dx = p1[0] - p2[0], dy = p1[1] - p2[1], dz = p1[2] - p2[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double acutDistance(const AcGePoint3d& p1, const AcGePoint3d& p2) { return p1.distanceTo(p2); }
