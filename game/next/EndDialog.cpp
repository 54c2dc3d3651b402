#include "game/next/EndDialog.hpp"

#include "game/shell/Game.hpp"
#include "game/shell/Ui.hpp"

namespace kavessa {

bool EndDialog::isOpen() const { return g_.stage.exists(reward_group); }

void EndDialog::open() {
    if (isOpen()) return;
    // Touches outside Yes and No do nothing.
    reward_group = ui::modalGroup(g_, "reward_group");
    ui::panel(g_, reward_group, "", g_.w / 2, g_.h / 2, g_.w / 1.1, g_.h - 40);
    ui::dialogBody(g_, reward_group,
                   "Thank you for playing. If you enjoyed my trivia game, please help out by downloading a free "
                   "game and play it 1 time.  It really helps.",
                   650,
                   {{"yes", "Yes", ui::kDarkGreen, g_.h / 2 + 25, [this](engine::Phase p) { video_play(p); }},
                    {"no", "No", ui::kRed, g_.h / 2 + 300, [this](engine::Phase p) { video_cancel(p); }}});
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
