#pragma once
// What every platform's sharing hands on: the mail program's argument
// vector and the mailto: and sms: URLs, built here alone. Plain text, no
// system calls, so the browser's build and the tests use it as the
// desktop's does.

#include <string>
#include <vector>

#include "engine/services/Services.hpp"

namespace engine {

// Percent-encodes everything but RFC 3986's unreserved characters, so a
// text can never change the meaning of the URL it is put in.
[[nodiscard]] std::string percentEncode(const std::string& s);

// The argument vector for xdg-email; the attachment only when attach says
// it is a file the game wrote for this mail.
[[nodiscard]] std::vector<std::string> mailCommand(const MailRequest& m, bool attach);

// "mailto:" with the address, subject and body percent-encoded.
[[nodiscard]] std::string mailtoUrl(const MailRequest& m);

// The SMS compose URL, in the one form every reader takes: "sms:?body=" is
// Android's and RFC 5724's, "sms:&body=" old iOS's; with both separators
// each reads the body and ignores the empty rest.
[[nodiscard]] std::string smsUrl(const std::string& body);

}  // namespace engine
