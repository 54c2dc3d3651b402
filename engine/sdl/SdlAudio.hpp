#pragma once
// Sound on SDL2_mixer.
//
// Implemented: sounds loaded from the asset folder, played on any free or
// a named channel with loops and a time limit, per-channel volume, fade
// out and stop; the low channels are kept for sounds that name them.
// Silent, not failing, when no audio device opens.
// Not implemented: music streams, positional sound; rewinding is a no-op
// (a mixer chunk always plays from its start).

#include <string>
#include <vector>

#include "engine/sdl/SdlHandles.hpp"
#include "engine/services/Audio.hpp"

namespace engine {

class SdlAudio final : public Audio {
public:
    // Channels below reservedChannels are played only when a sound names them.
    SdlAudio(std::string assetDir, EventLog& log, bool openDevice, int reservedChannels);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    SoundId load(const std::string& name, const std::string& file) override;
    void play(SoundId sound, const PlayOptions& opts) override;
    void setVolume(int channel, double volume) override;
    void fadeOut(int channel, int ms) override;
    void rewind(int channel) override;
    void stop(int channel) override;

private:
    std::string dir_;
    EventLog& log_;
    bool open_ = false;
    std::vector<sdl::ChunkPtr> chunks_;
};

}  // namespace engine
