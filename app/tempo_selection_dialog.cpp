/*
 * Converts between a style's tempo in microseconds per quarter note and whole beats per minute,
 * and gives the tune's length in seconds. The dialog shows a preset list, up-down arrows for beats
 * per minute and for bars, and a read-only length field. Choosing a preset or stepping an arrow
 * writes WorkingStyle at once, and ShowLength then recomputes the seconds from the style. Accept
 * writes only numbers typed over the fields, and only after FieldInRange has accepted both.
 */
#include "app/tempo_selection_dialog.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/settings.h"
#include "platform/message_sink.h"
#include "style/style_table.h"

using namespace platform::ui;

namespace {

// The tempo used in place of one too small to compute with.
constexpr std::int32_t kFallbackTempo = 500000;
constexpr std::int32_t kSmallestTempo = 1000;

// A preset is stored as tempo when chosen. A style holding either tempo or alsoMatches is shown as
// this preset, and bpm is the figure put on the arrows.
struct TempoPresetRow {
    const char* name;
    std::int32_t tempo;  // set when chosen
    std::int32_t alsoMatches;
    int bpm;
};

constexpr int kTempoPresetCount = 5;
// Slow, for example, matches both 850000 and 857000, so a tempo set from 70 beats per minute still
// shows as Slow.
constexpr TempoPresetRow kTempoPresets[kTempoPresetCount] = {
    {"Very slow", 1000000, 1000000, 60}, {"Slow", 850000, 857000, 70},
    {"Normal", 750000, 750000, 80},      {"Fast", 650000, 652000, 92},
    {"Very fast", 500000, 500000, 120},
};

}  // namespace

// For example, 0 and 999 both give 500000, while 1000 passes through unchanged.
std::int32_t UsableTempo(std::int32_t tempo) {
    return tempo < kSmallestTempo ? kFallbackTempo : tempo;
}

// Integer milliseconds per beat divide one minute: 750000 gives 750, and 60000 / 750 = 80. 857000
// gives 857, and 60000 / 857 = 70.
int ShownBpm(std::int32_t tempo) {
    return 60000 / (UsableTempo(tempo) / 1000);
}

// The inverse, also in whole milliseconds: 80 gives 750 and so 750000; 92 gives 652 and so 652000.
// A bpm of 0 or less is taken as 1.
std::int32_t TempoOfBpm(int bpm) {
    return (60000 / std::max(bpm, 1)) * 1000;
}

// The first preset whose tempo or alsoMatches value equals the tempo wins; anything else is
// Custom.
int TempoPreset(std::int32_t tempo) {
    for (int i = 0; i < kTempoPresetCount; ++i)
        if (tempo == kTempoPresets[i].tempo || tempo == kTempoPresets[i].alsoMatches) return i;
    return kCustomTempoPreset;
}

// Milliseconds per beat × bars / 250 is the same as four beats a bar in seconds. For example, 32
// bars at 750000 gives 32 × 750 / 250 = 96. The long long keeps the product from overflowing int.
int TuneSeconds(int bars, std::int32_t tempo) {
    return static_cast<int>(static_cast<long long>(bars) * (UsableTempo(tempo) / 1000) / 250);
}

TempoSelection::TempoSelection(Window* parent) : ValueDialog(parent, kSmallDialogHeight) {}

std::string TempoSelection::Title() const {
    return "Tempo & Bars";
}

