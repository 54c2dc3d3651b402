/*
 * Checks how a run without a player is driven and reported: the script of waits, touches and
 * dumps, the command line options, and the event log as a dump shows it. parseScript answers with
 * a variant holding either the commands or one ScriptError, and parseOptions does the same with
 * Options and OptionError, so the tests ask which one is held before relying on it. ScriptReader
 * gives the same commands one at a time and checkScript only the error, if there is one; both are
 * held to what parseScript says of the same text.
 */
#include <gtest/gtest.h>

#include "engine/Engine.hpp"
#include "engine/automation/Options.hpp"
#include "engine/automation/Runner.hpp"
#include "engine/automation/Script.hpp"
#include "engine/services/Services.hpp"

using namespace engine;

TEST(Script, ReadsEveryCommand) {
    // Eight lines give six commands: the comment and the blank line give none, the \r before a
    // newline is not part of the last argument, and the final quit counts although no newline
    // follows it.
    auto r = parseScript(
        "# a comment\n\nwait 100\ntouch began 10.5 -3\ntap 400 1000\r\n"
        "dump out dir/state one.json\nshot a.png\nquit");
    // The message after << is built only when the assertion fails. With the commands held,
    // std::get<ScriptError> would throw.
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
    // The file name keeps the space inside it: what follows dump is one argument, not words to be
    // counted.
    EXPECT_EQ(c[3].file, "out dir/state one.json");
    EXPECT_EQ(c[4].kind, Command::Shot);
    EXPECT_EQ(c[5].kind, Command::Quit);
}

// The browser build reads numbers with its own standard library: the
// forms taken and refused must be the same everywhere.
TEST(Script, NumbersAreDecimalsOnly) {
    // The values are compared exactly, not within a tolerance. 0.1 has no exact double, so the
    // reader must round it just as the compiler rounds the literal beside it.
    const std::vector<std::pair<std::string, double>> good = {{"0", 0},
                                                              {"-3", -3},
                                                              {"10.5", 10.5},
                                                              {"1.", 1},
                                                              {".25", 0.25},
                                                              {"-.5", -0.5},
                                                              {"1e3", 1000},
                                                              {"2.5E-1", 0.25},
                                                              {"1e+2", 100},
                                                              {"0.1", 0.1},
                                                              {"123456789.125", 123456789.125}};
    for (const auto& [text, want] : good) {
        auto r = parseScript("tap " + text + " 1");
        ASSERT_TRUE(std::holds_alternative<std::vector<Command>>(r)) << text;
        EXPECT_EQ(std::get<std::vector<Command>>(r)[0].x, want) << text;
    }
    // Several of these are forms that strtod would take: a leading plus, hexadecimal, infinities
    // and nan. 1e400 is well formed but too large for a double, and must be refused rather than
    // become infinity. The last entry leaves only spaces where x should be.
    for (const char* bad : {"+1", "-", ".", "-.", "1e", "1e+", "e3", "1.2.3", "1,5", "0x10", "inf", "-inf", "nan",
                            "infinity", "1e400", "-1e400", "12a", " "}) {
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
        // rfind from position 0 can match only at the very start, so each expected text is a
        // prefix. "x is not a number" passes whatever the message adds after it.
        EXPECT_EQ(std::get<ScriptError>(r).message.rfind(want, 0), 0u) << std::get<ScriptError>(r).message;
    }
}

TEST(Options, GoodAndBad) {
    auto ok =
        parseOptions({"--screen", "1080x1920", "--platform", "Android", "--data-dir", "d", "--script", "-",
                      "--headless", "--seed", "42", "--insets", "132,0,102,0", "--reduce-motion", "--more-contrast"});
    ASSERT_TRUE(std::holds_alternative<Options>(ok));
    auto& o = std::get<Options>(ok);
    EXPECT_EQ(o.screen, (std::pair<int, int>{1080, 1920}));
    EXPECT_EQ(o.platform, "Android");
    EXPECT_EQ(o.script, "-");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.seed, 42u);
    // The four numbers land in Insets in the order they were written.
    EXPECT_EQ(o.insets, (Insets{132, 0, 102, 0}));
    EXPECT_TRUE(o.reduceMotion);
    EXPECT_TRUE(o.moreContrast);
    // No arguments at all is a good command line. Were an OptionError held here, std::get would
    // throw and the test would fail.
    const auto none = std::get<Options>(parseOptions({}));
    EXPECT_FALSE(none.reduceMotion || none.moreContrast);
    // Values that are missing, misshapen or out of range, and an option nobody knows. 99999 is a
    // proper whole number, yet it is refused both as a width and as an inset, and "1,,3,4" has its
    // four places but one of them empty.
    for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{{"--screen"},
                                                                              {"--screen", "1080"},
                                                                              {"--screen", "0x10"},
                                                                              {"--screen", "10x-1"},
                                                                              {"--screen", "99999x10"},
                                                                              {"--seed", "-1"},
                                                                              {"--seed", "x"},
                                                                              {"--frobnicate"},
                                                                              {"--data-dir"},
                                                                              {"--insets"},
                                                                              {"--insets", "1,2,3"},
                                                                              {"--insets", "1,2,3,4,5"},
                                                                              {"--insets", "1,-2,3,4"},
                                                                              {"--insets", "1,,3,4"},
                                                                              {"--insets", "1,2,3,99999"}}) {
        EXPECT_TRUE(std::holds_alternative<OptionError>(parseOptions(bad))) << bad[0];
    }
}

