#pragma once
// An X server of a test's own (Xvfb), on a display no one else uses.

#include <poll.h>
#include <unistd.h>

#include <optional>
#include <random>
#include <string>

#include "support/Process.hpp"

namespace testing_support {

struct XServer {
    pid_t pid = -1;
    std::string display;  // ":N"
};

// Xvfb with one screen of that size ("1280x800x24"), once it is ready. The
// display is picked at random far above those a desktop and xvfb-run take:
// -displayfd alone takes the lowest free one, which a machine running other
// X tests hands out to them too. nullopt when no server came up.
inline std::optional<XServer> startXvfb(const std::string& screen) {
    std::mt19937 pick{std::random_device{}()};
    for (int attempt = 0; attempt < 20; ++attempt) {
        int fds[2];
        if (::pipe(fds) != 0) return std::nullopt;
        const int n = std::uniform_int_distribution<>(1000, 29999)(pick);
        XServer x{spawn({"Xvfb", ":" + std::to_string(n), "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                         "-nolisten", "tcp"})};
        ::close(fds[1]);
        std::string got;
        pollfd pfd{fds[0], POLLIN, 0};
        while (got.find('\n') == std::string::npos && ::poll(&pfd, 1, 10000) > 0) {
            char c[16];
            const ssize_t r = ::read(fds[0], c, sizeof c);
            if (r <= 0) break;
            got.append(c, static_cast<std::size_t>(r));
        }
        ::close(fds[0]);
        if (got.find('\n') != std::string::npos) {
            x.display = ":" + got.substr(0, got.find('\n'));
            return x;
        }
        stop(x.pid);  // that display was taken
    }
    return std::nullopt;
}

}  // namespace testing_support
