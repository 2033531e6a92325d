/*
 * Two check-box dialogs choose which mixer tracks and which mixer parameters the mixer shows.
 * BuildBoxes lays out the OK button and then one check box per code. A box starts ticked when its
 * code is in the matching TheMixerView list. Accept reads every box through Ticked and passes the
 * flags to StoreDisplayTracks or StoreDisplayItems, and that result is what Accept returns. boxes_
 * holds the controls made in BuildControls, so Accept relies on BuildControls having run first.
 */
#include "app/styleedit/volume_display_dialog.h"

#include <algorithm>

using namespace platform::ui;

namespace {

// A check box's top-left corner and caption. Each table is indexed by code, so a box's position in
// its table is the code it stands for.
struct BoxPlace {
    int x;
    int y;
    const char* caption;
};
// By track code.
constexpr BoxPlace kTrackBoxes[kMixerTrackCodes] = {
    {10, 30, "Melody"}, {10, 70, "Obligato"}, {10, 110, "Harmony"},   {10, 150, "Sub Harmony"},
    {160, 30, "Bass"},  {160, 70, "Drum"},    {160, 110, "Sub Drum"}, {160, 150, "Environment"},
};
// By parameter code.
constexpr BoxPlace kItemBoxes[kMixerItemCodes] = {
    {10, 30, "Volume"},     {10, 70, "Reverb"},   {10, 110, "Chorus"},      {10, 150, "Brightness"},
    {10, 190, "Resonance"}, {160, 30, "Attack"},  {160, 70, "Decay"},       {160, 110, "Release"},
    {160, 150, "Delay"},    {160, 190, "Panpot"}, {160, 240, "Hold Pedal"},
};
constexpr int kBoxWidth = 140;  // the right column ends before the OK column
constexpr int kBoxHeight = 30;

// The OK place of the 288-high form, then one box per code, ticked when the
// code is in the list.
template <std::size_t N, std::size_t Slots>
void BuildBoxes(ZAWDialog& dialog, Window& window, const BoxPlace (&places)[N], const int (&ids)[N],
                const std::array<int, Slots>& shown, std::array<Control*, N>& boxes) {
    SetColumnSkinButton(dialog.Button(0), "OK", kDisplayOkTop, dialog.Button(0).control);
    PlaceSkinButtons(1, &dialog.Button(0));
    for (std::size_t code = 0; code < N; ++code) {
        Control& box = window.AddControl(
            ControlKind::CheckBox,
            Rect::FromSize(places[code].x, places[code].y, kBoxWidth, kBoxHeight), ids[code]);
        box.SetText(places[code].caption);
        // A code is ticked if it appears anywhere in the list, so repeats in the list change
        // nothing. For example, a track list holding 4 and 0 ticks Bass and Melody.
        const bool ticked =
            std::find(shown.begin(), shown.end(), static_cast<int>(code)) != shown.end();
        box.SetValue(ticked ? 1 : 0);
        // The control belongs to the window; only its address is kept here, for Ticked to read at
        // OK.
        boxes[code] = &box;
    }
}

// A box counts as ticked when its value is not zero.
template <std::size_t N>
std::array<bool, N> Ticked(const std::array<Control*, N>& boxes) {
    std::array<bool, N> ticked{};
    for (std::size_t i = 0; i < N; ++i)
        ticked[i] = boxes[i]->Value() != 0;
    return ticked;
}

}  // namespace

VolumeSelection::VolumeSelection(Window* parent) : ValueDialog(parent, kDisplayDialogHeight) {}

void VolumeSelection::BuildControls(Window& window) {
    // Track codes are ticked from the mixer's current track list.
    BuildBoxes(*this, window, kTrackBoxes, kTrackBoxIds, TheMixerView.tracks, boxes_);
}

bool VolumeSelection::Accept() {
    const std::array<bool, kMixerTrackCodes> ticked = Ticked(boxes_);
    return StoreDisplayTracks(ticked);
}

VolumeItem::VolumeItem(Window* parent) : ValueDialog(parent, kDisplayDialogHeight) {}

void VolumeItem::BuildControls(Window& window) {
    // Parameter codes are ticked from the mixer's current item list.
    BuildBoxes(*this, window, kItemBoxes, kItemBoxIds, TheMixerView.items, boxes_);
}

bool VolumeItem::Accept() {
    const std::array<bool, kMixerItemCodes> ticked = Ticked(boxes_);
    return StoreDisplayItems(ticked);
}
