/*
 * Builds a mailto: or sms: URL for each share and passes it to the callback given at construction,
 * which does the opening.
 */
#include "engine/web/WebShare.hpp"

#include "engine/os/ShareLinks.hpp"

namespace engine {

std::string browserPlatform(const std::string& userAgent, const std::string& uaPlatform, const std::string& otherwise) {
    // An empty uaPlatform leaves the choice to the userAgent search.
    if (uaPlatform == "Android" || userAgent.find("Android") != std::string::npos) return "Android";
    return otherwise;
}

void WebShare::mail(const MailRequest& m) {
    if (!m.attachment.empty()) {
        log_.console("share: the mail opens without its attachment (" + m.attachment +
                     "): a page cannot attach a file to a mail");
    }
    open_(mailtoUrl(m));
}

void WebShare::sms(const std::string& body) { open_(smsUrl(body)); }

}  // namespace engine
