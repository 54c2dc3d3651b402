#include <gtest/gtest.h>

#include "engine/automation/Options.hpp"
#include "engine/automation/Script.hpp"
#include "engine/services/Services.hpp"

using namespace engine;

TEST(Script, ReadsEveryCommand) {
    auto r = parseScript("# a comment\n\nwait 100\ntouch began 10.5 -3\ntap 400 1000\r\n"
                         "dump out dir/state one.json\nshot a.png\nquit");
    ASSERT_TRUE(std::holds_alternative<std::vector<Command>>(r)) << std::get<ScriptError>(r).message;
    auto& c = std::get<std::vector<Command>>(r);
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(c[0].kind, Command::Wait);
    EXPECT_EQ(c[0].ms, 100);
    EXPECT_EQ(c[0].line, 3);
    EXPECT_EQ(c[1].phase, Phase::Began);
    EXPECT_EQ(c[1].x, 10.5);
    EXPECT_EQ(c[1].y, -3);
    EXPECT_EQ(c[2].kind, Command::Tap);
    EXPECT_EQ(c[3].file, "out dir/state one.json");
    EXPECT_EQ(c[4].kind, Command::Shot);
    EXPECT_EQ(c[5].kind, Command::Quit);
}

// The browser build reads numbers with its own standard library: the
// forms taken and refused must be the same everywhere.
TEST(Script, NumbersAreDecimalsOnly) {
    const std::vector<std::pair<std::string, double>> good = {
        {"0", 0}, {"-3", -3}, {"10.5", 10.5}, {"1.", 1}, {".25", 0.25}, {"-.5", -0.5},
        {"1e3", 1000}, {"2.5E-1", 0.25}, {"1e+2", 100}, {"0.1", 0.1}, {"123456789.125", 123456789.125}};
    for (const auto& [text, want] : good) {
        auto r = parseScript("tap " + text + " 1");
        ASSERT_TRUE(std::holds_alternative<std::vector<Command>>(r)) << text;
        EXPECT_EQ(std::get<std::vector<Command>>(r)[0].x, want) << text;
    }
    for (const char* bad : {"+1", "-", ".", "-.", "1e", "1e+", "e3", "1.2.3", "1,5", "0x10", "inf", "-inf",
                            "nan", "infinity", "1e400", "-1e400", "12a", " "}) {
        auto r = parseScript(std::string("tap ") + bad + " 1");
        EXPECT_TRUE(std::holds_alternative<ScriptError>(r)) << bad;
    }
}

TEST(Script, BadLinesNameTheLineAndTheFault) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"wait 1\n\n\n\n\n\ntapp 1 2", "line 7: unknown command \"tapp\""},
        {"wait", "line 1: wait takes 1 argument, got 0"},
        {"wait -5", "line 1: wait needs a time"},
        {"wait 1e99", "line 1: wait needs a time"},
        {"wait nan", "line 1: wait needs a time"},
        {"touch pressed 1 2", "line 1: unknown touch phase \"pressed\""},
        {"touch began 1", "line 1: touch takes 3 arguments, got 2"},
        {"tap 1 y", "line 1: y is not a number: \"y\""},
        {"tap 0x10 1", "line 1: x is not a number"},
        {"tap 1 2 3", "line 1: tap takes 2 arguments, got 3"},
        {"dump", "line 1: dump needs a file name"},
        {"shot -", "line 1: shot needs a file name"},
        {"quit now", "line 1: quit takes 0 arguments, got 1"},
    };
    for (const auto& [text, want] : cases) {
        auto r = parseScript(text);
        ASSERT_TRUE(std::holds_alternative<ScriptError>(r)) << text;
        EXPECT_EQ(std::get<ScriptError>(r).message.rfind(want, 0), 0u) << std::get<ScriptError>(r).message;
    }
}

TEST(Options, GoodAndBad) {
    auto ok = parseOptions({"--screen", "1080x1920", "--platform", "Android", "--data-dir", "d", "--script", "-",
                            "--headless", "--seed", "42"});
    ASSERT_TRUE(std::holds_alternative<Options>(ok));
    auto& o = std::get<Options>(ok);
    EXPECT_EQ(o.screen, (std::pair<int, int>{1080, 1920}));
    EXPECT_EQ(o.platform, "Android");
    EXPECT_EQ(o.script, "-");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.seed, 42u);
    for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
             {"--screen"}, {"--screen", "1080"}, {"--screen", "0x10"}, {"--screen", "10x-1"},
             {"--screen", "99999x10"}, {"--seed", "-1"}, {"--seed", "x"}, {"--frobnicate"}, {"--data-dir"}}) {
        EXPECT_TRUE(std::holds_alternative<OptionError>(parseOptions(bad))) << bad[0];
    }
}

TEST(Share, BodiesReachTheMailProgramAndUrlUnchanged) {
    const std::string body = "a & b; $(rm -rf ~) `x` | \"q\" 'r' ?=# %20 100% é\n";
    auto argv = mailCommand({"", "S?", body, "/no/such/file.png"}, false);
    EXPECT_EQ(argv, (std::vector<std::string>{"xdg-email", "--utf8", "--subject", "S?", "--body", body}));
    auto withFile = mailCommand({"", "S", "B", "/x.png"}, true);
    EXPECT_EQ(withFile.back(), "/x.png");
    EXPECT_EQ(withFile[withFile.size() - 2], "--attach");

    const std::string url = smsUrl(body);
    EXPECT_EQ(url.rfind("sms:?body=", 0), 0u);
    // Decoding gives the body back, and nothing in the encoded part can
    // start a new URL field or a shell word.
    std::string enc = url.substr(10), dec;
    for (std::size_t i = 0; i < enc.size(); ++i) {
        ASSERT_EQ(std::string("&;$`|\"' ?=#\n").find(enc[i]), std::string::npos) << enc;
        if (enc[i] == '%') {
            dec += static_cast<char>(std::stoi(enc.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            dec += enc[i];
        }
    }
    EXPECT_EQ(dec, body);
}
