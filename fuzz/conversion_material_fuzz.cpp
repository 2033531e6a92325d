// Arbitrary bytes as a user's MIDI file loaded as conversion material: the
// parse, the channel analysis, a scripted OK with a range taken from the
// bytes, the chord analysis and the material built from it. Every converted
// entry lies within one bar and the lists never outlast the packed chords.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "compose/chord_analyzer.h"
#include "compose/composition.h"
#include "compose/conversion_material.h"
#include "compose/melody_stages.h"
#include "fuzz/quiet_platform.h"
#include "midi/f0_data.h"
#include "style/style_table.h"

namespace {

long long ListTicks(const NoteList& list) {
    long long total = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const int length = list.Event(i)->length;
        if (length <= 0 || length > kConvertedBarTicks) std::abort();
        total += length;
    }
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::StartInput();
    std::unique_ptr<MidiF0Data> song;
    SmfReading reading = ReadSmf(std::span<const std::uint8_t>(data, size), MaterialReadOptions());
    if (!MaterialFromReading(TheComposition.conversionMaterial, song, reading)) return 0;
    TheComposition.tuneStructure = std::make_unique<TuneStructure>();
    TheComposition.tuneStructure->AnalyzeMidiData(*song, song->division);
    if (!CheckMaterialChannels(*TheComposition.tuneStructure)) return 0;
    // The dialog's fields from the last bytes, as a user might type them.
    const int start = size > 20 ? data[size - 1] % 40 - 3 : 1;
    const int end = size > 20 ? data[size - 2] % 60 - 3 : 1000;
    TheComposition.conversionMaterial.range =
        RangeFromFields(start, end, TheComposition.tuneStructure->barCount);
    std::vector<ChordNameEntry> names(kMaxAnalysisCells, ChordNameEntry{});
    int tonic = 0, cellLength = 0;
    ScaleString scale{};
    const int n = AnalyzeMidiChords(*song, names, tonic, 1, 0, scale, song->division,
                                    *TheComposition.tuneStructure, nullptr, nullptr, cellLength);
    BuildConversionMaterial(TheComposition, *song, names, n, cellLength);
    long long chordTicks = 0;
    const std::uint8_t* h = WorkingStyle.harmonyStructure;
    for (std::size_t i = 0; i + 6 <= kHarmonyStructureBytes && (h[i] | h[i + 1]); i += 6)
        chordTicks += h[i] * 256 + h[i + 1];
    if (ListTicks(TheComposition.melodies.convertedMelody) > chordTicks) std::abort();
    if (ListTicks(TheComposition.melodies.convertedObbligato) > chordTicks) std::abort();
    TheComposition.tuneStructure.reset();
    return 0;
}
