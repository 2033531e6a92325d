/*
 * Implements the recording canvas: each drawing call first appends a CanvasOp describing itself to
 * ops_, then paints the same shape into raster_, clipped to the shape and to the raster bounds.
 * Text is the exception: it is only recorded, along with the font, colour and background state set
 * earlier through the setters. TextWidth estimates a width from the font alone. Reset starts a new
 * paint by replacing the raster and dropping every recorded operation.
 */
#include "platform/ui/raster_canvas.h"

namespace platform::ui {

RasterCanvas::RasterCanvas(int width, int height) : raster_(width, height) {}

void RasterCanvas::Reset(int width, int height) {
    raster_ = Image(width, height);
    ops_.clear();
}

void RasterCanvas::Blit(const Image& image, const Rect& dest) {
    CanvasOp op;
    op.kind = CanvasOp::Kind::Blit;
    op.rect = dest;
    op.imageSize = image.Extent();
    ops_.push_back(op);
    // The drawn area is the image placed at dest's corner, cut to dest and to the raster. A larger
    // image is cropped, and a smaller one leaves the rest of dest untouched. For example, a 10x10
    // image at dest {5,5,8,20} on a 100x100 raster gives {5,5,15,15} cut to {5,5,8,15}.
    Rect drawn = Rect::FromSize(dest.left, dest.top, image.Width(), image.Height())
                     .Intersect(dest)
                     .Intersect(Rect{0, 0, raster_.Width(), raster_.Height()});
    for (int y = drawn.top; y < drawn.bottom; ++y) {
        for (int x = drawn.left; x < drawn.right; ++x) {
            // Source coordinates are offsets from dest's corner. They stay inside the image
            // because drawn lies within the image's placed rectangle.
            int sx = x - dest.left;
            int sy = y - dest.top;
            raster_.SetPixel(x, y, image.Pixel(sx, sy));
        }
    }
}

void RasterCanvas::FillRect(const Rect& area, Rgb colour) {
    CanvasOp op;
    op.kind = CanvasOp::Kind::Fill;
    op.rect = area;
    op.colour = colour;
    op.filled = true;
    ops_.push_back(op);
    raster_.Fill(area, colour);
}

void RasterCanvas::FrameRect(const Rect& area, Rgb colour) {
    CanvasOp op;
    op.kind = CanvasOp::Kind::Frame;
    op.rect = area;
    op.colour = colour;
    ops_.push_back(op);
    // An empty rectangle is still recorded but draws nothing. Otherwise four one-pixel strips draw
    // the edges, overlapping at the corners.
    if (area.Empty()) return;
    raster_.Fill(Rect{area.left, area.top, area.right, area.top + 1}, colour);
    raster_.Fill(Rect{area.left, area.bottom - 1, area.right, area.bottom}, colour);
    raster_.Fill(Rect{area.left, area.top, area.left + 1, area.bottom}, colour);
    raster_.Fill(Rect{area.right - 1, area.top, area.right, area.bottom}, colour);
}

void RasterCanvas::InvertRect(const Rect& area) {
    CanvasOp op;
    op.kind = CanvasOp::Kind::Invert;
    op.rect = area;
    ops_.push_back(op);
    // Each channel is flipped against 255 within the raster bounds, so inverting the same area
    // twice restores the pixels.
    Rect r = area.Intersect(Rect{0, 0, raster_.Width(), raster_.Height()});
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            Rgb c = raster_.Pixel(x, y);
            raster_.SetPixel(x, y, MakeRgb(255 - c.r, 255 - c.g, 255 - c.b));
        }
    }
}

void RasterCanvas::Ellipse(const Rect& bounds, Rgb colour, bool filled) {
    CanvasOp op;
    op.kind = CanvasOp::Kind::Ellipse;
    op.rect = bounds;
    op.colour = colour;
    op.filled = filled;
    ops_.push_back(op);
    if (bounds.Empty()) return;
    // Pixel centres tested against the ellipse equation; an outline keeps the
    // pixels inside whose 4-neighbourhood reaches outside.
    const double cx = (bounds.left + bounds.right) / 2.0;
    // For bounds {0,0,4,4}, cx = cy = 2 and rx = ry = 2. Pixel (0,0) gives 0.5625 + 0.5625 = 1.125
    // and is left out as a corner. Pixel (1,0) gives 0.0625 + 0.5625 = 0.625 and is in.
    const double cy = (bounds.top + bounds.bottom) / 2.0;
    const double rx = bounds.Width() / 2.0;
    const double ry = bounds.Height() / 2.0;
    auto inside = [&](int x, int y) {
        double dx = (x + 0.5 - cx) / rx;
        double dy = (y + 0.5 - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    };
    // Only pixels in the clipped bounds are visited, but the neighbour tests use the ellipse
    // equation, not the raster. An outline cut by a raster edge therefore draws no line along that
    // edge.
    Rect r = bounds.Intersect(Rect{0, 0, raster_.Width(), raster_.Height()});
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if (!inside(x, y)) continue;
            if (!filled && inside(x - 1, y) && inside(x + 1, y) && inside(x, y - 1) &&
                inside(x, y + 1)) {
                continue;
            }
            raster_.SetPixel(x, y, colour);
        }
    }
}

// Text is recorded, not rasterised. The current font, colour and background are copied into the
// operation, so later setter calls leave earlier text unchanged.
void RasterCanvas::DrawText(const std::string& utf8, const Rect& area, TextLayout layout) {
    CanvasOp op;
    op.kind = CanvasOp::Kind::Text;
    op.rect = area;
    op.colour = textColour_;
    op.text = utf8;
    op.layout = layout;
    op.font = font_;
    op.opaque = opaque_;
    op.background = background_;
    ops_.push_back(op);
}

int RasterCanvas::TextWidth(const std::string& utf8) const {
    // The font's width is used when set, otherwise half the height rounded up. For example, height
    // 13 with width 0 gives 7.
    const int half = font_.width > 0 ? font_.width : (font_.height + 1) / 2;
    int width = 0;
    for (const unsigned char c : utf8) {
        // Bytes 0x80 to 0xBF are UTF-8 continuation bytes and add nothing. So "aé" with half 7
        // measures 7 + 14 = 21.
        if (c < 0x80) width += half;
        else if (c >= 0xC0) width += 2 * half;  // a character's lead byte
    }
    return width;
}

// The recorded Text operations' strings, in order. The list is empty after Reset.
std::vector<std::string> RasterCanvas::Texts() const {
    std::vector<std::string> texts;
    for (const CanvasOp& op : ops_) {
        if (op.kind == CanvasOp::Kind::Text) texts.push_back(op.text);
    }
    return texts;
}

}  // namespace platform::ui
