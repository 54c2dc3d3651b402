/*
 * Turns the command-line words into one Options value in a single pass, or into an OptionError for
 * the first word it cannot use. The words must not include the program's own name, as each is
 * taken for an option or for the value after one. An option given twice keeps its last value.
 * Asking for help only sets a flag, so a bad option after it is still an error.
 */
#include "engine/automation/Options.hpp"

#include <charconv>

#include "engine/automation/Script.hpp"

namespace engine {

namespace {

constexpr int kMaxScreenSide = 8192;

// Reads all of s as one number. from_chars stops at the first character it cannot use, so "12px"
// leaves p before the end and fails, and a value too big for T fails through ec. Signs are refused
// first, so a number read here is never negative.
template <class T>
bool whole(const std::string& s, T& out) {
    if (s.empty() || s[0] == '+' || s[0] == '-') return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

const char* usage() {
    return "usage: kavessa-trivia [--screen WxH] [--insets T,R,B,L] [--platform NAME]\n"
           "                      [--data-dir DIR] [--script FILE|-] [--headless] [--seed N]\n"
           "                      [--reduce-motion] [--more-contrast]\n";
}

std::variant<Options, OptionError> parseOptions(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Steps i onto the value, so the loop does not read it as an option next; a stays bound to
        // the option's own word.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--reduce-motion") {
            o.reduceMotion = true;
        } else if (a == "--more-contrast") {
            o.moreContrast = true;
        } else if (a == "--screen") {
            if (!value(v)) return OptionError{"--screen needs a size like 1080x1920"};
            // The first x splits the size: 1080x1920 gives 1080 and 1920, while 1x2x3 leaves "2x3"
            // as the height, which whole() refuses.
            auto x = v.find('x');
            int w = 0, h = 0;
            // Past 8192 a side the frame and its layer outgrow what renderers
            // hold (16384 x 16384 took 3.3 GB); an 8K screen is 4320 x 7680.
            if (x == std::string::npos || !whole(v.substr(0, x), w) || !whole(v.substr(x + 1), h) || w < 1 || h < 1 ||
                w > kMaxScreenSide || h > kMaxScreenSide)
                return OptionError{"--screen: " + quoteExcerpt(v) + " is not a size like 1080x1920 (1 to " +
                                   std::to_string(kMaxScreenSide) + " each)"};
            o.screen = {w, h};
        } else if (a == "--insets") {
            // A phone's notch and home indicator, tried on the desktop.
            const std::string bad = "is not four pixel counts like 132,0,102,0 (top, right, bottom, left)";
            if (!value(v)) return OptionError{"--insets needs four pixel counts like 132,0,102,0"};
            int n[4] = {0, 0, 0, 0};
            std::size_t from = 0;
            for (int k = 0; k < 4; ++k) {
                // The fourth count runs to the end of v, so in 1,2,3,4,5 it is "4,5", which
                // whole() refuses; with too few counts find() returns npos.
                const std::size_t comma = k < 3 ? v.find(',', from) : v.size();
                if (comma == std::string::npos || !whole(v.substr(from, comma - from), n[k]) || n[k] > 16384)
                    return OptionError{"--insets: " + quoteExcerpt(v) + " " + bad};
                from = comma + 1;
            }
            o.insets = Insets{n[0], n[1], n[2], n[3]};
        } else if (a == "--platform") {
            if (!value(v) || v.empty()) return OptionError{"--platform needs a name"};
            o.platform = v;
        } else if (a == "--data-dir") {
            if (!value(v) || v.empty()) return OptionError{"--data-dir needs a folder"};
            o.dataDir = v;
        } else if (a == "--script") {
            if (!value(v) || v.empty()) return OptionError{"--script needs a file, or - for standard input"};
            o.script = v;
        } else if (a == "--seed") {
            std::uint64_t s = 0;
            if (!value(v) || !whole(v, s)) return OptionError{"--seed needs a whole number from 0 to 2^64-1"};
            o.seed = s;
        } else {
            return OptionError{"unknown option " + quoteExcerpt(a)};
        }
    }
    return o;
}

}  // namespace engine
