#include "engine/sdl/SdlAudio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "engine/sdl/SdlAssets.hpp"

namespace engine {

namespace {
constexpr int kChannels = 32;
}  // namespace

SdlAudio::SdlAudio(std::string assetDir, EventLog& log, bool openDevice, int reservedChannels, bool later)
    : dir_(std::move(assetDir)),
      log_(log),
      reserved_(std::clamp(reservedChannels, 0, kChannels)),
      volumes_(kChannels, 1.0) {
    if (!openDevice) return;
    if (later) {
        later_ = true;
        return;
    }
    start();
}

void SdlAudio::start() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_.console(std::string("audio: no audio: ") + SDL_GetError());
        return;
    }
    Mix_Init(MIX_INIT_MP3);
    if (!this->openDevice()) log_.console(std::string("audio: no audio device, playing silently: ") + Mix_GetError());
}

SdlAudio::~SdlAudio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    sounds_.clear();  // before the device closes
    Mix_CloseAudio();
    Mix_Quit();
}

bool SdlAudio::openDevice() {
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) return false;
    Mix_AllocateChannels(kChannels);
    Mix_ReserveChannels(reserved_);
    open_ = true;
    return true;
}

sdl::ChunkPtr SdlAudio::loadChunk(const std::string& name, const std::string& file) {
    sdl::ChunkPtr c;
    if (!open_) return c;
    if (SDL_RWops* rw = sdl::openAsset(dir_ + "/" + file)) c.reset(Mix_LoadWAV_RW(rw, 1));
    if (!c) log_.console("audio: cannot load " + file + " for " + name + ": " + Mix_GetError());
    return c;
}

SoundId SdlAudio::load(const std::string& name, const std::string& file) {
    sounds_.push_back({name, file, loadChunk(name, file)});
    return static_cast<SoundId>(sounds_.size() - 1);
}

void SdlAudio::play(SoundId sound, const PlayOptions& opts) {
    if (!open_ || sound < 0 || static_cast<std::size_t>(sound) >= sounds_.size() || !sounds_[sound].chunk) return;
    int ch = opts.channel.value_or(-1);
    if (ch >= kChannels) return;
    ch = Mix_PlayChannelTimed(ch, sounds_[sound].chunk.get(), opts.loops.value_or(0), opts.limitMs.value_or(-1));
    // Started while the game is away (a handler that ran before the pause
    // took hold): it waits with the rest.
    if (paused_ && ch >= 0) Mix_Pause(ch);
}

void SdlAudio::setVolume(int channel, double volume) {
    if (channel < 0 || channel >= kChannels) return;
    volumes_[channel] = std::clamp(volume, 0.0, 1.0);
    if (open_) Mix_Volume(channel, static_cast<int>(volumes_[channel] * MIX_MAX_VOLUME));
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

void SdlAudio::pause() {
    paused_ = true;
    if (open_) Mix_Pause(-1);
}

void SdlAudio::resume() {
    paused_ = false;
    if (open_) Mix_Resume(-1);
}

void SdlAudio::openNow() {
    if (!later_) return;
    later_ = false;
    start();
    if (!open_) return;
    for (Sound& s : sounds_) s.chunk = loadChunk(s.name, s.file);
    for (int ch = 0; ch < kChannels; ++ch) Mix_Volume(ch, static_cast<int>(volumes_[ch] * MIX_MAX_VOLUME));
    if (paused_) Mix_Pause(-1);
}

// What was playing is lost with the device; what plays next is heard on
// the new one. The sounds are loaded again, as the new device may take
// another sample format.
void SdlAudio::deviceLost() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (Sound& s : sounds_) s.chunk.reset();
    Mix_CloseAudio();
    open_ = false;
    if (!openDevice()) {
        log_.console(std::string("audio: the sound device went away, playing silently: ") + Mix_GetError());
        return;
    }
    log_.console("audio: the sound device went away, playing on the default one");
    for (Sound& s : sounds_) s.chunk = loadChunk(s.name, s.file);
    for (int ch = 0; ch < kChannels; ++ch) Mix_Volume(ch, static_cast<int>(volumes_[ch] * MIX_MAX_VOLUME));
    if (paused_) Mix_Pause(-1);
}

}  // namespace engine
