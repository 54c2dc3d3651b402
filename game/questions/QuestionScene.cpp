/*
 * Runs one question from its record: it shows the prompt, four answers and three lifelines, and
 * judges the touches. load stores the level that the success screen later reads, create makes the
 * lasting background, and enter fills the shared handles in g_.question that the touch handlers
 * work on. A right answer or Skip leads to the scene "next". A wrong answer shades the screen and
 * disables the answers until Remove or Hint gives a second chance.
 */
#include "game/questions/QuestionScene.hpp"

#include "game/questions/Reward.hpp"
#include "game/shell/Game.hpp"
#include "game/shell/SceneFlow.hpp"
#include "game/shell/Ui.hpp"

namespace kavessa {

using engine::Phase;

using ui::kBlack;
using ui::kGreen;
using ui::kRed;
using ui::text;

void QuestionScene::load() {
    // The only place that writes level.
    g_.state.level = r_.number;
    // A loss from an earlier showing must not make the first Remove or Hint act as a second
    // chance.
    lost = false;
}

void QuestionScene::create(engine::Handle view) {
    view_ = view;
    g_.scenes.purge("start");
    ui::image(g_, view, "", "env1.jpg", g_.w / 2, g_.h / 2, g_.w, g_.h);
    ui::image(g_, view, "", std::string(r_.photo), g_.w / 2, g_.h / 2, g_.w, g_.h, 0.4);
    counter_ = text(g_, view, "", std::to_string(r_.number) + "/" + std::to_string(kQuestionCount), 30, 40, 15, kRed);
    g_.stage.setLabel(counter_, "Question " + std::to_string(r_.number) + " of " + std::to_string(kQuestionCount));
}

void QuestionScene::enter() {
    expectSuccess(g_);
    auto& q = g_.question;
    // The handles are shared by all question scenes, so those of the previous question are dropped
    // before new ones are stored.
    q = {};
    prompt_ = text(g_, view_, "prompt", std::string(r_.prompt), r_.promptSize, g_.w / 2, g_.h / 6, kBlack, 800.0);
    g_.stage.setLabel(prompt_, "", engine::Reading::Heading);

    for (int k = 0; k < 4; ++k) {
        // The tops are h - 750, h - 600, h - 450 and h - 300, from first to last answer.
        const double top = g_.h - 750 + 150 * k;
        const std::string n = std::to_string(k + 1);
        q.answer[k] = ui::button(g_, view_, "answer" + n, "template.png", g_.w / 2 - kAnswerW / 2, top, kAnswerW,
                                 kAnswerH, [this, k](Phase p) { answerA(k + 1, p); });
        q.answerText[k] = text(g_, view_, "answer" + n + "Text", std::string(r_.answers[k]), r_.answerSizes[k],
                               g_.w / 2, top + 50, kRed);
        g_.stage.setLabelledBy(q.answer[k], q.answerText[k]);
    }

    // Pointers to members let one loop build the three lifelines and store each button and counter
    // in its own field of the shared handles.
    struct Row {
        Lifeline l;
        const char* image;
        const char* name;
        const char* title;
        double left;
        engine::Handle QuestionHandles::*button;
        engine::Handle QuestionHandles::*counter;
        void (QuestionScene::*handler)(Phase);
    };
    const Row rows[] = {
        {Lifeline::Skip, "skips.png", "skip", "Skip", -300, &QuestionHandles::skip, &QuestionHandles::skipNumberText,
         &QuestionScene::skipA},
        {Lifeline::Remove, "removes.png", "remove", "Remove", -50, &QuestionHandles::remove,
         &QuestionHandles::removeNumberText, &QuestionScene::removeA},
        {Lifeline::Hint, "hints.png", "hint", "Hint", 200, &QuestionHandles::hint, &QuestionHandles::hintNumberText,
         &QuestionScene::hintA},
    };
    for (const Row& r : rows) {
        // Copied out of the row because the button keeps its callback after the local table is
        // gone.
        auto handler = r.handler;
        q.*r.button = ui::button(g_, view_, r.name, r.image, g_.w / 2 + r.left, g_.h - 170, kLifelineSize,
                                 kLifelineSize, [this, handler](Phase p) { (this->*handler)(p); });
        q.*r.counter = text(g_, view_, std::string(r.name) + "NumberText", std::to_string(count(g_, r.l)), 40,
                            g_.w / 2 + r.left + 50, g_.h - 40, kGreen);
        g_.stage.setLabel(q.*r.button, std::string(r.title) + ", " + std::to_string(count(g_, r.l)) + " left");
        labelCounter(q.*r.counter, r.l);
    }
}

void QuestionScene::labelCounter(engine::Handle counter, Lifeline l) {
    // Said when it changes; the button above says it in its name.
    const int n = count(g_, l);
    // The name is a plural, so dropping its last letter gives "1 hint left", while 0 and 2 keep
    // "hints".
    std::string what = boxName(l);  // "hints"
    if (n == 1) what.pop_back();
    g_.stage.setLabel(counter, std::to_string(n) + " " + what + " left", engine::Reading::Status);
}

// The touch's start only clicks and tints; the answer counts at its end. youLose comes before
// markWrong so that the mark is made after the shade and lies above it.
void QuestionScene::answerA(int k, Phase phase) {
    const bool right = k == r_.correctAnswer;
    if (phase == Phase::Began) {
        g_.svc.audio.play(g_.click, {});
        if (auto* b = g_.stage.edit(g_.question.answer[k - 1])) b->tint = right ? kGreen : kRed;
    } else if (phase == Phase::Ended) {
        if (right) {
            g_.scenes.gotoScene("next");
        } else {
            youLose();
            markWrong(k);
        }
    }
}

void QuestionScene::youLose() {
    auto& s = g_.stage;
    auto& q = g_.question;
    q.shade = ui::panel(g_, view_, "shade", g_.w / 2, g_.h / 2, g_.w - 100, g_.h - 40, 0.7);
    q.shadeText = text(g_, view_, "shadeText", "Incorrect Answer!", 65, g_.w / 2, g_.h - 300, kRed);
    lost = true;
    // The new shade covers everything made before it. The lifelines are lifted out because they
    // are the way on from a wrong answer.
    for (engine::Handle h : {q.skip, q.remove, q.hint, q.skipNumberText, q.removeNumberText, q.hintNumberText})
        s.toFront(h);
    // More contrast: what is still to be read stays clear of the shade;
    // only the answers, which take no touch now, lie under it.
    if (g_.svc.preferences.moreContrast) {
        for (engine::Handle h : {counter_, prompt_, hint_}) s.toFront(h);
    }
    for (engine::Handle a : q.answer) {
        if (auto* b = s.edit(a)) b->enabled = false;
    }
}

void QuestionScene::markWrong(int k) {
    // More contrast: the chosen wrong answer is told by a mark beside it
    // as well as by its tint, above the shade.
    const engine::Node* b = g_.stage.find(g_.question.answer[k - 1]);
    if (!g_.svc.preferences.moreContrast || !b) return;
    engine::Handle& mark = g_.question.answerMark[k - 1];
    // Halfway between the screen's left edge and the button's. A button centred at 500 and 800
    // wide starts at 100, so its mark stands at 50.
    mark = text(g_, view_, "answer" + std::to_string(k) + "Mark", "X", 50, (b->x - b->width / 2) / 2, b->y, kRed);
    g_.stage.setLabel(mark, "Wrong answer");
}

void QuestionScene::pay() { g_.reward_t->pay(); }

// Returns true only if there is one to spend. At zero it opens the reward dialog instead, and the
// caller must leave the question as it is.
bool QuestionScene::lifelineTouched(Lifeline l) {
    g_.svc.audio.play(g_.click, {});
    if (count(g_, l) > 0) return true;
    pay();
    g_.console("buy now");
    return false;
}

// Only shows the count, so the caller has to take one off first.
void QuestionScene::lowerCounter(engine::Handle counter, Lifeline l) {
    g_.stage.setText(counter, std::to_string(count(g_, l)));
    labelCounter(counter, l);
}

// The tint and any mark stay, so the player still sees which answer was tried.
void QuestionScene::secondChance() {
    auto& q = g_.question;
    g_.stage.remove(q.shade);
    q.shade = {};
    g_.stage.remove(q.shadeText);
    q.shadeText = {};
    for (engine::Handle a : q.answer) {
        if (auto* b = g_.stage.edit(a)) b->enabled = true;
    }
}

void QuestionScene::skipA(Phase phase) {
    if (phase != Phase::Began || !lifelineTouched(Lifeline::Skip)) return;
    auto& q = g_.question;
    --g_.state.Skips;
    // Saved before the scene changes, so a spent Skip stays spent.
    saveCount(g_, Lifeline::Skip);
    lowerCounter(q.skipNumberText, Lifeline::Skip);
    g_.stage.remove(q.skip);
    q.skip = {};
    g_.scenes.gotoScene("next");
}

void QuestionScene::removeA(Phase phase) {
    if (phase != Phase::Began || !lifelineTouched(Lifeline::Remove)) return;
    auto& q = g_.question;
    // Question 3 has removeAnswer 2, so index 1 goes, the answer "1993". Its mark goes too, in
    // case it was the wrong choice.
    const int k = r_.removeAnswer - 1;
    g_.stage.remove(q.answer[k]);
    g_.stage.remove(q.answerText[k]);
    g_.stage.remove(q.answerMark[k]);
    q.answer[k] = {};
    q.answerText[k] = {};
    q.answerMark[k] = {};
    --g_.state.Removes;
    saveCount(g_, Lifeline::Remove);
    g_.stage.remove(q.remove);
    q.remove = {};
    lowerCounter(q.removeNumberText, Lifeline::Remove);
    // Comes after the answer's handle is emptied, so only the three answers left are enabled
    // again.
    if (lost) secondChance();
}

void QuestionScene::hintA(Phase phase) {
    if (phase != Phase::Began || !lifelineTouched(Lifeline::Hint)) return;
    auto& q = g_.question;
    --g_.state.Hints;
    saveCount(g_, Lifeline::Hint);
    g_.stage.remove(q.hint);
    q.hint = {};
    lowerCounter(q.hintNumberText, Lifeline::Hint);
    // The handle is kept so that, with more contrast, a later wrong answer can lift the hint above
    // the shade.
    hint_ = text(g_, view_, "hintText", std::string(r_.hintText), 40, g_.w / 2, g_.h / 4 + r_.hintOffset, kBlack);
    if (lost) secondChance();
}

}  // namespace kavessa
