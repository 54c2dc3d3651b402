#include "engine/sdl/SdlAudio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

namespace engine {

namespace {
constexpr int kChannels = 32;
}  // namespace

SdlAudio::SdlAudio(std::string assetDir, EventLog& log, bool openDevice, int reservedChannels)
    : dir_(std::move(assetDir)), log_(log) {
    if (!openDevice) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_.console(std::string("audio: no audio: ") + SDL_GetError());
        return;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log_.console(std::string("audio: no audio device, playing silently: ") + Mix_GetError());
        return;
    }
    Mix_AllocateChannels(kChannels);
    Mix_ReserveChannels(std::clamp(reservedChannels, 0, kChannels));
    open_ = true;
}

SdlAudio::~SdlAudio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    chunks_.clear();  // before the device closes
    Mix_CloseAudio();
    Mix_Quit();
}

SoundId SdlAudio::load(const std::string& name, const std::string& file) {
    sdl::ChunkPtr c;
    if (open_) {
        c.reset(Mix_LoadWAV_RW(SDL_RWFromFile((dir_ + "/" + file).c_str(), "rb"), 1));
        if (!c) log_.console("audio: cannot load " + file + " for " + name + ": " + Mix_GetError());
    }
    chunks_.push_back(std::move(c));
    return static_cast<SoundId>(chunks_.size() - 1);
}

void SdlAudio::play(SoundId sound, const PlayOptions& opts) {
    if (!open_ || sound < 0 || static_cast<std::size_t>(sound) >= chunks_.size() || !chunks_[sound]) return;
    int ch = opts.channel.value_or(-1);
    if (ch >= kChannels) return;
    Mix_PlayChannelTimed(ch, chunks_[sound].get(), opts.loops.value_or(0),
                         opts.limitMs.value_or(-1));
}

void SdlAudio::setVolume(int channel, double volume) {
    if (open_ && channel >= 0 && channel < kChannels)
        Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0, 1.0) * MIX_MAX_VOLUME));
}

void SdlAudio::fadeOut(int channel, int ms) {
    if (open_ && channel >= 0 && channel < kChannels) Mix_FadeOutChannel(channel, ms);
}

// A mixer chunk always plays from its start, so rewinding has nothing to
// do beyond what stop does.
void SdlAudio::rewind(int) {}

void SdlAudio::stop(int channel) {
    if (open_ && channel >= 0 && channel < kChannels) Mix_HaltChannel(channel);
}

}  // namespace engine
