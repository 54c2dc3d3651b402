#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/os/DesktopShare.hpp"
#include "engine/os/ShareLinks.hpp"
#include "support/TestGame.hpp"

namespace fs = std::filesystem;

namespace {

// How long the go-between waits, here: far longer than the stand-ins take
// to answer the test's go-ahead, so a loaded machine keeps each row's story.
constexpr int kSettleMs = 1000;

// True when this process has no child at all, ended or not.
bool noChild() {
    errno = 0;
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// Stand-ins for xdg-email and xdg-open that write the arguments they got,
// one per NUL-terminated record, so the test sees exactly what arrived.
struct FakeTools : ::testing::Test {
    FakeTools() : dir(testing_support::freshDir("share")), oldPath(std::getenv("PATH")) {
        for (const char* tool : {"xdg-email", "xdg-open"}) {
            fs::path p = dir / tool;
            std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \""
                             << (dir / tool).string() << ".args.tmp\"\nmv \"" << (dir / tool).string()
                             << ".args.tmp\" \"" << (dir / tool).string() << ".args\"\n";
            ::chmod(p.c_str(), 0755);
        }
        ::setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
        log.setConsoleSink([this](const std::string& s) { console.push_back(s); });
    }
    ~FakeTools() override {
        settle();
        ::setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(dir);
    }
    std::vector<std::string> argsOf(const std::string& tool) {
        fs::path f = dir / (tool + ".args");
        for (int i = 0; i < 500 && !fs::exists(f); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(f, std::ios::binary);
        std::vector<std::string> out;
        std::string a;
        while (std::getline(in, a, '\0')) out.push_back(a);
        return out;
    }
    // Polls as the game's loop does until there is nothing more to hear.
    void settle() {
        for (int i = 0; i < 1000 && share.poll(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Replaces a tool with a script of the given lines.
    void tool(const std::string& name, const std::string& lines) {
        const fs::path p = dir / name;
        std::ofstream(p) << "#!/bin/sh\n" << lines << "\n";
        ::chmod(p.c_str(), 0755);
    }

    fs::path dir;
    std::string oldPath;
    engine::Ticks now = 0;
    engine::EventLog log{&now};
    std::vector<std::string> console;
    std::vector<engine::ShareFailure> failures;
    bool childWhenTold = false;  // a child of ours (a zombie, say) was there when a failure was told
    engine::DesktopShare share{log,
                               [this](const engine::ShareFailure& f) {
                                   failures.push_back(f);
                                   childWhenTold = childWhenTold || !noChild();
                               },
                               kSettleMs};
};

const std::string kNasty = "Hi $(touch /tmp/kavessa-pwned) `id` & rm -rf ~; \"q\" 'r' ?a=b#c %41 é\nline";

}  // namespace

TEST_F(FakeTools, MailAndSmsArriveUnchangedWithNoShell) {
    fs::path attachment = dir / "Screenshot.png";
    share.mail({"", "Subject?", kNasty, attachment.string()});
    EXPECT_EQ(argsOf("xdg-email"), (std::vector<std::string>{"--utf8", "--subject", "Subject?", "--body", kNasty}));

    share.sms(kNasty);
    auto sms = argsOf("xdg-open");
    ASSERT_EQ(sms.size(), 1u);
    EXPECT_EQ(sms[0], engine::smsUrl(kNasty));
    EXPECT_FALSE(fs::exists("/tmp/kavessa-pwned"));
}

TEST_F(FakeTools, TheMailAttachesNothingTheGameDidNotWrite) {
    // The game never writes Screenshot.png, so whatever lies at that name
    // was put there by someone else: a link to a private key, or a file.
    const fs::path secret = dir / "id_private", shot = dir / "Screenshot.png";
    std::ofstream(secret) << "-----BEGIN PRIVATE KEY-----";
    const std::vector<std::pair<const char*, std::function<void()>>> planted = {
        {"a symbolic link to a private key", [&] { fs::create_symlink(secret, shot); }},
        {"a hard link to it", [&] { fs::create_hard_link(secret, shot); }},
        {"a regular file", [&] { std::ofstream(shot) << "png"; }},
    };
    for (const auto& [what, plant] : planted) {
        SCOPED_TRACE(what);
        fs::remove(shot);
        fs::remove(dir / "xdg-email.args");
        plant();
        share.mail({"", "S", "B", shot.string()});
        const auto args = argsOf("xdg-email");
        EXPECT_EQ(args, (std::vector<std::string>{"--utf8", "--subject", "S", "--body", "B"}));
        for (const auto& a : args) EXPECT_EQ(a.find(dir.string()), std::string::npos) << a;
    }
}

TEST_F(FakeTools, HowTheMailProgramWentIsToldOnceWithNoChildLeftAndNoChatter) {
    // Only the stand-ins: the real tools must not run, nor be found.
    ::setenv("PATH", dir.c_str(), 1);
    const fs::path pidFile = dir / "tool.pid", goFile = dir / "go";
    struct Row {
        const char* what;
        std::function<void()> make;
        const char* reason;  // empty: no failure
    };
    const std::vector<Row> rows = {
        {"ends at once, well", [&] { tool("xdg-email", "exit 0"); }, ""},
        {"runs on, as a compose window does",
         [&] { tool("xdg-email", "printf $$ > '" + pidFile.string() + "'\nexec /bin/sleep 30"); }, ""},
        {"fails at once after chatter", [&] { tool("xdg-email", "echo chatter\necho chatter >&2\nexit 3"); },
         "xdg-email ended with status 3 (it found no program to open it with)"},
        {"fails a while after starting",
         [&] { tool("xdg-email", "while [ ! -e '" + goFile.string() + "' ]; do /bin/sleep 0.01; done\nexit 4"); },
         "xdg-email ended with status 4"},
        {"is killed", [&] { tool("xdg-email", "kill -9 $$"); }, "xdg-email was stopped by signal 9"},
        {"is not there", [&] { fs::remove(dir / "xdg-email"); }, "xdg-email was not found"},
        {"is not executable",
         [&] {
             tool("xdg-email", "exit 0");
             ::chmod((dir / "xdg-email").c_str(), 0644);
         },
         "xdg-email could not be started: Permission denied"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        console.clear();
        failures.clear();
        childWhenTold = false;
        fs::remove(pidFile);
        fs::remove(goFile);
        row.make();

        // What the program writes must not reach the game's console.
        const fs::path caught = dir / "caught.txt";
        std::fflush(nullptr);
        const int out = ::dup(1), err = ::dup(2);
        const int file = ::open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(file, 1);
        ::dup2(file, 2);
        share.mail({"", "S", "B", ""});
        const bool waitingAfterStart = share.poll();
        std::ofstream{goFile};  // a stand-in that waits for it ends now, after the first poll
        settle();
        ::dup2(out, 1);
        ::dup2(err, 2);
        for (int fd : {out, err, file}) ::close(fd);

        EXPECT_TRUE(waitingAfterStart) << "poll() waited for the program";
        EXPECT_EQ(fs::file_size(caught), 0u) << "the program's output reached the console";
        EXPECT_TRUE(noChild()) << "a child of the game's is left";
        EXPECT_FALSE(childWhenTold) << "told while a go-between was still to reap";
        if (*row.reason == '\0') {
            EXPECT_TRUE(failures.empty()) << failures.front().reason;
            EXPECT_TRUE(console.empty()) << console.front();
        } else {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].reason.rfind(row.reason, 0), 0u) << failures[0].reason;
            EXPECT_EQ(failures[0].what, "mail");
            EXPECT_EQ(failures[0].text, "Subject: S\n\nB");
            ASSERT_EQ(console.size(), 1u);
            EXPECT_EQ(console[0], "share: cannot open the mail program: " + failures[0].reason);
        }
        if (fs::exists(pidFile)) {
            // Still running, and init's child now, not the game's.
            std::ifstream in(pidFile);
            pid_t pid = 0;
            in >> pid;
            ASSERT_GT(pid, 0);
            EXPECT_EQ(::kill(pid, 0), 0) << "it ran on";
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string self, name, state;
            pid_t parent = 0;
            stat >> self >> name >> state >> parent;
            EXPECT_NE(parent, ::getpid());
            ::kill(pid, SIGTERM);
        }
    }
}

TEST_F(FakeTools, EveryExitStatusIsTakenAsXdgUtilsMeanIt) {
    const std::vector<std::pair<int, std::string>> rows = {
        {0, ""},
        {1, "xdg-email ended with status 1 (it was given something it did not understand)"},
        {2, "xdg-email ended with status 2 (a file it was given is not there)"},
        {3, "xdg-email ended with status 3 (it found no program to open it with)"},
        {4, "xdg-email ended with status 4 (the program it found failed)"},
        {5, "xdg-email ended with status 5 (it may not read a file it was given)"},
    };
    for (const auto& [status, reason] : rows) {
        SCOPED_TRACE(status);
        failures.clear();
        tool("xdg-email", "exit " + std::to_string(status));
        share.mail({"", "S", "B", ""});
        settle();
        if (reason.empty()) {
            EXPECT_TRUE(failures.empty()) << failures.front().reason;
        } else {
            ASSERT_EQ(failures.size(), 1u) << "a failure taken for success";
            EXPECT_EQ(failures[0].reason, reason);
        }
    }
}

TEST_F(FakeTools, ARecipientOrTextThatLooksLikeAnOptionIsNeverTakenForOne) {
    struct Row {
        engine::MailRequest mail;
        std::vector<std::string> args;
    };
    const std::vector<Row> rows = {
        {{"--attach=/etc/passwd", "S", "B", ""}, {"--utf8", "--subject", "S", "--body", "B"}},
        {{"-h", "S", "B", ""}, {"--utf8", "--subject", "S", "--body", "B"}},
        {{"", "--attach", "-", ""}, {"--utf8", "--subject", "--attach", "--body", "-"}},
        {{"fan@example.com", "S", "B", ""}, {"--utf8", "--subject", "S", "--body", "B", "fan@example.com"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mail.to + " " + row.mail.subject);
        fs::remove(dir / "xdg-email.args");
        share.mail(row.mail);
        EXPECT_EQ(argsOf("xdg-email"), row.args);
        settle();
    }
}

TEST_F(FakeTools, AFailureIsShownOnlyOnceNoOtherShareIsLeftToReap) {
    // The mail fails at once while the message program runs on: telling the
    // failure blocks the game's loop (a modal box), so it waits until the
    // other go-between has been heard and reaped and no zombie waits behind it.
    const fs::path pidFile = dir / "tool.pid";
    tool("xdg-email", "exit 3");
    tool("xdg-open", "printf $$ > '" + pidFile.string() + "'\nexec /bin/sleep 30");
    const auto started = std::chrono::steady_clock::now();
    share.sms("hi");
    share.mail({"", "S", "B", ""});
    while (console.empty() && std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
        share.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto heard = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(console.size(), 1u) << "the console hears";
    // The message program's go-between watches it for kSettleMs: until then
    // the box waits. (Heard later, on a machine that slow, it need not.)
    if (heard < std::chrono::milliseconds(kSettleMs)) {
        EXPECT_TRUE(failures.empty()) << "the box waits";
    }
    settle();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].what, "mail");
    EXPECT_FALSE(childWhenTold);
    EXPECT_TRUE(noChild());
    std::ifstream in(pidFile);
    pid_t pid = 0;
    in >> pid;
    if (pid > 0) ::kill(pid, SIGTERM);
}

TEST(ShareLinks, BodiesReachTheMailProgramAndUrlUnchanged) {
    const std::string body = "a & b; $(rm -rf ~) `x` | \"q\" 'r' ?=# %20 100% é\n";
    auto argv = engine::mailCommand({"", "S?", body, "/no/such/file.png"}, false);
    EXPECT_EQ(argv, (std::vector<std::string>{"xdg-email", "--utf8", "--subject", "S?", "--body", body}));
    auto withFile = engine::mailCommand({"", "S", "B", "/x.png"}, true);
    EXPECT_EQ(withFile.back(), "/x.png");
    EXPECT_EQ(withFile[withFile.size() - 2], "--attach");

    const std::string url = engine::smsUrl(body);
    EXPECT_EQ(url.rfind("sms:?&body=", 0), 0u);
    // Decoding gives the body back, and nothing in the encoded part can
    // start a new URL field or a shell word.
    std::string enc = url.substr(11), dec;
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

TEST(ShareLinks, UrlsCarryTheTextsExactly) {
    EXPECT_EQ(
        engine::mailtoUrl({"", "Are you in the Kavessa Navy?", "Play now: https://x.example/a?b=1&c=2", "/d/S.png"}),
        "mailto:?subject=Are%20you%20in%20the%20Kavessa%20Navy%3F"
        "&body=Play%20now%3A%20https%3A%2F%2Fx.example%2Fa%3Fb%3D1%26c%3D2");
    EXPECT_EQ(engine::mailtoUrl({"fan@example.com", "a", "b\nc", ""}), "mailto:fan@example.com?subject=a&body=b%0Ac");
    EXPECT_EQ(engine::smsUrl("Hi & bye #1 \xC3\xA9"), "sms:?&body=Hi%20%26%20bye%20%231%20%C3%A9");
}

TEST(ShareNotice, SaysWhatCouldNotBeOpenedWhyAndTheTextAndMentionsTheClipboardOnlyWhenItHoldsIt) {
    const engine::ShareFailure f{"message", "xdg-open ended with status 3", "Come and play"};
    for (const bool copied : {true, false}) {
        SCOPED_TRACE(copied);
        const auto n = engine::shareNotice(f, copied);
        EXPECT_NE(n.title.find("message program"), std::string::npos) << n.title;
        EXPECT_NE(n.message.find("xdg-open ended with status 3"), std::string::npos) << n.message;
        EXPECT_EQ(n.message.substr(n.message.size() - 15), "\n\nCome and play") << n.message;
        EXPECT_EQ(n.message.find("clipboard") != std::string::npos, copied) << n.message;
    }
}
