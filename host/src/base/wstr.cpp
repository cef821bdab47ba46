// Case-blind comparison, wide-path fopen, UTF-8 conversion, the last error and
// the debug log.
//
// The conversions are strict about room: a character is written whole or not
// at all, and a call whose output does not fit fails as the platform's does.
#include "arx/wstr.h"
#include "base/debuglog.h"
#include "base/utf8.h"

#include "base/textfold.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Each thread has its own value, so a failure on one thread cannot replace the code another is
// about to read. The conversions set it only when they fail.
thread_local DWORD lastError = ERROR_SUCCESS;

constexpr char32_t kReplacement = 0xFFFD;

// Surrogates are refused because one wchar_t is taken as one whole character here; pairs are not
// joined.
bool isCharacter(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Appends the UTF-8 bytes of `c` to `out` (at most 4).
int encodeUtf8(char32_t c, char* out)
{
    // Callers pass only values that isCharacter accepts or kReplacement, so nothing is checked
    // here. The limits follow the payload bits: 7, 11, 16 and 21.
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    // For example U+20AC gives E2 82 AC: the top 4 bits go in the first byte, then 6 and 6.
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// Decodes one character from `p` (with `n` bytes left); answers the bytes used
// (at least 1) and sets `c`, or answers the bytes of a malformed sequence with
// `ok` false.
int decodeUtf8(const unsigned char* p, std::size_t n, char32_t& c, bool& ok)
{
    ok = true;
    // Read before `n` is looked at, so `n` must be at least 1; the callers loop only while bytes
    // are left.
    const unsigned char b = p[0];
    if (b < 0x80) {
        c = b;
        return 1;
    }
    int len = 0;
    // The smallest value that needs this many bytes. C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    char32_t min = 0;
    if ((b & 0xE0) == 0xC0) {
        len = 2;
        c = b & 0x1F;
        min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3;
        c = b & 0x0F;
        min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4;
        c = b & 0x07;
        min = 0x10000;
    } else {
        // A stray continuation byte, or F8 and above: one byte is used up, so decoding goes on at
        // the next.
        ok = false;
        return 1;
    }
    for (int i = 1; i < len; ++i) {
        // The length test comes first, so nothing past the end is read. The byte that breaks a
        // sequence is not used up: E2 41 answers 1, and the 41 is then decoded as "A".
        if (static_cast<std::size_t>(i) >= n || (p[i] & 0xC0) != 0x80) {
            ok = false;
            return i;
        }
        c = (c << 6) | (p[i] & 0x3F);
    }
    // The sequence is well formed but its value is overlong, a surrogate (ED A0 80 gives D800) or
    // above 10FFFF. All its bytes are used up together.
    if (c < min || !isCharacter(c))
        ok = false;
    return len;
}

// Held while logText is appended to or cleared, and while the log file is written.
std::mutex logMutex;
std::wstring logText;

} // namespace

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

int _wcsicmp(const wchar_t* a, const wchar_t* b) { return arx::compareFolded(a, b); }

int _wcsnicmp(const wchar_t* a, const wchar_t* b, std::size_t count) { return arx::compareFolded(a, b, count); }

std::FILE* _wfopen(const wchar_t* path, const wchar_t* mode)
{
    if (path == nullptr || mode == nullptr)
        return nullptr;
    // The mode is cut at a comma and loses its spaces, so "rt, ccs=UTF-8" opens as "rt".
    std::string narrowMode;
    for (const wchar_t* m = mode; *m && *m != L','; ++m)
        if (*m != L' ')
            narrowMode += static_cast<char>(*m);
    return std::fopen(arx::toUtf8(path).c_str(), narrowMode.c_str());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR out, int outSize,
                        LPCCH defaultChar, LPBOOL usedDefault)
{
    if (codePage != CP_UTF8 || wide == nullptr || wideCount == 0 || wideCount < -1 || outSize < 0
        || (outSize > 0 && out == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Bad input becomes kReplacement or an error, so a caller's own default character has no place
    // and is refused.
    if (defaultChar != nullptr || usedDefault != nullptr || (flags & ~WC_ERR_INVALID_CHARS) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is converted and counted: "ab" answers 3. With an explicit count, a
    // terminator is written only if the input holds one.
    const std::size_t count = wideCount == -1 ? std::wcslen(wide) + 1 : static_cast<std::size_t>(wideCount);
    std::size_t written = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char32_t c = static_cast<char32_t>(wide[i]);
        if (!isCharacter(c)) {
            if (flags & WC_ERR_INVALID_CHARS) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            c = kReplacement;
        }
        char bytes[4];
        const int n = encodeUtf8(c, bytes);
        // An `outSize` of 0 only measures: nothing is written and the bytes needed are answered.
        if (outSize > 0) {
            // Two three-byte characters into 4 bytes fail at the second; the first is already in
            // `out` by then, so a failed call leaves partial output.
            if (written + static_cast<std::size_t>(n) > static_cast<std::size_t>(outSize)) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return 0;
            }
            for (int k = 0; k < n; ++k)
                out[written + static_cast<std::size_t>(k)] = bytes[k];
        }
        written += static_cast<std::size_t>(n);
    }
    return static_cast<int>(written);
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH bytes, int byteCount, LPWSTR out, int outSize)
{
    if (codePage != CP_UTF8 || bytes == nullptr || byteCount == 0 || byteCount < -1 || outSize < 0
        || (outSize > 0 && out == nullptr) || (flags & ~MB_ERR_INVALID_CHARS) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::size_t count = byteCount == -1 ? std::strlen(bytes) + 1 : static_cast<std::size_t>(byteCount);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t written = 0;
    for (std::size_t i = 0; i < count;) {
        char32_t c = 0;
        bool ok = true;
        // decodeUtf8 answers at least 1 even for bad bytes, so the loop moves on each time.
        i += static_cast<std::size_t>(decodeUtf8(p + i, count - i, c, ok));
        if (!ok) {
            if (flags & MB_ERR_INVALID_CHARS) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            // One replacement stands for one malformed sequence, however many bytes it used.
            c = kReplacement;
        }
        if (outSize > 0) {
            if (written >= static_cast<std::size_t>(outSize)) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return 0;
            }
            out[written] = static_cast<wchar_t>(c);
        }
        ++written;
    }
    return static_cast<int>(written);
}

void OutputDebugStringW(LPCWSTR text)
{
    if (text == nullptr)
        return;
    // The lock also covers the file, so texts from several threads land there in the same order as
    // in logText.
    std::lock_guard<std::mutex> guard(logMutex);
    logText += text;
    // The file is opened and closed for each text, so what was logged is in the file even if the
    // process dies later.
    if (const char* file = std::getenv("ARX_DEBUG_LOG"); file != nullptr && *file) {
        if (std::FILE* f = std::fopen(file, "ab")) {
            const std::string bytes = arx::toUtf8(text);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
}

namespace arx {

const std::wstring& debugLog() { return logText; }

void clearDebugLog()
{
    std::lock_guard<std::mutex> guard(logMutex);
    logText.clear();
}

std::string toUtf8(std::wstring_view text)
{
    std::string out;
    // Enough for plain ASCII; other text makes the string grow.
    out.reserve(text.size());
    for (wchar_t w : text) {
        char32_t c = static_cast<char32_t>(w);
        // Unlike WideCharToMultiByte this cannot refuse input, and it leaves the last error alone.
        if (!isCharacter(c))
            c = kReplacement;
        char bytes[4];
        out.append(bytes, static_cast<std::size_t>(encodeUtf8(c, bytes)));
    }
    return out;
}

std::wstring fromUtf8(std::string_view bytes)
{
    // Every character takes at least one byte: the text is made at the
    // bytes' length, written in place (ASCII straight through) and cut to
    // what it holds.
    std::wstring out(bytes.size(), L'\0');
    // A malformed sequence also uses at least one byte for its one replacement, so `to` cannot
    // pass the end.
    wchar_t* to = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            *to++ = static_cast<wchar_t>(p[i++]);
            continue;
        }
        char32_t c = 0;
        bool ok = true;
        i += static_cast<std::size_t>(decodeUtf8(p + i, n - i, c, ok));
        *to++ = static_cast<wchar_t>(ok ? c : kReplacement);
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    return out;
}

std::size_t firstInvalidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t c = 0;
        bool ok = true;
        const std::size_t n = static_cast<std::size_t>(decodeUtf8(p + i, bytes.size() - i, c, ok));
        // Answers where the bad sequence starts: "a" followed by a lone C3 gives 1. Empty text
        // gives npos.
        if (!ok)
            return i;
        i += n;
    }
    return std::string_view::npos;
}

} // namespace arx
