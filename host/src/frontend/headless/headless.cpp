// The headless front end's loop, line splitting and transcript.
#include "headless/headless.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>

#include "arx/winuser.h"
#include "arx/wstr.h"
#include "base/textfold.h"
#include "base/utf8.h"
#include "editor/editorsys.h"
#include "win/dialog.h"
#include "win/winsys.h"

namespace arx::headless {

namespace {

std::wstring kindName(const std::string& kind) { return arx::fromUtf8(kind); }

} // namespace

std::wstring programFolder()
{
    char buf[4096];
    // readlink writes no terminating zero, so the string below is built from the count it returns.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return L".";
    return arx::fromUtf8(std::filesystem::path(std::string(buf, static_cast<std::size_t>(n))).parent_path().string());
}

HeadlessFrontEnd::HeadlessFrontEnd(std::ostream& out, std::span<const Verb> language) : m_out(out), m_verbs(language) {}

HeadlessFrontEnd::~HeadlessFrontEnd() = default;

void HeadlessFrontEnd::addInput(std::istream& in, std::wstring name, std::wstring folder)
{
    // Only the stream's address is kept, so the stream must live until its lines have been read.
    m_inputs.push_back({&in, std::move(name), std::move(folder), 0});
}

int HeadlessFrontEnd::run()
{
    // Messages are pumped before each line, so what one line posts is delivered before the next is
    // read. A modal opened meanwhile takes its lines from the same inputs through waitForInput,
    // which is why the quit flag is tested again after the pump.
    while (!m_quit) {
        arx::win::pumpMessages();
        if (m_quit || !runNextLine())
            break;
    }
    if (!m_quit)
        arx::win::pumpMessages();
    (void)m_out.finish(); // standard output: nothing to tell if it is gone
    return m_errors > 0 ? 1 : 0;
}

// Blanks separate words, and # opens a comment only where a word would start, so a#b is one word.
// A pair of quotes with nothing between gives an empty word, and "a"b gives two words, since a
// closing quote ends the word at once.
bool HeadlessFrontEnd::split(const std::wstring& text, std::vector<std::wstring>& words, std::wstring& why)
{
    words.clear();
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && std::iswspace(static_cast<wint_t>(text[i])))
            ++i;
        if (i >= n || text[i] == L'#')
            break;
        std::wstring word;
        if (text[i] == L'"') {
            ++i;
            bool closed = false;
            while (i < n) {
                // A backslash escapes only a quote or another backslash, so "C:\new" keeps its
                // own. In "C:\dir\" the last quote is escaped and the word counts as not closed.
                if (text[i] == L'\\' && i + 1 < n && (text[i + 1] == L'"' || text[i + 1] == L'\\')) {
                    word += text[i + 1];
                    i += 2;
                } else if (text[i] == L'"') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    word += text[i++];
                }
            }
            if (!closed) {
                why = L"a quoted word is not closed";
                return false;
            }
        } else {
            while (i < n && !std::iswspace(static_cast<wint_t>(text[i])))
                word += text[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

// The top-level loop and the modal loops share m_current and the streams, so a line is consumed
// once, by whichever loop asks first. The answer true means a line was taken, even if it failed.
bool HeadlessFrontEnd::runNextLine()
{
    while (m_current < m_inputs.size()) {
        Input& input = m_inputs[m_current];
        std::string bytes;
        if (!std::getline(*input.in, bytes)) {
            ++m_current;
            continue;
        }
        // Blank and comment lines count too, so the numbers in messages match the script file.
        ++input.line;
        if (input.line == 1 && bytes.starts_with("\xEF\xBB\xBF"))
            bytes.erase(0, 3); // written by editors that mark UTF-8 files
        // Lines ending in CR LF keep the CR after getline; left in place, it would be echoed with
        // the line.
        if (!bytes.empty() && bytes.back() == '\r')
            bytes.pop_back();
        ScriptLine line;
        line.text = arx::fromUtf8(bytes);
        line.number = input.line;
        line.source = input.name;
        line.folder = input.folder;
        std::vector<std::wstring> words;
        std::wstring why;
        // The split comes before the UTF-8 check so that a comment with stray bytes is skipped,
        // but its error is reported only after the echo and that check.
        const bool ok = split(line.text, words, why);
        if (ok && words.empty())
            continue; // blank or comment
        m_out.line(L"> " + line.text);
        if (const std::size_t bad = firstInvalidUtf8(bytes); bad != std::string::npos) {
            fail(line, L"the line is not UTF-8 (byte " + std::to_wstring(bad + 1)
                           + L"); it is not run, so that no name in it is changed");
            return true;
        }
        if (!ok) {
            fail(line, why);
            return true;
        }
        // Only the verb is folded; the other words keep their case for names and paths.
        line.verb = foldCase(words.front());
        line.args.assign(words.begin() + 1, words.end());
        dispatch(line);
        return true;
    }
    return false;
}

void HeadlessFrontEnd::dispatch(const ScriptLine& line)
{
    // The outermost call of a line: nothing it throws may end the host and
    // lose the open drawings.
    try {
        dispatchVerb(line);
    } catch (const std::exception& e) {
        fail(line, L"fault of the host: " + arx::fromUtf8(e.what()));
    } catch (...) {
        fail(line, L"fault of the host: an unknown exception");
    }
}

namespace {

// The word a row's words open with when it is written in lower case, as
// "menu" in "show menu": such a row takes only the lines whose first word is
// that word, and the name's other rows take the rest.
std::wstring_view keywordOf(const Verb& verb)
{
    const std::wstring_view words = verb.words;
    const std::wstring_view first = words.substr(0, words.find(L' '));
    // Empty words give an empty keyword, and so do "PATH" and "[NAME]", whose first characters are
    // not lower-case letters.
    for (const wchar_t c : first)
        if (c < L'a' || c > L'z')
            return {};
    return first;
}

} // namespace

void HeadlessFrontEnd::dispatchVerb(const ScriptLine& line)
{
    Modal* top = topModal();
    const std::string here = top ? top->kind() : std::string(kTopLevel);
    const std::wstring_view firstWord = line.args.empty() ? std::wstring_view() : std::wstring_view(line.args[0]);
    // A first pass finds out whether the first word is a keyword of this verb. "show menu" then
    // matches only the menu row, plain "show" only the rows without a keyword, and "palette x" no
    // row at all.
    bool keyed = false;
    for (const Verb& v : m_verbs)
        keyed = keyed || (v.name == line.verb && !keywordOf(v).empty() && keywordOf(v) == firstWord);
    const Verb* chosen = nullptr;
    const Verb* elsewhere = nullptr;
    for (const Verb& v : m_verbs) {
        if (v.name != line.verb)
            continue;
        const std::wstring_view keyword = keywordOf(v);
        if (keyed ? keyword != firstWord : !keyword.empty())
            continue;
        // A row for the exact place ends the search, while an any-time row is only held in
        // reserve, so the order of the table does not matter here.
        if (v.where == here) {
            chosen = &v;
            break;
        }
        if (v.where == std::string_view(kAnyTime))
            chosen = &v;
        else
            elsewhere = &v;
    }
    // With no modal up, a row left in `elsewhere` must name a modal kind, since a top-level row
    // would have been chosen; hence the last message.
    if (chosen == nullptr) {
        if (elsewhere == nullptr)
            fail(line, L"unknown line \"" + line.verb + L"\"");
        else if (top != nullptr)
            fail(line, L"\"" + line.verb + L"\" cannot be done while a " + kindName(top->kind()) + L" is up");
        else
            fail(line, L"\"" + line.verb + L"\" needs a " + kindName(elsewhere->where) + L" to be up");
        return;
    }
    // The handler's answer is not used: a failure counts towards the exit status through fail().
    chosen->handler(*this, *chosen, line);
}

void HeadlessFrontEnd::print(std::wstring_view text)
{
    m_out.print(text);
    if (m_core != nullptr)
        m_core->print(text);
}

void HeadlessFrontEnd::reportError(std::wstring_view text)
{
    if (m_core != nullptr)
        m_core->fault(text);
    diagnose(text);
}

void HeadlessFrontEnd::diagnose(std::wstring_view text)
{
    ++m_errors;
    m_out.fault(text);
    std::cerr << "arxhost: " << arx::toUtf8(text) << "\n";
}

void HeadlessFrontEnd::fail(const ScriptLine& line, std::wstring_view why)
{
    ++m_errors;
    m_out.fault(L"line " + std::to_wstring(line.number) + L": " + std::wstring(why));
    std::cerr << arx::toUtf8(line.source) << ":" << line.number << ": " << arx::toUtf8(why) << "\n";
}

void HeadlessFrontEnd::note(std::wstring_view text) { m_out.line(text); }

std::wstring HeadlessFrontEnd::resolvePath(const ScriptLine& line, const std::wstring& path)
{
    std::wstring p = path;
    auto expand = [&p](const std::wstring& name, const std::wstring& value) {
        for (std::size_t at; (at = p.find(name)) != std::wstring::npos;)
            p.replace(at, name.size(), value);
    };
    // The names are expanded before the test for a relative path, so the path is judged by the
    // folder they stand for.
    expand(L"${BIN}", programFolder());
    expand(L"${SCRIPT}", line.folder);
    std::filesystem::path fs(arx::toUtf8(p));
    if (fs.is_relative())
        fs = std::filesystem::path(arx::toUtf8(line.folder)) / fs;
    // The path is tidied as text alone, so "a/../b" becomes "b" and a file yet to be saved need
    // not exist.
    return arx::fromUtf8(fs.lexically_normal().string());
}

void HeadlessFrontEnd::modalBegin(Modal& modal)
{
    m_out.modalBegin(modal);
    if (m_core != nullptr)
        m_core->modalBegin(modal);
}

void HeadlessFrontEnd::modalEnd(Modal& modal)
{
    m_out.modalEnd(modal);
    if (m_core != nullptr)
        m_core->modalEnd(modal);
}

void HeadlessFrontEnd::dialogChanged(HWND dialog, DialogChange change, bool modal, int result)
{
    m_out.dialogChanged(dialog, change, modal, result);
    if (m_core != nullptr)
        m_core->dialogChanged(dialog, change, modal, result);
}

// Runs one line for a waiting modal and answers false once there is no more input or a quit was
// asked. A modal that has not ended by then is counted as an error.
bool HeadlessFrontEnd::waitForInput()
{
    Modal* top = topModal();
    if (!m_quit && runNextLine())
        return true;
    if (top != nullptr && !top->ended())
        diagnose(std::wstring(m_quit ? L"quit" : L"the input ended") + L" while a " + kindName(top->kind())
                 + L" was up");
    return false;
}

} // namespace arx::headless
