#include "game/questions/Reward.hpp"

#include "game/config.hpp"
#include "game/shell/Game.hpp"
#include "game/shell/Lifelines.hpp"
#include "game/shell/Ui.hpp"

namespace kavessa {

using engine::Phase;

bool Reward::isOpen() const { return g_.stage.exists(dialogGroup); }

void Reward::pay() {
    // One dialog at a time. The dialog is modal, so while it is open no
    // lifeline can ask for a second one; this guards the rule all the same.
    if (isOpen()) return;
    // While it is open a touch reaches only Play and Cancel: nothing can
    // open a second dialog or leave the screen from under this one.
    dialogGroup = ui::modalGroup(g_, "dialogGroup");
    ui::panel(g_, dialogGroup, "", g_.w / 2, g_.h / 2 + 40, g_.w / 2 + 150, g_.h - 120);
    for (engine::Handle a : g_.question.answer) {
        if (auto* b = g_.stage.edit(a)) b->enabled = false;
    }
    ui::dialogBody(g_, dialogGroup, "You are down to Zero!  Start Again?...", 550,
                   {{"play", "Play", ui::kDarkGreen, g_.h / 2 - 25, [this](Phase p) { buy(p); }},
                    {"cancel", "Cancel", ui::kRed, g_.h / 2 + 245, [this](Phase p) { cancel(p); }}});
}

void Reward::close() {
    g_.stage.remove(dialogGroup);
    dialogGroup = {};
    for (engine::Handle a : g_.question.answer) {
        if (auto* b = g_.stage.edit(a)) b->enabled = true;
    }
}

void Reward::buy(Phase phase) {
    if (ui::released(g_, phase)) player();
}

void Reward::player() {
    close();
    for (Lifeline l : kLifelines) count(g_, l) = kFullCount;
    for (Lifeline l : kLifelines) saveCount(g_, l);
    g_.scenes.gotoScene("start");
}

void Reward::cancel(Phase phase) {
    if (ui::released(g_, phase)) close();
}

}  // namespace kavessa
