#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/services/EventLog.hpp"
#include "engine/services/Services.hpp"

namespace engine {

// A share the desktop could not make: what the player would have sent, so
// they can send it by hand.
struct ShareFailure {
    std::string what;    // "mail" or "message": what its program is for
    std::string reason;  // in plain words, naming the command: "xdg-email ended with status 3 (...)"
    std::string text;    // the mail's subject and body, or the message's body
};

// What a small box tells the player about it; copied: the text is on the
// clipboard.
struct ShareNotice {
    std::string title, message;
};
ShareNotice shareNotice(const ShareFailure& f, bool copied);

// Opens the user's mail program with xdg-email and an sms: URL with
// xdg-open, each started from an argument vector, never through a shell,
// with its output thrown away.
//
// Each program is started by a go-between child that waits for it a short
// while and writes back on a pipe how it went: not started (and why),
// ended (with its status), or still running, which is success: a mail
// window may stay open for an hour. The go-between then ends and poll()
// reaps it, so the program, if it runs on, is init's child, never a zombie
// of the game's, and the game never waits on it.
class DesktopShare final : public ShareLauncher {
public:
    using OnFailure = std::function<void(const ShareFailure&)>;
    static constexpr int kSettleMs = 3000;  // a program still running by then has started

    explicit DesktopShare(EventLog& log, OnFailure onFailure = {}, int settleMs = kSettleMs)
        : log_(log), onFailure_(std::move(onFailure)), settleMs_(settleMs) {}
    ~DesktopShare() override;
    DesktopShare(const DesktopShare&) = delete;
    DesktopShare& operator=(const DesktopShare&) = delete;

    void mail(const MailRequest& m) override;
    void sms(const std::string& body) override;

    // Takes in, without blocking, what the go-betweens wrote and reaps
    // those that ended. Each failure is one console line and, once no
    // go-between is left to reap (a box that blocks the loop leaves no
    // zombie behind it), one call of onFailure. True while there is more
    // to hear: call again soon.
    bool poll();

private:
    struct Launch {
        pid_t between = -1;
        std::string tool;  // the command started
        int fd = -1;       // the read end of its pipe; -1 once heard
        std::string got;   // the report so far
        bool failed = false;
        ShareFailure failure;
    };
    void spawn(const std::vector<std::string>& argv, ShareFailure what);
    void heard(Launch& l);
    void failed(ShareFailure f);

    EventLog& log_;
    OnFailure onFailure_;
    int settleMs_;
    std::vector<Launch> launches_;
    std::vector<ShareFailure> failures_;  // said on the console, not yet shown
};

}  // namespace engine
