#include "app/styleedit/hub_region_face.h"

#include "app/styleedit/option_selection_dialog.h"

#include <algorithm>

#include "app/zaw_dialog.h"

using namespace platform::ui;

Image HubRegionFace(int width, int height, bool pressed) {
    Image face(width, height);
    const Rgb body = pressed ? Rgb{40, 92, 52} : Rgb{64, 128, 80};
    const Rgb light = pressed ? Rgb{20, 48, 28} : Rgb{150, 210, 160};
    const Rgb dark = pressed ? Rgb{150, 210, 160} : Rgb{20, 48, 28};
    face.Fill(Rect{0, 0, width, height}, body);
    face.Fill(Rect{0, 0, width, 2}, light);
    face.Fill(Rect{0, 0, 2, height}, light);
    face.Fill(Rect{0, height - 2, width, height}, dark);
    face.Fill(Rect{width - 2, 0, width, height}, dark);
    return face;
}

void DrawCaptionAndName(Canvas& canvas, const Font& font, const std::string& caption,
                        const Rect& captionArea, const std::string& name, const Rect& nameArea) {
    constexpr int kBlanks = 20;
    constexpr int kNameMargin = 2;
    canvas.SetTextBackground(false, Rgb{0, 0, 0});
    // The shadow lies 2 px right and down: the caption keeps 2 px from both
    // edges so that both passes stay inside the area.
    const Rect inner{captionArea.left + 2, captionArea.top, captionArea.right - 2,
                     captionArea.bottom - 2};
    const std::string shownCaption = FitLine(canvas, caption, inner, font);
    canvas.SetTextColour(kNormalCaption.shadow);
    canvas.DrawText(shownCaption, captionArea.Offset(2, 2), TextLayout::CentredLine);
    canvas.SetTextColour(kNormalCaption.face);
    canvas.DrawText(shownCaption, captionArea, TextLayout::CentredLine);
    // The blanks cover a longer name drawn before, as many as the area holds.
    // No taller than the name's area either.
    canvas.SetFont(Font{std::min(font.height, nameArea.Height()), 0});
    canvas.SetTextBackground(true, Rgb{0, 0, 0});
    canvas.SetTextColour(kPartNameFirst);
    const int blank = std::max(1, canvas.TextWidth(" "));
    // The box they make keeps off the plate's bevel beside the name.
    const int blanks = std::clamp((nameArea.Width() - 2 * kNameMargin - 2) / blank, 0, kBlanks);
    canvas.DrawText(std::string(static_cast<std::size_t>(blanks), ' '), nameArea,
                    TextLayout::CentredLine);
    const Rect nameFace{nameArea.left + kNameMargin, nameArea.top, nameArea.right - kNameMargin,
                        nameArea.bottom};
    const std::string shownName = FitLine(canvas, name, nameFace, font);
    canvas.DrawText(shownName, nameFace, TextLayout::CentredLine);
    canvas.SetTextColour(kPartNameSecond);
    canvas.DrawText(shownName, nameFace, TextLayout::CentredLine);
    canvas.SetFont(font);
}
