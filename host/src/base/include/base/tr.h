// The host's own texts in the user's language: one catalog for the core and
// the front ends.
//
// The host's menus, messages, prompts and labels are written in English in
// the code, each wrapped in arx::tr(L"..."), and looked up in the catalog of
// the language chosen at start. Chinese translations come from
// host/lang/zh_CN.po, turned into a table by the build (docs/i18n.md). The
// module's texts, the headless script language's diagnostics and drawing
// data never go through here. Numbers and file text never depend on the
// language. Host-internal.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace arx {

enum class Language { kEnglish, kChinese };

// The locale variables that choose the language, as read from the
// environment; a null or empty one is unset.
struct LocaleVariables {
    const char* language = nullptr;   // LANGUAGE: a colon-separated list
    const char* lcAll = nullptr;      // LC_ALL
    const char* lcMessages = nullptr; // LC_MESSAGES
    const char* lang = nullptr;       // LANG
};

// The variables of this process's environment.
LocaleVariables localeVariables();

// The language the variables choose, in gettext's order: the locale of
// messages is the first set of LC_ALL, LC_MESSAGES, LANG; when it is the C
// or POSIX locale (or none is set), English whatever LANGUAGE says.
// Otherwise the first entry of LANGUAGE that names a language the host has,
// else the locale itself, decides: zh, zh_CN, zh_TW.UTF-8 ... give Chinese,
// any other English.
Language languageOf(const LocaleVariables& variables);

// The language of the host's texts: chosen from the environment at the first
// call unless setLanguage() came first.
Language language();

// Makes `language` the language of the host's texts from now on (at start,
// and in tests).
void setLanguage(Language language);

// The text in the current language: its translation, or `source` itself
// where the catalog has none (and in English). The pointer stays valid for
// the process's life when `source` does.
const wchar_t* tr(const wchar_t* source);

// Marks a text for the catalog where it is translated later by tr(): in a
// table made before the language is known.
constexpr const wchar_t* trLater(const wchar_t* source) { return source; }

// The text in `language`.
const wchar_t* translate(const wchar_t* source, Language language);

// tr(source) with its placeholders %1 to %9 replaced by `args` in order; a
// placeholder without an argument is left as written, "%%" is one "%".
std::wstring tr(const wchar_t* source, std::initializer_list<std::wstring_view> args);

// tr(source, args) as UTF-8, for what goes to a narrow stream (the
// command-line tools' usage, complaints and summaries).
std::string trUtf8(const wchar_t* source, std::initializer_list<std::wstring_view> args = {});

// One entry of the Chinese catalog.
struct Translation {
    const wchar_t* source;
    const wchar_t* translation;
};

// Every entry of the Chinese catalog, sorted by source.
std::span<const Translation> chineseCatalog();

} // namespace arx
