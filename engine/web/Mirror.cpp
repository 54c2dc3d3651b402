#include "engine/web/Mirror.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

constexpr Ticks kBusyLook = msToTicks(200);

std::string idOf(Handle h) { return std::to_string(h.index) + "." + std::to_string(h.generation); }

nlohmann::json rectOf(const Stage& stage, Handle h, const OutputMap& map) {
    const Node* n = stage.find(h);
    if (!n) return nlohmann::json::array({0, 0, 0, 0});
    const Placement p = stage.placement(h);
    const double w = std::abs(n->width * p.scaleX), ht = std::abs(n->height * p.scaleY);
    // Whole pixels: a fraction of one moves no element a player can find.
    return nlohmann::json::array({std::round((p.x - w / 2) * map.scale + map.left),
                                  std::round((p.y - ht / 2) * map.scale + map.top), std::round(w * map.scale),
                                  std::round(ht * map.scale)});
}

const ReadableText* findText(const std::vector<ReadableText>& list, Handle h) {
    auto it = std::find_if(list.begin(), list.end(), [h](const ReadableText& t) { return t.node == h; });
    return it == list.end() ? nullptr : &*it;
}

}  // namespace

std::optional<std::string> Mirror::update(const Engine& e, const OutputMap& map) {
    const bool changing = e.scenes.changing();
    const Handle ring = e.focus.focused();
    const bool moved = map != map_ || ring != ring_;
    if (e.stage.version() != version_ || changing != changing_) stale_ = true;
    if (looked_ && !moved) {
        if (!stale_) return std::nullopt;
        // While things move on their own (the stars, Next sliding in), every
        // frame changes the stage but seldom what a player hears of: looked
        // at a few times a second, it cost a page's busiest frames a fifth.
        // A new screen is looked at at once.
        if (e.tweens.active() && e.now() - lookedAt_ < kBusyLook && e.scenes.current() == scene_) return std::nullopt;
    }
    const bool first = !looked_;
    looked_ = true;
    stale_ = false;
    lookedAt_ = e.now();
    version_ = e.stage.version();
    changing_ = changing;
    map_ = map;
    ring_ = ring;

    AccessibleView now = accessibleView(e.stage, changing);
    // Objects moving alone (a button sliding in, the stars) are sent only
    // with a change a player hears of: they settle before anything can be
    // pressed there. A new layout of the output (a rotation) moves every
    // element at once; the ring moving moves the page's focus.
    const bool same = !first && now == view_;
    if (same && !moved) return std::nullopt;

    nlohmann::json out;
    out["dialog"] = now.dialog;
    // The page's focus follows the game's ring, so a screen reader says
    // what Tab moved it to.
    out["ring"] = ring ? idOf(ring) : "";
    out["texts"] = nlohmann::json::array();
    for (const auto& t : now.texts)
        out["texts"].push_back(
            {{"id", idOf(t.node)}, {"text", t.text}, {"heading", t.heading}, {"rect", rectOf(e.stage, t.node, map)}});
    out["buttons"] = nlohmann::json::array();
    for (const auto& b : now.buttons)
        out["buttons"].push_back({{"id", idOf(b.button)},
                                  {"name", b.name},
                                  {"disabled", b.disabled},
                                  {"rect", rectOf(e.stage, b.button, map)}});
    const bool empty = now.texts.empty() && now.buttons.empty();
    if (same) {
        out["announce"] = nlohmann::json::array();
        out["focus"] = "";
        return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }

    // What just happened: a text that was not there or now says something
    // else (a heading is said by focus moving to it), a count that changed.
    nlohmann::json announce = nlohmann::json::array();
    if (!first) {
        for (const auto& t : now.texts) {
            const ReadableText* was = findText(view_.texts, t.node);
            if (!t.heading && (!was || was->text != t.text)) announce.push_back(t.text);
        }
        for (const auto& s : now.statuses) {
            const ReadableText* was = findText(view_.statuses, s.node);
            if (was && was->text != s.text) announce.push_back(s.text);
        }
    }
    std::string focus;
    if (!empty) {
        const std::string& scene = e.scenes.current();
        if (first || scene != scene_ || (view_.texts.empty() && view_.buttons.empty()))
            focus = now.dialog ? "dialog" : "screen";
        else if (now.dialog && !view_.dialog)
            focus = "dialog";
        else if (!now.dialog && view_.dialog)
            focus = "back";
        scene_ = scene;
    }
    view_ = std::move(now);
    out["announce"] = std::move(announce);
    out["focus"] = focus;
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Mirror::press(Engine& e, const std::string& id) {
    const auto dot = id.find('.');
    if (dot == std::string::npos) return;
    Handle h;
    try {
        h.index = static_cast<std::uint32_t>(std::stoul(id.substr(0, dot)));
        h.generation = static_cast<std::uint32_t>(std::stoul(id.substr(dot + 1)));
    } catch (const std::exception&) {
        return;  // not an id the page was given
    }
    e.pressDown(h);
    e.pressUp();
}

}  // namespace engine
