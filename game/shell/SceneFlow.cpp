#include "game/shell/SceneFlow.hpp"

#include <algorithm>

#include "game/config.hpp"

#include "game/data/QuestionBank.hpp"
#include "game/next/SuccessScene.hpp"
#include "game/questions/QuestionScene.hpp"
#include "game/shell/Game.hpp"
#include "game/shell/Ui.hpp"
#include "game/start.hpp"

namespace kavessa {

std::string questionScene(int number) { return "ques" + std::to_string(number); }

std::optional<int> questionNumber(const std::string& name) {
    // At most two digits get past this line, so n cannot overflow below. "ques07" is refused here
    // for its leading zero, while "ques51" passes and fails the range check at the end.
    if (name.size() < 5 || name.size() > 6 || name.compare(0, 4, "ques") != 0 || name[4] == '0') return std::nullopt;
    int n = 0;
    for (std::size_t i = 4; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
        n = n * 10 + (name[i] - '0');
    }
    if (n < 1 || n > kQuestionCount) return std::nullopt;
    return n;
}

std::unique_ptr<engine::Scene> makeScene(Game& g, const std::string& name) {
    if (name == "start") return std::make_unique<StartScene>(g);
    if (name == "next") return std::make_unique<SuccessScene>(g);
    if (auto n = questionNumber(name)) return std::make_unique<QuestionScene>(g, questionRecord(*n));
    return nullptr;
}

void purgeQuestions(Game& g) {
    for (int n = 1; n <= kQuestionCount; ++n) g.scenes.purge(questionScene(n));
}

// Each at the size its screen draws it (see QuestionScene and SuccessScene):
// a large picture is made at that size.
void expectQuestion(Game& g, int number) {
    const engine::Handle ahead = g.stage.aheadLayer();
    g.stage.removeChildren(ahead);
    g.stage.removeChildren(g.stage.comingBottom());
    const double w = g.w, h = g.h;
    ui::image(g, ahead, "", "env1.jpg", w / 2, h / 2, w, h);
    ui::image(g, ahead, "", std::string(questionRecord(number).photo), w / 2, h / 2, w, h);
    ui::image(g, ahead, "", "template.png", w / 2, h / 2, kAnswerW, kAnswerH);
    for (const char* file : {"skips.png", "removes.png", "hints.png"}) {
        ui::image(g, ahead, "", file, 0, 0, kLifelineSize, kLifelineSize);
    }
}

void expectSuccess(Game& g) {
    const engine::Handle ahead = g.stage.aheadLayer();
    g.stage.removeChildren(ahead);
    // It enters at once, on a frame that puts its bottom in a layer: that
    // layer can be drawn while the question stands.
    g.stage.removeChildren(g.stage.comingBottom());
    successBottom(g, g.stage.comingBottom());
    const double w = g.w, h = g.h;
    ui::image(g, ahead, "", "env1.jpg", w / 2, h / 2, w, h);
    ui::image(g, ahead, "", "lorvik5.jpg", w / 2, h / 2, w, h);
    ui::image(g, ahead, "", "Star-Inactive.png", 0, 0, kStarSize, kStarSize);
    ui::image(g, ahead, "", "Star-Active.png", 0, 0, kStarSize, kStarSize);
    ui::image(g, ahead, "", "next1.png", 0, 0, kNextW, kNextH);
}

int lastGroupAfter(const std::string& scene) {
    if (scene == "start") return 1;
    if (scene == questionScene(1)) return 2;
    return 3;
}

std::vector<std::vector<std::string>> filesInOrder() {
    // The title's pictures and buttons, and the click its Start makes.
    std::vector<std::vector<std::string>> groups{
        {"startPage.png", "title.png", "lorvik5.jpg", "start.png", "email.png", "text.png", "click.mp3"},
        // Question 1 and its dialog, with the sound the success screen plays:
        // the sounds open together, once both are in.
        {"env1.jpg", std::string(questionRecord(1).photo), "template.png", "skips.png", "removes.png", "hints.png",
         "cheers.mp3"},
        {"Star-Inactive.png", "Star-Active.png", "next1.png"},
        {},
    };
    for (const auto& f : kFontFiles) groups[1].emplace_back(f.file);
    auto listed = [&](const std::string& f) {
        return std::any_of(groups.begin(), groups.end(),
                           [&](const auto& g) { return std::find(g.begin(), g.end(), f) != g.end(); });
    };
    for (int n = 2; n <= kQuestionCount; ++n) {
        const std::string photo(questionRecord(n).photo);
        if (!listed(photo)) groups.back().push_back(photo);
    }
    return groups;
}

}  // namespace kavessa
