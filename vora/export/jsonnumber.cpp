// JSON number texts with cJSON's rule.
//
// cJSON prints "%1.15g", reads it back, and prints "%1.17g" when the reading
// is off. For the coordinates of drawings (magnitudes between 1e-6 and 2^52)
// the same digits are worked out here exactly in 128-bit integers: the value
// is m * 2^-s, its P-digit rounding is round(m * 10^p / 2^s), and whether the
// 15-digit text reads back close enough is a comparison of integers too.
// Everything else, and the few values on an edge of those rules, goes
// through std::to_chars and a real reading back.
#include "export/jsonnumber.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <locale.h>

namespace {

// Where a number's text goes: a buffer with room for kJsonNumberMax bytes.
struct TextOut {
    char* at;
    void append(const char* text, size_t length)
    {
        std::memcpy(at, text, length);
        at += length;
    }
};

using u128 = unsigned __int128;

constexpr int kMaxPow = 22;

struct Powers {
    u128 value[kMaxPow + 1];
    constexpr Powers() : value()
    {
        value[0] = 1;
        for (int i = 1; i <= kMaxPow; ++i)
            value[i] = value[i - 1] * 10;
    }
};
constexpr Powers kPowers;

inline u128 pow10(int n) { return kPowers.value[n]; }

// cJSON's compare_double: equal within DBL_EPSILON of the larger magnitude.
bool closeEnough(double a, double b)
{
    const double larger = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
    return std::fabs(a - b) <= larger * DBL_EPSILON;
}

// Reads back a text made by to_chars. from_chars refuses what it cannot
// represent exactly as a normal number (a subnormal); sscanf, which cJSON
// uses, still gives the nearest value then, so strtod in the C locale does.
double readBack(const char* first, const char* last)
{
    double value = 0.0;
    if (std::from_chars(first, last, value).ec == std::errc())
        return value;
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string text(first, last);
    return strtod_l(text.c_str(), nullptr, cLocale);
}

// cJSON's rule through to_chars, whose precision forms write what printf's
// "%.*g" writes.
void appendSlow(TextOut& out, double value)
{
    char buffer[40];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15).ptr;
    if (!closeEnough(readBack(buffer, end), value))
        end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17).ptr;
    out.append(buffer, static_cast<size_t>(end - buffer));
}

// round(num / 2^s), ties to even (printf rounds exact ties so).
std::uint64_t roundShift(u128 num, int s)
{
    u128 q = num >> s;
    const u128 rem = num - (q << s);
    const u128 half = u128(1) << (s - 1);
    if (rem > half || (rem == half && (q & 1) != 0))
        ++q;
    return static_cast<std::uint64_t>(q);
}

// The P-digit rounding of m * 2^-s: digits N (exactly P of them) and the
// decimal exponent X of the first, as "%.{P}g" decides them. False when the
// numbers would not fit.
bool roundDigits(std::uint64_t m, int s, int precision, int estimate, std::uint64_t& digits, int& exponent)
{
    const std::uint64_t low = static_cast<std::uint64_t>(pow10(precision - 1));
    const std::uint64_t high = low * 10;
    int x = estimate;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int p = precision - 1 - x;
        if (p < 0 || p > kMaxPow)
            return false;
        const std::uint64_t n = roundShift(static_cast<u128>(m) * pow10(p), s);
        if (n < low) {
            --x;
        } else if (n > high) {
            ++x;
        } else if (n == high) {
            digits = low; // rounding carried into a new digit
            exponent = x + 1;
            return true;
        } else {
            digits = n;
            exponent = x;
            return true;
        }
    }
    return false;
}

