// The transcript of the core's events, as both front ends write it.
#include "transcript/transcript.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>

#include "arx/winuser.h"
#include "base/utf8.h"

namespace arx {

// Turns the core's events into lines of UTF-8 text on one output stream. The event handlers build
// whole lines and hand them to line(), while print() passes text on without ending it; both end in
// write(), which encodes, tracks the line state and flushes. Two flags link the calls:
// m_atLineStart tells whether the last character written was a line break, and m_afterLine whether
// print() must drop one leading break. finish() closes a line still open and reports the stream's
// state.
std::wstring buttonName(int id)
{
    switch (id) {
    case IDOK: return L"OK";
    case IDCANCEL: return L"Cancel";
    case IDABORT: return L"Abort";
    case IDRETRY: return L"Retry";
    case IDIGNORE: return L"Ignore";
    case IDYES: return L"Yes";
    case IDNO: return L"No";
    default: return L"(no answer)";
    }
}

Transcript::Transcript(std::ostream& out) : m_out(out) {}

// The body runs before the members are destroyed, so a stream held by m_file is still open for the
// last line break and flush.
Transcript::~Transcript() { (void)finish(); }

std::unique_ptr<Transcript> Transcript::toFile(const std::string& path, std::string& why)
{
    // Cleared so that a code left by an earlier call is not reported as the reason; if it stays 0,
    // the message ends after the path.
    errno = 0;
    // Binary mode keeps each line break a single byte on Windows too.
    auto file = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
    if (!file->is_open()) {
        why = "cannot write the transcript " + path + (errno != 0 ? ": " + std::string(std::strerror(errno)) : "");
        return nullptr;
    }
    // m_out is bound to the stream before ownership moves into m_file. Moving the pointer leaves
    // the stream where it is, so the reference stays good.
    auto transcript = std::make_unique<Transcript>(*file);
    transcript->m_file = std::move(file);
    return transcript;
}

void Transcript::write(std::wstring_view text)
{
    // back() on an empty view is undefined, and an empty write must leave the line state as it
    // was.
    if (text.empty())
        return;
    m_out << arx::toUtf8(text);
    m_atLineStart = text.back() == L'\n';
    if (m_atLineStart)
        m_out.flush();
}

void Transcript::line(std::wstring_view text)
{
    // After a print of "abc", line(L"+ x") gives "abc", a break, then "+ x" and a break.
    if (!m_atLineStart)
        write(L"\n");
    write(text);
    write(L"\n");
    m_afterLine = true;
}

bool Transcript::finish()
{
    if (!m_atLineStart)
        write(L"\n");
    m_out.flush();
    // The stream's failure state persists, so one test after the flush also covers earlier writes.
    return !m_out.fail();
}

void Transcript::print(std::wstring_view text)
{
    // One break goes, not all: two breaks and "A" after a line of the transcript's own become one
    // break and "A".
    if (m_afterLine && !text.empty() && text.front() == L'\n')
        text.remove_prefix(1);
    // A print of a single break can end here with m_afterLine still set, so the next print drops
    // its leading break too.
    if (text.empty())
        return;
    m_afterLine = false;
    write(text);
}

void Transcript::fault(std::wstring_view text) { line(L"!! " + std::wstring(text)); }

void Transcript::modalBegin(const Modal& modal)
{
    if (const auto* box = dynamic_cast<const MessageBoxModal*>(&modal)) {
        std::wstring head = L"+ message box \"" + box->caption + L"\"";
        if (!box->iconName().empty())
            head += L" [" + box->iconName() + L"]";
        for (int id : box->buttons())
            head += L" " + buttonName(id);
        line(head);
        std::size_t start = 0;
        // Runs at least once: an empty text still gives one "| " line, and a text ending in a
        // break gives a last empty one.
        while (true) {
            const std::size_t nl = box->text.find(L'\n', start);
            line(L"| " + box->text.substr(start, nl == std::wstring::npos ? nl : nl - start));
            if (nl == std::wstring::npos)
                break;
            start = nl + 1;
        }
        return;
    }
    if (const auto* selection = dynamic_cast<const SelectionModal*>(&modal)) {
        line(L"+ selection: " + selection->prompt);
        return;
    }
    if (const auto* save = dynamic_cast<const SaveFileModal*>(&modal)) {
        std::wstring head = L"+ save file \"" + save->proposedName + L"\"";
        for (const FileFilter& filter : save->filters)
            head += L" filter \"" + filter.description + L"\" " + filter.pattern;
        line(head);
        return;
    }
    if (modal.kind() == "dialog")
        return; // told by dialogChanged, with its caption
    line(L"+ " + arx::fromUtf8(modal.kind()));
}

void Transcript::modalEnd(const Modal& modal)
{
    if (dynamic_cast<const MessageBoxModal*>(&modal) != nullptr) {
        line(L"+ message box closed: " + buttonName(modal.result()));
        return;
    }
    if (const auto* save = dynamic_cast<const SaveFileModal*>(&modal)) {
        line(modal.result() == 1 ? L"+ save file chosen: " + save->chosenPath : L"+ save file cancelled");
        return;
    }
    if (modal.kind() == "dialog")
        return; // told by dialogChanged, with its result
    line(L"+ " + arx::fromUtf8(modal.kind()) + L" closed");
}

void Transcript::dialogChanged(HWND dialog, WindowObserver::DialogChange change, bool modal, int result)
{
    // Zeroed, so that the caption reads as empty if the call stores nothing; longer captions are
    // cut to 511 characters.
    wchar_t caption[512] = {};
    GetWindowTextW(dialog, caption, 512);
    const std::wstring quoted = L"\"" + std::wstring(caption) + L"\"";
    switch (change) {
    case WindowObserver::DialogChange::kOpened: line(L"+ dialog " + quoted); return;
    case WindowObserver::DialogChange::kHidden: line(L"+ dialog hidden"); return;
    case WindowObserver::DialogChange::kShown: line(L"+ dialog shown"); return;
    case WindowObserver::DialogChange::kClosed:
        if (!modal)
            line(L"+ dialog closed: " + quoted);
        else
            line(L"+ dialog closed: " + quoted + (result == IDOK ? L" IDOK" : L" IDCANCEL"));
        return;
    }
}

} // namespace arx
