// draw.cpp - shapes drawn into a surface, and rotated and zoomed copies of a
// surface: wrappers over SDL_gfx taking ints and 0xRRGGBBAA colours, plus a
// bordered box and equilateral triangles of their own.

#include "vantrel.h"

#include <math.h>  // cos, sqrt: the triangles' heights

#include <SDL.h>
#include <SDL_gfxPrimitives.h>
#include <SDL_rotozoom.h>

namespace {

// SDL_gfx takes 16-bit coordinates; an int keeps its lowest 16 bits.
Sint16 cut(int v)
{
    return static_cast<Sint16>(v);
}

constexpr double kPi = 3.14159265358979323846;

// Corners of an upright equilateral triangle of side `side` and height
// `height`, centred on the middle of its height.
struct Corners {
    Sint16 x1, y1, x2, y2, x3, y3;
};

Corners equilateral_corners(int cx, int cy, int side, int height)
{
    int s2 = side / 2;
    int h2 = height / 2;
    return {cut(cx - s2), cut(cy + h2), cut(cx + s2), cut(cy + h2), cut(cx), cut(cy - h2)};
}

} // namespace

extern "C" int draw_line_aa(SDL_Surface *target, int x1, int y1, int x2, int y2, Uint32 colour)
{
    return aalineColor(target, cut(x1), cut(y1), cut(x2), cut(y2), colour);
}

extern "C" int draw_rect(SDL_Surface *target, int x, int y, int w, int h, Uint32 colour)
{
    return rectangleColor(target, cut(x), cut(y), cut(x + w), cut(y + h), colour);
}

extern "C" int draw_box(SDL_Surface *target, int x, int y, int w, int h, Uint32 colour)
{
    return boxColor(target, cut(x), cut(y), cut(x + w), cut(y + h), colour);
}

extern "C" int draw_box_bordered(SDL_Surface *target, int x, int y, int w, int h, Uint32 colour,
                                 int thickness, Uint32 border_colour)
{
    int t = thickness;
    // Each strip covers the box's outermost column or row; a failed box does not stop the rest.
    boxColor(target, cut(x), cut(y), cut(x + w), cut(y + h), colour);
    boxColor(target, cut(x - t), cut(y - t), cut(x), cut(y + h + t), border_colour);
    boxColor(target, cut(x + w), cut(y - t), cut(x + w + t), cut(y + h + t), border_colour);
    boxColor(target, cut(x), cut(y - t), cut(x + w), cut(y), border_colour);
    return boxColor(target, cut(x), cut(y + h), cut(x + w), cut(y + h + t), border_colour);
}

extern "C" int draw_circle_aa(SDL_Surface *target, int x, int y, int radius, Uint32 colour)
{
    return aacircleColor(target, cut(x), cut(y), cut(radius), colour);
}

extern "C" int draw_ellipse_aa(SDL_Surface *target, int x, int y, int radius_x, int radius_y, Uint32 colour)
{
    return aaellipseColor(target, cut(x), cut(y), cut(radius_x), cut(radius_y), colour);
}

extern "C" int draw_filled_circle(SDL_Surface *target, int x, int y, int radius, Uint32 colour)
{
    return filledCircleColor(target, cut(x), cut(y), cut(radius), colour);
}

extern "C" int draw_filled_ellipse(SDL_Surface *target, int x, int y, int radius_x, int radius_y, Uint32 colour)
{
    return filledEllipseColor(target, cut(x), cut(y), cut(radius_x), cut(radius_y), colour);
}

extern "C" int draw_triangle_aa(SDL_Surface *target, int x1, int y1, int x2, int y2, int x3, int y3,
                                Uint32 colour)
{
    return aatrigonColor(target, cut(x1), cut(y1), cut(x2), cut(y2), cut(x3), cut(y3), colour);
}

extern "C" int draw_filled_triangle(SDL_Surface *target, int x1, int y1, int x2, int y2, int x3, int y3,
                                    Uint32 colour)
{
    return filledTrigonColor(target, cut(x1), cut(y1), cut(x2), cut(y2), cut(x3), cut(y3), colour);
}

extern "C" int draw_equilateral_triangle_aa(SDL_Surface *target, int cx, int cy, int side, Uint32 colour)
{
    int height = static_cast<int>(side * cos(30.0 * kPi / 180.0));
    Corners c = equilateral_corners(cx, cy, side, height);
    return aatrigonColor(target, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, colour);
}

extern "C" int draw_filled_equilateral_triangle(SDL_Surface *target, int cx, int cy, int side, Uint32 colour)
{
    int square = side * side;
    int height = static_cast<int>(sqrt(static_cast<double>(square - square / 4)));
    Corners c = equilateral_corners(cx, cy, side, height);
    return filledTrigonColor(target, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, colour);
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