// Writes P digits with exponent X the way "%.{P}g" does: trailing zeros
// dropped, style e below 1e-4 and from 10^P on, style f otherwise.
// Eight decimal digits of v < 10^8 as ASCII, the first in the lowest byte:
// v is split into halves of four digits, those into pairs and the pairs into
// digits, each step for all parts at once in one 64-bit word. The divisions
// are multiplications and shifts, exact for what they divide: by 10^4 below
// 10^8, by 100 below 10^4 and by 10 below 100.
std::uint64_t eightDigits(std::uint32_t v)
{
    const std::uint64_t high = (static_cast<std::uint64_t>(v) * 109951163) >> 40;
    const std::uint64_t four = high | ((v - high * 10000) << 32);
    const std::uint64_t hundreds = ((four * 10486) >> 20) & 0x0000007F0000007FULL;
    const std::uint64_t two = hundreds | ((four - 100 * hundreds) << 16);
    const std::uint64_t tens = ((two * 103) >> 10) & 0x000F000F000F000FULL;
    const std::uint64_t one = tens | ((two - 10 * tens) << 8);
    return one | 0x3030303030303030ULL;
}

// How many of the eight digits of a word from eightDigits are trailing zeros.
int trailingZeros(std::uint64_t word)
{
    const std::uint64_t values = word ^ 0x3030303030303030ULL;
    return values == 0 ? 8 : __builtin_clzll(values) / 8;
}

// Writes P digits with exponent X the way "%.{P}g" does: trailing zeros
// dropped, style e below 1e-4 and from 10^P on, style f otherwise. P is 15
// or 17.
void appendGeneral(TextOut& out, bool negative, std::uint64_t digits, int exponent, int precision)
{
    // The last sixteen digits as two words of eight; 17 digits have one
    // more before them, 15 digits lack the first of the sixteen (a zero).
    char words[48];
    const std::uint64_t low = eightDigits(static_cast<std::uint32_t>(digits % 100000000));
    const std::uint64_t rest = digits / 100000000;
    const std::uint64_t middle = eightDigits(static_cast<std::uint32_t>(rest % 100000000));
    words[0] = static_cast<char>('0' + rest / 100000000);
    std::memcpy(words + 1, &middle, 8);
    std::memcpy(words + 9, &low, 8);
    const char* text = precision == 17 ? words : words + 2;
    int zeros = trailingZeros(low);
    if (zeros == 8)
        zeros += trailingZeros(middle);
    int length = precision - zeros;
    if (length < 1)
        length = 1;
    char buffer[48];
    char* at = buffer;
    if (negative)
        *at++ = '-';
    if (exponent < -4 || exponent >= precision) {
        *at++ = text[0];
        if (length > 1) {
            *at++ = '.';
            std::memcpy(at, text + 1, static_cast<size_t>(length - 1));
            at += length - 1;
        }
        *at++ = 'e';
        *at++ = exponent < 0 ? '-' : '+';
        const int e = exponent < 0 ? -exponent : exponent;
        if (e < 10)
            *at++ = '0';
        at = std::to_chars(at, buffer + sizeof buffer, e).ptr;
    } else if (exponent >= 0) {
        const int whole = exponent + 1;
        if (length <= whole) {
            std::memcpy(at, text, static_cast<size_t>(length));
            at += length;
            std::memset(at, '0', static_cast<size_t>(whole - length));
            at += whole - length;
        } else {
            // Copies of a fixed size: the bytes past the digits are written
            // over or left behind the end.
            std::memcpy(at, text, 24);
            at += whole;
            *at++ = '.';
            std::memcpy(at, text + whole, 24);
            at += length - whole;
        }
    } else {
        *at++ = '0';
        *at++ = '.';
        std::memset(at, '0', static_cast<size_t>(-exponent - 1));
        at += -exponent - 1;
        std::memcpy(at, text, static_cast<size_t>(length));
        at += length;
    }
    out.append(buffer, static_cast<size_t>(at - buffer));
}

