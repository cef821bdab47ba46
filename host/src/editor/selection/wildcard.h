// Wildcard patterns as the editor's filters and wcmatch use them.
//
// A pattern is a comma-separated list of alternatives; a string matches when
// any alternative does. Within one alternative:
//   *   any run of characters, also none     ?  any one character
//   #   any one digit                        @  any one letter
//   .   any one character that is neither a letter nor a digit
//   [abc] [a-z]  any one of the enclosed     [~abc]  any one not enclosed
//   ~   first in an alternative: matches every string the rest does not
//   `   the next character is taken literally (also "`,", "`*", "``")
// Letters compare without regard to case when asked (foldCase of
// base/textfold.h). An empty alternative
// matches the empty string only. A "[" without its "]" is taken literally.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/textfold.h"

namespace arx::selection {

class WildcardPattern {
public:
    WildcardPattern() = default;
    explicit WildcardPattern(std::wstring_view pattern, bool ignoreCase = true);

    bool matches(std::wstring_view text) const;

    // True when the pattern is one plain name (no wildcard, no list): such a
    // pattern can be answered by an equality test on a folded name.
    bool isLiteral() const { return m_literal; }
    const std::wstring& literalText() const { return m_literalText; }

private:
    enum class Kind { Char, Any, AnyRun, Digit, Alpha, NonAlnum, Set };
    struct Token {
        Kind kind = Kind::Char;
        wchar_t ch = 0;
        bool negated = false;
        std::vector<std::pair<wchar_t, wchar_t>> ranges; // for Set
    };
    struct Alternative {
        bool negated = false;
        std::vector<Token> tokens;
    };

    bool matchAlternative(const Alternative& alt, std::wstring_view text) const;
    bool matchToken(const Token& token, wchar_t ch) const;

    std::vector<Alternative> m_alternatives;
    bool m_ignoreCase = true;
    bool m_literal = false;
    std::wstring m_literalText;
};

// One-shot form of WildcardPattern(pattern, ignoreCase).matches(text).
bool wildcardMatch(std::wstring_view pattern, std::wstring_view text, bool ignoreCase = true);

} // namespace arx::selection
