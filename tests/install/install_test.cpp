// The game installed as a desktop program: cmake --install into a fresh
// prefix, the desktop's own validators on what it laid out, and the
// installed binary played from a folder that is neither the prefix nor the
// build tree.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>

#include "e2e/Run.hpp"
#include "game/data/QuestionBank.hpp"
#include "support/Files.hpp"

using namespace e2e;

namespace {

struct Command {
    int status = -1;
    std::string output;  // standard output and error together
};

// Runs cmd through the system shell and gathers what it prints by way of a file in a temporary
// folder of its own. The redirection is appended to the text of cmd, so cmd should be one simple
// command: in "a; b" only b's output would be caught.
Command shell(const std::string& cmd) {
    const fs::path out = tempDir("cmd") / "out.txt";
    const int raw = std::system((cmd + " > '" + out.string() + "' 2>&1").c_str());
    // The output is read before its folder is removed. A status of -1 means there was no normal
    // exit, so it cannot be mistaken for an exit code, which is 0 to 255.
    Command c{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out)};
    fs::remove_all(out.parent_path());
    return c;
}

bool onPath(const std::string& tool) { return shell("command -v " + tool).status == 0; }

std::pair<int, int> pngSize(const fs::path& p) { return testing_support::pngSize(slurp(p)); }

// A fresh prefix with the game installed in it, under `sub` when given.
struct Installed {
    explicit Installed(const std::string& sub = "")
        : prefix(sub.empty() ? tempDir("prefix") : tempDir("prefix") / sub) {}
    fs::path prefix;
    Command install = shell("'" KAVESSA_CMAKE "' --install '" KAVESSA_BUILD_DIR "' --prefix '" + prefix.string() + "'");
    ~Installed() {
        std::error_code ec;
        fs::remove_all(prefix, ec);
        if (prefix.parent_path().filename().string().rfind("kavessa-e2e-prefix", 0) == 0)
            fs::remove_all(prefix.parent_path(), ec);
    }
    fs::path share() const { return prefix / "share"; }
    fs::path desktopFile() const { return share() / "applications" / (KAVESSA_APP_ID ".desktop"); }
    fs::path metainfo() const { return share() / "metainfo" / (KAVESSA_APP_ID ".metainfo.xml"); }
    fs::path binary() const { return prefix / "bin" / "kavessa-trivia"; }
};

// Returns the value of the first line that starts with key and an equals sign, or an empty string
// if there is none. Anchoring at a line start keeps "Name" from matching inside "GenericName=".
// The key goes into the pattern unescaped, so it must hold no regex characters.
std::string entry(const std::string& desktop, const std::string& key) {
    std::smatch m;
    if (std::regex_search(desktop, m, std::regex("(^|\n)" + key + "=([^\n]*)"))) return m[2];
    return {};
}

}  // namespace

