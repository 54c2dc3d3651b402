#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/Engine.hpp"
#include "support/Frames.hpp"

using namespace engine;

namespace {

// A scene that writes every lifecycle call it gets to a shared journal.
struct Journal : Scene {
    Journal(std::string n, std::vector<std::string>& log, std::function<void(const std::string&)> onCreate = {})
        : name(std::move(n)), out(log), hook(std::move(onCreate)) {}
    void load() override { out.push_back(name + ".load"); }
    void create(Handle) override {
        out.push_back(name + ".create");
        if (hook) hook(name);
    }
    void willEnter() override { out.push_back(name + ".willEnter"); }
    void enter() override { out.push_back(name + ".enter"); }
    void exit() override { out.push_back(name + ".exit"); }
    void didExit() override { out.push_back(name + ".didExit"); }
    void destroy() override { out.push_back(name + ".destroy"); }
    std::string name;
    std::vector<std::string>& out;
    std::function<void(const std::string&)> hook;
};

// An engine whose scenes "a" and "b" write to the journal.
struct SceneWorld {
    SceneWorld() {
        e.log.setRecording(true);
        e.log.setConsoleSink([](const std::string&) {});
        e.scenes.setFactory([this](const std::string& n) -> std::unique_ptr<Scene> {
            if (n != "a" && n != "b") return nullptr;
            return std::make_unique<Journal>(n, journal, onCreate);
        });
    }
    void runTo(double ms) { testing_support::runTo(e, ms); }
    [[nodiscard]] double opacity(const std::string& scene) const { return e.stage.find(e.scenes.view(scene))->opacity; }
    Engine e;
    std::vector<std::string> journal;
    std::function<void(const std::string&)> onCreate;
};

struct Scenes : ::testing::Test, SceneWorld {};

}  // namespace

TEST_F(Scenes, LifecycleOrderWithAndWithoutFade) {
    e.scenes.gotoScene("a");
    EXPECT_EQ(journal, (std::vector<std::string>{"a.load", "a.create", "a.willEnter", "a.enter"}));

    journal.clear();
    e.scenes.gotoScene("b", Effect::fade(200));
    EXPECT_EQ(journal, (std::vector<std::string>{"a.exit", "b.load", "b.create", "b.willEnter"}));
    ASSERT_TRUE(e.scenes.transition());
    runTo(166);
    EXPECT_EQ(journal.size(), 4u) << "enter waits for the effect to end";
    runTo(200);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"a.exit", "b.load", "b.create", "b.willEnter", "a.didExit", "b.enter"}));
    EXPECT_FALSE(e.stage.find(e.scenes.view("a"))->visible) << "a left scene keeps its view, hidden";

    journal.clear();
    e.scenes.gotoScene("a");
    EXPECT_EQ(journal, (std::vector<std::string>{"b.exit", "a.willEnter", "b.didExit", "a.enter"}))
        << "a scene still loaded is neither loaded nor created again";
}

TEST_F(Scenes, GoToDuringAFadeIsIgnoredAndTouchesAreDropped) {
    int touched = 0;
    e.scenes.gotoScene("a");
    e.stage.newButton(e.scenes.view("a"), "x.png", 0, 0, 100, 100, [&](Phase) { ++touched; });
    e.scenes.gotoScene("b", Effect::fade(200));
    e.touch(0, Phase::Began, 50, 50);
    e.scenes.gotoScene("a");
    runTo(300);
    EXPECT_EQ(e.scenes.current(), "b");
    EXPECT_EQ(touched, 0);
    const auto ev = e.log.events();
    EXPECT_TRUE(std::any_of(ev.begin(), ev.end(), [](auto& j) {
        return j["type"] == "console" && j["text"].template get<std::string>().find("ignored") != std::string::npos;
    }));
}

TEST_F(Scenes, PurgeRunsDestroyRemovesViewAndUnloads) {
    e.scenes.gotoScene("a");
    Handle view = e.scenes.view("a");
    Handle inView = e.stage.newImage(view, "x.png", 0, 0, 1, 1);
    e.scenes.gotoScene("b");
    journal.clear();
    e.scenes.purge("a");
    e.scenes.purge("a");    // not loaded: nothing
    e.scenes.purge("zzz");  // no such scene: nothing
    EXPECT_EQ(journal, std::vector<std::string>{"a.destroy"});
    EXPECT_FALSE(e.stage.exists(view));
    EXPECT_FALSE(e.stage.exists(inView));
    EXPECT_FALSE(e.scenes.isLoaded("a"));
    int purges = 0;
    for (auto& j : e.log.events()) purges += j["type"] == "purge";
    EXPECT_EQ(purges, 1);
    journal.clear();
    e.scenes.gotoScene("a");
    EXPECT_EQ(journal[1], "a.load") << "the next visit loads and creates anew";
}

