#include "engine/automation/Runner.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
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
// and shots alike. C's stdio rather than streams: the browser build links
// this too, and streams would bring it the standard library's locales.
bool writeWhole(const std::string& file, const std::string& text, std::string& err) {
    struct stat st {};
    const bool straight = ::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    const std::string into = straight ? file : file + ".part";
    std::FILE* out = std::fopen(into.c_str(), "wb");
    bool ok = out != nullptr;
    if (ok) ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out && std::fclose(out) != 0) ok = false;
    const int saved = errno;
    if (!ok) {
        err = std::strerror(saved ? saved : EIO);
        if (!straight) std::remove(into.c_str());
        return false;
    }
    if (!straight && std::rename(into.c_str(), file.c_str()) != 0) {
        err = std::strerror(errno);
        std::remove(into.c_str());
        return false;
    }
    return true;
}

// A line of the runner's on standard error, every byte of it.
void complain(int line, const std::string& what) {
    const std::string text = "line " + std::to_string(line) + ": " + what + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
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
                if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
                    complain(c.line, "cannot write the dump to standard output");
                    return 1;
                }
            } else if (!writeWhole(c.file, text, err)) {
                complain(c.line, "cannot write " + c.file + ": " + err);
                return 1;
            }
            break;
        }
        case Command::Shot: {
            std::string err, png;
            if (!hooks.shot || !hooks.shot(png, err) || !writeWhole(c.file, png, err)) {
                complain(c.line, "cannot write " + c.file + ": " + err);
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
