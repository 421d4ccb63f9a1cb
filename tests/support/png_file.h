// png_file.h - reads a PNG file back as 8-bit RGB rows, for tests that check
// the console model's snapshots. Header only; link libpng (-lpng).
#pragma once

#include <png.h>

#include <stdint.h>
#include <stdio.h>

#include <vector>

struct PngImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // rows of width RGB triples

    // The pixel at (x, y) as 0xRRGGBB.
    uint32_t at(int x, int y) const
    {
        const uint8_t *p = rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

// False when the file is missing or is no PNG; any PNG is converted to RGB.
inline bool png_read(const char *path, PngImage &out)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        return false;
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}
