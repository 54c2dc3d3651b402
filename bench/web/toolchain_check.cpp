// Links every WebAssembly library the game needs and uses each the way the
// game does, with C++20 on the same toolchain: PNG and JPG decoded (round
// trips through SDL_image's own encoders), an MP3 decoded by SDL_mixer on the
// browser's audio, a font of the game's drawn by SDL_ttf on freetype. A page
// of its own (toolchain_check.html, with /tone.mp3 and /font.otf packed in):
// it prints one line a check and then "checks: N failed"; the page tests
// open it. In a browser, since SDL's audio here needs Web Audio.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <charconv>
#include <concepts>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace {

struct Check {
    std::string_view what;
    std::function<std::string()> run;  // empty when it holds, else why not
};

template <std::integral T>
bool parses(std::string_view s, T want) {
    T v{};
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc{} && p == s.data() + s.size() && v == want;
}

// Encodes a solid 16 x 16 surface with `save`, decodes it with IMG_Load_RW and
// compares the middle pixel within `tolerance` per channel.
template <typename Save>
std::string roundTrip(Save save, int tolerance) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return SDL_GetError();
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 40, 120, 255));
    std::string why;
    char buf[16384];
    SDL_RWops* out = SDL_RWFromMem(buf, sizeof buf);
    if (save(s, out) != 0) {
        why = std::string("encode: ") + IMG_GetError();
    } else {
        const Sint64 n = SDL_RWtell(out);
        SDL_Surface* d = IMG_Load_RW(SDL_RWFromConstMem(buf, static_cast<int>(n)), 1);
        if (!d) {
            why = std::string("decode: ") + IMG_GetError();
        } else {
            SDL_Surface* c = SDL_ConvertSurfaceFormat(d, SDL_PIXELFORMAT_RGBA32, 0);
            const auto* px = static_cast<const Uint8*>(c->pixels) + 8 * c->pitch + 8 * 4;
            const int want[3] = {200, 40, 120};
            for (int i = 0; i < 3; ++i)
                if (std::abs(px[i] - want[i]) > tolerance) why = "decoded colour is off";
            SDL_FreeSurface(c);
            SDL_FreeSurface(d);
        }
    }
    SDL_RWclose(out);
    SDL_FreeSurface(s);
    return why;
}

}  // namespace

int main() {
    const std::string mp3 = "/tone.mp3", font = "/font.otf";
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0) {
        std::printf("FAIL SDL_Init: %s\nchecks: 1 failed\n", SDL_GetError());
        return 1;
    }
    SDL_version v{};
    SDL_GetVersion(&v);
    const SDL_version *img = IMG_Linked_Version(), *ttf = TTF_Linked_Version(), *mix = Mix_Linked_Version();
    std::printf("SDL %d.%d.%d, SDL_image %d.%d.%d, SDL_ttf %d.%d.%d, SDL_mixer %d.%d.%d\n", v.major, v.minor, v.patch,
                img->major, img->minor, img->patch, ttf->major, ttf->minor, ttf->patch, mix->major, mix->minor,
                mix->patch);
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    const Check checks[] = {
        {.what = "SDL_image decodes PNG",
         .run = [] { return roundTrip([](SDL_Surface* s, SDL_RWops* o) { return IMG_SavePNG_RW(s, o, 0); }, 0); }},
        {.what = "SDL_image decodes JPG",
         .run = [] { return roundTrip([](SDL_Surface* s, SDL_RWops* o) { return IMG_SaveJPG_RW(s, o, 0, 95); }, 8); }},
        {.what = "SDL_mixer decodes MP3",
         .run =
             [&] {
                 if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) return std::string("no MP3: ") + Mix_GetError();
                 if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) return std::string(Mix_GetError());
                 Mix_Chunk* c = Mix_LoadWAV(mp3.c_str());
                 std::string why = !c ? std::string(Mix_GetError()) : c->alen < 44100 / 10 ? "too short" : "";
                 if (c) Mix_FreeChunk(c);
                 Mix_CloseAudio();
                 return why;
             }},
        {.what = "SDL_ttf draws the game's font on freetype",
         .run =
             [&] {
                 if (TTF_Init() != 0) return std::string(TTF_GetError());
                 TTF_Font* f = TTF_OpenFont(font.c_str(), 48);
                 if (!f) return std::string(TTF_GetError());
                 SDL_Surface* s = TTF_RenderUTF8_Blended(f, "Kavessa", SDL_Color{255, 255, 255, 255});
                 std::string why = !s ? std::string(TTF_GetError()) : s->w < 48 ? "text too narrow" : "";
                 SDL_FreeSurface(s);
                 TTF_CloseFont(f);
                 return why;
             }},
        {.what = "C++20 from_chars for integers", .run = [] { return parses<int>("-42", -42) ? "" : "wrong"; }},
    };
    int bad = 0;
    for (const Check& c : std::span(checks)) {
        const std::string why = c.run();
        std::printf("%s %.*s%s%s\n", why.empty() ? "ok  " : "FAIL", static_cast<int>(c.what.size()), c.what.data(),
                    why.empty() ? "" : ": ", why.c_str());
        bad += why.empty() ? 0 : 1;
    }
    // libc++ 14 has no floating-point from_chars: code that reads numbers
    // must not count on it in this build.
#if defined(__cpp_lib_to_chars)
    std::printf("floating-point from_chars: present\n");
#else
    std::printf("floating-point from_chars: absent\n");
#endif
    std::printf("checks: %d failed\n", bad);
    TTF_Quit();
    Mix_Quit();
    IMG_Quit();
    SDL_Quit();
    return bad == 0 ? 0 : 1;
}
