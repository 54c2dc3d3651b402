#include "game/start.hpp"

#include "game/config.hpp"
#include "game/shell/Game.hpp"
#include "game/shell/SceneFlow.hpp"

namespace kavessa {

using engine::Phase;

std::string mailSubject() { return "Are you in the Kavessa Navy?"; }
std::string mailBody() { return "You think you know Kavessa, iTunes- " + std::string(storeLink); }
std::string smsBody() {
    return "Are you in the Kavessa Navy?  You think you know Kavessa?, iTunes-  " + std::string(storeLink);
}

void StartScene::create(engine::Handle view) {
    view_ = view;
    // Every question scene and the success scene are built anew after the
    // title screen.
    g_.scenes.purge("next");
    purgeQuestions(g_);

    auto& s = g_.stage;
    bg = s.newImage(view, "startPage.png", g_.w / 2, g_.h / 2, g_.w, g_.h);
    s.edit(bg)->name = "bg";
    s.edit(bg)->opacity = 0.8;
    bgTitle = s.newImage(view, "title.png", g_.w / 2, g_.h / 2 - 10, g_.w, g_.h);
    s.edit(bgTitle)->name = "bgTitle";
    d1 = s.newImage(view, "lorvik5.jpg", g_.w / 2, g_.h / 2, g_.w, g_.h);
    s.edit(d1)->name = "d1";
    s.edit(d1)->opacity = 0.2;
}

void StartScene::enter() {
    auto& s = g_.stage;
    start = s.newButton(view_, "start.png", g_.w / 2 - 200, g_.h - 260, 400, 120, [this](Phase p) { startA(p); });
    s.edit(start)->name = "start";
    s.newButton(view_, "email.png", g_.w - 120, g_.h - 305, 70, 70, [this](Phase p) { onTouchE(p); });
    s.newButton(view_, "text.png", g_.w - 120, g_.h - 165, 70, 70, [this](Phase p) { onTouchText(p); });
}

void StartScene::startA(Phase phase) {
    if (phase == Phase::Began) {
        g_.svc.audio.play(g_.click, {});
        if (auto* n = g_.stage.edit(start)) {
            n->scaleX *= 1.2;
            n->scaleY *= 1.2;
        }
    } else if (phase == Phase::Ended) {
        g_.scenes.gotoScene("ques1", engine::Effect::fade(200));
    }
}

void StartScene::onTouchE(Phase phase) {
    if (phase == Phase::Began) {
        g_.svc.audio.play(g_.click, {});
    } else if (phase == Phase::Ended) {
        g_.svc.share.mail({"", mailSubject(), mailBody(), g_.svc.documentsDir + "/Screenshot.png"});
    }
}

void StartScene::onTouchText(Phase phase) {
    if (phase == Phase::Began) {
        g_.svc.audio.play(g_.click, {});
    } else if (phase == Phase::Ended) {
        g_.svc.share.sms(smsBody());
    }
}

}  // namespace kavessa