void TempoSelection::BuildControls(Window& w) {
    w.AddControl(ControlKind::TextView, Rect::FromSize(10, 30, 90, 30)).SetText("Tempo");
    // The list drops below its 30-pixel field (90 pixels with the list open).
    preset_ =
        &w.AddControl(ControlKind::ComboBox, Rect::FromSize(100, 30, 100, 30), kTempoPresetCombo);
    for (int i = 0; i < kTempoPresetCount; ++i)
        preset_->AddItem(kTempoPresets[i].name, i);
    // Custom is added after the five presets, so its place in the list is 5, the value of
    // kCustomTempoPreset.
    preset_->AddItem("Custom", kCustomTempoPreset);
    Control& bpmEdit =
        w.AddControl(ControlKind::Edit, Rect::FromSize(210, 30, 60, 30), kTempoBpmEdit);
    bpm_ = &w.AddControl(ControlKind::UpDown, Rect::FromSize(270, 30, 20, 30), kTempoBpmSpin);
    bpm_->SetRange(kBpmMinimum, kBpmMaximum);
    bpm_->BindBuddy(&bpmEdit);
    HoldFieldToRange(*bpm_);
    w.AddControl(ControlKind::TextView, Rect::FromSize(290, 30, 30, 30)).SetText("BPS");
    w.AddControl(ControlKind::TextView, Rect::FromSize(10, 70, 90, 30)).SetText("Bars");
    Control& barsEdit =
        w.AddControl(ControlKind::Edit, Rect::FromSize(100, 70, 100, 30), kTempoBarsEdit);
    bars_ = &w.AddControl(ControlKind::UpDown, Rect::FromSize(200, 70, 20, 30), kTempoBarsSpin);
    bars_->SetRange(kBarsMinimum, kBarsMaximum);
    bars_->BindBuddy(&barsEdit);
    HoldFieldToRange(*bars_);
    w.AddControl(ControlKind::TextView, Rect::FromSize(10, 110, 90, 30)).SetText("Length");
    length_ = &w.AddControl(ControlKind::Edit, Rect::FromSize(120, 110, 30, 30), kTempoLengthEdit);
    w.AddControl(ControlKind::TextView, Rect::FromSize(150, 110, 50, 30)).SetText("Sec");

    // The style keeps a tempo too small to compute with until it is changed.
    const std::int32_t tempo = WorkingStyle.tempo;
    bpm_->SetValue(ShownBpm(tempo));
    // A tempo that matches no preset selects the Custom item.
    preset_->SetSelection(TempoPreset(tempo));
    bars_->SetValue(WorkingStyle.tuneLength);
    ShowLength();
}

bool TempoSelection::Accept() {
    // An empty result means the typed number is outside the arrows' range; the box has already
    // been shown and the dialog stays open.
    const std::optional<int> bpm = FieldInRange(*bpm_, "Tempo");
    if (!bpm) return false;
    const std::optional<int> bars = FieldInRange(*bars_, "Bars");
    if (!bars) return false;
    // What the arrows or a preset set is in the style already (a tempo no
    // bpm shows exactly included); only a number typed over is new.
    if (*bpm != bpm_->Value()) WorkingStyle.tempo = TempoOfBpm(*bpm);
    if (*bars != bars_->Value()) WorkingStyle.tuneLength = *bars;
    return true;
}

void TempoSelection::ShowLength() {
    // The seconds are always worked out from the style, not from the fields, which is why every
    // change writes the style first.
    length_->SetText(std::to_string(TuneSeconds(WorkingStyle.tuneLength, WorkingStyle.tempo)));
}

void TempoSelection::OnControl(Window&, Control& control, ControlEvent event) {
    // Only a new choice in the preset list is handled here.
    if (&control != preset_ || event != ControlEvent::SelectionChanged) return;
    const int index = preset_->Selection();
    // Custom, or no selection, leaves the tempo as it is and only refreshes the length.
    if (index >= 0 && index < kTempoPresetCount) {
        WorkingStyle.tempo = kTempoPresets[index].tempo;
        // The arrows show the preset's bpm, for example 70 for Slow.
        bpm_->SetValue(kTempoPresets[index].bpm);
    }
    ShowLength();
}

bool TempoSelection::OnStep(Window&, Control& control, int delta) {
    // The new position is held to the arrows' range before it is stored.
    const int position =
        std::clamp(control.Value() + delta, control.RangeLow(), control.RangeHigh());
    if (&control == bpm_) {
        // Any step on the bpm arrows moves the list to Custom, even one that lands on a preset's
        // bpm. For example, 92 gives 652000, which is what Fast matches.
        preset_->SetSelection(kCustomTempoPreset);
        WorkingStyle.tempo = TempoOfBpm(position);
    } else if (&control == bars_) {
        WorkingStyle.tuneLength = position;
    } else {
        // Steps on other controls are reported as handled but change nothing.
        return true;
    }
    ShowLength();
    return true;
}
