// More contrast, measured as a player would see it: the real binary plays
// each kind of screen and shoots it, and every text the dump says is shown
// is found in the shot. What lies behind it is read from the pixels just
// outside its box, its colour as the pixel there that stands out most, and
// the ratio of the two must reach 4.5:1 (WCAG's for text of any size).
// Out of the count, as WCAG leaves them out: the labels of answers that
// take no touch (shaded after a wrong answer), and while a dialog is open
// everything beneath it.

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/Contrast.hpp"
#include "engine/os/ReadFile.hpp"
#include "game/data/QuestionBank.hpp"

namespace {

namespace fs = std::filesystem;
using engine::Color;

struct Shot {
    int w = 0, h = 0;
    std::vector<Color> px;
    [[nodiscard]] const Color& at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

Shot load(const fs::path& file) {
    Shot s;
    SDL_Surface* raw = IMG_Load(file.c_str());
    if (!raw) return s;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!argb) return s;
    s.w = argb->w;
    s.h = argb->h;
    for (int y = 0; y < s.h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < s.w; ++x) {
            s.px.push_back({((row[x] >> 16) & 255) / 255.0, ((row[x] >> 8) & 255) / 255.0, (row[x] & 255) / 255.0});
        }
    }
    SDL_FreeSurface(argb);
    return s;
}

struct Measured {
    std::string name, text;
    double ratio = 0;
};

// Every shown, fully opaque text of a dump, measured in its shot.
std::vector<Measured> measure(const nlohmann::json& dump, const Shot& shot) {
    const double ppu = static_cast<double>(shot.w) / dump["content"]["width"].get<double>();
    // While a dialog is open only what is in it is in play.
    const nlohmann::json* top = nullptr;
    for (const auto& o : dump["stage"]) {
        if (o["type"] == "group" && o.value("visible", true) && !o.contains("scene") && !o["children"].empty())
            top = &o;
    }
    std::vector<std::string> inactive;  // answers that take no touch now
    std::vector<Measured> out;
    std::function<void(const nlohmann::json&, double, double, double, double, double, bool)> walk =
        [&](const nlohmann::json& objects, double x0, double y0, double sx0, double sy0, double a0, bool counted) {
            for (const auto& o : objects) {
                if (!o.value("visible", true)) continue;
                const double x = x0 + sx0 * o["x"].get<double>(), y = y0 + sy0 * o["y"].get<double>();
                const double sx = sx0 * o["scale_x"].get<double>(), sy = sy0 * o["scale_y"].get<double>();
                const double a = a0 * o["opacity"].get<double>();
                const bool inPlay = counted || &o == top;
                if (o["type"] == "button" && o["enabled"] == false)
                    inactive.push_back(o["name"].get<std::string>() + "Text");
                if (o.contains("children")) walk(o["children"], x, y, sx, sy, a, inPlay);
                if (o["type"] != "text" || !inPlay || a < 1) continue;
                if (std::find(inactive.begin(), inactive.end(), o["name"]) != inactive.end()) continue;
                const double hw = std::abs(o["width"].get<double>() * sx) / 2,
                             hh = std::abs(o["height"].get<double>() * sy) / 2;
                // Its box and two pixels round it, within the shot.
                const int left = std::max(0, static_cast<int>((x - hw) * ppu) - 2);
                const int right = std::min(shot.w - 1, static_cast<int>((x + hw) * ppu) + 2);
                const int topY = std::max(0, static_cast<int>((y - hh) * ppu) - 2);
                const int bottom = std::min(shot.h - 1, static_cast<int>((y + hh) * ppu) + 2);
                if (right <= left || bottom <= topY) continue;
                // Behind it: the pixels just outside its box, which glyphs
                // do not reach.
                std::vector<Color> behind;
                for (int px = left; px <= right; ++px) {
                    behind.push_back(shot.at(px, topY));
                    behind.push_back(shot.at(px, bottom));
                }
                for (int py = topY; py <= bottom; ++py) {
                    behind.push_back(shot.at(left, py));
                    behind.push_back(shot.at(right, py));
                }
                // Its colour: of the box's pixels, the one farthest from
                // the middle of what is behind it.
                std::vector<double> lum;
                for (const Color& c : behind) lum.push_back(engine::luminance(c));
                std::nth_element(lum.begin(), lum.begin() + lum.size() / 2, lum.end());
                const double middle = lum[lum.size() / 2];
                Color ink = shot.at(left, topY);
                double far = 0;
                for (int py = topY; py <= bottom; ++py) {
                    for (int px = left; px <= right; ++px) {
                        const double d = std::abs(engine::luminance(shot.at(px, py)) - middle);
                        if (d > far) {
                            far = d;
                            ink = shot.at(px, py);
                        }
                    }
                }
                double worst = 21;
                for (const Color& c : behind) worst = std::min(worst, engine::contrastRatio(ink, c));
                out.push_back({o["name"], o["text"], worst});
            }
        };
    walk(dump["stage"], 0, 0, 1, 1, 1, top == nullptr);
    return out;
}

