// Another process's view of drawing locks, for tests: a forked child that
// asks who holds a file, and one that holds a file until it is let go.
// The children use only calls that are safe after fork in a process with
// threads (open, fcntl, read, write, _exit).
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace arx::test {

// What another process sees of `path`: the process whose lock would keep
// it from writing the file, 0 when none would. Asked from a child, since a
// process never sees its own locks as conflicting.
inline int holderSeenFromAnotherProcess(const std::filesystem::path& path)
{
    int result[2];
    if (::pipe(result) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(result[0]);
        int holder = -1;
        const int fd = ::open(path.c_str(), O_RDONLY);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        if (fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0)
            holder = probe.l_type == F_UNLCK ? 0 : probe.l_pid;
        (void)!::write(result[1], &holder, sizeof holder);
        ::_exit(0);
    }
    ::close(result[1]);
    int holder = -1;
    if (::read(result[0], &holder, sizeof holder) != static_cast<ssize_t>(sizeof holder))
        holder = -1;
    ::close(result[0]);
    ::waitpid(child, nullptr, 0);
    return holder;
}

// Another host: a child process holding a write lock on a file until the
// object goes.
class OtherHost {
public:
    explicit OtherHost(const std::filesystem::path& path)
    {
        int ready[2];
        int go[2];
        if (::pipe(ready) != 0 || ::pipe(go) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            const int fd = ::open(path.c_str(), O_RDWR);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            const char locked = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &locked, 1);
            char end;
            (void)!::read(go[0], &end, 1); // until the parent closes its end
            ::_exit(0);
        }
        m_pid = static_cast<int>(m_child);
        ::close(ready[1]);
        ::close(go[0]);
        m_go = go[1];
        char locked = 'n';
        m_locked = ::read(ready[0], &locked, 1) == 1 && locked == 'y';
        ::close(ready[0]);
    }
    OtherHost(const OtherHost&) = delete;
    OtherHost& operator=(const OtherHost&) = delete;
    ~OtherHost() { letGo(); }
    // Ends the other host, and with it its lock.
    void letGo()
    {
        if (m_go >= 0)
            ::close(m_go);
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
        m_go = -1;
        m_child = -1;
    }
    bool locked() const { return m_locked; }
    int pid() const { return m_pid; }

private:
    pid_t m_child = -1;
    int m_pid = 0;
    int m_go = -1;
    bool m_locked = false;
};

} // namespace arx::test
