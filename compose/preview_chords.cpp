/*
 * Replaces the composition's chord list with a single chord, whose code text and tick length are
 * packed into one harmony-structure entry.
 */
#include "compose/preview_chords.h"

#include <algorithm>
#include <cstring>

#include "compose/compose_info.h"
#include "compose/composition.h"

void SetPreviewChords(Composition& composition, std::string_view code, int length) {
    composition.info.ClearChords();
    HarmonyStructureEntry entry{};
    // The length is kept to two bytes, so 1000 ticks is stored as high 3 and low 232, and a
    // negative length as 0.
    const int held = std::clamp(length, 0, 0xFFFF);
    entry.lengthHigh = static_cast<std::uint8_t>(held >> 8);
    entry.lengthLow = static_cast<std::uint8_t>(held & 0xFF);
    std::memset(entry.chord.text, 0, sizeof entry.chord.text);
    std::memcpy(entry.chord.text, code.data(), std::min(code.size(), sizeof entry.chord.text));
    composition.info.AddChord(composition.style, entry, 0, composition.fixedBassPitch);
}
