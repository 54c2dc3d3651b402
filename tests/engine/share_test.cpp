#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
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
            std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"" << (dir / tool).string()
                             << ".args.tmp\"\nmv \"" << (dir / tool).string() << ".args.tmp\" \"" << (dir / tool).string()
                             << ".args\"\n";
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
    EXPECT_EQ(argsOf("xdg-email"),
              (std::vector<std::string>{"--utf8", "--subject", "Subject?", "--body", kNasty}))
        << "a missing attachment is left out";
    std::ofstream(attachment) << "png";
    fs::remove(dir / "xdg-email.args");
    share.mail({"", "S", "B", attachment.string()});
    EXPECT_EQ(argsOf("xdg-email").back(), attachment.string());

    share.sms(kNasty);
    auto sms = argsOf("xdg-open");
    ASSERT_EQ(sms.size(), 1u);
    EXPECT_EQ(sms[0], engine::smsUrl(kNasty));
    EXPECT_FALSE(fs::exists("/tmp/kavessa-pwned"));
}
