/*
 * Plays whole stretches of the game through scripts and checks the dumps taken on the way: a wrong
 * answer and its repair, running out of lifelines, a kill in mid-game, the success screen's
 * animation and the end after question 50. Scripts are built from Layout's taps and waits, and the
 * correct and removable answers come from the question bank, the same data the tests then use to
 * name the objects they look up. Taps land only if the layout matches the screen given to play:
 * kTall for the default 640x960, kDense for 1080x1920.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "e2e/Run.hpp"
#include "game/data/QuestionBank.hpp"

using namespace e2e;

namespace {

// An 800 x 1200 content area (a 640 x 960 screen); the dense screen's is
// 800 x 1423 (1080 x 1920).
const Layout kTall{800, 1200}, kDense{800, 1423};

// These four shorten the calls for kTall, so they suit only runs on the default screen.
std::string tapAnswer(int k) { return kTall.tapAnswer(k); }
std::string touchLifeline(int i) { return kTall.useLifeline(i); }
std::string passQuestion(int q) { return kTall.passQuestion(q); }
std::string toQuestion(int n) { return kTall.toQuestion(n); }

// Names of the last n children of the scene's view, in their order there. It gives an empty list
// when the scene has no view, and also when the view has fewer than n children: the unsigned
// difference wraps to a huge start index and the loop never runs.
std::vector<std::string> topNames(const nlohmann::json& d, const std::string& scene, int n) {
    for (const auto& view : d["stage"]) {
        if (view.value("scene", "") != scene) continue;
        std::vector<std::string> out;
        const auto& kids = view["children"];
        for (std::size_t i = kids.size() - n; i < kids.size(); ++i) out.push_back(kids[i]["name"]);
        return out;
    }
    return {};
}

// Each test gets its own directory; launches within one test share it, which is how the relaunch
// checks see saved counts.
struct Play : ::testing::Test {
    Play() : dir(tempDir("play")) {}
    ~Play() override { fs::remove_all(dir); }
    fs::path dir;
};

}  // namespace

TEST_F(Play, WrongAnswerThenRemoveOfThatAnswerOnQuestionsSevenAndFifty) {
    for (int n : {7, 50}) {
        SCOPED_TRACE(n);
        const auto& r = kavessa::questionRecord(n);
        // Taps the wrong answer that Remove takes away, then touches Remove, the lifeline with
        // index 1. The three dumps show the question before, after the mistake and after the
        // repair.
        auto res = play(dir, toQuestion(n) + "dump start.json\n" + tapAnswer(r.removeAnswer) + "dump lost.json\n" +
                                 touchLifeline(1) + "dump removed.json\n");
        ASSERT_EQ(res.status, 0) << res.err;
        const std::string scene = "ques" + std::to_string(n);
        auto start = res.dump("start.json");
        EXPECT_EQ(start["scene"], scene);
        EXPECT_EQ(start["state"]["level"], n);
        // The success scene, next, is still loaded after the question before this one.
        EXPECT_EQ(start["loaded"], nlohmann::json::array({"next", scene}));

        auto lost = res.dump("lost.json");
        // Looks inside the question's own view, because the loaded next scene has an object called
        // answer1 as well.
        auto* touched = find(view(lost, scene), "answer" + std::to_string(r.removeAnswer));
        ASSERT_TRUE(touched);
        EXPECT_EQ((*touched)["tint"], nlohmann::json::array({1, 0, 0}));
        EXPECT_EQ((*touched)["enabled"], false);
        ASSERT_TRUE(find(lost["stage"], "shade"));
        EXPECT_EQ((*find(lost["stage"], "shadeText"))["text"], "Incorrect Answer!");
        // The lifeline buttons and their counts come last in the view even after the mistake, so
        // they can still be used while the shade is up.
        EXPECT_EQ(topNames(lost, scene, 6), (std::vector<std::string>{"skip", "remove", "hint", "skipNumberText",
                                                                      "removeNumberText", "hintNumberText"}));

        auto removed = res.dump("removed.json");
        EXPECT_FALSE(find(view(removed, scene), "answer" + std::to_string(r.removeAnswer)));
        EXPECT_FALSE(find(removed["stage"], "shade"));
        // The three other answers must be enabled again, so the question can still be answered
        // after Remove.
        for (int k = 1; k <= 4; ++k) {
            if (k == r.removeAnswer) continue;
            auto* a = find(view(removed, scene), "answer" + std::to_string(k));
            ASSERT_TRUE(a);
            EXPECT_EQ((*a)["enabled"], true);
        }
        EXPECT_EQ(removed["state"]["Removes"], 9);
        EXPECT_EQ(slurp(dir / "data" / "removes.json"), "{\"removes\":9}\n");
        // The second round needs a full box again: with the 9 kept from question 7, question 50
        // would end at 8 and fail the checks above.
        fs::remove_all(dir / "data");
    }
}

TEST_F(Play, LifelineAtOneThenTheDialogsPlayRefillsAndLeadsToAFreshQuestionOne) {
    fs::create_directories(dir / "data");
    // Hints at 1 lets the first touch use up the last one. Removes at 4 is neither zero nor the
    // default 10, so both a wrong use and the refill would show.
    std::ofstream(dir / "data" / "skips.json") << "{\"skips\": 0}";
    std::ofstream(dir / "data" / "removes.json") << "{\"removes\": 4}";
    std::ofstream(dir / "data" / "hints.json") << "{\"hints\": 1}";
    // toQuestion(1) is just the tap on Start, since its loop runs for no question. With the dialog
    // open, the script touches Remove and taps an empty spot, neither of which may have an effect,
    // before it taps Play.
    auto res = play(dir, toQuestion(1) + touchLifeline(2) + "dump used.json\n" + passQuestion(1) +
                             // on question 2: hints at 0 open the dialog
                             touchLifeline(2) + "dump dialog.json\n" + touchLifeline(1) + "tap 100 100\n" +
                             "dump still.json\n" + kTall.tap(kTall.play()) + "dump title.json\n" + kTall.tapStart() +
                             "dump q1.json\n");
    ASSERT_EQ(res.status, 0) << res.err;
    auto used = res.dump("used.json");
    EXPECT_EQ((*find(used["stage"], "hintNumberText"))["text"], "0");
    // Using the last hint takes the button away while its count stays on show. On question 2 the
    // button is back, and touching it at zero opens the dialog.
    EXPECT_FALSE(find(used["stage"], "hint"));

    auto dialog = res.dump("dialog.json");
    EXPECT_EQ(dialog["scene"], "ques2");
    ASSERT_TRUE(find(dialog["stage"], "dialogGroup"));
    EXPECT_EQ((*find(dialog["stage"], "message"))["text"], "You are down to Zero!  Start Again?...");
    auto still = res.dump("still.json");
    EXPECT_EQ(still["state"]["Removes"], 4) << "the row under the dialog is dead";
    EXPECT_EQ(still["scene"], "ques2");

    auto title = res.dump("title.json");
    EXPECT_EQ(title["scene"], "start");
    EXPECT_EQ(title["transition"], nullptr);
    EXPECT_FALSE(find(title["stage"], "dialogGroup"));
    std::vector<nlohmann::json> last;
    for (auto& s : events(title, "save")) last.push_back(s);
    // Earlier saves, such as the used hint's, come first in the list, so only the last three are
    // compared: one refill per box, in this order.
    ASSERT_GE(last.size(), 3u);
    const std::vector<std::string> order{"skips", "removes", "hints"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(last[last.size() - 3 + i]["box"], order[i]);
        EXPECT_EQ(last[last.size() - 3 + i]["value"], 10);
    }
    auto fresh = res.dump("q1.json");
    EXPECT_EQ(fresh["state"]["level"], 1);
    EXPECT_EQ(fresh["state"]["Hints"], 10);
    for (int k = 1; k <= 4; ++k) EXPECT_TRUE(find(view(fresh, "ques1"), "answer" + std::to_string(k)));
    EXPECT_FALSE(find(fresh["stage"], "shade"));
    EXPECT_TRUE(find(fresh["stage"], "hint"));

    // A new process on the same data directory, so these tens come from the files and not from
    // memory.
    auto relaunch = play(dir, "dump r.json\n");
    auto r = relaunch.dump("r.json");
    EXPECT_EQ(r["state"]["Skips"], 10);
    EXPECT_EQ(r["state"]["Removes"], 10);
    EXPECT_EQ(r["state"]["Hints"], 10);
}

TEST_F(Play, KilledRightAfterALifelineTheRelaunchShowsTheLoweredCount) {
    // A very long scripted wait keeps the game running while the test
    // watches the box and kills the process the moment the save is there.
    std::ofstream(dir / "script.txt") << toQuestion(1) << touchLifeline(2) << "wait 100000000\n";
    // Started with spawn instead of run, because run returns only after the game has ended and
    // this test needs it alive. Nothing changes into dir here, hence the full paths.
    pid_t pid = testing_support::spawn({KAVESSA_BINARY, "--headless", "--screen", "640x960", "--data-dir",
                                        (dir / "data").string(), "--script", (dir / "script.txt").string()});
    const testing_support::StopAtEnd stopGame{pid};
    const fs::path hints = dir / "data" / "hints.json";
    // Polls for at most 2000 * 5 ms, about ten seconds plus reading time. If the save never comes,
    // the game is killed all the same and the count check below fails.
    for (int i = 0; i < 2000 && slurp(hints) != "{\"hints\":9}\n"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so the game has no chance to save on its way out: the 9 must have
    // been written when the lifeline was used.
    const testing_support::Ended ended = testing_support::reap(pid, 10000);
    // Once a process is reaped, the system may give its number to another one, so pid must no
    // longer stand for the game.
    if (ended.kind != testing_support::Ended::Running) pid = -1;
    EXPECT_EQ(ended.kind, testing_support::Ended::Signalled) << "killed, not finished: it " << ended.text();
    auto r = play(dir, "dump r.json\n");
    EXPECT_EQ(r.dump("r.json")["state"]["Hints"], 9);
    EXPECT_EQ(r.dump("r.json")["state"]["Skips"], 10);
}

TEST_F(Play, CelebrationAtTwelveHundredMillisecondsAndTheEnd) {
    const auto& q50 = kavessa::questionRecord(50);
    // A dense screen, so the shots show the 2x art and sharp text.
    const Layout& L = kDense;
    // The wait of 1166 puts the first dump where all three bursts overlap. Yes is sent as separate
    // touch lines, here at 400 796.5 (1423 / 2 + 85), so that a dump can be taken between began
    // and ended.
    std::string s = L.toQuestion(50) + L.tapAnswer(q50.correctAnswer) + "wait 1166\ndump party.json\n" +
                    "shot party.png\nwait 1000\n" + L.tapContinue() + "dump end.json\nshot end.png\n" +
                    L.touchBegan(L.yes()) + "dump yes.json\n" +
                    Layout::at("touch ended", L.yes().first, L.yes().second) + "wait 600\ndump q1.json\n";
    auto res = play(dir, s, "1080x1920");
    ASSERT_EQ(res.status, 0) << res.err;
    auto party = res.dump("party.json");
    EXPECT_EQ(party["scene"], "next");
    int balls = 0;
    // rfind with position 0 matches only at the start of the name, so it is a prefix test, and the
    // bool adds 0 or 1. Each burst has 44 balls, and 3 * 44 = 132.
    for (const auto& o : party["stage"][0]["children"]) balls += o["name"].get<std::string>().rfind("ball", 0) == 0;
    EXPECT_EQ(balls, 132) << "all three bursts are alive from 1000 to 1400 ms";
    auto* flash2 = find(party["stage"], "flash2");
    ASSERT_TRUE(flash2);
    EXPECT_EQ((*flash2)["visible"], true);
    EXPECT_EQ((*flash2)["scale_x"], -3.2);
    auto end = res.dump("end.json");
    ASSERT_TRUE(find(end["stage"], "reward_group"));
    EXPECT_EQ(events(end, "ad_show").size(), 9u) << "after 5, 10 ... 45, none at 50";
    auto yes = res.dump("yes.json");
    // The touch has only begun at this dump, so Yes acts on began: the group is gone and the move
    // to question one has started.
    EXPECT_FALSE(find(yes["stage"], "reward_group"));
    EXPECT_EQ(yes["transition"]["to"], "ques1");
    EXPECT_EQ(events(yes, "ad_show").size(), 10u) << "Yes asks for one";
    auto q1 = res.dump("q1.json");
    EXPECT_EQ(q1["state"]["level"], 1);
    EXPECT_EQ(q1["scene"], "ques1");
}

TEST_F(Play, SuccessTimelineInDumpsWithinOneFrame) {
    const auto& q7 = kavessa::questionRecord(7);
    // Entry happens as the answer's touch ends; each dump is taken one frame
    // (34 ms) after a nominal moment of the timeline.
    auto res = play(dir, toQuestion(7) + tapAnswer(q7.correctAnswer) + "wait 434\ndump t434.json\n" +
                             "wait 500\ndump t934.json\nwait 500\ndump t1434.json\nwait 600\ndump t2034.json\n");
    ASSERT_EQ(res.status, 0) << res.err;
    // Counts by prefix in the next scene's view: "ball1" takes the first burst only, "ball" takes
    // every burst.
    auto count = [](const nlohmann::json& d, const std::string& prefix) {
        int n = 0;
        for (const auto& o : view(d, "next")) n += o["name"].get<std::string>().rfind(prefix, 0) == 0;
        return n;
    };
    // Returns a copy of the object. It dereferences find's result without a check, so the name
    // must be in the view.
    auto at = [&](const nlohmann::json& d, const std::string& name) { return *find(view(d, "next"), name); };
    // True when star n has landed exactly on slot n; the coordinates are compared without
    // tolerance.
    auto overSlot = [&](const nlohmann::json& d, int n) {
        auto s = at(d, "star" + std::to_string(n)), slot = at(d, "slot" + std::to_string(n));
        return s["x"] == slot["x"] && s["y"] == slot["y"];
    };

    auto a = res.dump("t434.json");
    EXPECT_TRUE(overSlot(a, 1));
    EXPECT_EQ(at(a, "flash1")["visible"], true);
    EXPECT_EQ(at(a, "flash1")["scale_y"], -3.2);
    EXPECT_EQ(count(a, "ball1"), 44);
    EXPECT_EQ(count(a, "ball"), 44);

    auto b = res.dump("t934.json");
    EXPECT_EQ(at(b, "flash1")["visible"], false);
    EXPECT_EQ(at(b, "flash2")["visible"], true);
    // Bursts one and two are both alive here: 2 * 44 = 88.
    EXPECT_EQ(count(b, "ball"), 88);

    auto c = res.dump("t1434.json");
    EXPECT_EQ(count(c, "ball1"), 0) << "burst 1 gone 1000 ms after it began, qq and ss too";
    // Still 88, but now from bursts two and three.
    EXPECT_EQ(count(c, "ball"), 88);
    EXPECT_EQ(at(c, "flash2")["visible"], false);
    EXPECT_EQ(at(c, "flash3")["visible"], true);

    auto d = res.dump("t2034.json");
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(overSlot(d, n));
        EXPECT_EQ(at(d, "flash" + std::to_string(n))["visible"], false);
    }
    EXPECT_EQ(count(d, "ball"), 0);
    // On this screen answer1 is the continue button. It is enabled by now, and passQuestion's wait
    // of 2100 ms before tapping it is a little longer than this.
    EXPECT_EQ(at(d, "answer1")["enabled"], true);
    EXPECT_EQ(at(d, "answer1")["x"], 400);
    EXPECT_EQ(events(d, "ad_show").size(), 1u) << "only after question 5";
}
