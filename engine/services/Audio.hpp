#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/services/EventLog.hpp"

namespace engine {

using SoundId = int;

struct PlayOptions {
    std::optional<int> channel;  // none: any free channel
    std::optional<int> loops;    // extra plays after the first
    std::optional<int> limitMs;  // stop after this long
};

class Audio {
public:
    virtual ~Audio() = default;
    virtual SoundId load(const std::string& name, const std::string& file) = 0;
    virtual void play(SoundId sound, const PlayOptions& opts) = 0;
    virtual void setVolume(int channel, double volume) = 0;
    virtual void fadeOut(int channel, int ms) = 0;
    virtual void rewind(int channel) = 0;
    virtual void stop(int channel) = 0;
};

// Records every request in the event log and passes it on to a real
// device when there is one; with none it is the silent test fake.
class RecordingAudio final : public Audio {
public:
    RecordingAudio(EventLog& log, Audio* device) : log_(log), device_(device) {}
    SoundId load(const std::string& name, const std::string& file) override;
    void play(SoundId sound, const PlayOptions& opts) override;
    void setVolume(int channel, double volume) override;
    void fadeOut(int channel, int ms) override;
    void rewind(int channel) override;
    void stop(int channel) override;

private:
    EventLog& log_;
    Audio* device_;
    std::vector<std::string> names_;
    std::vector<SoundId> ids_;
};

}  // namespace engine
