#include "engine/os/DesktopShare.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace engine {

void DesktopShare::spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The program is started by a go-between that ends at once and is
    // waited for here, so the program is init's to reap when it ends: no
    // zombie however long a mail window stays open, and no other child of
    // the game's is ever waited for by mistake.
    const pid_t between = ::fork();
    if (between < 0) {
        log_.console("share: cannot start " + argv[0] + ": " + std::strerror(errno));
        return;
    }
    if (between == 0) {
        pid_t pid;
        const int err = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
        ::_exit(err > 0 && err < 256 ? err : 0);
    }
    int status = 0;
    while (::waitpid(between, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        log_.console("share: cannot start " + argv[0] + ": " + std::strerror(WEXITSTATUS(status)));
    }
}

void DesktopShare::mail(const MailRequest& m) {
    // The request names "Screenshot.png" in the documents folder, but the
    // game never writes that file: whatever lies there (say, a link planted
    // to a private key) is not the game's to send, so nothing is attached.
    spawn(mailCommand(m, false));
}

void DesktopShare::sms(const std::string& body) { spawn({"xdg-open", smsUrl(body)}); }

}  // namespace engine
