#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/os/DesktopShare.hpp"
#include "support/TestGame.hpp"

namespace fs = std::filesystem;

namespace {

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
    }
    ~FakeTools() override {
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
    fs::path dir;
    std::string oldPath;
};

const std::string kNasty = "Hi $(touch /tmp/kavessa-pwned) `id` & rm -rf ~; \"q\" 'r' ?a=b#c %41 é\nline";

}  // namespace

TEST_F(FakeTools, MailAndSmsArriveUnchangedWithNoShell) {
    engine::Ticks now = 0;
    engine::EventLog log(&now);
    log.setConsoleSink([](const std::string&) {});
    engine::DesktopShare share(log);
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
    engine::Ticks now = 0;
    engine::EventLog log(&now);
    log.setConsoleSink([](const std::string&) {});
    engine::DesktopShare share(log);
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

TEST_F(FakeTools, AToolThatRunsOnLeavesTheGameNoChildAndOneThatEndsNoZombie) {
    // A mail program that stays open, as a compose window does.
    std::ofstream(dir / "xdg-email") << "#!/bin/sh\nprintf $$ > \"" << (dir / "xdg-email.args").string()
                                     << "\"\nexec sleep 30\n";
    engine::Ticks now = 0;
    engine::EventLog log(&now);
    std::vector<std::string> console;
    log.setConsoleSink([&](const std::string& s) { console.push_back(s); });
    engine::DesktopShare share(log);
    share.mail({"", "S", "B", ""});
    const auto started = argsOf("xdg-email");
    ASSERT_FALSE(started.empty()) << "the tool ran";
    share.sms("hi");  // ends at once
    ASSERT_FALSE(argsOf("xdg-open").empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Neither is a child of the game's: nothing to reap, nothing left a zombie.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_TRUE(console.empty()) << console.front();
    ::kill(std::stoi(started[0]), SIGTERM);

    // A tool that is not there is said, and still leaves no child.
    ::setenv("PATH", dir.c_str(), 1);
    fs::remove(dir / "xdg-open");
    share.sms("hi");
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find("share: cannot start xdg-open"), std::string::npos) << console[0];
}
