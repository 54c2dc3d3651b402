#include "engine/os/DesktopShare.hpp"

#include "engine/os/ShareLinks.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace engine {

namespace {

// What the go-between writes back, once, in one write (smaller than a
// pipe's atomic size, so it arrives whole or not at all).
enum Kind : std::int32_t { kRunning = 0, kNotStarted = 1, kEnded = 2, kKilled = 3 };
struct Report {
    std::int32_t kind = kRunning, value = 0;
};

[[noreturn]] void report(int fd, Kind kind, int value) {
    const Report r{kind, value};
    while (::write(fd, &r, sizeof r) < 0 && errno == EINTR) {
    }
    ::_exit(0);
}

std::int64_t nowMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void defaultSignal(int sig) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    ::sigaction(sig, &sa, nullptr);
}

// Where execvp would look for the program, worked out before the fork:
// the children of a threaded game may only make calls that are safe after
// one, and the search allocates.
std::vector<std::string> candidates(const std::string& name) {
    if (name.find('/') != std::string::npos) return {name};
    const char* env = std::getenv("PATH");
    const std::string path = env ? env : "/bin:/usr/bin";
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find(':', start);
        const std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        out.push_back((dir.empty() ? "." : dir) + "/" + name);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// The go-between: starts the program, waits up to settleMs for it to end,
// writes how it went on fd and ends. Only async-signal-safe calls.
[[noreturn]] void between(char* const* argv, char* const* paths, int devNull, int fd, int settleMs) {
    defaultSignal(SIGCHLD);  // the game's choice must not reap the program behind our back
    defaultSignal(SIGPIPE);  // the game gone: end without a word
    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0) report(fd, kNotStarted, errno);
    const pid_t tool = ::fork();
    if (tool < 0) report(fd, kNotStarted, errno);
    if (tool == 0) {
        // The program's chatter is its own business, not the game's console.
        if (devNull >= 0) {
            for (int i = 0; i < 3; ++i) ::dup2(devNull, i);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        int err = ENOENT;
        for (char* const* p = paths; *p; ++p) {
            ::execve(*p, argv, environ);
            // As execvp: a program found but refused says more than one not found.
            if (errno == EACCES || (err == ENOENT && errno != ENOENT && errno != ENOTDIR)) err = errno;
        }
        while (::write(errPipe[1], &err, sizeof err) < 0 && errno == EINTR) {
        }
        ::_exit(127);
    }
    ::close(errPipe[1]);
    // The error pipe closes unread when the program is running: exec
    // closed the other end.
    int err = 0;
    ssize_t n;
    while ((n = ::read(errPipe[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    if (n == static_cast<ssize_t>(sizeof err)) {
        while (::waitpid(tool, nullptr, 0) < 0 && errno == EINTR) {
        }
        report(fd, kNotStarted, err);
    }
    const std::int64_t until = nowMs() + settleMs;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(tool, &status, WNOHANG);
        if (r == tool) {
            if (WIFEXITED(status)) report(fd, kEnded, WEXITSTATUS(status));
            report(fd, kKilled, WTERMSIG(status));
        }
        if ((r < 0 && errno != EINTR) || nowMs() >= until) report(fd, kRunning, 0);
        const timespec tick{0, 10L * 1000 * 1000};
        ::nanosleep(&tick, nullptr);
    }
}

// xdg-utils' exit statuses, in words.
std::string statusWords(int status) {
    switch (status) {
        case 1: return " (it was given something it did not understand)";
        case 2: return " (a file it was given is not there)";
        case 3: return " (it found no program to open it with)";
        case 4: return " (the program it found failed)";
        case 5: return " (it may not read a file it was given)";
        default: return "";
    }
}

}  // namespace

ShareNotice shareNotice(const ShareFailure& f, bool copied) {
    ShareNotice n;
    n.title = "Could not open the " + f.what + " program";
    n.message = "Your " + f.what + " program could not be opened: " + f.reason + ".\n\n" +
                (copied ? "The " + f.what + " is on the clipboard, ready to paste into a " + f.what + " of your own:"
                        : "The " + f.what + ", to send by hand:") +
                "\n\n" + f.text;
    return n;
}

DesktopShare::~DesktopShare() {
    // A go-between still at work ends soon of itself and, once the game is
    // gone, is init's to reap; nothing here may wait for it.
    for (auto& l : launches_) {
        if (l.fd >= 0) ::close(l.fd);
        ::waitpid(l.between, nullptr, WNOHANG);
    }
}

void DesktopShare::spawn(const std::vector<std::string>& argv, ShareFailure what) {
    const std::string& tool = argv[0];
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::vector<std::string> found = candidates(tool);
    std::vector<char*> paths;
    paths.reserve(found.size() + 1);
    for (const auto& p : found) paths.push_back(const_cast<char*>(p.c_str()));
    paths.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        what.reason = tool + " could not be started: " + std::strerror(errno);
        failed(std::move(what));
        return;
    }
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        between(args.data(), paths.data(), devNull, fds[1], settleMs_);
    }
    const int forkErr = errno;
    ::close(fds[1]);
    if (devNull >= 0) ::close(devNull);
    if (pid < 0) {
        ::close(fds[0]);
        what.reason = tool + " could not be started: " + std::strerror(forkErr);
        failed(std::move(what));
        return;
    }
    Launch l;
    l.between = pid;
    l.fd = fds[0];
    l.tool = tool;
    l.failure = std::move(what);
    launches_.push_back(std::move(l));
}

void DesktopShare::heard(Launch& l) {
    ::close(l.fd);
    l.fd = -1;
    const std::string& tool = l.tool;
    if (l.got.size() < sizeof(Report)) {
        l.failed = true;
        l.failure.reason = tool + " could not be started: its go-between ended without a word";
        return;
    }
    Report r;
    std::memcpy(&r, l.got.data(), sizeof r);
    switch (r.kind) {
        case kRunning: return;
        case kEnded:
            if (r.value == 0) return;
            l.failure.reason = tool + " ended with status " + std::to_string(r.value) + statusWords(r.value);
            break;
        case kNotStarted:
            l.failure.reason =
                r.value == ENOENT ? tool + " was not found" : tool + " could not be started: " + std::strerror(r.value);
            break;
        default: l.failure.reason = tool + " was stopped by signal " + std::to_string(r.value); break;
    }
    l.failed = true;
}

void DesktopShare::failed(ShareFailure f) {
    log_.console("share: cannot open the " + f.what + " program: " + f.reason);
    failures_.push_back(std::move(f));
}

bool DesktopShare::poll() {
    for (auto it = launches_.begin(); it != launches_.end();) {
        Launch& l = *it;
        if (l.fd >= 0) {
            char buf[sizeof(Report)];
            const ssize_t n = ::read(l.fd, buf, sizeof buf - l.got.size());
            if (n > 0) l.got.append(buf, static_cast<std::size_t>(n));
            if (n == 0 || l.got.size() == sizeof(Report) || (n < 0 && errno != EAGAIN && errno != EINTR)) heard(l);
        }
        if (l.fd >= 0) {
            ++it;
            continue;
        }
        // Heard from: the go-between ends straight after its write.
        const pid_t r = ::waitpid(l.between, nullptr, WNOHANG);
        if (r == 0 || (r < 0 && errno == EINTR)) {
            ++it;
            continue;
        }
        if (l.failed) failed(std::move(l.failure));
        it = launches_.erase(it);
    }
    if (launches_.empty() && !failures_.empty()) {
        std::vector<ShareFailure> show;
        show.swap(failures_);
        if (onFailure_) {
            for (const auto& f : show) onFailure_(f);
        }
    }
    return !launches_.empty() || !failures_.empty();
}

void DesktopShare::mail(const MailRequest& m) {
    // The request names "Screenshot.png" in the documents folder, but the
    // game never writes that file: whatever lies there (say, a link planted
    // to a private key) is not the game's to send, so nothing is attached.
    spawn(mailCommand(m, false), {"mail", "", "Subject: " + m.subject + "\n\n" + m.body});
}

void DesktopShare::sms(const std::string& body) { spawn({"xdg-open", smsUrl(body)}, {"message", "", body}); }

}  // namespace engine
