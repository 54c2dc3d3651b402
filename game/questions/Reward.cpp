#include "game/questions/Reward.hpp"

#include "game/config.hpp"
#include "game/shell/Game.hpp"
#include "game/shell/Lifelines.hpp"

namespace kavessa {

using engine::Phase;

bool Reward::isOpen() const { return g_.stage.exists(dialogGroup); }

void Reward::pay() {
    // One dialog at a time. The dialog is modal, so while it is open no
    // lifeline can ask for a second one; this guards the rule all the same.
    if (isOpen()) return;
    auto& s = g_.stage;
    const double w = g_.w, h = g_.h;
    dialogGroup = s.newGroup();
    s.edit(dialogGroup)->name = "dialogGroup";
    // While it is open a touch reaches only Play and Cancel: nothing can
    // open a second dialog or leave the screen from under this one.
    s.edit(dialogGroup)->modal = true;

    auto panel = s.newRoundedRect(dialogGroup, w / 2, h / 2 + 40, w / 2 + 150, h - 120, 25);
    s.edit(panel)->name = "dialogPanel";
    s.edit(panel)->fill = {0, 0, 0};

    for (engine::Handle a : g_.question.answer) {
        if (auto* b = s.edit(a)) b->enabled = false;
    }

    auto label = [&](const char* name, const std::string& t, double y, engine::Color c, double size,
                     std::optional<double> wrap) {
        engine::TextSpec spec;
        spec.text = t;
        spec.font = "marker felt";
        spec.size = size;
        spec.x = w / 2;
        spec.y = y;
        spec.color = c;
        spec.wrap = wrap;
        s.edit(s.newText(dialogGroup, spec))->name = name;
    };
    label("dialogMessage", "You are down to Zero!  Start Again?...", h / 3.5, {0, 1, 0}, 62, 550.0);
    auto play = s.newButton(dialogGroup, "template.png", w / 2 - 200, h / 2 - 25, 400, 120,
                            [this](Phase p) { buy(p); });
    s.edit(play)->name = "play";
    label("playText", "Play", h / 2 - 25 + 60, {0.2, 0.5, 0}, 75, {});
    auto cancelButton = s.newButton(dialogGroup, "template.png", w / 2 - 200, h / 2 + 245, 400, 120,
                                    [this](Phase p) { cancel(p); });
    s.edit(cancelButton)->name = "cancel";
    label("cancelText", "Cancel", h / 2 + 245 + 60, {1, 0, 0}, 75, {});
}

void Reward::close() {
    g_.stage.remove(dialogGroup);
    dialogGroup = {};
    for (engine::Handle a : g_.question.answer) {
        if (auto* b = g_.stage.edit(a)) b->enabled = true;
    }
}

void Reward::buy(Phase phase) {
    if (phase == Phase::Began) {
        g_.svc.audio.play(g_.click, {});
    } else if (phase == Phase::Ended) {
        player();
    }
}

void Reward::player() {
    close();
    for (Lifeline l : {Lifeline::Skip, Lifeline::Remove, Lifeline::Hint}) count(g_, l) = kFullCount;
    for (Lifeline l : {Lifeline::Skip, Lifeline::Remove, Lifeline::Hint}) saveCount(g_, l);
    g_.scenes.gotoScene("start");
}

void Reward::cancel(Phase phase) {
    if (phase == Phase::Began) {
        g_.svc.audio.play(g_.click, {});
    } else if (phase == Phase::Ended) {
        close();
    }
}

}  // namespace kavessa