TEST_F(Scenes, CreateMayPurgeTheSceneBeingLeft) {
    onCreate = [this](const std::string& n) {
        if (n == "b") e.scenes.purge("a");
    };
    e.scenes.gotoScene("a");
    journal.clear();
    e.scenes.gotoScene("b", Effect::fade(200));
    runTo(400);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"a.exit", "b.load", "b.create", "a.destroy", "b.willEnter", "b.enter"}));
    EXPECT_FALSE(e.scenes.isLoaded("a"));
    EXPECT_EQ(e.scenes.current(), "b");
}

TEST_F(Scenes, UnknownSceneIsRefusedWithAConsoleLine) {
    e.scenes.gotoScene("a");
    e.scenes.gotoScene("nope");
    EXPECT_EQ(e.scenes.current(), "a");
    EXPECT_FALSE(e.scenes.changing());
    EXPECT_EQ(journal, (std::vector<std::string>{"a.load", "a.create", "a.willEnter", "a.enter"})) << "a not left";
    const auto ev = e.log.events();
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.back()["type"], "console");
    EXPECT_EQ(ev.back()["text"], "scene: no scene named nope");
}

TEST(SceneChanges, EachChangeCallsItsStepsAndFadesThroughBlackAtItsPace) {
    // Each change from a first visit (no effect) to the scenes in `before`:
    // the steps at the go-to and at the end, and the views' opacities at a
    // quarter and at three quarters of a 1200 ms fade (null: no fade).
    struct Row {
        const char* name;
        std::vector<std::string> before;
        std::string to;
        int ms;
        std::vector<std::string> atGo, atEnd;
        double outQuarter, inQuarter, outThreeQuarters, inThreeQuarters;
    };
    const Row rows[] = {
        {"to a scene never shown",
         {"a"},
         "b",
         1200,
         {"a.exit", "b.load", "b.create", "b.willEnter"},
         {"a.didExit", "b.enter"},
         0.5,
         0,
         0,
         0.5},
        {"back to a scene still loaded",
         {"a", "b"},
         "a",
         1200,
         {"b.exit", "a.willEnter"},
         {"b.didExit", "a.enter"},
         0.5,
         0,
         0,
         0.5},
        {"the shown scene again, with a fade", {"a"}, "a", 1200, {"a.willEnter"}, {"a.enter"}, 0, 0, 0.5, 0.5},
        {"the shown scene again, at once", {"a"}, "a", 0, {"a.willEnter", "a.enter"}, {}, 1, 1, 1, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SceneWorld w;
        for (const auto& s : r.before) w.e.scenes.gotoScene(s);
        const std::string from = w.e.scenes.current();
        w.journal.clear();
        w.e.scenes.gotoScene(r.to, Effect::fade(r.ms));
        EXPECT_EQ(w.journal, r.atGo);
        w.journal.clear();
        w.runTo(300);
        if (from != r.to) {
            EXPECT_DOUBLE_EQ(w.opacity(from), r.outQuarter) << "the old view at 25 %";
        }
        EXPECT_DOUBLE_EQ(w.opacity(r.to), r.inQuarter) << "the new view at 25 %";
        w.runTo(900);
        if (from != r.to) {
            EXPECT_DOUBLE_EQ(w.opacity(from), r.outThreeQuarters) << "the old view at 75 %";
        }
        EXPECT_DOUBLE_EQ(w.opacity(r.to), r.inThreeQuarters) << "the new view at 75 %";
        EXPECT_TRUE(w.journal.empty() || r.ms == 0) << "nothing more until the fade ends";
        w.runTo(1200);
        EXPECT_EQ(w.journal, r.atEnd);
        EXPECT_DOUBLE_EQ(w.opacity(r.to), 1);
        EXPECT_FALSE(w.e.scenes.changing());
    }
}
