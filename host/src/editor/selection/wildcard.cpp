// Wildcard patterns: compiled once into tokens, matched with one backtrack
// point per "*".
#include "wildcard.h"

#include <cwctype>

namespace arx::selection {

namespace {

bool isDigit(wchar_t ch) { return ch >= L'0' && ch <= L'9'; }
bool isAlpha(wchar_t ch)
{
    if ((ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z'))
        return true;
    return ch >= 0x80 && std::iswalpha(static_cast<wint_t>(ch));
}

} // namespace

WildcardPattern::WildcardPattern(std::wstring_view pattern, bool ignoreCase) : m_ignoreCase(ignoreCase)
{
    auto fold = [&](wchar_t ch) { return m_ignoreCase ? foldCase(ch) : ch; };
    bool anySpecial = false;
    Alternative current;
    bool atStart = true;
    std::size_t i = 0;
    while (i < pattern.size()) {
        wchar_t ch = pattern[i];
        if (ch == L',') {
            m_alternatives.push_back(std::move(current));
            current = Alternative{};
            atStart = true;
            anySpecial = true;
            ++i;
            continue;
        }
        Token token;
        if (ch == L'~' && atStart) {
            current.negated = !current.negated;
            anySpecial = true;
            ++i;
            continue;
        }
        atStart = false;
        if (ch == L'`' && i + 1 < pattern.size()) {
            token.ch = fold(pattern[i + 1]);
            current.tokens.push_back(token);
            anySpecial = true;
            i += 2;
            continue;
        }
        switch (ch) {
        case L'*':
            token.kind = Kind::AnyRun;
            anySpecial = true;
            break;
        case L'?':
            token.kind = Kind::Any;
            anySpecial = true;
            break;
        case L'#':
            token.kind = Kind::Digit;
            anySpecial = true;
            break;
        case L'@':
            token.kind = Kind::Alpha;
            anySpecial = true;
            break;
        case L'.':
            token.kind = Kind::NonAlnum;
            anySpecial = true;
            break;
        case L'[': {
            std::size_t close = pattern.find(L']', i + 2);
            if (close == std::wstring_view::npos) {
                token.ch = fold(ch);
                break;
            }
            token.kind = Kind::Set;
            anySpecial = true;
            std::size_t j = i + 1;
            if (pattern[j] == L'~' && j + 1 < close) {
                token.negated = true;
                ++j;
            }
            for (; j < close; ++j) {
                wchar_t lo = fold(pattern[j]);
                wchar_t hi = lo;
                if (j + 2 < close && pattern[j + 1] == L'-') {
                    hi = fold(pattern[j + 2]);
                    j += 2;
                }
                token.ranges.emplace_back(lo, hi);
            }
            current.tokens.push_back(std::move(token));
            i = close + 1;
            continue;
        }
        default: token.ch = fold(ch); break;
        }
        current.tokens.push_back(std::move(token));
        ++i;
    }
    m_alternatives.push_back(std::move(current));
    if (!anySpecial) {
        m_literal = true;
        m_literalText = m_ignoreCase ? foldCase(pattern) : std::wstring(pattern);
    }
}

bool WildcardPattern::matchToken(const Token& token, wchar_t ch) const
{
    switch (token.kind) {
    case Kind::Char: return (m_ignoreCase ? foldCase(ch) : ch) == token.ch;
    case Kind::Any: return true;
    case Kind::AnyRun: return true;
    case Kind::Digit: return isDigit(ch);
    case Kind::Alpha: return isAlpha(ch);
    case Kind::NonAlnum: return !isDigit(ch) && !isAlpha(ch);
    case Kind::Set: {
        wchar_t c = m_ignoreCase ? foldCase(ch) : ch;
        bool in = false;
        for (auto [lo, hi] : token.ranges) {
            if (c >= lo && c <= hi) {
                in = true;
                break;
            }
        }
        return in != token.negated;
    }
    }
    return false;
}

bool WildcardPattern::matchAlternative(const Alternative& alt, std::wstring_view text) const
{
    const auto& tokens = alt.tokens;
    std::size_t t = 0, s = 0;
    std::size_t starToken = std::wstring_view::npos, starText = 0;
    while (s < text.size()) {
        if (t < tokens.size() && tokens[t].kind == Kind::AnyRun) {
            starToken = t++;
            starText = s;
        } else if (t < tokens.size() && matchToken(tokens[t], text[s])) {
            ++t;
            ++s;
        } else if (starToken != std::wstring_view::npos) {
            t = starToken + 1;
            s = ++starText;
        } else {
            return false;
        }
    }
    while (t < tokens.size() && tokens[t].kind == Kind::AnyRun)
        ++t;
    return t == tokens.size();
}

bool WildcardPattern::matches(std::wstring_view text) const
{
    if (m_literal) {
        if (text.size() != m_literalText.size())
            return false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            wchar_t c = m_ignoreCase ? foldCase(text[i]) : text[i];
            if (c != m_literalText[i])
                return false;
        }
        return true;
    }
    for (const Alternative& alt : m_alternatives) {
        if (matchAlternative(alt, text) != alt.negated)
            return true;
    }
    return false;
}

bool wildcardMatch(std::wstring_view pattern, std::wstring_view text, bool ignoreCase)
{
    return WildcardPattern(pattern, ignoreCase).matches(text);
}

} // namespace arx::selection
