// draw.cpp - shapes drawn into a surface, and rotated and zoomed copies of a
// surface: wrappers over SDL_gfx taking ints and 0xRRGGBBAA colours, plus a
// bordered box and equilateral triangles of their own.

#include "vantrel.h"

#include <math.h>  // cos, sqrt: the triangles' heights; floor: rounding a cut end or a crossing

#include <algorithm>  // min, max: a filled triangle's rows and their crossings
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

// A curve that stays this far outside the clipping rectangle lights nothing in
// it: its anti-aliasing reaches the pixel next to it, and no further.
constexpr long long kReach = 2;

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

int vline(SDL_Surface *t, Sint16 x, Sint16 y1, Sint16, Sint16 y2, Uint32 colour)
{
    return vlineColor(t, x, y1, y2, colour);
}

int hline(SDL_Surface *t, Sint16 x1, Sint16 y, Sint16 x2, Sint16, Uint32 colour)
{
    return hlineColor(t, x1, x2, y, colour);
}

// An ellipse, outline or filled. One beyond 16 bits can still be drawn when
// a radius is 0 (a line), when the target sees none of it, or when it covers
// all that the target shows; a curve that crosses the visible part with such
// values cannot be handed to SDL_gfx, and the call fails rather than draw
// another shape.
int ellipse(EllipseFn draw, bool filled, SDL_Surface *target, long long x, long long y, long long rx, long long ry,
            Uint32 colour)
{
    if (all_fit({x, y, rx, ry}) || !target || rx < 0 || ry < 0)
        return draw(target, to16(x), to16(y), to16(rx), to16(ry), colour);
    // A radius of 0 is a line to SDL_gfx, outline or filled, and a line can be cut.
    if (rx == 0)
        return box(vline, target, x, y - ry, x, y + ry, colour);
    if (ry == 0)
        return box(hline, target, x - rx, y, x + rx, y, colour);
    const SDL_Rect &c = target->clip_rect;
    if (c.w == 0 || c.h == 0)
        return 0;
    Area seen = {c.x, c.y, c.x + c.w - 1, c.y + c.h - 1};
    // The visible part, widened by the reach of a curve's anti-aliasing.
    Area reach = {seen.x1 - kReach, seen.y1 - kReach, seen.x2 + kReach, seen.y2 + kReach};
    // Below 1 inside the ellipse, above 1 outside it.
    auto level = [&](long long px, long long py) {
        double u = double(px - x) / double(rx);
        double v = double(py - y) / double(ry);
        return u * u + v * v;
    };
    // The widened part's point nearest the centre lies outside the ellipse (or
    // on its curve): the ellipse stays beside it, whatever its bounding box overlaps.
    if (level(clamp(x, reach.x1, reach.x2), clamp(y, reach.y1, reach.y2)) >= 1.0)
        return 0;
    // All four corners inside: an outline shows nothing and a fill covers it all.
    bool covers = true;
    for (long long cx : {reach.x1, reach.x2})
        for (long long cy : {reach.y1, reach.y2})
            covers = covers && level(cx, cy) <= 1.0;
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

// Rounded toward minus infinity, for b > 0.
long long floor_div(long long a, long long b)
{
    return a >= 0 ? a / b : -((b - 1 - a) / b);
}

// Where the edge from (x1, y1) down to (x2, y2) crosses row y, in 1/65536 px.
// An edge under 65536 px wide takes SDL_gfx's own 16.16 formula, whose error
// then stays under a pixel, and so crosses where it would within 16 bits; a
// wider one takes its true crossing.
long long crossing(long long x1, long long y1, long long x2, long long y2, long long y)
{
    long long dx = x2 - x1;
    if (dx > -65536 && dx < 65536)
        return 65536 * (y - y1) / (y2 - y1) * dx + 65536 * x1;
    return static_cast<long long>(floor(65536.0 * (double(x1) + double(dx) * (double(y - y1) / double(y2 - y1)))));
}

// A filled triangle beyond 16 bits, filled row by row across the clipping
// rectangle as SDL_gfx fills a polygon: a row takes each edge from the edge's
// upper end down to the row before its lower end (the last row also the edges
// that end on it), and is filled from the pixel nearest its left crossing to
// the one nearest its right, a crossing half-way between two pixels going
// inwards. The crossings come from the true corners, so a sliver under a pixel
// thick fills the rows it crosses, as it does within 16 bits.
int filled_trigon(SDL_Surface *target, const long long (&xs)[3], const long long (&ys)[3], Uint32 colour)
{
    const SDL_Rect &c = target->clip_rect;
    long long low = std::min({ys[0], ys[1], ys[2]});
    long long high = std::max({ys[0], ys[1], ys[2]});
    Area a = cut_area(target);
    int result = 0;
    for (long long y = std::max(low, 0LL + c.y); y <= std::min(high, c.y + c.h - 1LL); ++y) {
        long long cross[3];
        int n = 0;
        for (int i = 0; i < 3; ++i) {
            int j = (i + 1) % 3;
            bool down = ys[i] < ys[j];
            long long x1 = down ? xs[i] : xs[j], y1 = down ? ys[i] : ys[j];
            long long x2 = down ? xs[j] : xs[i], y2 = down ? ys[j] : ys[i];
            if (y1 == y2)
                continue;  // level: the edges at its ends bound the row
            if ((y >= y1 && y < y2) || (y == high && y > y1 && y <= y2))
                cross[n++] = crossing(x1, y1, x2, y2, y);
        }
        // A row meets two edges, or none when all three corners lie on it.
        if (n < 2)
            continue;
        long long left = floor_div(std::min(cross[0], cross[1]) + 1 + 32768, 65536);
        long long right = floor_div(std::max(cross[0], cross[1]) - 1 + 32768, 65536);
        result |= hlineColor(target, to16(clamp(left, a.x1, a.x2)), to16(clamp(right, a.x1, a.x2)), Sint16(y), colour);
    }
    return result;
}

// A triangle, outline or filled. An outline beyond 16 bits is cut to the cut
// area (Sutherland-Hodgman): the cut edges lie outside the clipping rectangle,
// and SDL_gfx draws the rest as the same polygon that its triangles are. Its
// new corners are rounded to the nearest pixel and kept even where they meet,
// so a sliver thinner than a pixel still draws its edges.
int trigon(bool filled, SDL_Surface *target, const long long (&xs)[3], const long long (&ys)[3], Uint32 colour)
{
    if (all_fit({xs[0], ys[0], xs[1], ys[1], xs[2], ys[2]}) || (filled && !target)) {
        if (filled)
            return filledTrigonColor(target, to16(xs[0]), to16(ys[0]), to16(xs[1]), to16(ys[1]), to16(xs[2]),
                                     to16(ys[2]), colour);
        return aatrigonColor(target, Sint16(xs[0]), Sint16(ys[0]), Sint16(xs[1]), Sint16(ys[1]), Sint16(xs[2]),
                             Sint16(ys[2]), colour);
    }
    if (filled)
        return filled_trigon(target, xs, ys, colour);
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
    // Cutting three corners by half-planes leaves none, or three or more.
    if (px.empty())
        return 0;  // nothing of it can be seen
    std::vector<Sint16> vx, vy;
    for (size_t i = 0; i < px.size(); ++i) {
        vx.push_back(round16(px[i]));
        vy.push_back(round16(py[i]));
    }
    return aapolygonColor(target, vx.data(), vy.data(), int(vx.size()), colour);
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
