#include "game/shell/SceneFlow.hpp"

#include "game/data/QuestionBank.hpp"
#include "game/next/SuccessScene.hpp"
#include "game/questions/QuestionScene.hpp"
#include "game/shell/Game.hpp"
#include "game/start.hpp"

namespace kavessa {

std::string questionScene(int number) { return "ques" + std::to_string(number); }

std::optional<int> questionNumber(const std::string& name) {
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

}  // namespace kavessa
