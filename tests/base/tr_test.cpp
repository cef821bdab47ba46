// The host's own texts: the language the locale's variables choose, the
// lookup in the catalog, the placeholders, and the catalog against the code
// (every wrapped text translated, every translation's text in use).
#include "base/tr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "base/utf8.h"

namespace {

using arx::Language;

TEST(Language, IsChosenByTheLocaleVariablesInGettextsOrder)
{
    const struct {
        const char* what;
        arx::LocaleVariables variables;
        Language expected;
    } cases[] = {
        {"nothing set", {}, Language::kEnglish},
        {"LANG zh_CN.UTF-8", {.lang = "zh_CN.UTF-8"}, Language::kChinese},
        {"LANG zh_TW", {.lang = "zh_TW"}, Language::kChinese},
        {"LANG zh", {.lang = "zh"}, Language::kChinese},
        {"LANG zh@modifier", {.lang = "zh@stroke"}, Language::kChinese},
        {"LANG C", {.lang = "C"}, Language::kEnglish},
        {"LANG C.UTF-8", {.lang = "C.UTF-8"}, Language::kEnglish},
        {"LANG POSIX", {.lang = "POSIX"}, Language::kEnglish},
        {"LANG en_US.UTF-8", {.lang = "en_US.UTF-8"}, Language::kEnglish},
        {"LANG de_DE", {.lang = "de_DE.UTF-8"}, Language::kEnglish},
        {"a language named like zh", {.lang = "zu_ZA"}, Language::kEnglish},
        {"empty LANG is unset", {.lang = ""}, Language::kEnglish},
        {"LANGUAGE over LANG", {.language = "zh_CN", .lang = "en_US.UTF-8"}, Language::kChinese},
        {"LANGUAGE over LANG, to English", {.language = "en", .lang = "zh_CN.UTF-8"}, Language::kEnglish},
        {"LANGUAGE's first known entry", {.language = "fr:de:zh_CN:en", .lang = "fr_FR.UTF-8"}, Language::kChinese},
        {"LANGUAGE of unknown languages", {.language = "fr:de", .lang = "zh_CN.UTF-8"}, Language::kChinese},
        {"LANGUAGE empty is unset", {.language = "", .lang = "zh_CN.UTF-8"}, Language::kChinese},
        {"LANGUAGE ignored in the C locale", {.language = "zh_CN", .lcAll = "C"}, Language::kEnglish},
        {"LANGUAGE ignored with no locale", {.language = "zh_CN"}, Language::kEnglish},
        {"LC_ALL over LC_MESSAGES", {.lcAll = "C", .lcMessages = "zh_CN.UTF-8"}, Language::kEnglish},
        {"LC_ALL over LC_MESSAGES, to Chinese", {.lcAll = "zh_CN.UTF-8", .lcMessages = "C"}, Language::kChinese},
        {"LC_ALL over LANG", {.lcAll = "en_GB.UTF-8", .lang = "zh_CN.UTF-8"}, Language::kEnglish},
        {"LC_MESSAGES over LANG", {.lcMessages = "zh_SG", .lang = "C"}, Language::kChinese},
        {"empty LC_ALL is unset", {.lcAll = "", .lcMessages = "zh_CN"}, Language::kChinese},
    };
    for (const auto& c : cases)
        EXPECT_EQ(arx::languageOf(c.variables), c.expected) << c.what;
}

TEST(Language, SetOnceHoldsForEveryLookup)
{
    const Language was = arx::language();
    arx::setLanguage(Language::kChinese);
    EXPECT_EQ(arx::language(), Language::kChinese);
    EXPECT_STREQ(arx::tr(L"File"), L"文件");
    arx::setLanguage(Language::kEnglish);
    EXPECT_STREQ(arx::tr(L"File"), L"File");
    arx::setLanguage(was);
}

TEST(Translate, LooksTheTextUpOrGivesItBack)
{
    const wchar_t* unknown = L"a text the catalog does not hold";
    const struct {
        const wchar_t* source;
        Language language;
        const wchar_t* expected;
    } cases[] = {
        {L"File", Language::kChinese, L"文件"},       {L"Help", Language::kChinese, L"帮助"},
        {L"Open...", Language::kChinese, L"打开..."}, {L"File", Language::kEnglish, L"File"},
        {L"file", Language::kChinese, L"file"}, // letter case counts
        {L"File ", Language::kChinese, L"File "},     {L"", Language::kChinese, L""},
        {unknown, Language::kChinese, unknown},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(arx::translate(c.source, c.language), c.expected) << arx::toUtf8(c.source);
    // What has no translation comes back as the very text given.
    EXPECT_EQ(arx::translate(unknown, Language::kChinese), unknown);
    EXPECT_EQ(arx::translate(nullptr, Language::kChinese), nullptr);
}

TEST(Translate, FillsThePlaceholdersInTheTranslationsOrder)
{
    const Language was = arx::language();
    const struct {
        Language language;
        const wchar_t* source;
        std::initializer_list<std::wstring_view> args;
        const wchar_t* expected;
    } cases[] = {
        {Language::kEnglish, L"%1 found, %2 total", {L"3", L"7"}, L"3 found, 7 total"},
        {Language::kChinese, L"%1 found, %2 total", {L"3", L"7"}, L"找到 3 个，总计 7 个"},
        {Language::kChinese, L"Opened %1.", {L"场地.dxf"}, L"已打开 场地.dxf。"},
        {Language::kEnglish, L"%2 before %1", {L"a", L"b"}, L"b before a"},
        {Language::kEnglish, L"%1 twice %1", {L"x"}, L"x twice x"},
        {Language::kEnglish, L"100%% of %1", {L"it"}, L"100% of it"},
        {Language::kEnglish, L"%1 and %2", {L"only"}, L"only and %2"},
        {Language::kEnglish, L"ends in %", {L"x"}, L"ends in %"},
        {Language::kEnglish, L"%0 and %a", {L"x"}, L"%0 and %a"},
        // An argument's own "%1" is not filled again.
        {Language::kEnglish, L"%1 %2", {L"%2", L"b"}, L"%2 b"},
    };
    for (const auto& c : cases) {
        arx::setLanguage(c.language);
        EXPECT_EQ(arx::tr(c.source, c.args), c.expected) << arx::toUtf8(c.source);
    }
    arx::setLanguage(was);
}

// ----- the catalog against the code ------------------------------------------

// Every text the host's sources wrap in tr(L"..."), trUtf8(L"...") or trLater(L"...") (with
// literals that follow one another joined), by text, with one place of it.
std::map<std::wstring, std::string> wrappedTexts()
{
    std::map<std::wstring, std::string> found;
    namespace fs = std::filesystem;
    for (const char* top : {"host/src", "host/app"})
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(ARX_SOURCE_DIR) / top)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h")
                continue;
            std::ifstream in(entry.path());
            std::string code, line;
            while (std::getline(in, line)) {
                const std::size_t first = line.find_first_not_of(" \t");
                if (first == std::string::npos || line.compare(first, 2, "//") != 0)
                    code += line;
                code += '\n';
            }
            for (const std::string call : {"tr(", "trUtf8(", "trLater("})
                for (std::size_t at = code.find(call); at != std::string::npos; at = code.find(call, at + 1)) {
                    const char before = at == 0 ? ' ' : code[at - 1];
                    if (std::isalnum(static_cast<unsigned char>(before)) || before == '_')
                        continue;
                    std::size_t i = at + call.size();
                    std::string text;
                    bool any = false;
                    for (;;) {
                        i = code.find_first_not_of(" \t\n", i);
                        if (i == std::string::npos || code.compare(i, 2, "L\"") != 0)
                            break;
                        any = true;
                        for (i += 2; i < code.size() && code[i] != '"'; ++i) {
                            if (code[i] == '\\' && i + 1 < code.size()) {
                                const char e = code[++i];
                                text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                            } else {
                                text += code[i];
                            }
                        }
                        ++i;
                    }
                    if (any) {
                        const auto lineNo = std::count(code.begin(), code.begin() + static_cast<long>(at), '\n') + 1;
                        found.emplace(arx::fromUtf8(text), fs::relative(entry.path(), ARX_SOURCE_DIR).string() + ":"
                                                               + std::to_string(lineNo));
                    }
                }
        }
    return found;
}

