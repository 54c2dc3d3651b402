// Sound when its device goes away (a headset unplugged): the desktop loop
// opens the default device in its place and the game plays on, heard. No
// device can be unplugged here, so SDL's own event says one was, with the
// dummy driver behind the mixer.

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "engine/os/PosixFiles.hpp"
#include "engine/sdl/SdlLoop.hpp"
#include "engine/sdl/SdlPlatform.hpp"
#include "game/boot.hpp"

namespace {

namespace fs = std::filesystem;

struct Sound : ::testing::Test {
    void SetUp() override {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string error;
        ASSERT_TRUE(sdl.open(kavessa::identity(), {std::pair{640, 960}, true, "audio test"}, error)) << error;
        if (!fs::exists(sdl.assetDir() + "/click.mp3")) GTEST_SKIP() << "no built assets beside the test";
        eng.log.setConsoleSink([this](const std::string& line) { console += line + "\n"; });
        sdl.openAudio(eng.log, true);
        ASSERT_TRUE(sdl.audio()->open()) << console;
        dir = fs::temp_directory_path() / ("kavessa-audio-" + std::to_string(std::random_device{}()));
        engine::Platform p = sdl.platform();
        p.files = &files;
        p.dataDir = dir.string();
        session = kavessa::boot(eng, p, {3});
        loop = std::make_unique<engine::SdlLoop>(eng, sdl.window(), sdl.renderer(), sdl.audio());
    }
    void TearDown() override {
        loop.reset();
        session.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void removed(bool capture) {
        SDL_Event ev{};
        ev.type = SDL_AUDIODEVICEREMOVED;
        ev.adevice.which = 2;
        ev.adevice.iscapture = capture ? 1 : 0;
        ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
        loop->pump();
    }

    engine::Engine eng;
    engine::SdlPlatform sdl{&eng.log};
    engine::PosixFileSystem files;
    fs::path dir;
    std::unique_ptr<kavessa::Session> session;
    std::unique_ptr<engine::SdlLoop> loop;
    std::string console;
};

}  // namespace

TEST_F(Sound, AnUnpluggedDeviceIsReplacedByTheDefaultOneWithTheSoundsAndVolumes) {
    engine::SdlAudio& audio = *sdl.audio();
    const engine::SoundId click = audio.load("click", "click.mp3");
    audio.setVolume(16, 0.2);
    audio.play(click, {.channel = 16, .loops = -1});
    ASSERT_TRUE(Mix_Playing(16));

    removed(true);  // a microphone: not the game's
    EXPECT_TRUE(Mix_Playing(16)) << "a capture device going away changes nothing";
    EXPECT_EQ(console.find("went away"), std::string::npos);

    removed(false);
    EXPECT_NE(console.find("audio: the sound device went away, playing on the default one"), std::string::npos)
        << console;
    ASSERT_TRUE(audio.open());
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    EXPECT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 1) << "a device is open";
    EXPECT_EQ(Mix_AllocateChannels(-1), 32);
    EXPECT_FALSE(Mix_Playing(16)) << "what played went with the device";
    EXPECT_EQ(Mix_Volume(16, -1), static_cast<int>(0.2 * MIX_MAX_VOLUME)) << "the cheer's volume kept";
    // Played again on the new device, from sounds loaded for it; a free
    // channel is never a reserved one.
    audio.play(click, {.channel = 16});
    EXPECT_TRUE(Mix_Playing(16));
    audio.play(click, {});
    EXPECT_EQ(Mix_Playing(-1), 2);
    for (int ch = 0; ch < kavessa::kReservedChannels; ++ch) EXPECT_EQ(Mix_Playing(ch), ch == 16) << ch;
}

TEST_F(Sound, PausedWhileAwayASoundStartedThenWaitsWithTheRest) {
    engine::SdlAudio& audio = *sdl.audio();
    const engine::SoundId click = audio.load("click", "click.mp3");
    audio.play(click, {.channel = 16, .loops = -1});
    loop->pause();
    EXPECT_TRUE(audio.paused());
    EXPECT_EQ(Mix_Paused(16), 1);
    audio.play(click, {.channel = 3});
    EXPECT_EQ(Mix_Paused(3), 1) << "a sound started while away";
    removed(false);  // and a new device meanwhile
    audio.play(click, {.channel = 16, .loops = -1});
    EXPECT_EQ(Mix_Paused(16), 1);
    loop->resume();
    EXPECT_EQ(Mix_Paused(-1), 0);
    EXPECT_TRUE(Mix_Playing(16));
}

// The browser opens the device only after its first frame: the sounds the
// game loaded and the volumes it set before then hold once the device is
// open.
TEST(SoundOpenedLater, WhatWasAskedBeforeTheDeviceOpenedHoldsOnceItIs) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::Engine eng;
    engine::SdlPlatform sdl{&eng.log};
    std::string error, console;
    ASSERT_TRUE(sdl.open(kavessa::identity(), {std::pair{640, 960}, true, "audio test"}, error)) << error;
    if (!fs::exists(sdl.assetDir() + "/click.mp3")) GTEST_SKIP() << "no built assets beside the test";
    eng.log.setConsoleSink([&console](const std::string& line) { console += line + "\n"; });
    sdl.openAudio(eng.log, true, true);
    engine::SdlAudio& audio = *sdl.audio();
    const engine::SoundId click = audio.load("click", "click.mp3");
    audio.setVolume(16, 0.2);
    audio.play(click, {.channel = 16, .loops = -1});  // no device yet: nothing, and no harm
    EXPECT_FALSE(audio.open());

    audio.openNow();
    ASSERT_TRUE(audio.open()) << console;
    EXPECT_EQ(Mix_AllocateChannels(-1), 32);
    EXPECT_FALSE(Mix_Playing(16)) << "nothing played before the device opened";
    EXPECT_EQ(Mix_Volume(16, -1), static_cast<int>(0.2 * MIX_MAX_VOLUME));
    audio.play(click, {.channel = 16, .loops = -1});
    EXPECT_TRUE(Mix_Playing(16)) << "the sound loaded before the device opened: " << console;
    audio.openNow();  // once only: what plays goes on
    EXPECT_TRUE(Mix_Playing(16));
    EXPECT_EQ(console, "");
}
