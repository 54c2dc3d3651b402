/*
 * Pairs each short cheer with the font size it is drawn at. SuccessScene::enter picks a row at
 * random and hands both values to ui::text. The table is constexpr, so nothing can change it at
 * run time.
 */
#pragma once
// The forty-two praise lines of the success screen.

#include <array>
#include <string_view>

namespace kavessa {

struct PraiseRow {
    std::string_view text;
    // Set by hand for each line, because the success screen gives ui::text no wrap width:
    // "Encore!" can take 85, while "Down the rabbit hole we go!" gets 40.
    int size;
};

// The 42 must match the number of rows. More rows will not compile; fewer leave rows with empty
// text and size 0 that the random pick can still land on.
inline constexpr std::array<PraiseRow, 42> kPraise{{
    {"You Are Awesome!", 65},
    {"Way Cool!", 75},
    {"Bodacious!", 85},
    {"You Rock it!", 65},
    {"Raise The Roof!", 65},
    {"Great Job!", 75},
    {"Eggcellent!", 75},
    {"To infinity and beyond!", 50},
    {"Most triumphant!", 70},
    {"A winner is you!", 65},
    {"Storm that castle!", 65},
    {"Even grumpy cat approves!", 40},
    {"We have liftoff!", 65},
    {"You make this look easy!", 45},
    {"You're heating up!", 65},
    {"Encore!", 85},
    {"Your powers combined!", 50},
    {"Over the top!", 65},
    {"Tomorrow, the world!", 55},
    {"You're on fire!", 65},
    {"Party on, Wayne!", 65},
    {"The world rejoices!", 65},
    {"There is no spoon!", 65},
    {"We\u2019ve underestimated you...", 40},
    {"Legen-wait for it-dary!", 45},
    {"Off the charts!", 70},
    {"Happy, happy, joy, joy!", 50},
    {"It's alive. It's alive!", 50},
    {"Boom-shakalaka!", 65},
    {"The crowd goes wild!", 55},
    {"Off the hook!", 70},
    {"Cranked it up to 11!", 55},
    {"You're a shooting star!", 50},
    {"Even honeybadger cares!", 50},
    {"I also live dangerously.", 50},
    {"Even sad panda smiles!", 50},
    {"Shiver me timbers!", 65},
    {"You're outta sight!", 65},
    {"Down the rabbit hole we go!", 40},
    {"Nuclear launch detected.", 45},
    {"Get to the choppa!", 65},
    {"Kool Aid Man says oh yeah!", 40},
}};

}  // namespace kavessa
