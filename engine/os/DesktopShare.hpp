#pragma once
#include <string>
#include <vector>

#include "engine/services/EventLog.hpp"
#include "engine/services/Services.hpp"

namespace engine {

// Opens the user's mail program with xdg-email and an sms: URL with
// xdg-open, each started from an argument vector, never through a shell.
class DesktopShare final : public ShareLauncher {
public:
    explicit DesktopShare(EventLog& log) : log_(log) {}
    void mail(const MailRequest& m) override;
    void sms(const std::string& body) override;

private:
    void spawn(const std::vector<std::string>& argv);
    EventLog& log_;
};

}  // namespace engine
