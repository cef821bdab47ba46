// The wide printf family with the platform's reading of "%s".
//
// One formatter walks the format and appends to a std::wstring; the buffer
// variants differ only in what they do when the text does not fit. Numbers
// are formatted by the C library's narrow snprintf from a rebuilt narrow
// conversion, since their digits are ASCII anyway; strings and characters are
// handled here so that the width and precision count wide characters.
#include "base/wformat.h"
#include "arx/wstr.h"
#include "base/utf8.h"

#include <cstdint>
#include <cstring>

namespace {

enum class Size { Default, Short, Long, LongLong, SizeT, IntMax };

struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    Size size = Size::Default;
    bool narrowText = false; // h / S / C: the argument is narrow
    bool wideText = false;   // l / w: the argument is wide (the default here)
};

void pad(std::wstring& out, std::size_t length, const Spec& spec, const std::wstring& text)
{
    const bool left = spec.flags.find('-') != std::string::npos;
    const std::size_t width = spec.width > 0 ? static_cast<std::size_t>(spec.width) : 0;
    const std::size_t fill = width > length ? width - length : 0;
    if (!left)
        out.append(fill, L' ');
    out.append(text, 0, length);
    if (left)
        out.append(fill, L' ');
}

// snprintf of one value into `out`, however long the result.
template <typename T>
void appendPrintf(std::wstring& out, const std::string& fmt, T value)
{
    char buf[256];
    const int n = std::snprintf(buf, sizeof buf, fmt.c_str(), value);
    if (n < 0)
        return;
    if (static_cast<std::size_t>(n) < sizeof buf) {
        out.append(buf, buf + n);
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), fmt.c_str(), value);
    out.append(big.begin(), big.begin() + n);
}

void appendNumber(std::wstring& out, const Spec& spec, char conversion, std::va_list& args)
{
    std::string fmt = "%";
    fmt += spec.flags;
    if (spec.width >= 0)
        fmt += std::to_string(spec.width);
    if (spec.precision >= 0) {
        fmt += '.';
        fmt += std::to_string(spec.precision);
    }

    switch (conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
        const bool isSigned = conversion == 'd' || conversion == 'i';
        fmt += "ll";
        fmt += conversion;
        long long sv = 0;
        unsigned long long uv = 0;
        switch (spec.size) {
        case Size::Default:
            sv = va_arg(args, int);
            uv = static_cast<unsigned int>(sv);
            break;
        case Size::Short:
            sv = static_cast<short>(va_arg(args, int));
            uv = static_cast<unsigned short>(sv);
            break;
        case Size::Long:
            // The platform's long is 32 bits.
            sv = static_cast<std::int32_t>(va_arg(args, long));
            uv = static_cast<std::uint32_t>(sv);
            break;
        case Size::LongLong:
        case Size::IntMax:
            sv = va_arg(args, long long);
            uv = static_cast<unsigned long long>(sv);
            break;
        case Size::SizeT:
            uv = va_arg(args, std::size_t);
            sv = static_cast<long long>(uv);
            break;
        }
        if (isSigned)
            appendPrintf(out, fmt, sv);
        else
            appendPrintf(out, fmt, uv);
        break;
    }
    case 'p':
        appendPrintf(out, "%0" + std::to_string(2 * sizeof(void*)) + "llX",
                     static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(va_arg(args, void*))));
        break;
    default: // f F e E g G a A
        fmt += conversion;
        appendPrintf(out, fmt, va_arg(args, double));
        break;
    }
}

void appendText(std::wstring& out, const Spec& spec, std::va_list& args)
{
    std::wstring text;
    if (spec.narrowText) {
        const char* s = va_arg(args, const char*);
        if (s == nullptr)
            text = L"(null)";
        else if (spec.precision >= 0)
            text = arx::fromUtf8(std::string_view(s, strnlen(s, static_cast<std::size_t>(spec.precision))));
        else
            text = arx::fromUtf8(s);
    } else {
        const wchar_t* s = va_arg(args, const wchar_t*);
        if (s == nullptr)
            text = L"(null)";
        else if (spec.precision >= 0)
            text.assign(s, wcsnlen(s, static_cast<std::size_t>(spec.precision)));
        else
            text = s;
    }
    std::size_t length = text.size();
    if (spec.precision >= 0 && length > static_cast<std::size_t>(spec.precision))
        length = static_cast<std::size_t>(spec.precision);
    pad(out, length, spec, text);
}

void appendChar(std::wstring& out, const Spec& spec, std::va_list& args)
{
    // Both kinds of character arrive promoted to int (wchar_t is 32 bits here).
    const int value = va_arg(args, int);
    std::wstring text;
    if (spec.narrowText)
        text = arx::fromUtf8(std::string(1, static_cast<char>(value)));
    else
        text.assign(1, static_cast<wchar_t>(value));
    pad(out, text.size(), spec, text);
}

