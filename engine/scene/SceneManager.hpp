#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/Stage.hpp"
#include "engine/motion/Clock.hpp"
#include "engine/services/EventLog.hpp"

namespace engine {

// A screen. The manager calls, for the scene coming in: load (when not
// loaded), create (when it has no view), willEnter, the effect, enter; for
// the scene being left: exit before the effect, didExit after it.
class Scene {
public:
    virtual ~Scene() = default;
    virtual void load() {}
    virtual void create(Handle /*view*/) {}
    virtual void willEnter() {}
    virtual void enter() {}
    virtual void exit() {}
    virtual void didExit() {}
    virtual void destroy() {}
};

struct Effect {
    enum Kind { None, Fade } kind = None;
    int ms = 0;
    static Effect none() { return {}; }
    static Effect fade(int ms) { return {Fade, ms}; }
};

struct Transition {
    std::string from, to;
    int ms = 0;
    Ticks start = 0;
};

// Builds the scene for a name, or nullptr for a name that is no scene.
using SceneFactory = std::function<std::unique_ptr<Scene>(const std::string&)>;

class SceneManager {
public:
    SceneManager(Stage& stage, EventLog& log, const Ticks& clock);
    void setFactory(SceneFactory f) { factory_ = std::move(f); }

    // Ignored, with a console line, while a change of scene is under way.
    void gotoScene(const std::string& name, Effect effect = Effect::none());
    void purge(const std::string& name);

    void advance(Ticks now);  // moves a fade on; called once a frame

    [[nodiscard]] bool isLoaded(const std::string& name) const { return scenes_.count(name) != 0; }
    [[nodiscard]] Handle view(const std::string& name) const;
    [[nodiscard]] std::vector<std::string> loaded() const;
    [[nodiscard]] const std::string& current() const { return current_; }
    [[nodiscard]] const std::optional<Transition>& transition() const { return transition_; }
    [[nodiscard]] bool changing() const { return changing_ || transition_.has_value(); }

    // Frees scenes purged earlier; called between callbacks.
    void collect() { graveyard_.clear(); }

private:
    struct Entry {
        std::unique_ptr<Scene> scene;
        Handle view;
    };
    Scene* scene(const std::string& name);
    void finish();

    Stage& stage_;
    EventLog& log_;
    const Ticks& clock_;
    SceneFactory factory_;
    std::map<std::string, Entry> scenes_;
    std::vector<std::unique_ptr<Scene>> graveyard_;
    std::string current_;
    std::optional<Transition> transition_;
    bool changing_ = false;
};

}  // namespace engine
