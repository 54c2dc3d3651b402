/*
 * Shows the title screen and leads from it to question 1 or to a shared message. The pictures are
 * made in create, which also keeps the view, and the three buttons are added to that same view in
 * enter, so create has to run first. Each button's handler acts on release through ui::released.
 */
#include "game/start.hpp"

#include "game/config.hpp"
#include "game/shell/Game.hpp"
#include "game/shell/SceneFlow.hpp"
#include "game/shell/Ui.hpp"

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

    bg = ui::image(g_, view, "bg", "startPage.png", g_.w / 2, g_.h / 2, g_.w, g_.h, 0.8);
    bgTitle = ui::image(g_, view, "bgTitle", "title.png", g_.w / 2, g_.h / 2 - 10, g_.w, g_.h);
    g_.stage.setLabel(bgTitle, "Kavessa Trivia", engine::Reading::Heading);
    d1 = ui::image(g_, view, "d1", "lorvik5.jpg", g_.w / 2, g_.h / 2, g_.w, g_.h, 0.2);
}

void StartScene::enter() {
    expectQuestion(g_, 1);
    // The handle is kept because startA passes it to released, which grows this button on the
    // press. From g.h - 260 it reaches down to g.h - 140, and it stays left of the share buttons
    // while g.w is above 640.
    start = ui::button(g_, view_, "start", "start.png", g_.w / 2 - 200, g_.h - 260, 400, 120,
                       [this](Phase p) { startA(p); });
    g_.stage.setLabel(start, "Start");
    // The share buttons keep no handle, so they carry no name.
    g_.stage.setLabel(
        ui::button(g_, view_, "", "email.png", g_.w - 120, g_.h - 305, 70, 70, [this](Phase p) { onTouchE(p); }),
        "Mail");
    g_.stage.setLabel(
        ui::button(g_, view_, "", "text.png", g_.w - 120, g_.h - 165, 70, 70, [this](Phase p) { onTouchText(p); }),
        "Text message");
}

void StartScene::startA(Phase phase) {
    if (ui::released(g_, phase, start)) g_.scenes.gotoScene("ques1", engine::Effect::fade(200));
}

void StartScene::onTouchE(Phase phase) {
    if (ui::released(g_, phase)) {
        // The first field is left empty, and the attachment is only a path here: no check is made
        // that the file exists.
        g_.svc.share.mail({"", mailSubject(), mailBody(), g_.svc.documentsDir + "/Screenshot.png"});
    }
}

void StartScene::onTouchText(Phase phase) {
    if (ui::released(g_, phase)) g_.svc.share.sms(smsBody());
}

}  // namespace kavessa
