// One arxhost process driven through its headless lines over pipes, as a
// person types them: a line is sent, followed by `dialogs`, which may run at
// any time; the transcript up to the echo of that `dialogs` is what the line
// did.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace arx::batch {

class HostSession {
public:
    HostSession() = default;
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;
    ~HostSession();

    // How long a line may take before the process counts as hung and is
    // ended.
    static constexpr int kLineTimeoutMs = 120'000;

    // Starts `program --headless` with XDG_CONFIG_HOME set to `configDir`.
    [[nodiscard]] bool start(const std::string& program, const std::string& configDir, std::string& why);
    // Sends a line; `out` gets the transcript lines it caused. False when the
    // process ended before it answered, or did not answer in time (then it
    // is ended and timedOut() is true).
    [[nodiscard]] bool send(const std::string& line, std::vector<std::string>& out);
    // Ends the run with `quit` and waits for the process; its exit status,
    // or 128 + the signal that ended it.
    int finish();
    bool timedOut() const { return m_timedOut; }

    // A word for a line, in double quotes with `"` and `\` escaped.
    static std::string quote(const std::string& word);

private:
    [[nodiscard]] bool readLine(std::string& line);

    pid_t m_pid = -1;
    std::FILE* m_to = nullptr;
    int m_from = -1;       // the process's standard output
    std::string m_pending; // read from it, not yet taken as lines
    bool m_timedOut = false;
};

// What a line's transcript showed: the message boxes it opened (their text,
// lines joined with "\n") and whether one is still up.
struct Boxes {
    std::vector<std::string> texts;
    bool open = false;
    bool offersYes = false;
};
Boxes messageBoxes(const std::vector<std::string>& lines);

// The first "!! ..." line, without "!! " and "line N: "; empty when none.
std::string failureOf(const std::vector<std::string>& lines);

// The rows of list `id` in the lines of a `show`, each as its cells.
std::vector<std::vector<std::string>> listRows(const std::vector<std::string>& lines, int id, int columns);
// The text of edit box `id` in the lines of a `show`.
std::string editText(const std::vector<std::string>& lines, int id);

} // namespace arx::batch
