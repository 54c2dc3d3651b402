#include "engine/automation/Runner.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "engine/automation/Dump.hpp"

namespace engine {

namespace {

void runFrame(Engine& e, Ticks t, const RunHooks& hooks) {
    e.frame(t);
    if (hooks.afterFrame) hooks.afterFrame();
}

}  // namespace

nlohmann::json dumpAll(const Engine& e, const RunHooks& hooks) {
    nlohmann::json j = hooks.meta;
    j["time_ms"] = std::llround(ticksToMs(e.now()));
    j["scene"] = e.scenes.current().empty() ? nlohmann::json(nullptr) : nlohmann::json(e.scenes.current());
    if (const auto& t = e.scenes.transition()) {
        j["transition"] = {{"to", t->to}, {"effect", "fade"}, {"ms", t->ms}};
    } else {
        j["transition"] = nullptr;
    }
    j["loaded"] = e.scenes.loaded();
    j["state"] = hooks.state ? hooks.state() : nlohmann::json::object();
    j["stage"] = dumpStage(e.stage);
    j["events"] = e.log.events();
    return j;
}

int runScript(Engine& e, const std::vector<Command>& script, const RunHooks& hooks) {
    for (const Command& c : script) {
        switch (c.kind) {
            case Command::Wait: {
                const Ticks end = e.now() + msToTicks(c.ms);
                for (Ticks f = nextFrameAfter(e.now()); f <= end; f = nextFrameAfter(f)) runFrame(e, f, hooks);
                e.setNow(end);
                break;
            }
            case Command::Touch:
                e.touch(0, c.phase, c.x, c.y);
                break;
            case Command::Tap:
                e.touch(0, Phase::Began, c.x, c.y);
                runFrame(e, nextFrameAfter(e.now()), hooks);
                e.touch(0, Phase::Ended, c.x, c.y);
                break;
            case Command::Dump: {
                const std::string text = dumpAll(e, hooks).dump(2) + "\n";
                if (c.file == "-") {
                    std::cout << text << std::flush;
                } else {
                    std::ofstream out(c.file, std::ios::binary);
                    out << text;
                    if (!out) {
                        std::cerr << "line " << c.line << ": cannot write " << c.file << "\n";
                        return 1;
                    }
                }
                break;
            }
            case Command::Shot: {
                std::string err;
                if (!hooks.shot || !hooks.shot(c.file, err)) {
                    std::cerr << "line " << c.line << ": cannot write " << c.file << ": " << err << "\n";
                    return 1;
                }
                break;
            }
            case Command::Quit:
                return 0;
        }
    }
    return 0;
}

}  // namespace engine
