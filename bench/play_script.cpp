// Prints an automation script that plays the game from the title screen:
// every question answered right, through each success screen, ending on the
// end-of-game dialog. Positions are content points on an 800-wide area of
// the given height (1200 on 640 x 960, 1423 on 1080 x 1920).
//
//   play_script [--height H] [--questions N] [--no-dialog] [--shots DIR] [--dumps]
//
// --questions N stops after question N's success screen (default 50: on to
// the dialog; --no-dialog stops after question 50's success screen too).
// --shots DIR adds a shot of every screen on the way, for a before/after
// pixel comparison of a change to drawing. --dumps adds a dump to standard
// output of every question and success screen and of the dialog, for
// holding two builds' layouts against each other.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/data/QuestionBank.hpp"

int main(int argc, char** argv) {
    int h = 1200, questions = kavessa::kQuestionCount;
    std::string shots;
    bool dialog = true, dumps = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--height") && i + 1 < argc) {
            h = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--questions") && i + 1 < argc) {
            questions = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--no-dialog")) {
            dialog = false;
        } else if (!std::strcmp(argv[i], "--shots") && i + 1 < argc) {
            shots = argv[++i];
        } else if (!std::strcmp(argv[i], "--dumps")) {
            dumps = true;
        } else {
            std::fprintf(stderr,
                         "usage: play_script [--height H] [--questions N] [--no-dialog] [--shots DIR] [--dumps]\n");
            return 2;
        }
    }
    if (questions < 1 || questions > kavessa::kQuestionCount) questions = kavessa::kQuestionCount;
    int shot = 0;
    auto snap = [&](const char* what) {
        if (!shots.empty()) std::printf("shot %s/%03d-%s.png\n", shots.c_str(), shot++, what);
        if (dumps && std::strcmp(what, "fade") != 0) std::printf("dump -\n");
    };
    snap("title");
    std::printf("tap 400 %d\n", h - 200);  // Start
    std::printf("wait 100\n");
    snap("fade");
    std::printf("wait 200\n");
    for (int q = 1; q <= questions; ++q) {
        snap("question");
        const int k = kavessa::questionRecord(q).correctAnswer;
        std::printf("tap 400 %d\n", h - 750 + 150 * (k - 1) + 50);
        if (!shots.empty()) {
            // The success screen at its busiest moments.
            for (int ms : {150, 300, 300, 300, 150, 300, 300, 300}) {
                std::printf("wait %d\n", ms);
                snap("success");
            }
            std::printf("wait 0\n");
        } else {
            std::printf("wait 2100\n");
            snap("success");  // a dump only: shots take the branch above
        }
        if (q == questions && (q < kavessa::kQuestionCount || !dialog)) break;
        std::printf("tap 400 %d\n", h - 235);  // Continue
        if (!shots.empty()) {
            std::printf("wait 250\n");
            snap("fade");
            std::printf("wait 350\n");
        } else {
            std::printf("wait 600\n");
        }
    }
    snap("end");
    return 0;
}
