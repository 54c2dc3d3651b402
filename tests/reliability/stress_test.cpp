// A long seeded run of the whole game: random touches anywhere (letterbox
// strip included), in every phase, with one or two fingers, and random
// waits, mostly aimed at the buttons on show so that play really goes on:
// deep questions, both dialogs and the end of the game. After every step
// the game's rules are checked; a broken one is a violation.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "engine/os/ReadFile.hpp"
#include "engine/services/BoxStore.hpp"
#include "game/data/QuestionBank.hpp"
#include "game/next/EndDialog.hpp"
#include "game/questions/Reward.hpp"
#include "game/shell/Lifelines.hpp"
#include "game/shell/SceneFlow.hpp"
#include "reliability/Env.hpp"
#include "support/TestGame.hpp"

using engine::Handle;
using engine::Phase;
using kavessa::Lifeline;

namespace {

constexpr int kMaxParticles = 132;  // 44 for each of three stars
// The busiest screen, the success screen mid-burst, holds about 150
// objects; far more means something piles up over a long session.
constexpr std::size_t kMaxObjects = 300;

struct Button {
    std::string name;
    double x, y;
};

struct Figures {
    long touches = 0, waits = 0, steps = 0, violations = 0;
    int deepest = 0, rewardDialogs = 0, endDialogs = 0, finished = 0, mostParticles = 0;
    std::size_t mostObjects = 0, mostTweens = 0;
    std::vector<std::string> first;  // the first few violations, for the log
};

class StressRun {
public:
    StressRun(double w, double h, std::uint64_t seed) : t_(w, h), rng_(seed) { t_.start(); }

    Figures run(long touches) {
        check("start-up");
        while (f_.touches < touches) {
            step();
            watchMilestones();
        }
        return f_;
    }

private:
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    int below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }

    std::vector<Button> touchable() const {
        std::vector<Button> out;
        t_.engine.stage.draw([&](const engine::Node& n, const engine::Placement& p) {
            if (n.type == engine::NodeType::Button && t_.engine.stage.canTouch(n.self))
                out.push_back({n.name, p.x, p.y});
        });
        return out;
    }

    // How much a button is worth aiming at: the right answer and the way
    // on far more than the rest, so that the run gets deep.
    double weight(const Button& b) const {
        const std::string& scene = t_.engine.scenes.current();
        if (auto n = kavessa::questionNumber(scene); n && b.name.rfind("answer", 0) == 0) {
            return b.name == "answer" + std::to_string(kavessa::questionRecord(*n).correctAnswer) ? 14 : 1;
        }
        if (b.name == "answer1" || b.name == "start") return 12;  // continue, start
        if (b.name == "skip" || b.name == "remove" || b.name == "hint") return 2;
        if (b.name == "play") return 2;
        if (b.name == "cancel" || b.name == "yes" || b.name == "no") return 4;
        return 0.3;  // mail, text
    }

    void aim(double& x, double& y) {
        auto buttons = touchable();
        if (buttons.empty() || below(100) < 12) {
            // Anywhere, the letterbox strip around the content included.
            x = uniform(-150, t_.game->w + 150);
            y = uniform(-150, t_.game->h + 150);
            return;
        }
        std::vector<double> weights;
        for (const auto& b : buttons) weights.push_back(weight(b));
        const auto& b = buttons[std::discrete_distribution<std::size_t>(weights.begin(), weights.end())(rng_)];
        x = b.x + uniform(-8, 8);
        y = b.y + uniform(-8, 8);
    }

    void touch(std::int64_t finger, Phase p, double x, double y, const char* what) {
        t_.engine.touch(finger, p, x, y);
        ++f_.touches;
        ++f_.steps;
        check(what);
    }

    void wait(double ms) {
        t_.wait(ms);
        ++f_.waits;
        ++f_.steps;
        check("wait");
    }

