// draw.cpp - shapes drawn into a surface, and rotated and zoomed copies of a
// surface: wrappers over SDL_gfx taking ints and 0xRRGGBBAA colours, plus a
// bordered box and equilateral triangles of their own.

#include "vantrel.h"

#include <math.h>  // cos, sqrt: the triangles' heights; floor: rounding a cut end

#include <initializer_list>
#include <vector>  // a triangle cut to the target: up to seven corners

#include <SDL.h>
#include <SDL_gfxPrimitives.h>
#include <SDL_rotozoom.h>

namespace {

// SDL_gfx takes 16-bit coordinates. Calls whose values all fit go to it as
// they are; a shape that reaches beyond 16 bits is cut to what the target can
// show first, never wrapped into range.
constexpr long long kLow = -32768;
constexpr long long kHigh = 32767;

// How far outside the target's clipping rectangle a cut shape's new edges lie,
// so that neither they nor their anti-aliasing reach a visible pixel.
constexpr long long kMargin = 4;

bool fits(long long v)
{
    return v >= kLow && v <= kHigh;
}

bool all_fit(std::initializer_list<long long> values)
{
    for (long long v : values)
        if (!fits(v))
            return false;
    return true;
}

long long clamp(long long v, long long low, long long high)
{
    return v < low ? low : v > high ? high : v;
}

// Both corners included.
struct Area {
    long long x1, y1, x2, y2;
};

// Where a shape reaching beyond 16 bits is cut to: the target's clipping
// rectangle widened by the margin. A null target goes on to SDL_gfx as it
// always has; its shape is only brought into 16 bits.
Area cut_area(SDL_Surface *target)
{
    if (!target)
        return {kLow, kLow, kHigh, kHigh};
    const SDL_Rect &c = target->clip_rect;
    return {c.x - kMargin, c.y - kMargin, c.x + c.w - 1 + kMargin, c.y + c.h - 1 + kMargin};
}

Sint16 to16(long long v)
{
    return static_cast<Sint16>(clamp(v, kLow, kHigh));
}

Sint16 round16(double v)
{
    return to16(static_cast<long long>(floor(v + 0.5)));
}

using BoxFn = int (*)(SDL_Surface *, Sint16, Sint16, Sint16, Sint16, Uint32);

// A filled box or an outline from corner to corner. Every visible pixel of
// either lies inside the target's clipping rectangle, so a corner beyond it
// can move to the cut area's edge without changing what is drawn.
int box(BoxFn draw, SDL_Surface *target, long long x1, long long y1, long long x2, long long y2, Uint32 colour)
{
    if (all_fit({x1, y1, x2, y2}))
        return draw(target, Sint16(x1), Sint16(y1), Sint16(x2), Sint16(y2), colour);
    Area a = cut_area(target);
    return draw(target, to16(clamp(x1, a.x1, a.x2)), to16(clamp(y1, a.y1, a.y2)), to16(clamp(x2, a.x1, a.x2)),
                to16(clamp(y2, a.y1, a.y2)), colour);
}

// Cuts the segment to `a` (Liang-Barsky) and rounds its new ends to the
// nearest pixel; false when no part of it lies inside.
bool cut_segment(const Area &a, long long x1, long long y1, long long x2, long long y2, double out[4])
{
    double dx = double(x2 - x1);
    double dy = double(y2 - y1);
    double t0 = 0.0, t1 = 1.0;
    // One edge: the part with p * t <= q is inside.
    auto edge = [&](double p, double q) {
        if (p == 0.0)
            return q >= 0.0;
        double t = q / p;
        if (p < 0.0) {
            if (t > t1)
                return false;
            if (t > t0)
                t0 = t;
        } else {
            if (t < t0)
                return false;
            if (t < t1)
                t1 = t;
        }
        return true;
    };
    if (!edge(-dx, double(x1 - a.x1)) || !edge(dx, double(a.x2 - x1)) || !edge(-dy, double(y1 - a.y1)) ||
        !edge(dy, double(a.y2 - y1)))
        return false;
    // An end that needs no cut keeps its exact value.
    out[0] = t0 > 0.0 ? double(x1) + t0 * dx : double(x1);
    out[1] = t0 > 0.0 ? double(y1) + t0 * dy : double(y1);
    out[2] = t1 < 1.0 ? double(x1) + t1 * dx : double(x2);
    out[3] = t1 < 1.0 ? double(y1) + t1 * dy : double(y2);
    return true;
}

int line(SDL_Surface *target, long long x1, long long y1, long long x2, long long y2, Uint32 colour)
{
    if (all_fit({x1, y1, x2, y2}))
        return aalineColor(target, Sint16(x1), Sint16(y1), Sint16(x2), Sint16(y2), colour);
    double p[4];
    if (!cut_segment(cut_area(target), x1, y1, x2, y2, p))
        return 0;  // nothing of it can be seen
    return aalineColor(target, round16(p[0]), round16(p[1]), round16(p[2]), round16(p[3]), colour);
}

using EllipseFn = int (*)(SDL_Surface *, Sint16, Sint16, Sint16, Sint16, Uint32);

// An ellipse, outline or filled. One beyond 16 bits can still be drawn when
// the target sees none of it, or when it covers all that the target shows;
// an outline that crosses the visible part with such values cannot be handed
// to SDL_gfx, and the call fails rather than draw another shape.
int ellipse(EllipseFn draw, bool filled, SDL_Surface *target, long long x, long long y, long long rx, long long ry,
            Uint32 colour)
{
    if (all_fit({x, y, rx, ry}) || !target || rx < 0 || ry < 0)
        return draw(target, to16(x), to16(y), to16(rx), to16(ry), colour);
    const SDL_Rect &c = target->clip_rect;
    if (c.w == 0 || c.h == 0)
        return 0;
    Area seen = {c.x, c.y, c.x + c.w - 1, c.y + c.h - 1};
    if (x + rx < seen.x1 - 1 || x - rx > seen.x2 + 1 || y + ry < seen.y1 - 1 || y - ry > seen.y2 + 1)
        return 0;  // wholly beside the visible part
    // The visible part, widened by the margin, lies inside when its four
    // corners do: then an outline shows nothing and a fill covers it all.
    bool covers = rx > 0 && ry > 0;
    for (long long cx : {seen.x1 - kMargin, seen.x2 + kMargin})
        for (long long cy : {seen.y1 - kMargin, seen.y2 + kMargin}) {
            double u = double(cx - x) / double(rx);
            double v = double(cy - y) / double(ry);
            covers = covers && u * u + v * v <= 1.0;
        }
    if (covers)
        return filled ? boxColor(target, Sint16(seen.x1), Sint16(seen.y1), Sint16(seen.x2), Sint16(seen.y2), colour)
                      : 0;
    SDL_SetError("Shape too large to draw: its centre or radius lies beyond 16 bits");
    return -1;
}

int aacircle(SDL_Surface *t, Sint16 x, Sint16 y, Sint16 rx, Sint16, Uint32 colour)
{
    return aacircleColor(t, x, y, rx, colour);
}

int filled_circle(SDL_Surface *t, Sint16 x, Sint16 y, Sint16 rx, Sint16, Uint32 colour)
{
    return filledCircleColor(t, x, y, rx, colour);
}

// A triangle, outline or filled. One beyond 16 bits is cut to the cut area
// (Sutherland-Hodgman); the cut edges lie outside the clipping rectangle, and
// SDL_gfx draws the rest as the same polygon that its triangles are.
int trigon(bool filled, SDL_Surface *target, const long long (&xs)[3], const long long (&ys)[3], Uint32 colour)
{
    if (all_fit({xs[0], ys[0], xs[1], ys[1], xs[2], ys[2]})) {
        if (filled)
            return filledTrigonColor(target, Sint16(xs[0]), Sint16(ys[0]), Sint16(xs[1]), Sint16(ys[1]),
                                     Sint16(xs[2]), Sint16(ys[2]), colour);
        return aatrigonColor(target, Sint16(xs[0]), Sint16(ys[0]), Sint16(xs[1]), Sint16(ys[1]), Sint16(xs[2]),
                             Sint16(ys[2]), colour);
    }
    Area a = cut_area(target);
    // Each of the four edges of the area cuts at most one corner more.
    std::vector<double> px = {double(xs[0]), double(xs[1]), double(xs[2])};
    std::vector<double> py = {double(ys[0]), double(ys[1]), double(ys[2])};
    for (int side = 0; side < 4 && !px.empty(); ++side) {
        // Inside when s(x, y) >= 0.
        auto s = [&](double x, double y) {
            switch (side) {
            case 0: return x - double(a.x1);
            case 1: return double(a.x2) - x;
            case 2: return y - double(a.y1);
            default: return double(a.y2) - y;
            }
        };
        std::vector<double> qx, qy;
        size_t n = px.size();
        for (size_t i = 0; i < n; ++i) {
            size_t j = (i + 1) % n;
            double si = s(px[i], py[i]), sj = s(px[j], py[j]);
            if (si >= 0) {
                qx.push_back(px[i]);
                qy.push_back(py[i]);
            }
            if ((si >= 0) != (sj >= 0)) {
                double t = si / (si - sj);
                qx.push_back(px[i] + t * (px[j] - px[i]));
                qy.push_back(py[i] + t * (py[j] - py[i]));
            }
        }
        px.swap(qx);
        py.swap(qy);
    }
    std::vector<Sint16> vx, vy;
    for (size_t i = 0; i < px.size(); ++i) {
        Sint16 x = round16(px[i]), y = round16(py[i]);
        if (!vx.empty() && vx.back() == x && vy.back() == y)
            continue;
        vx.push_back(x);
        vy.push_back(y);
    }
    while (vx.size() > 1 && vx.back() == vx.front() && vy.back() == vy.front()) {
        vx.pop_back();
        vy.pop_back();
    }
    if (vx.size() < 3)
        return 0;  // nothing of it can be seen
    int n = int(vx.size());
    return filled ? filledPolygonColor(target, vx.data(), vy.data(), n, colour)
                  : aapolygonColor(target, vx.data(), vy.data(), n, colour);
}

constexpr double kPi = 3.14159265358979323846;

// An upright equilateral triangle of side `side` and height `height`,
// centred on the middle of its height.
int equilateral(bool filled, SDL_Surface *target, long long cx, long long cy, long long side, long long height,
                Uint32 colour)
{
    long long s2 = side / 2;
    long long h2 = height / 2;
    const long long xs[3] = {cx - s2, cx + s2, cx};
    const long long ys[3] = {cy + h2, cy + h2, cy - h2};
    return trigon(filled, target, xs, ys, colour);
}

} // namespace