// The exact route; false when the value is outside it (the caller then
// takes the slow one).
bool appendFast(TextOut& out, double value)
{
    const bool negative = std::signbit(value);
    const double a = std::fabs(value);
    if (!(a >= 1e-6 && a < 4503599627370496.0)) // 2^52: from there on integers
        return false;
    // a = m * 2^-s with m the 53-bit significand (a is normal here), and
    // a = f * 2^binary with f in [0.5, 1).
    std::uint64_t bits = 0;
    std::memcpy(&bits, &a, sizeof bits);
    const int biased = static_cast<int>(bits >> 52);
    const std::uint64_t m = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
    const int binary = biased - 1022;
    const int s = 53 - binary;
    // Values next to a power of two have neighbours at another spacing on
    // one side; leave them to the slow route.
    constexpr std::uint64_t kLowest = std::uint64_t(1) << 52;
    if (s < 1 || s > 76 || m < kLowest + 4 || m > 2 * kLowest - 5)
        return false;
    // floor(log10(a)) from the binary exponent, possibly one too low;
    // roundDigits corrects it.
    // floor((binary - 1) * log10(2)) in integers; exact for these exponents.
    const int estimate = ((binary - 1) * 78913) >> 18;

    // The 17 digits first; the 15 are their rounding, except where the two
    // dropped digits are exactly 50: the exact value may then lie on either
    // side of the half, and only the value itself tells (rounding 17 digits
    // again is right everywhere else, since the 17-digit text is within
    // half a unit of its last digit, far from the half of the 15th).
    std::uint64_t n17 = 0;
    int x17 = 0;
    if (!roundDigits(m, s, 17, estimate, n17, x17))
        return false;
    std::uint64_t n15 = 0;
    int x15 = x17;
    const std::uint64_t dropped = n17 % 100;
    if (dropped == 50) {
        if (!roundDigits(m, s, 15, estimate, n15, x15))
            return false;
    } else {
        n15 = n17 / 100 + (dropped > 50 ? 1 : 0);
        if (n15 == static_cast<std::uint64_t>(pow10(15))) {
            n15 = static_cast<std::uint64_t>(pow10(14)); // rounding carried into a new digit
            ++x15;
        }
    }
    // The 15-digit text R reads back to the double nearest R; cJSON accepts
    // that when it is a's neighbour or a itself, i.e. when |R - a| < 1.5 ulp.
    // Scaled by 10^p * 2^s: |N * 2^s - m * 10^p| < 1.5 * 10^p.
    const int p15 = 14 - x15;
    if (p15 < 0 || p15 > kMaxPow)
        return false;
    const u128 scaledR = static_cast<u128>(n15) << s;
    const u128 scaledA = static_cast<u128>(m) * pow10(p15);
    const u128 gap = scaledR > scaledA ? scaledR - scaledA : scaledA - scaledR;
    const u128 twiceGap = gap << 1;
    const u128 bound = 3 * pow10(p15);
    if (twiceGap == bound)
        return false; // R halfway between two doubles: let a reading decide
    if (twiceGap < bound)
        appendGeneral(out, negative, n15, x15, 15);
    else
        appendGeneral(out, negative, n17, x17, 17);
    return true;
}

} // namespace

char* writeJsonNumber(char* at, double value)
{
    TextOut out{at};
    if (std::isnan(value) || std::isinf(value)) {
        out.append("null", 4);
        return out.at;
    }
    // Integers of int range are written as an int, as cJSON 1.7.16 does
    // ("%d"): minus zero too, as "0".
    if (value >= static_cast<double>(INT_MIN) && value <= static_cast<double>(INT_MAX)
        && value == static_cast<double>(static_cast<int>(value))) {
        return std::to_chars(out.at, out.at + 16, static_cast<int>(value)).ptr;
    }
    if (!appendFast(out, value))
        appendSlow(out, value);
    return out.at;
}

void appendJsonNumber(std::string& out, double value)
{
    char buffer[kJsonNumberMax];
    out.append(buffer, static_cast<size_t>(writeJsonNumber(buffer, value) - buffer));
}
