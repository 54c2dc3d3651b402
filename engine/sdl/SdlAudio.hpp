#pragma once
// Sound on SDL2_mixer.
//
// Implemented:
// - sounds loaded from the asset folder, played on any free or a named channel
// - loops and a time limit, per-channel volume, fade out and stop
// - the low channels are kept for sounds that name them
// - silent, not failing, when no audio device opens
// - every channel paused and resumed at once while the game is away
// - a device that goes away (a headset unplugged) is replaced by the default one, the sounds loaded again
// - silent when there is none
// Not implemented:
// - music streams
// - positional sound
// - rewinding is a no-op (a mixer chunk always plays from its start)

#include <string>
#include <vector>

#include "engine/sdl/SdlHandles.hpp"
#include "engine/services/Audio.hpp"

namespace engine {

class SdlAudio final : public Audio {
public:
    // Channels below reservedChannels are played only when a sound names them.
    // With `later` the device is opened (and the sounds asked for are
    // loaded) only at openNow(): a page shows its first frame sooner, and
    // nothing can be heard before the player's first touch anyway.
    SdlAudio(std::string assetDir, EventLog& log, bool openDevice, int reservedChannels, bool later = false);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    SoundId load(const std::string& name, const std::string& file) override;
    void play(SoundId sound, const PlayOptions& opts) override;
    void setVolume(int channel, double volume) override;
    void fadeOut(int channel, int ms) override;
    void rewind(int channel) override;
    void stop(int channel) override;

    // Pauses every channel, or plays them on from where they were.
    void pause();
    void resume();
    [[nodiscard]] bool paused() const { return paused_; }
    // The device played on went away: opens the default one in its place,
    // or plays on silently.
    void deviceLost();
    // Opens the device put off by `later`, with the sounds and volumes
    // asked for meanwhile; nothing when none waits.
    void openNow();
    [[nodiscard]] bool open() const { return open_; }

private:
    void start();
    bool openDevice();
    sdl::ChunkPtr loadChunk(const std::string& name, const std::string& file);

    std::string dir_;
    EventLog& log_;
    int reserved_ = 0;
    bool open_ = false;
    bool paused_ = false;
    bool later_ = false;  // the device waits for openNow()
    struct Sound {
        std::string name, file;
        sdl::ChunkPtr chunk;
    };
    std::vector<Sound> sounds_;
    std::vector<double> volumes_;  // per channel, set again on a new device
};

}  // namespace engine
