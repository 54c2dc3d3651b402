#include "engine/web/WebShare.hpp"

namespace engine {

std::string mailtoUrl(const MailRequest& m) {
    // The address keeps its "@" (RFC 6068 allows it bare, and some mail
    // programs read no other form); everything else is encoded.
    std::string to = percentEncode(m.to);
    for (std::size_t at; (at = to.find("%40")) != std::string::npos;) to.replace(at, 3, "@");
    return "mailto:" + to + "?subject=" + percentEncode(m.subject) + "&body=" + percentEncode(m.body);
}

// "sms:?body=" is Android's form and "sms:&body=" old iOS's; with both
// separators each reads the body and ignores the empty rest.
std::string smsComposeUrl(const std::string& body) { return "sms:?&body=" + percentEncode(body); }

std::string browserPlatform(const std::string& userAgent, const std::string& uaPlatform, const std::string& otherwise) {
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

void WebShare::sms(const std::string& body) { open_(smsComposeUrl(body)); }

}  // namespace engine
