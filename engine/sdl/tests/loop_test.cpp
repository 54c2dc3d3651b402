// A page's turns come at the display's refreshes, 60 a second, each run
// some milliseconds after its own refresh: a busy page runs them late, by
// amounts that differ from one to the next. The loop told how late each
// runs keeps its frames to every other refresh, 30 a second; timed by the
// turns' own moments, a frame due a hair after a turn waited a whole
// refresh, and the next came one refresh after it. A faster display still
// gets 30 frames a second.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/sdl/SdlLoop.hpp"
#include "engine/sdl/SdlPlatform.hpp"
#include "game/boot.hpp"

namespace {

TEST(Loop, FramesKeepTo30ASecondOnTheRefreshesHoweverLateTheTurnsRun) {
    struct Case {
        const char* what;
        int hz;                      // refreshes a second
        std::vector<double> lateMs;  // each refresh's turn, in turn
    };
    // The second as measured in a page on a loaded machine.
    const Case cases[] = {
        {"on time", 60, {0}},
        {"late by differing amounts", 60, {0, 12, 1, 16, 0, 8, 2, 14, 0, 10, 13, 0}},
        {"at 120 Hz, late by differing amounts", 120, {0, 6, 1, 7, 0, 3, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Engine eng;
        engine::SdlPlatform sdl{&eng.log};
        std::string error;
        ASSERT_TRUE(sdl.open(kavessa::identity(), {std::pair{64, 96}, true, "loop test"}, error)) << error;
        engine::SdlLoop loop(eng, sdl.window(), sdl.renderer());
        const double refreshMs = 1000.0 / c.hz;
        const int every = c.hz / engine::kFramesPerSecond;
        const double first = static_cast<double>(SDL_GetTicks64()) + 5;
        double refresh = first;
        loop.setRefreshPaced([&refresh] {
            return static_cast<engine::Ticks>(
                std::lround((static_cast<double>(SDL_GetTicks64()) - refresh) * engine::kTicksPerMs));
        });
        std::vector<int> framed;  // the refreshes whose turns made a frame
        for (int k = 0; k < 20 * every; ++k) {
            refresh = first + k * refreshMs;
            const double at = refresh + c.lateMs[static_cast<std::size_t>(k) % c.lateMs.size()];
            while (static_cast<double>(SDL_GetTicks64()) < at) SDL_Delay(1);
            const engine::Ticks before = eng.now();
            loop.turn();
            if (eng.now() != before) framed.push_back(k);
        }
        ASSERT_GE(framed.size(), 18u);
        for (std::size_t i = 1; i < framed.size(); ++i) {
            EXPECT_EQ(framed[i] - framed[i - 1], every) << "refresh " << framed[i];
        }
    }
}

}  // namespace
