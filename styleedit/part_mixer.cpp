/*
 * Maps the part mixer's six track columns by eight parameter rows onto bytes of the style's
 * per-part mix blocks, and turns pointer positions into knob angles and byte values. The column
 * and row codes live in the shared TheMixerView: the reset and store functions write it, and
 * BuildMixerValueTable reads it. DragMixerKnob rebuilds the table on every move, so a drag always
 * writes through the lists as they stand. Knob squares stay zero until LayoutMixerKnobs runs, so
 * hit tests and drags need that call first.
 */
#include "styleedit/part_mixer.h"

#include <cmath>

PartMixerView TheMixerView;

namespace {

// Radians become degrees by 180 / 3.14, so a 45-degree slope gives int(0.7854 * 180 / 3.14) = 45,
// and a vertical one gives 90.04, truncated to 90.
constexpr double kRoughPi = 3.14;

bool ValidTrack(int code) {
    return code >= 0 && code < kMixerTrackCodes;
}

bool ValidItem(int code) {
    return code >= 0 && code < kMixerItemCodes;
}

// The ticks are counted before anything is written, so a refusal leaves the slots as they were.
// Ticked codes fill the slots in ascending order and the rest become kMixerEmpty: with codes 0, 2
// and 5 ticked, six columns become {0, 2, 5, -1, -1, -1}.
template <std::size_t N, std::size_t Slots>
bool StoreTicked(std::span<const bool, N> ticked, std::array<int, Slots>& slots,
                 ErrorCode refusal) {
    std::size_t count = 0;
    for (bool t : ticked)
        count += t ? 1 : 0;
    if (count > Slots) {
        ShowErrorMessage(refusal);
        return false;
    }
    std::size_t next = 0;
    for (std::size_t code = 0; code < N; ++code)
        if (ticked[code]) slots[next++] = static_cast<int>(code);
    while (next < Slots)
        slots[next++] = kMixerEmpty;
    return true;
}

}  // namespace

const char* MixerTrackLabel(int code) {
    return ValidTrack(code) ? kMixerTracks[code].label : kMixerEmptyLabel;
}

const char* MixerItemLabel(int code) {
    return ValidItem(code) ? kMixerItems[code].label : kMixerEmptyLabel;
}

void ResetMixerDisplayTracks(const MusicStyle& style) {
    TheMixerView.tracks.fill(kMixerEmpty);
    std::size_t used = 0;
    TheMixerView.tracks[used++] = kMixerMelodyTrack;
    // Track codes 1..5 always find a column; 6 and 7 only while one is left.
    for (int code = 1; code < kMixerTrackCodes && used < kMixerColumns; ++code) {
        if (style.voice[kMixerTracks[code].stylePart] != kVoiceNotUsed)
            TheMixerView.tracks[used++] = code;
    }
}

void ResetMixerDisplayItems() {
    for (int row = 0; row < kMixerRows; ++row)
        TheMixerView.items[static_cast<std::size_t>(row)] = row;
}

void BuildMixerValueTable(MusicStyle& style, MixerValueTable& table) {
    bool reported = false;
    // The error shows at most once per build, however many cells hold bad codes.
    auto report = [&reported] {
        if (!reported) ShowErrorMessage(kMixerCodeError);
        reported = true;
    };
    for (int row = 0; row < kMixerRows; ++row) {
        const int item = TheMixerView.items[static_cast<std::size_t>(row)];
        if (item != kMixerEmpty && !ValidItem(item)) report();
        for (int column = 0; column < kMixerColumns; ++column) {
            const int track = TheMixerView.tracks[static_cast<std::size_t>(column)];
            if (row == 0 && track != kMixerEmpty && !ValidTrack(track)) report();
            // Every cell without a style byte points at the one shared scratch byte, so all such
            // knobs read and write the same value.
            std::uint8_t* byte = &TheMixerView.scratchValue;
            if (ValidItem(item) && ValidTrack(track) &&
                (item != kMixerPanItem || track == kMixerMelodyTrack)) {
                MixBlock& block = style.mix[kMixerTracks[track].stylePart];
                // The address is the part's MixBlock plus the parameter's offset: the "reb" row in
                // the Bass column points at byte 2 of style.mix[kPartBass].
                byte = reinterpret_cast<std::uint8_t*>(&block) + kMixerItems[item].mixByte;
            }
            table[static_cast<std::size_t>(row * kMixerColumns + column)] = byte;
        }
    }
}