extern "C" int draw_line_aa(SDL_Surface *target, int x1, int y1, int x2, int y2, Uint32 colour)
{
    return line(target, x1, y1, x2, y2, colour);
}

extern "C" int draw_rect(SDL_Surface *target, int x, int y, int w, int h, Uint32 colour)
{
    return box(rectangleColor, target, x, y, 0LL + x + w, 0LL + y + h, colour);
}

extern "C" int draw_box(SDL_Surface *target, int x, int y, int w, int h, Uint32 colour)
{
    return box(boxColor, target, x, y, 0LL + x + w, 0LL + y + h, colour);
}

extern "C" int draw_box_bordered(SDL_Surface *target, int x, int y, int w, int h, Uint32 colour,
                                 int thickness, Uint32 border_colour)
{
    long long t = thickness;
    long long x2 = 0LL + x + w;
    long long y2 = 0LL + y + h;
    // Each strip covers the box's outermost column or row; a failed box does not stop the rest.
    box(boxColor, target, x, y, x2, y2, colour);
    box(boxColor, target, x - t, y - t, x, y2 + t, border_colour);
    box(boxColor, target, x2, y - t, x2 + t, y2 + t, border_colour);
    box(boxColor, target, x, y - t, x2, y, border_colour);
    return box(boxColor, target, x, y2, x2, y2 + t, border_colour);
}

