#include "engine/os/ShareLinks.hpp"

namespace engine {

std::string percentEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::vector<std::string> mailCommand(const MailRequest& m, bool attach) {
    std::vector<std::string> argv{"xdg-email", "--utf8", "--subject", m.subject, "--body", m.body};
    if (attach && !m.attachment.empty()) {
        argv.emplace_back("--attach");
        argv.push_back(m.attachment);
    }
    // xdg-email takes no "--"; a recipient that looks like an option is dropped.
    if (!m.to.empty() && m.to[0] != '-') argv.push_back(m.to);
    return argv;
}

std::string mailtoUrl(const MailRequest& m) {
    // The address keeps its "@" (RFC 6068 allows it bare, and some mail
    // programs read no other form); everything else is encoded.
    std::string to;
    std::size_t from = 0;
    for (std::size_t at; (at = m.to.find('@', from)) != std::string::npos; from = at + 1) {
        to += percentEncode(m.to.substr(from, at - from));
        to += '@';
    }
    to += percentEncode(m.to.substr(from));
    return "mailto:" + to + "?subject=" + percentEncode(m.subject) + "&body=" + percentEncode(m.body);
}

std::string smsUrl(const std::string& body) { return "sms:?&body=" + percentEncode(body); }

}  // namespace engine
