#pragma once
// Programs a test starts, waits for and ends: one way to do each, so a hang
// and a crash read differently wherever a test waits for a child.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

// What a shell command prints on its standard output, and its exit status
// (-1 when it did not exit).
inline std::string sh(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = ::pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

inline bool have(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts a program with its output (both streams) to log; env is set in it
// alone.
inline pid_t spawn(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& env = {},
                   const std::string& log = "/dev/null") {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
    }
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

// How a child ended, or that it had not by the time asked.
struct Ended {
    enum Kind { Exited, Signalled, Running, NoChild } kind = NoChild;
    int code = 0;  // the exit status, or the signal
    // As words after "it": "exited with status 3", "was killed by signal 9 (Killed)".
    [[nodiscard]] bool exited(int status) const { return kind == Exited && code == status; }
    [[nodiscard]] std::string text() const {
        switch (kind) {
            case Exited: return "exited with status " + std::to_string(code);
            case Signalled: return "was killed by signal " + std::to_string(code) + " (" + ::strsignal(code) + ")";
            case Running: return "is still running";
            case NoChild: return "is not a child of this process";
        }
        return {};
    }
};

inline Ended endedOf(int st) {
    if (WIFEXITED(st)) return {Ended::Exited, WEXITSTATUS(st)};
    return {Ended::Signalled, WTERMSIG(st)};
}

// Waits up to ms for a child to end; the child is reaped only when it did.
inline Ended reap(pid_t pid, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int st = 0;
        const pid_t got = ::waitpid(pid, &st, WNOHANG);
        if (got == pid) return endedOf(st);
        if (got < 0) return {Ended::NoChild, 0};
        if (std::chrono::steady_clock::now() >= end) return {Ended::Running, 0};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// What a process is doing, from /proc: each thread's state and the kernel
// call it waits in, for the message of a test that waited for it in vain.
inline std::string processState(pid_t pid) {
    namespace fs = std::filesystem;
    const fs::path proc = "/proc/" + std::to_string(pid);
    std::error_code ec;
    if (!fs::exists(proc, ec)) return "no process " + std::to_string(pid);
    std::string out;
    for (const auto& task : fs::directory_iterator(proc / "task", ec)) {
        std::ifstream stat(task.path() / "stat"), wchan(task.path() / "wchan");
        std::string line, waits;
        std::getline(stat, line);
        std::getline(wchan, waits);
        // pid (name) state ...; the name may hold spaces and brackets.
        const auto close = line.rfind(')');
        out += line.substr(0, close == std::string::npos ? line.size() : close + 3) + " in " +
               (waits.empty() || waits == "0" ? "-" : waits) + "\n";
    }
    return out;
}

// Ends a child: SIGTERM, SIGKILL if it is still there 3 s later; reaped.
inline void stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    if (reap(pid, 3000).kind == Ended::Running) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// A child ended whatever happens: a check that stops a test must not leave
// it running.
struct StopAtEnd {
    pid_t& pid;
    explicit StopAtEnd(pid_t& p) : pid(p) {}
    StopAtEnd(const StopAtEnd&) = delete;
    StopAtEnd& operator=(const StopAtEnd&) = delete;
    ~StopAtEnd() { stop(pid); }
};

// The children of parent that ended and were not reaped: "pid (name)".
inline std::vector<std::string> zombiesOf(pid_t parent) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::ifstream in(e.path() / "stat");
        std::string stat;
        if (!std::getline(in, stat)) continue;
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::string state;
        pid_t ppid = 0;
        std::istringstream(stat.substr(close + 1)) >> state >> ppid;
        if (ppid == parent && state == "Z") out.push_back(stat.substr(0, close + 1));
    }
    return out;
}

}  // namespace testing_support