void format(std::wstring& out, const wchar_t* f, std::va_list& args)
{
    if (f == nullptr)
        return;
    while (*f) {
        if (*f != L'%') {
            const wchar_t* start = f;
            while (*f && *f != L'%')
                ++f;
            out.append(start, f);
            continue;
        }
        const wchar_t* start = f++;
        if (*f == L'%') {
            out += L'%';
            ++f;
            continue;
        }
        Spec spec;
        while (*f && std::wcschr(L"-+ #0", *f)) {
            spec.flags += static_cast<char>(*f);
            ++f;
        }
        if (*f == L'*') {
            spec.width = va_arg(args, int);
            if (spec.width < 0) {
                spec.flags += '-';
                spec.width = -spec.width;
            }
            ++f;
        } else {
            while (*f >= L'0' && *f <= L'9')
                spec.width = (spec.width < 0 ? 0 : spec.width * 10) + (*f++ - L'0');
        }
        if (*f == L'.') {
            ++f;
            spec.precision = 0;
            if (*f == L'*') {
                // A negative precision argument counts as none given.
                spec.precision = va_arg(args, int);
                if (spec.precision < 0)
                    spec.precision = -1;
                ++f;
            } else {
                while (*f >= L'0' && *f <= L'9')
                    spec.precision = spec.precision * 10 + (*f++ - L'0');
            }
        }
        if (*f == L'h') {
            spec.size = Size::Short;
            spec.narrowText = true;
            ++f;
        } else if (*f == L'l' || *f == L'w') {
            spec.size = Size::Long;
            spec.wideText = true;
            ++f;
            if (*f == L'l') {
                spec.size = Size::LongLong;
                ++f;
            }
        } else if (f[0] == L'I' && f[1] == L'6' && f[2] == L'4') {
            spec.size = Size::LongLong;
            f += 3;
        } else if (*f == L'z' || *f == L'I') {
            spec.size = Size::SizeT;
            ++f;
        } else if (*f == L'j') {
            spec.size = Size::IntMax;
            ++f;
        }
        const wchar_t c = *f;
        if (c == 0) {
            out.append(start);
            return;
        }
        ++f;
        switch (c) {
        case L's': appendText(out, spec, args); break;
        case L'S':
            if (!spec.wideText)
                spec.narrowText = true;
            appendText(out, spec, args);
            break;
        case L'c': appendChar(out, spec, args); break;
        case L'C':
            if (!spec.wideText)
                spec.narrowText = true;
            appendChar(out, spec, args);
            break;
        case L'd':
        case L'i':
        case L'u':
        case L'x':
        case L'X':
        case L'o':
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G':
        case L'a':
        case L'A':
        case L'p': appendNumber(out, spec, static_cast<char>(c), args); break;
        default: out.append(start, f); break;
        }
    }
}

} // namespace

std::wstring arxVFormatW(const wchar_t* format, std::va_list args)
{
    std::wstring out;
    std::va_list copy;
    va_copy(copy, args);
    ::format(out, format, copy);
    va_end(copy);
    return out;
}

std::wstring arxFormatW(const wchar_t* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::wstring out = arxVFormatW(format, args);
    va_end(args);
    return out;
}

int _vsnwprintf(wchar_t* buffer, std::size_t count, const wchar_t* format, std::va_list args)
{
    const std::wstring text = arxVFormatW(format, args);
    if (buffer == nullptr)
        return count == 0 ? static_cast<int>(text.size()) : -1;
    if (text.size() < count) {
        std::wmemcpy(buffer, text.data(), text.size());
        buffer[text.size()] = L'\0';
        return static_cast<int>(text.size());
    }
    std::wmemcpy(buffer, text.data(), count);
    return text.size() == count ? static_cast<int>(count) : -1;
}

int _snwprintf(wchar_t* buffer, std::size_t count, const wchar_t* format, ...)
{
    std::va_list args;
    va_start(args, format);
    const int n = _vsnwprintf(buffer, count, format, args);
    va_end(args);
    return n;
}

int vswprintf_s(wchar_t* buffer, std::size_t size, const wchar_t* format, std::va_list args)
{
    if (buffer == nullptr || size == 0 || format == nullptr)
        return -1;
    const std::wstring text = arxVFormatW(format, args);
    if (text.size() >= size) {
        buffer[0] = L'\0';
        return -1;
    }
    std::wmemcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

int swprintf_s(wchar_t* buffer, std::size_t size, const wchar_t* format, ...)
{
    std::va_list args;
    va_start(args, format);
    const int n = vswprintf_s(buffer, size, format, args);
    va_end(args);
    return n;
}

int _vscwprintf(const wchar_t* format, std::va_list args) { return static_cast<int>(arxVFormatW(format, args).size()); }

int _scwprintf(const wchar_t* format, ...)
{
    std::va_list args;
    va_start(args, format);
    const int n = _vscwprintf(format, args);
    va_end(args);
    return n;
}