void LayoutMixerKnobs(MixerKnobs& knobs) {
    for (int row = 0; row < kMixerRows; ++row) {
        for (int column = 0; column < kMixerColumns; ++column) {
            // The index is row * 6 + column: row 1, column 2 is knob 8, with its square at x
            // 240..272 and y 128..160.
            MixerKnob& k = knobs[static_cast<std::size_t>(row * kMixerColumns + column)];
            k.x1 = kKnobLeft[column];
            k.y1 = kKnobTop[row];
            k.x2 = k.x1 + kKnobSide;
            k.y2 = k.y1 + kKnobSide;
        }
    }
}

int MixerKnobAt(const MixerKnobs& knobs, int x, int y) {
    int found = -1;
    for (int i = 0; i < kMixerKnobs; ++i) {
        const MixerKnob& k = knobs[static_cast<std::size_t>(i)];
        // There is no break, so among overlapping squares the last one in row-major order wins. A
        // point on an edge hits nothing.
        if (k.x1 < x && x < k.x2 && k.y1 < y && y < k.y2) found = i;
    }
    return found;
}

int MixerValueFieldAt(const MixerKnobs& knobs, int x, int y) {
    for (int i = 0; i < kMixerKnobs; ++i) {
        const MixerKnob& k = knobs[static_cast<std::size_t>(i)];
        if (k.y1 < y && y < k.y2 && k.x1 + 40 < x && x < k.x2 + 40) return i;
    }
    return -1;
}

int RawKnobAngle(int x, int y, int cx, int cy) {
    const int dx = x - cx;
    const int dy = y - cy;
    if (dx == 0 && dy == 0) return kNoKnobAngle;
    // Straight above or below: the tangent of an infinite slope.
    const double r = dx == 0 ? std::atan(dy > 0 ? INFINITY : -INFINITY)
                             : std::atan(static_cast<double>(dy) / static_cast<double>(dx));
    // Screen y grows downward. Right of the centre (dx 10, dy 0) gives f 0 and angle 90. Below it
    // (dx 0, dy 10) gives f -90 and 90 + 90 = 180. Up and right (dx 10, dy -10) gives f 45 and
    // angle 45. The + 360 and % 360 keep the result in 0..359, folding 360 to 0.
    const int f = static_cast<int>(r * -180.0 / kRoughPi);
    const int base = dx >= 0 ? 90 : 270;
    return (base - f + 360) % 360;
}

int KnobAngleFromPoint(int x, int y, int cx, int cy) {
    const int angle = RawKnobAngle(x, y, cx, cy);
    if (angle >= kKnobDeadFirst && angle <= kKnobDeadLast) return kNoKnobAngle;
    return angle;
}

int KnobAngleFromValue(int value) {
    return 2 * value - 135;
}

int KnobValueFromAngle(int angle) {
    // Angles from 226 round through 0 to 118 give values 0 to 126: 226 gives (361 % 360) / 2 = 0,
    // angle 0 gives 67 and 118 gives 126.
    return ((angle + 135) % 360) / 2;
}

int DragMixerKnob(MusicStyle& style, MixerKnobs& knobs, int knob, int x, int y) {
    if (knob < 0 || knob >= kMixerKnobs) return kNoKnobAngle;
    MixerValueTable table{};
    BuildMixerValueTable(style, table);
    MixerKnob& k = knobs[static_cast<std::size_t>(knob)];
    const int angle = KnobAngleFromPoint(x, y, (k.x1 + k.x2) / 2, (k.y1 + k.y2) / 2);
    if (angle != kNoKnobAngle) {
        k.angle = angle;
        *table[static_cast<std::size_t>(knob)] =
            static_cast<std::uint8_t>(KnobValueFromAngle(angle));
    }
    // The scratch byte is cleared, so a drag on an empty cell leaves nothing behind for the next
    // drag.
    TheMixerView.scratchValue = 0;
    return angle;
}

bool StoreDisplayTracks(std::span<const bool, kMixerTrackCodes> ticked) {
    return StoreTicked(ticked, TheMixerView.tracks, kMixerTracksError);
}

bool StoreDisplayItems(std::span<const bool, kMixerItemCodes> ticked) {
    return StoreTicked(ticked, TheMixerView.items, kMixerItemsError);
}
