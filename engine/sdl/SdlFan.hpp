#pragma once
// Which pixels SDL's software renderer fills for a fan of triangles:
// corners taken to whole pixels by truncation, a pixel filled when its
// centre lies inside a triangle, or on an edge that is a top or a left edge
// of it (the top-left rule, which gives a pixel on an edge two triangles
// share to just one of them). Worked out row by row from the edges instead
// of by testing every pixel of each triangle's bounding box, as SDL does.

#include <SDL.h>

#include <utility>
#include <vector>

namespace engine {

// A rounded rectangle as the fan of triangles every drawing of it here
// uses (the renderer, the benchmarks' raw SDL2 sides): centred at (cx,
// cy), half sides hw and hh, corners of radius r, each quarter circle in
// ten steps, all in colour c. verts gets the centre and then the rim,
// indices the triangles (0, i, i + 1) and (0, n, 1).
void roundedRectFan(float cx, float cy, float hw, float hh, float r, SDL_Color c, std::vector<SDL_Vertex>& verts,
                    std::vector<int>& indices);

struct FanCoverage {
    int x0 = 0, y0 = 0;  // the box of the rim's corners (whole pixels)
    int w = 0, h = 0;
    // Per row of the box, the runs of filled pixels [first, last) from x0,
    // left to right.
    std::vector<std::vector<std::pair<int, int>>> rows;
};

// The fan from the centre (x, y)[0] through rim corners (x, y)[1..n], as
// the triangles (0, i, i + 1) and (0, n, 1). False when two triangles fill
// the same pixel (a rim that winds round the centre more than once, or
// back on itself): SDL blends such a pixel twice.
bool fanCoverage(const std::vector<std::pair<float, float>>& corners, FanCoverage& out);

}  // namespace engine
