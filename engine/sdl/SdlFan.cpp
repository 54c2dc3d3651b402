#include "engine/sdl/SdlFan.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {

namespace {

// Corners in half pixels, so that pixel centres are whole numbers too.
struct P {
    std::int64_t x = 0, y = 0;
};

// Twice the signed area of (a, b, c); its sign is the triangle's turn.
std::int64_t cross(P a, P b, P c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// A top or left edge of a triangle turning the way `clockwise` says.
bool topLeft(P a, P b, bool clockwise) {
    if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { return -floorDiv(-a, b); }

}  // namespace

bool fanCoverage(const std::vector<std::pair<float, float>>& corners, FanCoverage& out) {
    if (corners.size() < 4) return false;
    std::vector<P> p;
    for (const auto& [fx, fy] : corners) {
        if (!(std::abs(fx) < 1e6f && std::abs(fy) < 1e6f)) return false;
        // Truncated to whole pixels, as SDL takes a vertex.
        p.push_back(
            {2 * static_cast<std::int64_t>(static_cast<int>(fx)), 2 * static_cast<std::int64_t>(static_cast<int>(fy))});
    }
    std::int64_t x0 = std::numeric_limits<std::int64_t>::max(), y0 = x0;
    std::int64_t x1 = std::numeric_limits<std::int64_t>::min(), y1 = x1;
    for (const P& q : p) {
        x0 = std::min(x0, q.x / 2);
        y0 = std::min(y0, q.y / 2);
        x1 = std::max(x1, q.x / 2);
        y1 = std::max(y1, q.y / 2);
    }
    out.x0 = static_cast<int>(x0);
    out.y0 = static_cast<int>(y0);
    out.w = static_cast<int>(x1 - x0);
    out.h = static_cast<int>(y1 - y0);
    out.rows.assign(static_cast<std::size_t>(std::max(0, out.h)), {});

    const std::size_t n = p.size() - 1;  // rim corners
    for (std::size_t i = 0; i < n; ++i) {
        const P t[3] = {p[0], p[1 + i], p[1 + (i + 1) % n]};
        const std::int64_t area = cross(t[0], t[1], t[2]);
        if (area == 0) continue;  // SDL fills nothing of a flat triangle
        const bool clockwise = area > 0;
        const std::int64_t s = clockwise ? 1 : -1;
        const std::int64_t ty0 = std::min({t[0].y, t[1].y, t[2].y}) / 2, ty1 = std::max({t[0].y, t[1].y, t[2].y}) / 2;
        const std::int64_t tx0 = std::min({t[0].x, t[1].x, t[2].x}) / 2, tx1 = std::max({t[0].x, t[1].x, t[2].x}) / 2;
        for (std::int64_t y = ty0; y < ty1; ++y) {
            const std::int64_t py = 2 * y + 1;  // the centres of this row
            // Pixel x of the triangle's box is filled when its centre
            // px = 2x + 1 lies on the inner side of each edge (a, b):
            // s * cross(a, b, (px, py)) >= 0 on a top or left edge, > 0 on
            // any other.
            std::int64_t lo = tx0, hi = tx1 - 1;
            for (int e = 0; e < 3 && lo <= hi; ++e) {
                const P a = t[(e + 1) % 3], b = t[(e + 2) % 3];
                const std::int64_t d = b.y - a.y;
                const std::int64_t k = (b.x - a.x) * (py - a.y) + d * a.x;
                const std::int64_t need = topLeft(a, b, clockwise) ? 0 : 1;
                // s * (k - d * px) >= need, that is (s * d) * px <= s * k - need.
                const std::int64_t pd = s * d, q = s * k - need;
                if (pd > 0) {
                    hi = std::min(hi, floorDiv(floorDiv(q, pd) - 1, 2));
                } else if (pd < 0) {
                    lo = std::max(lo, ceilDiv(ceilDiv(q, pd) - 1, 2));
                } else if (q < 0) {
                    hi = lo - 1;
                }
            }
            if (lo <= hi) {
                out.rows[static_cast<std::size_t>(y - y0)].emplace_back(static_cast<int>(lo - x0),
                                                                        static_cast<int>(hi + 1 - x0));
            }
        }
    }
    // Each row's runs in order, touching ones joined; overlapping ones
    // would be blended twice by SDL.
    for (auto& runs : out.rows) {
        std::sort(runs.begin(), runs.end());
        std::vector<std::pair<int, int>> joined;
        for (const auto& r : runs) {
            if (!joined.empty() && r.first < joined.back().second) return false;
            if (!joined.empty() && r.first == joined.back().second) {
                joined.back().second = r.second;
            } else {
                joined.push_back(r);
            }
        }
        runs = std::move(joined);
    }
    return true;
}

void roundedRectFan(float cx, float cy, float hw, float hh, float r, SDL_Color c, std::vector<SDL_Vertex>& verts,
                    std::vector<int>& indices) {
    constexpr int kSeg = 10;  // steps of each quarter circle
    verts.clear();
    indices.clear();
    verts.push_back({{cx, cy}, c, {0, 0}});
    const float corners[4][2] = {
        {cx + hw - r, cy - hh + r}, {cx + hw - r, cy + hh - r}, {cx - hw + r, cy + hh - r}, {cx - hw + r, cy - hh + r}};
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i <= kSeg; ++i) {
            const double a = (-90.0 + 90.0 * k + 90.0 * i / kSeg) * M_PI / 180.0;
            verts.push_back({{corners[k][0] + r * static_cast<float>(std::cos(a)),
                              corners[k][1] + r * static_cast<float>(std::sin(a))},
                             c,
                             {0, 0}});
        }
    }
    const int rim = static_cast<int>(verts.size()) - 1;
    for (int i = 0; i < rim; ++i) {
        indices.push_back(0);
        indices.push_back(1 + i);
        indices.push_back(1 + (i + 1) % rim);
    }
}

}  // namespace engine
