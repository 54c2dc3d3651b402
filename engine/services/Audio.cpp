/*
 * Gives each loaded sound an id of its own, its position in two lists that grow together, so that
 * play can find both the name to log and the device's id. Requests that are logged go into the log
 * before the device, if there is one, is called.
 */
#include "engine/services/Audio.hpp"

#include <nlohmann/json.hpp>

namespace engine {

SoundId RecordingAudio::load(const std::string& name, const std::string& file) {
    names_.push_back(name);
    // Pushed even without a device, to keep the lists in step: a third load then returns 2 and
    // stores -1 here.
    ids_.push_back(device_ ? device_->load(name, file) : -1);
    return static_cast<SoundId>(names_.size() - 1);
}

void RecordingAudio::play(SoundId sound, const PlayOptions& opts) {
    // An id load never returned, such as -1, reaches neither log nor device.
    if (sound < 0 || static_cast<std::size_t>(sound) >= names_.size()) return;
    nlohmann::json e{{"name", names_[sound]}};
    if (opts.channel) e["channel"] = *opts.channel;
    if (opts.loops) e["loops"] = *opts.loops;
    if (opts.limitMs) e["limit_ms"] = *opts.limitMs;
    log_.add("sound", e);
    if (device_) device_->play(ids_[sound], opts);
}

void RecordingAudio::setVolume(int channel, double volume) {
    log_.add("volume", {{"channel", channel}, {"value", volume}});
    if (device_) device_->setVolume(channel, volume);
}

void RecordingAudio::fadeOut(int channel, int ms) {
    log_.add("fade_out", {{"channel", channel}, {"ms", ms}});
    if (device_) device_->fadeOut(channel, ms);
}

void RecordingAudio::rewind(int channel) {
    // Unlike the other channel calls, this leaves no event in the log.
    if (device_) device_->rewind(channel);
}

void RecordingAudio::stop(int channel) {
    log_.add("stop", {{"channel", channel}});
    if (device_) device_->stop(channel);
}

}  // namespace engine