    void step() {
        double x, y;
        aim(x, y);
        const int kind = below(100);
        if (kind < 55) {  // a tap
            touch(0, Phase::Began, x, y, "tap began");
            wait(1000.0 / 30);
            touch(0, Phase::Ended, x, y, "tap ended");
        } else if (kind < 63) {  // a press held a while
            touch(0, Phase::Began, x, y, "press began");
            wait(uniform(0, 1500));
            touch(0, Phase::Ended, x, y, "press ended");
        } else if (kind < 70) {  // dragged off, or taken away by the system
            touch(0, Phase::Began, x, y, "drag began");
            const double x2 = uniform(-150, t_.game->w + 150), y2 = uniform(-150, t_.game->h + 150);
            touch(0, Phase::Moved, x2, y2, "drag moved");
            touch(0, below(2) ? Phase::Ended : Phase::Cancelled, x2, y2, "drag ended");
        } else if (kind < 76) {  // a second finger overlapping the first
            double x2, y2;
            aim(x2, y2);
            touch(0, Phase::Began, x, y, "first finger began");
            touch(1, Phase::Began, x2, y2, "second finger began");
            if (below(2)) wait(1000.0 / 30);
            touch(below(2), Phase::Ended, below(2) ? x : x2, below(2) ? y : y2, "one finger ended");
            touch(0, Phase::Ended, x, y, "first finger ended");
            touch(1, Phase::Ended, x2, y2, "second finger ended");
        } else if (kind < 80) {  // a phase with no touch begun
            const Phase lone[3] = {Phase::Moved, Phase::Ended, Phase::Cancelled};
            touch(below(3), lone[below(3)], x, y, "stray phase");
        } else {  // time passes: fades, stars, the continue button
            wait(below(4) ? uniform(0, 700) : uniform(700, 3000));
        }
    }

    void watchMilestones() {
        const bool reward = t_.game->reward_t->isOpen(), end = t_.game->endDialog->isOpen();
        if (reward && !rewardOpen_) ++f_.rewardDialogs;
        if (end && !endOpen_) ++f_.endDialogs;
        if (!end && endOpen_) ++f_.finished;
        rewardOpen_ = reward;
        endOpen_ = end;
        if (auto n = kavessa::questionNumber(t_.engine.scenes.current())) f_.deepest = std::max(f_.deepest, *n);
    }

    void violation(const std::string& what, const std::string& when) {
        ++f_.violations;
        if (f_.first.size() < 12)
            f_.first.push_back("step " + std::to_string(f_.steps) + " (" + when + ", scene " +
                               t_.engine.scenes.current() + "): " + what);
    }

    std::optional<long long> onDisk(Lifeline l) const {
        const std::string name = kavessa::boxName(l);
        const engine::FileRead r = engine::readFile((t_.dir / (name + ".json")).string(), {});
        if (r.status != engine::FileRead::Status::Ok) return std::nullopt;
        auto values = engine::BoxStore::parse(r.text, name, {});
        if (!values) return std::nullopt;
        return values->at(name);
    }

