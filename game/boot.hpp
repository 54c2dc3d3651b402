#pragma once
// Boots the game on a platform: fixes the content area from the screen,
// wraps the platform's services in their recording layers, opens the save
// boxes and runs start-up. Every entry point (the desktop, the browser,
// the benchmarks, the tests of the SDL backend) boots the game this way.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Engine.hpp"
#include "engine/Platform.hpp"
#include "engine/services/Audio.hpp"
#include "engine/services/BoxStore.hpp"
#include "engine/services/Services.hpp"
#include "game/config.hpp"
#include "game/shell/Game.hpp"

namespace kavessa {

struct BootOptions {
    std::optional<std::uint64_t> seed;  // none: seeded from the system
};

// The display settings fixed at launch from the screen's pixels.
struct Display {
    ContentArea area;
    double pixelsPerUnit = 1;
    std::string imageSuffix;
};
[[nodiscard]] Display displayFor(int pixelWidth, int pixelHeight);

// One running game: the services around the platform's parts and the
// game itself, made and torn down in that order.
class Session {
public:
    // The engine is the entry point's, made first so that the platform's
    // parts can write to its log from the start.
    Session(engine::Engine& e, const engine::Platform& platform, const BootOptions& options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    engine::Engine& engine;
    const Display display;
    const engine::Device device;
    const engine::Preferences preferences;

    // The dump's fixed facts: screen, content, density, platform, the
    // player's requests.
    [[nodiscard]] nlohmann::json meta() const;
    [[nodiscard]] Game& game() { return *game_; }

private:
    engine::RecordingAudio audio_;
    engine::AdService ads_;
    engine::ShareService share_;
    engine::BoxStore boxes_;
    engine::Random random_;
    std::unique_ptr<Game> game_;
};

// Boots the game and draws up its first frame: start-up done, the title
// scene on the stage.
[[nodiscard]] std::unique_ptr<Session> boot(engine::Engine& e, const engine::Platform& platform,
                                            const BootOptions& options);

}  // namespace kavessa
