#include "engine/automation/Runner.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include "engine/automation/Dump.hpp"

namespace engine {

namespace {

void runFrame(Engine& e, Ticks t, const RunHooks& hooks) {
    e.frame(t);
    if (hooks.afterFrame) hooks.afterFrame();
}

// Writes text as the whole of file or leaves nothing under that name: into
// a name beside it, renamed over once every byte is out. What is there and
// is not a regular file (a pipe, /dev/stdout) is written straight. Dumps
// and shots alike.
bool writeWhole(const std::string& file, const std::string& text, std::string& err) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto st = fs::status(file, ec);
    const bool straight = fs::exists(st) && !fs::is_regular_file(st);
    const std::string into = straight ? file : file + ".part";
    std::ofstream out(into, std::ios::binary | std::ios::trunc);
    if (out) out << text;
    if (out) out.close();
    const int saved = errno;
    if (!out) {
        err = std::strerror(saved ? saved : EIO);
        if (!straight) fs::remove(into, ec);
        return false;
    }
    if (!straight) {
        fs::rename(into, file, ec);
        if (ec) {
            err = ec.message();
            fs::remove(into, ec);
            return false;
        }
    }
    return true;
}

// One command; the exit status when it ends the run.
std::optional<int> runCommand(Engine& e, const Command& c, const RunHooks& hooks) {
    switch (c.kind) {
        case Command::Wait: {
            const Ticks end = e.now() + msToTicks(c.ms);
            for (Ticks f = nextFrameAfter(e.now()); f <= end; f = nextFrameAfter(f)) runFrame(e, f, hooks);
            e.setNow(end);
            break;
        }
        case Command::Touch: e.touch(0, c.phase, c.x, c.y); break;
        case Command::Tap:
            e.touch(0, Phase::Began, c.x, c.y);
            runFrame(e, nextFrameAfter(e.now()), hooks);
            e.touch(0, Phase::Ended, c.x, c.y);
            break;
        case Command::Dump: {
            // Text that is not UTF-8 (a file name, an option) is shown
            // replaced, never a reason to stop.
            const std::string text =
                dumpAll(e, hooks).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
            std::string err;
            if (c.file == "-") {
                std::cout << text << std::flush;
                if (!std::cout) {
                    std::cerr << "line " << c.line << ": cannot write the dump to standard output\n";
                    return 1;
                }
            } else if (!writeWhole(c.file, text, err)) {
                std::cerr << "line " << c.line << ": cannot write " << c.file << ": " << err << "\n";
                return 1;
            }
            break;
        }
        case Command::Shot: {
            std::string err, png;
            if (!hooks.shot || !hooks.shot(png, err) || !writeWhole(c.file, png, err)) {
                std::cerr << "line " << c.line << ": cannot write " << c.file << ": " << err << "\n";
                return 1;
            }
            break;
        }
        case Command::Quit: return 0;
    }
    return std::nullopt;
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
    // Only the latest events of a very long run are kept.
    if (e.log.dropped() > 0) j["events_dropped"] = e.log.dropped();
    return j;
}

int runScript(Engine& e, const std::vector<Command>& script, const RunHooks& hooks) {
    for (const Command& c : script) {
        if (auto status = runCommand(e, c, hooks)) return *status;
    }
    return 0;
}

int runScript(Engine& e, std::string_view checkedScript, const RunHooks& hooks) {
    ScriptReader reader(checkedScript);
    for (Command c; reader.next(c);) {
        if (auto status = runCommand(e, c, hooks)) return *status;
    }
    return 0;
}

}  // namespace engine
