#include "engine/os/DesktopShare.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "engine/os/PosixFiles.hpp"

extern char** environ;

namespace engine {

void DesktopShare::spawn(const std::vector<std::string>& argv) {
    // Reap earlier helpers so none is left as a zombie.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int err = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (err != 0) log_.console("share: cannot start " + argv[0] + ": " + std::strerror(err));
}

void DesktopShare::mail(const MailRequest& m) {
    PosixFileSystem fs;
    spawn(mailCommand(m, fs.exists(m.attachment)));
}

void DesktopShare::sms(const std::string& body) { spawn({"xdg-open", smsUrl(body)}); }

}  // namespace engine