    void check(const char* when) {
        auto& g = *t_.game;
        const auto& stage = t_.engine.stage;
        const auto& scenes = t_.engine.scenes;

        // The counts, in range and the same as their boxes once a handler is done.
        for (Lifeline l : {Lifeline::Skip, Lifeline::Remove, Lifeline::Hint}) {
            const int c = kavessa::count(g, l);
            const std::string name = kavessa::boxName(l);
            if (c < 0 || c > 10) violation(name + " count " + std::to_string(c) + " out of 0..10", when);
            const auto disk = onDisk(l);
            if (disk != c)
                violation(name + " count " + std::to_string(c) + " but the box holds " +
                              (disk ? std::to_string(*disk) : "nothing readable"),
                          when);
        }

        // The level of the question on screen.
        if (auto n = kavessa::questionNumber(scenes.current())) {
            if (!g.state.level || *g.state.level < 1 || *g.state.level > 50 || *g.state.level != *n)
                violation(
                    "level " + (g.state.level ? std::to_string(*g.state.level) : "unset") + " on " + scenes.current(),
                    when);
        }

        // One question scene at most.
        int questions = 0;
        for (const auto& name : scenes.loaded()) questions += kavessa::questionNumber(name).has_value();
        if (questions > 1) violation(std::to_string(questions) + " question scenes loaded", when);

        // One dialog at most, over its own screen.
        const auto& overlays = stage.find(stage.overlayLayer())->children;
        if (overlays.size() > 1) violation(std::to_string(overlays.size()) + " groups above the scenes", when);
        if (g.reward_t->isOpen() && !kavessa::questionNumber(scenes.current()))
            violation("the out-of-lifelines dialog is open off a question", when);
        if (g.endDialog->isOpen() && scenes.current() != "next")
            violation("the end dialog is open off the success screen", when);

        // Particles, and nothing left over from a purged scene.
        int particles = 0;  // shown or not
        std::function<void(Handle)> countAll = [&](Handle h) {
            const engine::Node* n = stage.find(h);
            if (!n) return;
            particles += n->name.rfind("ball", 0) == 0;
            for (Handle c : n->children) countAll(c);
        };
        countAll(stage.root());
        f_.mostParticles = std::max(f_.mostParticles, particles);
        f_.mostObjects = std::max(f_.mostObjects, stage.liveCount());
        if (stage.liveCount() > kMaxObjects)
            violation(std::to_string(stage.liveCount()) + " objects on the stage", when);
        f_.mostTweens = std::max(f_.mostTweens, t_.engine.tweens.count());
        if (particles > kMaxParticles) violation(std::to_string(particles) + " particles", when);
        for (Handle v : stage.find(stage.sceneLayer())->children) {
            const engine::Node* n = stage.find(v);
            if (!n || n->scene.empty() || !scenes.isLoaded(n->scene) || scenes.view(n->scene) != v)
                violation("a view of no loaded scene (" + (n ? n->scene : std::string("gone")) + ") on the stage",
                          when);
        }
    }

    testing_support::TestGame t_;
    std::mt19937_64 rng_;
    Figures f_;
    bool rewardOpen_ = false, endOpen_ = false;
};

}  // namespace

TEST(Stress, RandomPlayKeepsEveryRuleOnEveryContentShape) {
    const long touches = reliability::runSize("KAVESSA_STRESS_TOUCHES", 20000, 400000);
    struct Shape {
        double w, h;
        std::uint64_t seed;
    };
    std::uint64_t base = static_cast<std::uint64_t>(reliability::runSize("KAVESSA_STRESS_SEED", 1, 1));
    for (const Shape s :
         {Shape{800, 1200, base}, Shape{800, 1423, base + 1}, Shape{900, 1200, base + 2}, Shape{800, 1733, base + 3}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(s.w)) + "x" + std::to_string(static_cast<int>(s.h)));
        StressRun run(s.w, s.h, s.seed);
        const Figures f = run.run(touches);
        std::printf("stress %.0fx%.0f seed %llu: %ld steps (%ld touches, %ld waits), %ld violations\n", s.w, s.h,
                    static_cast<unsigned long long>(s.seed), f.steps, f.touches, f.waits, f.violations);
        std::printf(
            "  deepest question %d, out-of-lifelines dialogs %d, end dialogs %d, games finished %d, "
            "most particles %d, objects %zu, tweens %zu\n",
            f.deepest, f.rewardDialogs, f.endDialogs, f.finished, f.mostParticles, f.mostObjects, f.mostTweens);
        std::fflush(stdout);
        for (const auto& v : f.first) ADD_FAILURE() << v;
        EXPECT_EQ(f.violations, 0);
        // The run went where the rules matter.
        EXPECT_EQ(f.deepest, 50);
        EXPECT_GT(f.rewardDialogs, 0);
        EXPECT_GT(f.finished, 0);
        EXPECT_GT(f.mostParticles, 0);
    }
}
