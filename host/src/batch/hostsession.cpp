// Driving an arxhost process through its headless lines.
#include "hostsession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Runs a child process behind two pipes and turns the text it prints into data. start() spawns the
// process, send() writes a line plus a sync command and gathers the reply through readLine(), and
// finish() or the destructor ends and reaps it. These methods share the pid, the two pipe ends and
// the buffer of unread output, so start() must succeed before a line is sent, and nothing can be
// sent after finish(). The free functions keep no state: they pick message boxes, failures, list
// rows and edit texts out of the transcript lines passed to them.
extern char** environ;

namespace arx::batch {

namespace {

constexpr const char* kSync = "dialogs";

// Nulls the caller's pointer as well, so closing twice does nothing, and send() and finish() can
// take null to mean there is no pipe to write to.
void closeFile(std::FILE*& f)
{
    if (f != nullptr)
        std::fclose(f);
    f = nullptr;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

} // namespace

HostSession::~HostSession()
{
    // finish() sets the pid to -1, so this runs only for a session it has not ended. The process
    // is killed, not asked to quit, and the waitpid() then reaps it so that no zombie stays
    // behind.
    if (m_pid > 0) {
        closeFile(m_to);
        if (m_from >= 0)
            ::close(m_from);
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

bool HostSession::start(const std::string& program, const std::string& configDir, std::string& why)
{
    // A process that ended shows as a failed write to its pipe, not as a
    // signal that ends the batch.
    ::signal(SIGPIPE, SIG_IGN);
    int toChild[2];
    int fromChild[2];
    // Close-on-exec: another drawing's process, started meanwhile by another
    // job, must not hold this one's pipe ends open.
    if (::pipe2(toChild, O_CLOEXEC) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        why = std::strerror(errno);
        ::close(toChild[0]);
        ::close(toChild[1]);
        return false;
    }
    // The child gets the pipes as its standard input and output. The copies made by dup2 lose
    // close-on-exec, so they survive the exec while the original descriptors do not. Standard
    // error is discarded, so only standard output forms the transcript.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    // The host speaks English to the batch whatever the person's locale:
    // the batch reads its lines, and what it reports of them is read by
    // programs (the report), not only by the person.
    std::vector<std::string> env;
    // The variables set below are left out of the copy, so the child does not see two entries of
    // the same name.
    for (char** e = environ; *e != nullptr; ++e)
        if (!startsWith(*e, "XDG_CONFIG_HOME=") && !startsWith(*e, "LC_ALL=") && !startsWith(*e, "LC_MESSAGES=")
            && !startsWith(*e, "LANGUAGE="))
            env.emplace_back(*e);
    env.push_back("XDG_CONFIG_HOME=" + configDir);
    env.push_back("LC_ALL=C.UTF-8");
    // The pointers are taken only once env is complete: a later push_back could move the strings
    // and leave them dangling.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = program;
    std::string arg1 = "--headless";
    char* argv[] = {arg0.data(), arg1.data(), nullptr};

    // posix_spawn() takes the program as a path, without a PATH search, and returns the error
    // number itself, which is why rc and not errno is turned into text.
    const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, envp.data());
    // The child's ends are closed here whether or not the spawn worked. If this process kept
    // fromChild[1] open, readLine() would never see end of file after the child ended.
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (rc != 0) {
        why = std::strerror(rc);
        m_pid = -1;
        ::close(toChild[1]);
        ::close(fromChild[0]);
        return false;
    }
    m_to = ::fdopen(toChild[1], "w");
    m_from = fromChild[0];
    return m_to != nullptr;
}

// Hands out one line without its newline, first from m_pending and then from the pipe. One read
// may bring several lines or part of one; what is left over waits in m_pending for the next call.
bool HostSession::readLine(std::string& line)
{
    while (true) {
        const std::size_t nl = m_pending.find('\n');
        if (nl != std::string::npos) {
            line = m_pending.substr(0, nl);
            m_pending.erase(0, nl + 1);
            return true;
        }
        if (m_from < 0 || m_timedOut)
            break;
        pollfd p{m_from, POLLIN, 0};
        // The limit applies to each wait for output, not to a whole command: every chunk that
        // arrives starts a new wait.
        const int ready = ::poll(&p, 1, kLineTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            // Hung: ended, so that the other drawings go on.
            m_timedOut = true;
            ::kill(m_pid, SIGKILL);
            break;
        }
        char buf[8192];
        const ssize_t n = ::read(m_from, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        m_pending.append(buf, static_cast<std::size_t>(n));
    }
    // At end of file or after a timeout, text without a final newline is still handed out once as
    // a line. The next call finds the buffer empty and returns false.
    line = std::move(m_pending);
    m_pending.clear();
    return !line.empty();
}

// Relies on the process echoing each command as "> " plus the command. For the line `show` it
// skips up to `> show`, collects what follows, and stops at `> dialogs`. The answer to that
// `dialogs` stays unread until the next call skips it.
bool HostSession::send(const std::string& line, std::vector<std::string>& out)
{
    out.clear();
    if (m_to == nullptr)
        return false;
    if (std::fprintf(m_to, "%s\n%s\n", line.c_str(), kSync) < 0 || std::fflush(m_to) != 0)
        return false;
    const std::string echo = "> " + line;
    const std::string syncEcho = std::string("> ") + kSync;
    bool seen = false;
    std::string got;
    while (readLine(got)) {
        if (!seen) {
            // What came before the echo is the previous `dialogs` answer.
            seen = got == echo;
            continue;
        }
        if (got == syncEcho)
            return true;
        out.push_back(got);
    }
    return false;
}

// A second call, or one without a started process, returns -1. A process ended by SIGKILL (9), as
// after a timeout, gives 137.
int HostSession::finish()
{
    if (m_pid <= 0)
        return -1;
    if (m_to != nullptr) {
        std::fputs("quit\n", m_to);
        closeFile(m_to);
    }
    std::string rest;
    // Output is drained before waiting, because a process blocked on a full pipe would never exit.
    // A hung one is killed by readLine() after its timeout, so the waitpid() below still returns.
    while (readLine(rest)) {}
    if (m_from >= 0)
        ::close(m_from);
    m_from = -1;
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
    m_pid = -1;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The word `a"b\c` becomes `"a\"b\\c"`. Other characters, line breaks among them, pass unchanged.
std::string HostSession::quote(const std::string& word)
{
    std::string q = "\"";
    for (const char c : word) {
        if (c == '"' || c == '\\')
            q += '\\';
        q += c;
    }
    return q + "\"";
}

Boxes messageBoxes(const std::vector<std::string>& lines)
{
    Boxes boxes;
    bool inText = false;
    for (const std::string& l : lines) {
        // This test must come before the next one, whose shorter prefix also matches a closing
        // line and would count it as a new box.
        if (startsWith(l, "+ message box closed")) {
            boxes.open = false;
            inText = false;
        } else if (startsWith(l, "+ message box ")) {
            // open and offersYes describe the latest box only, while texts keeps one entry for
            // each box opened. Closing a box leaves offersYes as it was.
            boxes.texts.emplace_back();
            boxes.open = true;
            boxes.offersYes = l.find(" Yes") != std::string::npos;
            inText = true;
        } else if (inText && startsWith(l, "| ")) {
            std::string& t = boxes.texts.back();
            if (!t.empty())
                t += "\n";
            t += l.substr(2);
        } else {
            inText = false;
        }
    }
    return boxes;
}

std::string failureOf(const std::vector<std::string>& lines)
{
    for (const std::string& l : lines) {
        if (!startsWith(l, "!! "))
            continue;
        std::string why = l.substr(3);
        if (startsWith(why, "line ")) {
            const std::size_t colon = why.find(": ");
            if (colon != std::string::npos)
                why = why.substr(colon + 2);
        }
        return why;
    }
    return std::string();
}

// columns must be at least 1, since the first cell is always filled. Cells that a row lacks stay
// empty.
std::vector<std::vector<std::string>> listRows(const std::vector<std::string>& lines, int id, int columns)
{
    std::vector<std::vector<std::string>> rows;
    // The space after the number keeps list 5 from matching the line of control 51.
    const std::string head = "| " + std::to_string(id) + " ";
    bool inList = false;
    for (const std::string& l : lines) {
        if (startsWith(l, head.c_str())) {
            inList = true;
            continue;
        }
        if (!inList)
            continue;
        if (!startsWith(l, "|   ")) {
            inList = false;
            continue;
        }
        std::string body = l.substr(4);
        const std::size_t colon = body.find(": \"");
        // A row has only digits before the colon, as in `3: "Wall" "on"`.
        if (colon == std::string::npos || body.find_first_not_of("0123456789") != colon)
            continue; // the columns line
        body = body.substr(colon + 2);
        if (body.ends_with(" selected"))
            body.resize(body.size() - 9);
        // The cells after the first never hold a quote (mode, type): split
        // them off from the right, so that a quote in a name stays in it.
        std::vector<std::string> cells(static_cast<std::size_t>(columns));
        // With three columns, `"a "b" "on" "x"` gives up `x`, then `on`, and the remaining `"a
        // "b"` becomes the first cell, `a "b`.
        for (int c = columns - 1; c > 0; --c) {
            const std::size_t at = body.rfind(" \"");
            if (at == std::string::npos)
                break;
            std::string cell = body.substr(at + 1);
            cells[static_cast<std::size_t>(c)] = cell.size() >= 2 ? cell.substr(1, cell.size() - 2) : std::string();
            body.resize(at);
        }
        cells[0] = body.size() >= 2 ? body.substr(1, body.size() - 2) : std::string();
        rows.push_back(std::move(cells));
    }
    return rows;
}

// Takes the first matching line. An empty result means either an empty box or no such box.
std::string editText(const std::vector<std::string>& lines, int id)
{
    const std::string head = "| " + std::to_string(id) + " edit \"";
    for (const std::string& l : lines) {
        if (!startsWith(l, head.c_str()))
            continue;
        std::string rest = l.substr(head.size());
        // The flags stand after the closing quote, so they must go before that quote can be
        // removed.
        for (const std::string_view flag : {std::string_view(" disabled"), std::string_view(" hidden")})
            if (rest.ends_with(flag))
                rest = rest.substr(0, rest.size() - flag.size());
        if (!rest.empty() && rest.back() == '"')
            rest.pop_back();
        return rest;
    }
    return std::string();
}

} // namespace arx::batch
