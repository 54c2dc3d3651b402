#include "game/next/EndDialog.hpp"

#include "game/shell/Game.hpp"

namespace kavessa {

bool EndDialog::isOpen() const { return g_.stage.exists(reward_group); }

void EndDialog::open() {
    if (isOpen()) return;
    auto& s = g_.stage;
    const double w = g_.w, h = g_.h;
    reward_group = s.newGroup();
    s.edit(reward_group)->name = "reward_group";
    // Touches outside Yes and No do nothing.
    s.edit(reward_group)->modal = true;
    auto panel = s.newRoundedRect(reward_group, w / 2, h / 2, w / 1.1, h - 40, 25);
    s.edit(panel)->fill = {0, 0, 0};
    auto label = [&](const std::string& t, double y, engine::Color c, double size, std::optional<double> wrap) {
        engine::TextSpec spec{t, "marker felt", size, w / 2, y, c, wrap};
        return s.newText(reward_group, spec);
    };
    label("Thank you for playing. If you enjoyed my trivia game, please help out by downloading a free game and "
          "play it 1 time.  It really helps.",
          h / 3.5, {0, 1, 0}, 62, 650.0);
    auto yes = s.newButton(reward_group, "template.png", w / 2 - 200, h / 2 + 25, 400, 120,
                           [this](engine::Phase p) { video_play(p); });
    s.edit(yes)->name = "yes";
    label("Yes", h / 2 + 85, {0.2, 0.5, 0}, 75, {});
    auto no = s.newButton(reward_group, "template.png", w / 2 - 200, h / 2 + 300, 400, 120,
                          [this](engine::Phase p) { video_cancel(p); });
    s.edit(no)->name = "no";
    label("No", h / 2 + 360, {1, 0, 0}, 75, {});
}

bool EndDialog::close() {
    if (!isOpen()) return false;
    g_.stage.remove(reward_group);
    reward_group = {};
    return true;
}

// Both act on the first phase that reaches them, with no click; later
// phases of the same touch find no dialog.
void EndDialog::video_play(engine::Phase) {
    if (!close()) return;
    g_.svc.ads.show();
    g_.scenes.gotoScene("ques1", engine::Effect::fade(500));
}

void EndDialog::video_cancel(engine::Phase) {
    if (!close()) return;
    g_.scenes.gotoScene("ques1", engine::Effect::fade(500));
}

}  // namespace kavessa