// The placeholders a text uses (%1 ... %9), each once.
std::set<wchar_t> placeholders(std::wstring_view text)
{
    std::set<wchar_t> out;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == L'%') {
            if (text[i + 1] >= L'1' && text[i + 1] <= L'9')
                out.insert(text[i + 1]);
            ++i;
        }
    return out;
}

TEST(ChineseCatalog, TranslatesEveryWrappedTextAndHoldsNoOther)
{
    const std::map<std::wstring, std::string> wrapped = wrappedTexts();
    ASSERT_FALSE(wrapped.empty()) << "no wrapped texts were found under " << ARX_SOURCE_DIR;
    std::set<std::wstring> catalog;
    for (const arx::Translation& t : arx::chineseCatalog())
        catalog.insert(t.source);
    for (const auto& [text, where] : wrapped)
        EXPECT_TRUE(catalog.contains(text))
            << where << ": \"" << arx::toUtf8(text) << "\" has no Chinese translation in host/lang/zh_CN.po";
    for (const std::wstring& text : catalog)
        EXPECT_TRUE(wrapped.contains(text)) << "host/lang/zh_CN.po translates \"" << arx::toUtf8(text)
                                            << "\", which no tr() or trLater() in host/ wraps";
}

TEST(ChineseCatalog, TranslationsKeepTheirTextsPlaceholdersAndAreSorted)
{
    const std::span<const arx::Translation> table = arx::chineseCatalog();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const arx::Translation& t = table[i];
        EXPECT_EQ(placeholders(t.translation), placeholders(t.source)) << arx::toUtf8(t.source);
        // The lookup's binary search needs the table in std::wcscmp order.
        if (i > 0) {
            EXPECT_LT(std::wcscmp(table[i - 1].source, t.source), 0) << arx::toUtf8(t.source);
        }
        EXPECT_STREQ(arx::translate(t.source, Language::kChinese), t.translation);
    }
}

} // namespace
