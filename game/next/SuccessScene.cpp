/*
 * Celebrates a passed question and leads on to the next one. Each entry rebuilds the whole view
 * and starts two strands: the stars go from flyIn through enlarge to burst and ballDestroy, while
 * the continue button becomes usable after 2000 ms through groupie. The handles in the per-star
 * arrays are at n - 1 for star n. Delayed steps are tied to the node they serve, so they end when
 * that node is removed. The level left by the question scene decides where the button leads.
 */
#include "game/next/SuccessScene.hpp"

#include "game/config.hpp"
#include "game/data/QuestionBank.hpp"
#include "game/next/EndDialog.hpp"
#include "game/next/Praise.hpp"
#include "game/shell/Game.hpp"
#include "game/shell/SceneFlow.hpp"
#include "game/shell/Ui.hpp"

namespace kavessa {

using engine::Phase;

namespace {

// The letters complete a particle's node name, so "a" of star 1 is "ball1a". dx and dy are the
// distance flown from the burst's centre, with y growing downwards, and ms is the flight time.
struct Particle {
    const char* letters;
    double dx, dy, ms;
};

// One burst's particles, in creation order; row v's completion clears it.
// Four particles a row.
// clang-format off
constexpr Particle kParticles[] = {
    {"a", -22, 100, 700},    {"b", -30, 80, 700},     {"c", -50, -100, 700},   {"d", -60, 55, 700},
    {"e", -80, -70, 700},    {"f", -90, 70, 700},     {"g", -34, 100, 700},    {"h", -103, 45, 700},
    {"i", -103, -45, 700},   {"j", -34, -100, 700},   {"k", -103, -22, 700},   {"l", -95, -13, 1000},
    {"m", -70, -110, 1000},  {"n", -95, -50, 1000},   {"o", -103, 45, 1000},   {"p", -86, 13, 1000},
    {"q", -85, 63, 1000},    {"r", -77, -77, 1000},   {"s", -27, 92, 1000},    {"t", -33, 72, 1000},
    {"u", -56, -111, 1000},  {"v", -52, 57, 1000},    {"aa", 42, 100, 800},    {"bb", 55, 80, 800},
    {"cc", 50, -100, 800},   {"dd", 60, 55, 800},     {"ee", 80, -70, 800},    {"ff", 90, 70, 800},
    {"gg", 60, 100, 800},    {"hh", 103, 45, 850},    {"ii", 103, -45, 850},   {"jj", 66, -100, 850},
    {"kk", 103, -12, 860},   {"ll", 95, -13, 960},    {"mm", 70, -110, 960},   {"nn", 95, -50, 960},
    {"oo", 103, 45, 960},    {"pp", 86, 13, 960},     {"qq", 85, 63, 1060},    {"rr", 77, -77, 960},
    {"ss", 47, 92, 1060},    {"tt", 53, 72, 930},     {"uu", 56, -111, 980},   {"vv", 52, 57, 970},
};
// clang-format on
constexpr std::size_t kRowV = 21;

}  // namespace

// Order matters here, as later pictures lie over earlier ones. The backdrop's handle is returned
// because enter ties its timers to it.
engine::Handle successBottom(Game& g, engine::Handle parent) {
    const double w = g.w, h = g.h;
    const engine::Handle bg = ui::image(g, parent, "bg1", "env1.jpg", w / 2, h / 2, w, h);
    ui::image(g, parent, "d1", "lorvik5.jpg", w / 2, h / 2, w, h, 0.4);
    ui::panel(g, parent, "panel", w / 2, h / 2, w - 100, h - 40, 0.5);
    return bg;
}

void SuccessScene::enter() {
    purgeQuestions(g_);
    // After question 50 this gives 51, which the bank does not hold, so 1 is expected instead:
    // both answers in the end dialog lead back to ques1.
    const int coming = g_.state.level.value_or(0) + 1;
    expectQuestion(g_, coming <= kQuestionCount ? coming : 1);
    // Every entry starts from an empty screen. The timers and tweens of an
    // earlier entry belong to objects removed here, so they die with them.
    g_.stage.removeChildren(view_);
    // The particles went with the view's children, even if the last visit ended before ballDestroy
    // ran, so their old handles are dropped too.
    for (auto& b : balls) b.clear();

    const int level = g_.state.level.value_or(0);
    // True at 5, 10 and so on up to 45. Level 50 is left out, since the end dialog shows an ad
    // itself on Yes.
    if (level >= 5 && level <= 45 && level % 5 == 0) g_.svc.ads.show();

    auto& s = g_.stage;
    const double w = g_.w, h = g_.h;
    bg1 = successBottom(g_, view_);

    // Timers are owned by this entry's backdrop: a later entry or a purge
    // removes it, and with it any timer still pending.
    g_.engine.after(
        100, [this] { play(); }, bg1);
    // A flight takes 300 ms, so each star lands as the next one leaves: landings come at 400, 700
    // and 1000 ms.
    const double due[3] = {100, 400, 700};
    for (int n = 0; n < 3; ++n)
        starTimer[n] = g_.engine.after(
            due[n], [this, n] { flyIn(n + 1); }, bg1);

    const PraiseRow& row = kPraise[g_.svc.random.range(1, static_cast<int>(kPraise.size())) - 1];
    ui::text(g_, view_, "text1", std::string(row.text), row.size, w / 2, h / 2 - 320, ui::kYellow, {}, "chalkduster");

    for (int n = 0; n < 3; ++n) {
        slot[n] = ui::image(g_, view_, "slot" + std::to_string(n + 1), "Star-Inactive.png", w / 2 - 140 + 140 * n,
                            h / 2 + 120, kStarSize, kStarSize);
    }
    // Less motion: the stars are in their slots from the first frame.
    const bool still = g_.svc.preferences.reducedMotion;
    const double startX[3] = {-100, w / 2, w + 100}, startY[3] = {h + 100, h + 320, h + 100};
    for (int n = 0; n < 3; ++n) {
        const engine::Node* at = s.find(slot[n]);
        star[n] = ui::image(g_, view_, "star" + std::to_string(n + 1), "Star-Active.png", still ? at->x : startX[n],
                            still ? at->y : startY[n], kStarSize, kStarSize);
        // Waits unseen at 0, 0 until enlarge moves it onto the landed star.
        flash[n] = ui::image(g_, view_, "flash" + std::to_string(n + 1), "Star-Active.png", 0, 0, kStarSize, kStarSize);
        s.edit(flash[n])->visible = false;
    }

    answer1 =
        ui::button(g_, view_, "answer1", "next1.png", -400, h - 300, kNextW, kNextH, [this](Phase p) { answer1A(p); });
    auto* next = s.edit(answer1);
    next->enabled = false;
    s.setLabel(answer1, "Next");
    if (still) {
        // Where the slide would end, shown when it would arrive: a shown
        // Next is one that takes a tap, at the same moment as ever.
        next->x = w / 2;
        next->visible = false;
        // Tied to the button, so the wait ends with it. groupie must run here as well, or the
        // button would be shown but stay disabled.
        g_.engine.after(
            2000,
            [this] {
                if (auto* b = g_.stage.edit(answer1)) b->visible = true;
                groupie();
            },
            answer1);
        return;
    }
    g_.engine.tween(answer1,
                    {.x = w / 2, .ms = 2000, .easing = engine::Easing::Linear, .onComplete = [this] { groupie(); }});
}

// The cheer starts at 100 ms and fades over 4000 ms, but Next can be tapped from 2000 ms on, so a
// quick player would otherwise hear it over the next question.
void SuccessScene::exit() {
    g_.svc.audio.rewind(kCheerChannel);
    g_.svc.audio.stop(kCheerChannel);
}

void SuccessScene::play() {
    g_.svc.audio.setVolume(kCheerChannel, 0.2);
    g_.svc.audio.play(g_.cheers, {kCheerChannel, 0, 4000});
    g_.svc.audio.fadeOut(kCheerChannel, 4000);
}

// Runs at 2000 ms with or without motion. The last star was due at 700 ms, so the cancelling
// normally finds nothing left to stop.
void SuccessScene::groupie() {
    if (auto* b = g_.stage.edit(answer1)) b->enabled = true;
    for (auto& t : starTimer) g_.engine.cancel(t);
}

void SuccessScene::answer1A(Phase phase) {
    if (ui::released(g_, phase, answer1)) {
        // Disabled at once, so a second tap during the 500 ms fade cannot start another scene
        // change.
        if (auto* b = g_.stage.edit(answer1)) b->enabled = false;
        const int level = g_.state.level.value_or(1);
        if (level < kQuestionCount) {
            g_.scenes.gotoScene(questionScene(level + 1), engine::Effect::fade(500));
        } else {
            g_.endDialog->open();
        }
    }
}

void SuccessScene::flyIn(int n) {
    const engine::Node* target = g_.stage.find(slot[n - 1]);
    // Less motion: the star is in place already, and lands in no flash
    // or burst.
    if (!target || g_.svc.preferences.reducedMotion) return;
    // The target is copied from the slot as the flight starts. Star 2 already starts at w / 2, so
    // it only rises, from h + 320 to h / 2 + 120.
    g_.engine.tween(
        star[n - 1],
        {.x = target->x, .y = target->y, .ms = 300, .easing = engine::Easing::InOutQuad, .onComplete = [this, n] {
             enlarge(n);
         }});
}

void SuccessScene::enlarge(int n) {
    auto& s = g_.stage;
    const engine::Node* st = s.find(star[n - 1]);
    engine::Node* f = s.edit(flash[n - 1]);
    if (!st || !f) return;
    f->visible = true;
    // Turns the 120 unit flash half round and grows it to 384. The factor multiplies the present
    // scale, so each flash may come here only once; enter makes new ones.
    f->scaleX *= -3.2;
    f->scaleY *= -3.2;
    f->x = st->x;
    f->y = st->y;
    // Stars made after this flash would cover it otherwise. The burst comes later still, so its
    // particles lie above the flash.
    s.toFront(flash[n - 1]);
    g_.engine.after(
        500, [this, n] { delarge(n); }, flash[n - 1]);
    burst(n);
}

void SuccessScene::delarge(int n) {
    if (auto* f = g_.stage.edit(flash[n - 1])) f->visible = false;
}

void SuccessScene::burst(int n) {
    auto& s = g_.stage;
    const engine::Node* st = s.find(star[n - 1]);
    if (!st) return;
    // The burst's centre is 30 to the right of the star. For star 1 that is w / 2 - 110, and
    // particle "a" ends at w / 2 - 132.
    const double x = st->x + 30, y = st->y;
    auto& mine = balls[n - 1];
    mine.clear();
    for (std::size_t i = 0; i < std::size(kParticles); ++i) {
        const Particle& p = kParticles[i];
        engine::Handle b =
            ui::image(g_, view_, "ball" + std::to_string(n) + p.letters, "Star-Active.png", x, y, 15, 15);
        mine.push_back(b);
        engine::TweenParams t{.x = x + p.dx, .y = y + p.dy, .opacity = 0.0, .ms = p.ms};
        // One completion clears the whole burst. Row v ends at 1000 ms, so the particles with 1060
        // ms are removed shortly before their flight is over.
        if (i == kRowV) t.onComplete = [this, n] { ballDestroy(n); };
        g_.engine.tween(b, std::move(t));
    }
}

void SuccessScene::ballDestroy(int n) {
    for (engine::Handle b : balls[n - 1]) g_.stage.remove(b);
    balls[n - 1].clear();
}

}  // namespace kavessa
