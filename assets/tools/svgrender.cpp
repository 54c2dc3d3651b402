// svgrender: draws one SVG source into one page of picture files.
//
//   svgrender SVG OUTDIR FILE WIDTH HEIGHT [TAG:PAGEWIDTH:PAGEHEIGHT]
//
// Writes OUTDIR/FILE at WIDTH x HEIGHT pixels and its "@2x" file at exactly
// twice that. With a TAG it writes "<stem>-TAG.<ext>" and its "@2x" file
// instead: the same drawing on a page of PAGEWIDTH x PAGEHEIGHT, its root
// (which must read width="WIDTH" height="HEIGHT" viewBox="0 0 WIDTH HEIGHT")
// set to that size, keeping the drawing's horizontal middle and its top.
//
// The page is rendered once, at @2x; the 1x file is that picture halved,
// each pixel the mean of four. No PNG in between and no second rendering
// keep the asset build quick. ".jpg" files are JPEG at quality 90 (those
// pictures are opaque), the rest PNG.

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_image.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Page {
    std::string file;  // the 1x file; the @2x one is derived
    int width = 0, height = 0;
};

bool fail(const std::string& what) {
    std::fprintf(stderr, "svgrender: %s\n", what.c_str());
    return false;
}

std::string withSuffix(const std::string& file, const std::string& suffix) {
    const auto dot = file.rfind('.');
    return dot == std::string::npos ? file + suffix : file.substr(0, dot) + suffix + file.substr(dot);
}

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// A cairo surface owned here.
struct Surface {
    cairo_surface_t* s = nullptr;
    Surface(int w, int h) : s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)) {}
    ~Surface() { cairo_surface_destroy(s); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(s); }
    int height() const { return cairo_image_surface_get_height(s); }
    int stride() const { return cairo_image_surface_get_stride(s); }
    unsigned char* data() const { return cairo_image_surface_get_data(s); }
};

// Half the size, each pixel the mean of a 2 x 2 block. Cairo's pixels are
// premultiplied, so a plain mean of each channel is the right blend.
void halve(const Surface& from, Surface& to) {
    cairo_surface_flush(from.s);
    for (int y = 0; y < to.height(); ++y) {
        const unsigned char* a = from.data() + 2 * y * from.stride();
        const unsigned char* b = a + from.stride();
        unsigned char* out = to.data() + y * to.stride();
        for (int x = 0; x < to.width() * 4; ++x) {
            const int c = x % 4, i = (x / 4) * 8 + c;
            out[x] = static_cast<unsigned char>((a[i] + a[i + 4] + b[i] + b[i + 4] + 2) / 4);
        }
    }
    cairo_surface_mark_dirty(to.s);
}

// Writes through a temporary name, so a failed run leaves no file that
// looks up to date to the build.
bool save(const Surface& img, const std::string& path) {
    cairo_surface_flush(img.s);
    const std::string tmp = path + ".tmp";
    bool ok = false;
    if (endsWith(path, ".jpg")) {
        // Cairo's ARGB32 is SDL's ARGB8888; the alpha of an opaque picture is
        // all 255, so dropping it loses nothing.
        SDL_Surface* argb = SDL_CreateRGBSurfaceWithFormatFrom(img.data(), img.width(), img.height(), 32, img.stride(),
                                                               SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* rgb = argb ? SDL_ConvertSurfaceFormat(argb, SDL_PIXELFORMAT_RGB24, 0) : nullptr;
        ok = rgb && IMG_SaveJPG(rgb, tmp.c_str(), 90) == 0;
        if (!ok) fail(path + ": " + SDL_GetError());
        SDL_FreeSurface(rgb);
        SDL_FreeSurface(argb);
    } else {
        const cairo_status_t st = cairo_surface_write_to_png(img.s, tmp.c_str());
        ok = st == CAIRO_STATUS_SUCCESS;
        if (!ok) fail(path + ": " + cairo_status_to_string(st));
    }
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = fail(path + ": cannot rename from " + tmp);
    if (!ok) std::remove(tmp.c_str());
    return ok;
}

// The source with its root page set to width x height, or "" when the
// root does not read as the base page.
std::string onPage(const std::string& svg, const Page& base, const Page& page) {
    const std::string b = std::to_string(base.width), h = std::to_string(base.height);
    const std::string root = "width=\"" + b + "\" height=\"" + h + "\" viewBox=\"0 0 " + b + " " + h + "\"";
    const auto at = svg.find(root);
    if (at == std::string::npos) return "";
    const std::string w = std::to_string(page.width), ht = std::to_string(page.height);
    const std::string left = std::to_string((base.width - page.width) / 2);
    return svg.substr(0, at) + "width=\"" + w + "\" height=\"" + ht + "\" viewBox=\"" + left + " 0 " + w + " " + ht +
           "\"" + svg.substr(at + root.size());
}

bool render(const std::string& source, const std::string& svgName, const std::string& dir, const Page& page) {
    GError* err = nullptr;
    RsvgHandle* doc = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(source.data()), source.size(), &err);
    if (!doc) {
        const std::string msg = svgName + ": " + (err ? err->message : "cannot read");
        if (err) g_error_free(err);
        return fail(msg);
    }
    Surface big(page.width * 2, page.height * 2), small(page.width, page.height);
    bool ok = big.ok() && small.ok();
    if (ok) {
        cairo_t* cr = cairo_create(big.s);
        const RsvgRectangle viewport{0, 0, static_cast<double>(big.width()), static_cast<double>(big.height())};
        ok = rsvg_handle_render_document(doc, cr, &viewport, &err);
        cairo_destroy(cr);
        if (!ok) {
            fail(svgName + ": " + (err ? err->message : "cannot draw"));
            if (err) g_error_free(err);
        }
    }
    g_object_unref(doc);
    if (!ok) return false;
    halve(big, small);
    return save(big, dir + "/" + withSuffix(page.file, "@2x")) && save(small, dir + "/" + page.file);
}

bool number(const std::string& s, int& out) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v <= 0 || v > 8192) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: %s SVG OUTDIR FILE WIDTH HEIGHT [TAG:PAGEWIDTH:PAGEHEIGHT]\n", argv[0]);
        return 2;
    }
    const std::string svgName = argv[1], dir = argv[2];
    Page base{argv[3]};
    if (!number(argv[4], base.width) || !number(argv[5], base.height)) {
        std::fprintf(stderr, "svgrender: bad size %s x %s\n", argv[4], argv[5]);
        return 2;
    }
    Page page = base;
    if (argc == 7) {
        const std::string arg = argv[6];
        const auto a = arg.find(':'), b = arg.rfind(':');
        if (a == std::string::npos || a == b || a == 0 || !number(arg.substr(a + 1, b - a - 1), page.width) ||
            !number(arg.substr(b + 1), page.height)) {
            std::fprintf(stderr, "svgrender: bad shape \"%s\", want TAG:PAGEWIDTH:PAGEHEIGHT\n", arg.c_str());
            return 2;
        }
        std::string tag = "-";
        tag += arg.substr(0, a);
        page.file = withSuffix(base.file, tag);
    }

    std::ifstream in(svgName, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "svgrender: cannot read %s\n", svgName.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string svg = text.str();
    if (argc == 7) {
        svg = onPage(svg, base, page);
        if (svg.empty()) {
            std::fprintf(stderr, "svgrender: %s: the root must read width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\"\n",
                         svgName.c_str(), base.width, base.height, base.width, base.height);
            return 1;
        }
    }

    IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG);
    const bool ok = render(svg, svgName, dir, page);
    IMG_Quit();
    return ok ? 0 : 1;
}
