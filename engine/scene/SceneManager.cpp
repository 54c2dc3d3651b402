/*
 * Runs changes between named scenes, each an entry holding a scene object and its stage view.
 * gotoScene does the first half of a change and leaves a Transition; finish does the second half,
 * at once without a fade, or from advance when the fade's time is up. Handlers may purge scenes on
 * the way, so scenes and views are looked up again by name after each handler.
 */
#include "engine/scene/SceneManager.hpp"

namespace engine {

// The clock is held by reference and read when a change starts, so it must outlive the manager.
SceneManager::SceneManager(Stage& stage, EventLog& log, const Ticks& clock) : stage_(stage), log_(log), clock_(clock) {}

Scene* SceneManager::scene(const std::string& name) {
    auto it = scenes_.find(name);
    return it == scenes_.end() ? nullptr : it->second.scene.get();
}

Handle SceneManager::view(const std::string& name) const {
    auto it = scenes_.find(name);
    return it == scenes_.end() ? Handle{} : it->second.view;
}

std::vector<std::string> SceneManager::loaded() const {
    std::vector<std::string> out;
    for (const auto& [name, e] : scenes_) out.push_back(name);
    return out;
}

void SceneManager::gotoScene(const std::string& name, Effect effect) {
    if (changing()) {
        log_.console("scene: go to " + name + " ignored; a change to " + (transition_ ? transition_->to : current_) +
                     " is under way");
        return;
    }
    // Built before anything else changes: an unknown name leaves the current scene running, with
    // no exit called.
    std::unique_ptr<Scene> made;
    if (!isLoaded(name)) {
        made = factory_ ? factory_(name) : nullptr;
        if (!made) {
            log_.console("scene: no scene named " + name);
            return;
        }
    }
    changing_ = true;
    const std::string from = current_;
    // A fade of 0 ms counts as none, so advance never divides by a zero length.
    const bool fade = effect.kind == Effect::Fade && effect.ms > 0;
    log_.add("scene", {{"from", from.empty() ? nlohmann::json(nullptr) : nlohmann::json(from)},
                       {"to", name},
                       {"effect", fade ? "fade" : "none"},
                       {"ms", fade ? effect.ms : 0}});

    // Going to the current scene again skips exit and didExit, but willEnter and enter still run.
    if (from != name) {
        if (Scene* old = scene(from)) old->exit();
    }
    if (made) {
        scenes_[name].scene = std::move(made);
        scenes_[name].scene->load();
    }
    if (scene(name) && view(name).empty()) {
        Handle v = stage_.newGroup(stage_.sceneLayer());
        stage_.edit(v)->scene = name;
        scenes_[name].view = v;
        scene(name)->create(v);
    }
    if (scene(name)) scene(name)->willEnter();
    if (!scene(name)) {  // a handler purged the scene it was going to
        changing_ = false;
        return;
    }
    current_ = name;
    Handle in = view(name);
    stage_.toFront(in);
    if (Node* n = stage_.edit(in)) {
        n->visible = true;
        n->opacity = fade ? 0 : 1;
    }
    // With from left empty, a scene fading into itself is not also treated as the view going out.
    transition_ = Transition{from == name ? "" : from, name, effect.ms, clock_};
    if (!fade) finish();
}

void SceneManager::advance(Ticks now) {
    if (!transition_) return;
    const Transition& t = *transition_;
    // For a 400 ms fade (1200 ticks), tick 300 gives p = 0.25 and the old view 0.5; tick 900 gives
    // p = 0.75 and the new view 0.5.
    double p = static_cast<double>(now - t.start) / static_cast<double>(msToTicks(t.ms));
    if (p >= 1) {
        finish();
        return;
    }
    // Through black: the old view fades out, then the new one fades in.
    Node* out = stage_.edit(view(t.from));
    Node* in = stage_.edit(view(t.to));
    if (out) out->opacity = p < 0.5 ? 1 - 2 * p : 0;
    if (in) in->opacity = p < 0.5 ? 0 : 2 * p - 1;
}

void SceneManager::finish() {
    // Copied and cleared before the handlers run, so didExit or enter can itself call gotoScene
    // without being refused.
    Transition t = *transition_;
    transition_.reset();
    changing_ = false;
    if (Node* out = stage_.edit(view(t.from)); out && t.from != t.to) {
        out->visible = false;
        out->opacity = 1;
    }
    if (Node* in = stage_.edit(view(t.to))) in->opacity = 1;
    if (Scene* old = scene(t.from); old && t.from != t.to) old->didExit();
    if (Scene* in = scene(t.to)) in->enter();
}

void SceneManager::purge(const std::string& name) {
    auto it = scenes_.find(name);
    if (it == scenes_.end()) return;
    // Taken out of the map first, so a purge of the same name from within destroy finds nothing.
    // The view goes only after destroy, which can still use it.
    Entry e = std::move(it->second);
    scenes_.erase(it);
    e.scene->destroy();
    stage_.remove(e.view);
    // The scene may be running the code that purged it; free it later.
    graveyard_.push_back(std::move(e.scene));
    log_.add("purge", {{"scene", name}});
}

}  // namespace engine
