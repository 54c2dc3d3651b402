#pragma once
// Sharing in the browser: the device's compose windows through mailto:
// and sms: URLs, which the page hands to the browser to open.
//
// Implemented:
// - the URLs of engine/os/ShareLinks
// - a console line that a mail from the browser carries no attachment
// Not implemented:
// - attachments (a URL cannot carry one)
// - the Web Share sheet

#include <functional>
#include <string>

#include "engine/services/EventLog.hpp"
#include "engine/services/Services.hpp"

namespace engine {

// The platform name the game reads: "Android" exactly when the browser
// runs on Android (from its user-agent platform or user-agent string),
// otherwise the given name.
[[nodiscard]] std::string browserPlatform(const std::string& userAgent, const std::string& uaPlatform,
                                          const std::string& otherwise);

class WebShare final : public ShareLauncher {
public:
    WebShare(EventLog& log, std::function<void(const std::string& url)> open) : log_(log), open_(std::move(open)) {}
    void mail(const MailRequest& m) override;
    void sms(const std::string& body) override;

private:
    EventLog& log_;
    std::function<void(const std::string&)> open_;
};

}  // namespace engine
