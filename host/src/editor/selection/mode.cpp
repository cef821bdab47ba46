// Mode strings: a left-to-right scan of methods (letters) and options
// (":" or "+" followed by a letter or sign).
#include "mode.h"

#include "base/textfold.h"

namespace arx::selection {

// Each branch moves the index past the token it has read. The mode is reset first and filled as
// tokens are met, so after a false return it can hold the options read so far and must not be
// used. Example: "_WP:D" skips "_", takes "WP" as WindowPolygon, then sets duplicates.
bool parseMode(const wchar_t* text, Mode& mode)
{
    mode = Mode{};
    if (text == nullptr)
        return true;
    std::wstring_view s(text);
    bool haveMethod = false;
    // The flag is needed because Interactive is both the default and the value for A, B, M, F and
    // G, so mode.method alone cannot show that a letter was read. "AB" is therefore refused
    // although both letters mean Interactive.
    auto setMethod = [&](Method m) {
        if (haveMethod)
            return false;
        haveMethod = true;
        mode.method = m;
        return true;
    };
    std::size_t i = 0;
    while (i < s.size()) {
        wchar_t ch = upperCase(s[i]);
        if (ch == L'_' || ch == L' ') {
            ++i;
            continue;
        }
        if (ch == L':' || ch == L'+') {
            // A sign with nothing after it, as in "X:", is refused; the test also keeps the read
            // of s[i + 1] in range.
            if (i + 1 >= s.size())
                return false;
            wchar_t opt = upperCase(s[i + 1]);
            i += 2;
            if (ch == L'+') {
                if (opt == L'.')
                    mode.pointsOnly = true;
                else if (opt == L'L')
                    mode.singleAllowsLast = true;
                else
                    return false;
                continue;
            }
            switch (opt) {
            case L'$': mode.prompts = true; break;
            case L'S': mode.single = true; break;
            case L'D': mode.duplicates = true; break;
            case L'E': mode.everything = true; break;
            case L'L': mode.rejectLocked = true; break;
            case L'K': mode.keywords = true; break;
            case L'?': mode.otherInput = true; break;
            case L'C': mode.optionC = true; break;
            case L'P': mode.optionP = true; break;
            case L'N': mode.nested = true; break;
            case L'U':
            case L'V': mode.subentities = true; break;
            default: return false;
            }
            continue;
        }
        if (ch == L'#') {
            mode.nongeometric = true;
            ++i;
            continue;
        }
        // Looks one character ahead to tell "WP" from "W" and "CP" from "C", with zero at the end
        // of the string. The P must be adjacent: "W_P" reads as Window and then Previous, two
        // methods, and is refused.
        wchar_t next = i + 1 < s.size() ? upperCase(s[i + 1]) : L'\0';
        bool ok = true;
        switch (ch) {
        case L'X':
            ok = setMethod(Method::All);
            ++i;
            break;
        case L'W':
            if (next == L'P') {
                ok = setMethod(Method::WindowPolygon);
                i += 2;
            } else {
                ok = setMethod(Method::Window);
                ++i;
            }
            break;
        case L'C':
            if (next == L'P') {
                ok = setMethod(Method::CrossingPolygon);
                i += 2;
            } else {
                ok = setMethod(Method::Crossing);
                ++i;
            }
            break;
        case L'L':
            ok = setMethod(Method::Last);
            ++i;
            break;
        case L'P':
            ok = setMethod(Method::Previous);
            ++i;
            break;
        case L'I':
            ok = setMethod(Method::Implied);
            ++i;
            break;
        case L'A':
        case L'B':
        case L'M':
        case L'F':
        case L'G':
            ok = setMethod(Method::Interactive);
            ++i;
            break;
        default: return false;
        }
        if (!ok)
            return false;
    }
    return true;
}

} // namespace arx::selection