struct Screens {
    fs::path dir;
    // Plays the game on a script that shoots and dumps each screen; the
    // names of the screens shot. The whole game: the title, question 1 (a
    // wrong answer, a hint), the success screen, on to the end-of-game
    // dialog; or with no Skips left, the out-of-lifelines dialog.
    std::vector<std::string> play(const std::vector<std::string>& extra, bool outOfLifelines = false) {
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        std::ofstream(dir / "data" / "skips.json") << "{\"skips\": " << (outOfLifelines ? 0 : 10) << "}";
        std::ostringstream s;
        const double h = 1200;
        auto answer = [&](int k) {
            return "tap 400 " + std::to_string(static_cast<int>(h - 700 + 150 * (k - 1))) + "\n";
        };
        std::vector<std::string> names;
        auto take = [&](const std::string& name) {
            s << "shot " << name << ".png\ndump " << name << ".json\n";
            names.push_back(name);
        };
        if (outOfLifelines) {
            s << "tap 400 1000\nwait 300\ntouch began 150 1080\nwait 100\n";  // Skip with none left
            take("no-lifelines");
        } else {
            take("title");
            s << "tap 400 1000\nwait 300\n";
            take("question");
            const auto& q1 = kavessa::questionRecord(1);
            s << answer(q1.correctAnswer % 4 + 1);
            take("wrong");
            s << "touch began 650 1080\nwait 100\n";  // Hint: a second chance and its line
            take("hint");
            for (int q = 1; q <= 50; ++q) {
                s << answer(kavessa::questionRecord(q).correctAnswer) << "wait 2100\n";
                if (q == 1) take("success");
                s << "tap 400 965\nwait " << (q < 50 ? 600 : 100) << "\n";
            }
            take("end");
        }
        std::ofstream(dir / "script.txt") << s.str();
        std::string cmd =
            "cd '" + dir.string() + "' && '" KAVESSA_BINARY "' --headless --screen 640x960 --seed 7 --data-dir data";
        for (const auto& a : extra) cmd += " " + a;
        cmd += " --script script.txt > out.txt 2> err.txt";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << engine::readWhole((dir / "err.txt").string());
        return names;
    }
    std::vector<Measured> measured(const std::string& name) const {
        return measure(nlohmann::json::parse(engine::readWhole((dir / (name + ".json")).string())),
                       load(dir / (name + ".png")));
    }
};

struct Contrast : ::testing::Test {
    Screens screens{fs::temp_directory_path() / ("kavessa-contrast-" + std::to_string(::getpid()))};
    ~Contrast() override { fs::remove_all(screens.dir); }
};

TEST_F(Contrast, EveryTextReachesFourAndAHalfToOneWithMoreContrast) {
    double lowest = 21;
    int texts = 0;
    for (const bool outOfLifelines : {false, true}) {
        for (const std::string& name : screens.play({"--more-contrast"}, outOfLifelines)) {
            for (const Measured& m : screens.measured(name)) {
                ++texts;
                lowest = std::min(lowest, m.ratio);
                EXPECT_GE(m.ratio, 4.5) << name << ": " << m.name << " \"" << m.text << "\"";
            }
        }
    }
    EXPECT_GE(texts, 25) << "the texts of every screen were found";
    std::cout << texts << " texts measured, the lowest at " << lowest << ":1\n";
}

// The same measure finds what the player without the request sees: the
// game's own colours, some below 4.5:1.
TEST_F(Contrast, WithoutTheRequestTheMeasureFindsTheGamesOwnColours) {
    std::vector<std::string> low;
    for (const std::string& name : screens.play({})) {
        for (const Measured& m : screens.measured(name)) {
            if (m.ratio < 4.5) low.push_back(name + ": " + m.name + " " + std::to_string(m.ratio));
        }
    }
    std::ostringstream all;
    for (const auto& l : low) all << l << "\n";
    EXPECT_GE(low.size(), 4u) << all.str();
    std::cout << all.str();
}

}  // namespace
