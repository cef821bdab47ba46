// The catalog lookup and the choice of language.
#include "base/tr.h"

#include "base/utf8.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>

// The table the build makes of host/lang/zh_CN.po.
namespace arx::catalog_zh_CN {
extern const Translation kTable[];
extern const std::size_t kTableSize;
} // namespace arx::catalog_zh_CN

namespace arx {

namespace {

// -1 until chosen, else a Language.
std::atomic<int> g_language{-1};

bool isSet(const char* v) { return v != nullptr && *v != '\0'; }

// The language part of a locale name: "zh" of "zh_CN.UTF-8@x".
std::string_view languagePart(std::string_view locale) { return locale.substr(0, locale.find_first_of("_.@")); }

bool isCLocale(std::string_view locale) { return locale == "C" || locale == "POSIX" || locale.starts_with("C."); }

} // namespace

LocaleVariables localeVariables()
{
    return {std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")};
}

Language languageOf(const LocaleVariables& v)
{
    const char* locale = isSet(v.lcAll)        ? v.lcAll
                         : isSet(v.lcMessages) ? v.lcMessages
                         : isSet(v.lang)       ? v.lang
                                               : nullptr;
    // gettext ignores LANGUAGE when messages are in the C locale, so a run
    // made under LC_ALL=C speaks English whatever LANGUAGE holds.
    if (locale == nullptr || isCLocale(locale))
        return Language::kEnglish;
    if (isSet(v.language)) {
        std::string_view list = v.language;
        while (!list.empty()) {
            const std::size_t colon = list.find(':');
            const std::string_view entry = languagePart(list.substr(0, colon));
            if (entry == "zh")
                return Language::kChinese;
            if (entry == "en")
                return Language::kEnglish;
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
    }
    return languagePart(locale) == "zh" ? Language::kChinese : Language::kEnglish;
}

Language language()
{
    int chosen = g_language.load();
    if (chosen < 0) {
        chosen = static_cast<int>(languageOf(localeVariables()));
        int unset = -1;
        if (!g_language.compare_exchange_strong(unset, chosen))
            chosen = unset;
    }
    return static_cast<Language>(chosen);
}

void setLanguage(Language language) { g_language.store(static_cast<int>(language)); }

std::span<const Translation> chineseCatalog() { return {catalog_zh_CN::kTable, catalog_zh_CN::kTableSize}; }

const wchar_t* translate(const wchar_t* source, Language language)
{
    if (language == Language::kEnglish || source == nullptr)
        return source;
    const std::span<const Translation> table = chineseCatalog();
    const auto it = std::lower_bound(table.begin(), table.end(), source, [](const Translation& t, const wchar_t* s) {
        return std::wcscmp(t.source, s) < 0;
    });
    return it != table.end() && std::wcscmp(it->source, source) == 0 ? it->translation : source;
}

const wchar_t* tr(const wchar_t* source) { return translate(source, language()); }

std::wstring tr(const wchar_t* source, std::initializer_list<std::wstring_view> args)
{
    const std::wstring_view text = tr(source);
    std::wstring out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 1 < text.size()) {
            const wchar_t next = text[i + 1];
            if (next == L'%') {
                out += L'%';
                ++i;
                continue;
            }
            const std::size_t n = static_cast<std::size_t>(next - L'1');
            if (next >= L'1' && next <= L'9' && n < args.size()) {
                out += args.begin()[n];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string trUtf8(const wchar_t* source, std::initializer_list<std::wstring_view> args)
{
    return toUtf8(tr(source, args));
}

} // namespace arx