TEST(Script, ReadingOneCommandAtATimeGivesWhatReadingAllGives) {
    // In turn: nothing at all, no commands, a good script with a command after quit, a fault after
    // two good commands, and one argument of 100000 characters. Whatever is done with the wait
    // after quit, both ways of reading must agree on it.
    const std::vector<std::string> scripts = {
        "",
        "\n\n# only comments\n",
        "wait 100\ntouch began 10.5 -3\r\ntap 400 1000\ndump d.json\nshot s.png\nquit\nwait 5",
        "wait 1\ntap 1 2\n\ntapp 1 2\nwait 3\n",
        std::string("tap 1 2 ") + std::string(100000, 'x') + "\n",
    };
    for (const auto& text : scripts) {
        // Only the first 40 characters are traced, or a failure on the last text would print all
        // of it.
        SCOPED_TRACE(text.substr(0, 40));
        const auto all = parseScript(text);
        const auto checked = checkScript(text);
        ScriptReader reader(text);
        std::vector<Command> one;
        // The loop stops at the end of the text and at a fault alike; only reader.error() tells
        // the two apart afterwards.
        for (Command c; reader.next(c);) one.push_back(c);
        if (auto* err = std::get_if<ScriptError>(&all)) {
            // Commands read before the fault are not compared: parseScript holds the error in
            // place of its list, so there is nothing to set them against.
            ASSERT_TRUE(checked && reader.error());
            EXPECT_EQ(checked->message, err->message);
            EXPECT_EQ(reader.error()->message, err->message);
        } else {
            EXPECT_FALSE(checked);
            EXPECT_FALSE(reader.error());
            const auto& cs = std::get<std::vector<Command>>(all);
            ASSERT_EQ(one.size(), cs.size());
            for (std::size_t i = 0; i < cs.size(); ++i) {
                EXPECT_EQ(one[i].kind, cs[i].kind);
                EXPECT_EQ(one[i].line, cs[i].line);
                EXPECT_EQ(one[i].file, cs[i].file);
            }
        }
    }
}

TEST(Script, ABadWordIsQuotedShortAndPrintable) {
    // Every control byte, quote, backslash and byte beyond ASCII turns into one question mark, so
    // a quoted word can neither end its own quotes nor send the terminal an escape sequence. The
    // accented letter is two bytes in UTF-8 and so gives two marks. The word of 41 letters is cut
    // to 40 and its full length told.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"tapp", "\"tapp\""},
        {"t\x1b[31mx\x07", "\"t?[31mx?\""},
        {"\"quoted\"\\", "\"?quoted??\""},
        {"caf\xc3\xa9", "\"caf??\""},
        {std::string(41, 'a'), "\"" + std::string(40, 'a') + "\" (41 characters in all)"},
    };
    for (const auto& [word, want] : cases) EXPECT_EQ(quoteExcerpt(word), want);
    // The same care is asked of option names: about 5000 characters go in, and the whole message
    // must stay under 100.
    auto unknown = parseOptions({"--" + std::string(5000, 'z') + "\x1b"});
    ASSERT_TRUE(std::holds_alternative<OptionError>(unknown));
    EXPECT_LT(std::get<OptionError>(unknown).message.size(), 100u);
}

TEST(Events, ALongRecordingKeepsTheLatestAndCountsTheRest) {
    Engine e;
    e.log.setRecording(true);
    e.log.setKeep(3);
    EXPECT_FALSE(dumpAll(e, {}).contains("events_dropped")) << "nothing dropped, nothing said";
    // Five events into a log that keeps three: n1 and n2 go, n3 becomes the first, and
    // events_dropped is 2.
    for (int i = 1; i <= 5; ++i) e.log.add("sound", {{"name", "n" + std::to_string(i)}});
    const auto d = dumpAll(e, {});
    ASSERT_EQ(d["events"].size(), 3u);
    EXPECT_EQ(d["events"][0]["name"], "n3");
    EXPECT_EQ(d["events"][2]["name"], "n5");
    EXPECT_EQ(d["events"][2]["type"], "sound");
    EXPECT_EQ(d["events_dropped"], 2);
    // Text that is not UTF-8 is kept, replaced, and never stops a dump.
    e.log.add("console", {{"text", "\xff\xfe"}});
    // Neither FF nor FE can occur in UTF-8, so each becomes its own U+FFFD, written EF BF BD. The
    // JSON library throws by default when it writes out such bytes, hence the replacement.
    EXPECT_EQ(dumpAll(e, {})["events"].back()["text"], "\xEF\xBF\xBD\xEF\xBF\xBD");
}
