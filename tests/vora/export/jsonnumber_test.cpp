// The export's number texts against cJSON's own printing of the same values.
#include "export/jsonnumber.h"

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

namespace {

std::string cjsonText(double value)
{
    cJSON* number = cJSON_CreateNumber(value);
    char* printed = cJSON_PrintUnformatted(number);
    std::string text = printed != nullptr ? printed : "(print failed)";
    cJSON_free(printed);
    cJSON_Delete(number);
    return text;
}

std::string ourText(double value)
{
    std::string text;
    appendJsonNumber(text, value);
    return text;
}

// Values where the rules meet: integers at the int limits, the 15/17-digit
// choice, exponent forms, subnormals, non-numbers.
std::vector<double> edgeValues()
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {
        0.0,
        -0.0,
        1.0,
        -1.0,
        0.5,
        0.1,
        0.2,
        0.3,
        1.0 / 3.0,
        2.0 / 3.0,
        100.25,
        123456.789,
        1e-5,
        1e-7,
        3e9,
        -3e9,
        1e15,
        1e16,
        1e17,
        1e21,
        1.5e300,
        123456789012345.6,
        2.5,
        -2.5,
        static_cast<double>(INT_MAX),
        static_cast<double>(INT_MIN),
        INT_MAX + 0.5,
        INT_MIN - 0.5,
        2147483648.0,
        -2147483649.0,
        INT_MAX - 0.25,
        DBL_MAX,
        -DBL_MAX,
        DBL_MIN,
        5e-324,
        1e-310,
        4.35e-320,
        std::nan(""),
        inf,
        -inf,
        92.000000000000014,
        50.000000000000007,
        3.0000000000000004,
    };
    return values;
}

// A mix of what drawings hold and of doubles in general: coordinates of
// survey drawings, arc samples, random bit patterns, and the doubles next to
// 15-digit decimals, where reading back lands one unit away.
std::vector<double> sampleValues()
{
    std::mt19937_64 random(20260);
    std::vector<double> values;
    std::uniform_real_distribution<double> coordinate(-5e6, 5e6);
    std::uniform_real_distribution<double> small(-300, 300);
    for (int i = 0; i < 100000; ++i) {
        values.push_back(coordinate(random));
        values.push_back(small(random));
        values.push_back(std::round(small(random) * 1000.0) / 1000.0);
    }
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int i = 0; i < 100000; ++i) {
        std::uint64_t b = bits(random);
        double d;
        std::memcpy(&d, &b, sizeof d);
        if (!std::isnan(d))
            values.push_back(d);
    }
    std::uniform_int_distribution<long long> mantissa(100000000000000LL, 999999999999999LL);
    std::uniform_int_distribution<int> exponent(-20, 20);
    for (int i = 0; i < 50000; ++i) {
        char text[40];
        std::snprintf(text, sizeof text, "%lldE%d", mantissa(random), exponent(random));
        const double d = std::strtod(text, nullptr);
        double up = d;
        double down = d;
        for (int k = 0; k < 3; ++k) {
            up = std::nextafter(up, DBL_MAX);
            down = std::nextafter(down, -DBL_MAX);
            values.push_back(up);
            values.push_back(down);
        }
    }
    return values;
}

// What cJSON 1.7.16 prints: the machine's cJSON's text, except for minus
// zero, which 1.7.16 writes with "%d" as "0" and 1.7.15 (Debian's) as "-0".
std::string cjson1716Text(double value)
{
    if (value == 0.0 && std::signbit(value))
        return "0";
    return cjsonText(value);
}

void expectSameAsCjson(const std::vector<double>& values)
{
    int mismatches = 0;
    for (double v : values) {
        const std::string expected = cjson1716Text(v);
        const std::string actual = ourText(v);
        if (expected != actual && ++mismatches <= 10) {
            char bits[40];
            std::snprintf(bits, sizeof bits, "%a", v);
            ADD_FAILURE() << bits << ": cJSON prints " << expected << ", we print " << actual;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Minus zero is the one value where cJSON's versions differ; the export
// writes what 1.7.16 writes, whichever the machine has.
TEST(JsonNumber, MinusZeroPrintsAsAnInteger)
{
    EXPECT_EQ(ourText(-0.0), "0");
    EXPECT_EQ(ourText(0.0), "0");
    const std::string machine = cjsonText(-0.0);
    EXPECT_TRUE(machine == "0" || machine == "-0") << machine;
}

TEST(JsonNumber, EdgeValuesPrintAsCjsonPrintsThem) { expectSameAsCjson(edgeValues()); }

TEST(JsonNumber, SampledValuesPrintAsCjsonPrintsThem) { expectSameAsCjson(sampleValues()); }

TEST(JsonNumber, CommaDecimalLocaleChangesNothing)
{
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no de_DE.UTF-8 locale (scripts/setup makes one)";
    std::vector<double> values = edgeValues();
    const std::vector<double> sampled = sampleValues();
    values.insert(values.end(), sampled.begin(), sampled.begin() + 20000);
    expectSameAsCjson(values);
    EXPECT_EQ(ourText(0.5), "0.5");
    std::setlocale(LC_NUMERIC, previous.c_str());
}

} // namespace