TEST(Install, LaysOutADesktopProgramThatTheDesktopsValidatorsAccept) {
    Installed in;
    ASSERT_EQ(in.install.status, 0) << in.install.output;

    struct stat st {};
    ASSERT_EQ(stat(in.binary().c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    EXPECT_TRUE(fs::exists(in.share() / "kavessa-trivia/assets/template.png"));
    EXPECT_TRUE(fs::exists(in.share() / "kavessa-trivia/assets/cheers.mp3"));
    EXPECT_TRUE(fs::exists(in.share() / "kavessa-trivia/assets/fonts/ComicNeue-Bold.otf"));
    EXPECT_EQ(pngSize(in.share() / "kavessa-trivia/assets/icon.png"), std::make_pair(128, 128))
        << "the window's icon, beside the other assets";

    // Icons: one scalable, and each PNG at the size its folder names.
    const fs::path hicolor = in.share() / "icons/hicolor";
    const std::string svg = slurp(hicolor / "scalable/apps/kavessa-trivia.svg");
    // Searching backwards from position 0 can match only at position 0, so this tests how the file
    // begins.
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    EXPECT_NE(svg.find("M200 39 L251.3 146.4"), std::string::npos) << "the game's own star is in it";
    EXPECT_EQ(svg.find("<!-- star -->"), std::string::npos);
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_EQ(pngSize(hicolor / dir / "apps/kavessa-trivia.png"), std::make_pair(size, size)) << dir;
    }

    // The menu entry starts the installed binary and names the installed icon.
    const std::string desktop = slurp(in.desktopFile());
    ASSERT_FALSE(desktop.empty()) << in.desktopFile();
    EXPECT_EQ(entry(desktop, "Exec"), "\"" + in.binary().string() + "\"");
    EXPECT_EQ(entry(desktop, "Icon"), "kavessa-trivia");
    EXPECT_EQ(entry(desktop, "Name"), "Kavessa Trivia");

    const std::string meta = slurp(in.metainfo());
    EXPECT_NE(meta.find("<id>" KAVESSA_APP_ID "</id>"), std::string::npos);
    EXPECT_NE(meta.find("<launchable type=\"desktop-id\">" KAVESSA_APP_ID ".desktop</launchable>"), std::string::npos);
    // In this regex dialect [^] matches any character, newlines included, so the image may stand
    // on a later line than the screenshot tag.
    EXPECT_TRUE(std::regex_search(meta, std::regex("<screenshot type=\"default\">[^]*<image>https://[^<]+</image>")))
        << "a screenshot reference";
    // This forbids the character anywhere in the file, so even an e-mail address in the metainfo
    // would fail here.
    EXPECT_EQ(meta.find('@'), std::string::npos) << "every placeholder filled in";

    // A missing validator fails the test instead of skipping it, so the checks below cannot go
    // unrun unnoticed.
    ASSERT_TRUE(onPath("desktop-file-validate")) << "install desktop-file-utils: scripts/deps.sh --test";
    ASSERT_TRUE(onPath("appstreamcli")) << "install appstream: scripts/deps.sh --test";
    const Command d = shell("desktop-file-validate '" + in.desktopFile().string() + "'");
    EXPECT_EQ(d.status, 0) << d.output;
    // The validator can print hints and still exit with 0, so the status alone would let them
    // through.
    EXPECT_EQ(d.output, "") << "not even a hint";
    // With --no-net the result does not hang on whether the linked addresses can be reached.
    const Command a = shell("appstreamcli validate --no-net '" + in.metainfo().string() + "'");
    EXPECT_EQ(a.status, 0) << a.output;
}

TEST(Install, APrefixWithShellCharactersGivesAMenuEntryTheValidatorAccepts) {
    // Inside the Exec line's quotes, ", ` and $ take a backslash, which the
    // file's own escaping doubles; % is doubled. (CMake's install takes no
    // backslash in a prefix.)
    Installed in("my $HOME `games` \"new\" 100%");
    ASSERT_EQ(in.install.status, 0) << in.install.output;
    const std::string exec = entry(slurp(in.desktopFile()), "Exec");
    const std::string bin = in.binary().string();
    const std::string head = bin.substr(0, bin.find("my $HOME"));
    EXPECT_EQ(exec, "\"" + head + "my \\\\$HOME \\\\`games\\\\` \\\\\"new\\\\\" 100%%/bin/kavessa-trivia\"");
    const Command d = shell("desktop-file-validate '" + in.desktopFile().string() + "'");
    EXPECT_EQ(d.status, 0) << d.output;
    EXPECT_EQ(d.output, "") << exec;
}

TEST(Install, APrefixThatNoMenuEntryCanNameIsRefused) {
    // A line break would end the Exec line itself.
    Installed in("two\nlines");
    EXPECT_NE(in.install.status, 0);
    EXPECT_NE(in.install.output.find("cannot be named in a menu entry"), std::string::npos) << in.install.output;
    EXPECT_FALSE(fs::exists(in.prefix)) << "refused before anything was installed";
}

TEST(Install, TheInstalledGameFindsItsAssetsFromAnyFolder) {
    Installed in;
    ASSERT_EQ(in.install.status, 0) << in.install.output;
    const fs::path elsewhere = tempDir("elsewhere");
    // Start, question 1 answered right, and shots so that images load.
    const int right = kavessa::questionRecord(1).correctAnswer;
    // The answers are 150 apart, counted from 1, and the 50 moves the tap inside the answer from
    // its top edge. A right answer of 1 is tapped at y = 500, and 3 at y = 800.
    const std::string script = "tap 400 1000\nwait 300\nshot q1.png\ntap 400 " +
                               std::to_string(1200 - 750 + 150 * (right - 1) + 50) +
                               "\nwait 500\nshot next.png\ndump d.json\n";
    const std::vector<std::string> args{"--screen", "640x960", "--data-dir", (elsewhere / "data").string()};

    std::vector<std::string> headless = args;
    // Added to a copy, because args is used again without it for the run in a window.
    headless.insert(headless.begin(), "--headless");
    Result r = run(elsewhere, script, headless, in.binary().string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.dump("d.json")["scene"], "next");
    // The game plays on without an asset it cannot load, so a clean exit proves nothing about
    // assets; the console has to be searched as well.
    EXPECT_EQ(r.err.find("cannot"), std::string::npos) << r.err;

    // In a window with a (dummy) audio device, so the sounds load too.
    if (const auto env = windowEnv()) {
        // Uses the same script and data folder as the headless run, so this start meets the boxes
        // already saved there.
        r = run(elsewhere, script, args, in.binary().string(), *env);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("cannot"), std::string::npos) << r.err;
    } else {
        // A non-fatal failure, so the check on the saved box and the clean-up below still run.
        ADD_FAILURE() << "no Xvfb to open the installed game's window on";
    }
    EXPECT_TRUE(fs::exists(elsewhere / "data" / "skips.json"));
    fs::remove_all(elsewhere);
}