extern "C" int draw_circle_aa(SDL_Surface *target, int x, int y, int radius, Uint32 colour)
{
    return ellipse(aacircle, false, target, x, y, radius, radius, colour);
}

extern "C" int draw_ellipse_aa(SDL_Surface *target, int x, int y, int radius_x, int radius_y, Uint32 colour)
{
    return ellipse(aaellipseColor, false, target, x, y, radius_x, radius_y, colour);
}

extern "C" int draw_filled_circle(SDL_Surface *target, int x, int y, int radius, Uint32 colour)
{
    return ellipse(filled_circle, true, target, x, y, radius, radius, colour);
}

extern "C" int draw_filled_ellipse(SDL_Surface *target, int x, int y, int radius_x, int radius_y, Uint32 colour)
{
    return ellipse(filledEllipseColor, true, target, x, y, radius_x, radius_y, colour);
}

extern "C" int draw_triangle_aa(SDL_Surface *target, int x1, int y1, int x2, int y2, int x3, int y3,
                                Uint32 colour)
{
    return trigon(false, target, {x1, x2, x3}, {y1, y2, y3}, colour);
}

extern "C" int draw_filled_triangle(SDL_Surface *target, int x1, int y1, int x2, int y2, int x3, int y3,
                                    Uint32 colour)
{
    return trigon(true, target, {x1, x2, x3}, {y1, y2, y3}, colour);
}

extern "C" int draw_equilateral_triangle_aa(SDL_Surface *target, int cx, int cy, int side, Uint32 colour)
{
    long long height = static_cast<long long>(side * cos(30.0 * kPi / 180.0));
    return equilateral(false, target, cx, cy, side, height, colour);
}

extern "C" int draw_filled_equilateral_triangle(SDL_Surface *target, int cx, int cy, int side, Uint32 colour)
{
    // 64 bits: a side of 46341 or more squares past an int.
    long long square = 1LL * side * side;
    long long height = static_cast<long long>(sqrt(static_cast<double>(square - square / 4)));
    return equilateral(true, target, cx, cy, side, height, colour);
}

extern "C" SDL_Surface *surface_rotate(SDL_Surface *source, double angle, int smooth)
{
    return rotozoomSurface(source, angle, 1.0, smooth);
}

extern "C" SDL_Surface *surface_zoom(SDL_Surface *source, double zoom_x, double zoom_y, int smooth)
{
    return zoomSurface(source, zoom_x, zoom_y, smooth);
}

extern "C" SDL_Surface *surface_rotozoom(SDL_Surface *source, double angle, double zoom_x, double zoom_y,
                                         int smooth)
{
    return rotozoomSurfaceXY(source, angle, zoom_x, zoom_y, smooth);
}
