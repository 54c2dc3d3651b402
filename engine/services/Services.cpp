/*
 * Logs each advertising or share request before passing it to the platform object, if one was
 * given, and separately computes the safe screen rectangle and draws random integers.
 */
#include "engine/services/Services.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace engine {

void AdService::init(const std::string& provider, const std::string& appId) {
    log_.add("ad_init", {{"provider", provider}, {"app_id", appId}});
    // While recording, this adds a console event after ad_init; mail and sms print nothing and add
    // one event.
    log_.console("ads: init " + provider + " " + appId);
    if (network_) network_->init(provider, appId);
}

void AdService::show() {
    log_.add("ad_show");
    log_.console("ads: show");
    if (network_) network_->show();
}

void ShareService::mail(const MailRequest& m) {
    log_.add("mail", {{"to", m.to}, {"subject", m.subject}, {"body", m.body}, {"attachment", m.attachment}});
    if (launcher_) launcher_->mail(m);
}

void ShareService::sms(const std::string& body) {
    log_.add("sms", {{"body", body}});
    if (launcher_) launcher_->sms(body);
}

PixelRect safeRect(int width, int height, const Insets& in) {
    // Insets that would leave nothing (a page mid-rotation can report them
    // against the old size) leave a pixel rather than an empty screen.
    const int x = std::clamp(in.left, 0, std::max(0, width - 1));
    const int y = std::clamp(in.top, 0, std::max(0, height - 1));
    // Width 100 with left 150 and right 0 gives x 99 and width 1, the last pixel column.
    return {x, y, std::max(1, width - x - std::max(0, in.right)), std::max(1, height - y - std::max(0, in.bottom))};
}

Random::Random() : engine_(std::random_device{}()) {}

// Both ends can be drawn; lo must not exceed hi, or the behaviour is undefined.
int Random::range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }

}  // namespace engine
