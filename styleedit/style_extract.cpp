// Extracting a music style from a user's MIDI file; see style_extract.h.
#include "styleedit/style_extract.h"

#include <algorithm>
#include <new>

#include "compose/chord_analyzer.h"
#include "compose/composition.h"
#include "compose/conversion_material.h"
#include "compose/tune_structure.h"
#include "core/shell_services.h"
#include "core/utilities.h"
#include "midi/f0_data.h"
#include "midi/track_data.h"
#include "style/style_table.h"
#include "styleedit/style_editor_services.h"

namespace {

// Controllers of a part's mix bytes, in the block's order: volume, chorus,
// reverb, brightness, attack, decay, release, resonance.
constexpr int kMixBytes = 8;
// The order here must match the pointer table SetMix builds, since each index pairs a controller
// number with the mix byte that receives its value; reordering only one of them moves controller
// values into the wrong bytes.
constexpr int kMixControllers[kMixBytes] = {7, 93, 91, 74, 73, 75, 72, 71};
// Index of the brightness entry in both tables. SetMix skips it when asked, so that byte keeps the
// value copied from the working style.
constexpr int kBrightnessByte = 3;
// The eleven ints behind "Block Length": those of a fresh style (only the
// third is read, by the Sub Drum part, which an extracted style leaves unused).
constexpr std::int32_t kExtractedBlockTable[11] = {0, 0, 90, 0, 0, 90, 0, 0, 0, 0, 0};
constexpr int kDrumSearchFirstBar = 2;
// The drum search stops after kDrumSearchTries + w tries or at the range's end, whichever comes
// first. For example, with w 3 and 200 bars it tries at most 103 bars, 2 through 104.
constexpr int kDrumSearchTries = 100;
constexpr int kMelodyDensity = 140;
constexpr int kSameAsMelody = 6;
constexpr int kDrumChannel = TuneStructure::kDrumChannel;

// With nothrow, new yields null instead of throwing, so the null check in ExtractLoaded is what
// reports kExtractionMemoryError. The trailing () zero-fills the bytes.
std::unique_ptr<std::uint8_t[]> HeapBuffer(std::size_t bytes) {
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[bytes]());
}

// A function-local static is initialised on first use, so it already holds HeapBuffer before any
// SetExtractionBufferSource call reads or replaces it.
ExtractionBufferSource& BufferSource() {
    static ExtractionBufferSource source = HeapBuffer;
    return source;
}

// The channels the parts come from; -1 where the material has none.
struct PartChannels {
    // Each Take step in ExtractLoaded runs only for a channel of 0 or more, so a part left at -1
    // is skipped whole.
    int harmony = -1;
    int subHarmony = -1;
    int bass = -1;
    int melody = -1;
    int obbligato = -1;
    bool drums = false;
};

std::size_t At(int channel) {
    return static_cast<std::size_t>(channel);
}

// Any stored program outside 0..127 becomes 0, so the voice always gets a valid MIDI program
// number.
int ProgramOf(const TuneStructure& s, int channel) {
    const int program = s.program[At(channel)];
    return program >= 0 && program <= 127 ? program : 0;
}

// The two Harmony channels with the most notes (the first on ties).
void FindHarmonyChannels(const TuneStructure& s, PartChannels& parts) {
    // Keeps a running top two, and a new best demotes the old best into subHarmony. Example:
    // channels 1, 2 and 3 with 50, 80 and 60 notes give harmony 2 and sub 3. Strict > keeps the
    // earlier channel on ties, and starting at -1 lets a channel with no notes still be picked.
    long long most = -1, next = -1;
    for (int c = 0; c < TuneStructure::kChannels; ++c) {
        if (c == kDrumChannel || !s.used[At(c)] || s.role[At(c)] != tune_role::kHarmony) continue;
        const long long notes = static_cast<long long>(s.chordNotes[At(c)]) + s.singleNotes[At(c)];
        if (notes > most) {
            parts.subHarmony = parts.harmony;
            next = most;
            parts.harmony = c;
            most = notes;
        } else if (notes > next) {
            parts.subHarmony = c;
            next = notes;
        }
    }
}

void AssignInstruments(const TuneStructure& s, PartChannels& parts, MusicStyle& style) {
    // Only the accompaniment voices are cleared, so parts the tune lacks stay unused. The melody
    // voice keeps the working style's value when no channel has the Melody role.
    for (int part : {kPartHarmony, kPartSubHarmony, kPartBass, kPartDrum, kPartObbligato,
                     kPartSubDrum})
        style.voice[part] = kVoiceNotUsed;
    style.melody[kPartMelody].voicing = 0;
    // This must run before the loop, which compares each Harmony channel with the two chosen ones.
    FindHarmonyChannels(s, parts);
    for (int c = 0; c < TuneStructure::kChannels; ++c) {
        if (!s.used[At(c)]) continue;
        const int role = s.role[At(c)];
        // The fixed drum channel becomes the Drum part whatever role it was given. With several
        // Melody or Bass channels, the last one wins.
        if (c == kDrumChannel) {
            parts.drums = true;
            style.voice[kPartDrum] = kAcousticSet;
        } else if (role == tune_role::kMelody) {
            parts.melody = c;
            style.voice[kPartMelody] = ProgramOf(s, c);
        } else if (role == tune_role::kHarmony) {
            if (c == parts.harmony) {
                style.voice[kPartHarmony] = ProgramOf(s, c);
            } else if (c == parts.subHarmony) {
                style.voice[kPartSubHarmony] = ProgramOf(s, c);
            } else if (10LL * s.chordNotes[At(c)] < s.singleNotes[At(c)]) {
                parts.obbligato = c;
                style.voice[kPartObbligato] = ProgramOf(s, c);
            }
        } else if (role == tune_role::kBass) {
            parts.bass = c;
            style.voice[kPartBass] = ProgramOf(s, c);
        }
    }
}

void SetTuneSettings(MusicStyle& style, const MidiTrackData& track, int division,
                     std::span<const ChordNameEntry> names) {
    // This reads the track before CutToRange crops it, so the feel is judged over the whole song.
    // It must come before CutToRange, which takes basicBeat 3 as triplet.
    style.basicBeat = DetectTripletFeel(track, division);
    style.key = DetectTuneMode(names);
    // The metre is always 4/4, which matches BarTicks' four beats a bar.
    style.timeSignature = kMetre44;
    style.chordProgression = ClassifyChordVariety(names);
    style.melody[kPartMelody].tension = 0;
    style.melody[kPartMelody].effect = 5;
    style.harmonyPattern = kCustomHarmonyPattern;
    style.subHarmonyPattern = kCustomHarmonyPattern;
    style.bassPattern = kCustomBassPattern;
    style.rhythmPattern = kCustomRhythmPattern;
    style.subDrumPattern = 0;
    style.chordGenerationMethod = 0;
    ResetCustomHarmony(style.customHarmony);
    style.chordsInBlock = 0;
    style.blockLength = 0;
    std::copy(std::begin(kExtractedBlockTable), std::end(kExtractedBlockTable), style.table17544);
    style.imitationOfPhrase = 0;
}

// The song cut to the range, which then starts at bar 0, and the names of
// its cells; cells past the analysed ones have no chord.
ExtractionMaterial CutToRange(MidiF0Data& song, std::span<const ChordNameEntry> names,
                              MaterialRange range, bool triplet) {
    ExtractionMaterial m;
    m.division = song.division;
    m.barCount = std::max(1, range.barCount);
    m.triplet = triplet;
    // A negative start bar counts as 0. Example: division 96, start bar 2, 4 bars gives a crop of
    // ticks 768 to 2304.
    const long long start = std::max(0, range.startBar) * m.BarTicks();
    // The crop changes the song's own track, and m.track points into it, so the song must outlive
    // the material.
    song.Track()->CropToRange(start, start + m.barCount * m.BarTicks());
    m.track = song.Track();
    m.names.assign(2 * static_cast<std::size_t>(m.barCount), ChordNameEntry{});
    for (std::size_t i = 0; i < m.names.size(); ++i) {
        // There are two names a bar from the range's start. With start bar 3, m.names[0] is
        // names[6]; indexes past the analysed names stay empty entries.
        const std::size_t from = 2 * static_cast<std::size_t>(std::max(0, range.startBar)) + i;
        if (from < names.size()) m.names[i] = names[from];
    }
    return m;
}

void SetMix(MixBlock& mix, const ExtractionMaterial& m, int channel, int bar,
            bool brightness = true) {
    // The pointers are in kMixControllers' order, so byte i receives controller i.
    std::uint8_t* bytes[kMixBytes] = {&mix.volume, &mix.chorus, &mix.reverb, &mix.brightness,
                                      &mix.attack, &mix.decay,  &mix.release, &mix.resonance};
    for (int i = 0; i < kMixBytes; ++i) {
        if (i == kBrightnessByte && !brightness) continue;
        *bytes[i] = static_cast<std::uint8_t>(
            ControllerValueAtBar(channel, bar, kMixControllers[i], *m.track, m.division));
    }
}

// The Harmony grids from bar w and a neighbouring bar, its mix at w.
void TakeHarmony(MusicStyle& style, ExtractionMaterial& m, int channel, int w) {
    CustomHarmonyBlock& block = style.customHarmony;
    ExtractChordPatternGrid(ChordGridKind::kHarmony, channel, 2 * w, block.grid[0][kGridHarmony], m);
    int second = w + 1;
    // Grid B comes from the next bar, or the previous one when w is the last bar. With a single
    // bar, second is max(0, -1) = 0, so both grids come from bar 0.
    if (second >= m.barCount) second = std::max(0, w - 1);
    ExtractChordPatternGrid(ChordGridKind::kHarmony, channel, 2 * second,
                            block.grid[1][kGridHarmony], m);
    // The counter runs on over chord changes, so the bar plays as it was
    // marked even over chords of half a bar.
    block.continueMajor[kGridHarmony] = 1;
    style.octave[kPartBass] = 0;
    SetMix(style.mix[kPartHarmony], m, channel, w);
    // This runs after both grids are marked and covers all kGridSteps steps.
    ApplyPatternRepeatFlags(style, kGridHarmony, kGridSteps);
}

void TakeBass(MusicStyle& style, ExtractionMaterial& m, int channel, int w) {
    GridPart& grid = style.customHarmony.grid[0][kGridBass];
    // When bar w places no bass note, the bass channel's own busiest bar is marked into the same
    // grid instead.
    if (ExtractChordPatternGrid(ChordGridKind::kBass, channel, 2 * w, grid, m).marked == 0) {
        const int own = FindBusiestBar(channel, *m.track, m.division, m.barCount);
        ExtractChordPatternGrid(ChordGridKind::kBass, channel, 2 * own, grid, m);
    }
    SetMix(style.mix[kPartBass], m, channel, w);
    ApplyPatternRepeatFlags(style, kGridBass, kGridSteps);
}

// The drum grid from bar w of the drum channels; later bars from the third
// on while a snare or a kick is missing.
void TakeDrums(MusicStyle& style, ExtractionMaterial& m, int w) {
    // Passing false keeps the drum part's brightness byte as the working style had it.
    SetMix(style.mix[kPartDrum], m, kDrumChannel, w, false);
    ApplyPatternRepeatFlags(style, kGridDrum, kGridSteps);
    GridPart& grid = style.customHarmony.grid[0][kGridDrum];
    // The second channel is read only when one was found and it differs from the fixed drum
    // channel, so no channel is marked twice per bar.
    const int other = FindDrumChannel(*m.track);
    DrumGridState state;
    // The lambda shares one state across bars, so the snare, kick and row assignments build up
    // over the search.
    const auto mark = [&](int bar) {
        ExtractDrumBarPattern(m, bar, grid, kDrumChannel, state);
        if (other >= 0 && other != kDrumChannel) ExtractDrumBarPattern(m, bar, grid, other, state);
    };
    mark(w);
    // Past the range the cut song holds no notes.
    for (int bar = kDrumSearchFirstBar, tries = 0;
         (!state.snare || !state.kick) && tries < kDrumSearchTries + w && bar < m.barCount;
         ++bar, ++tries)
        mark(bar);
}

void TakeMelody(MusicStyle& style, const ExtractionMaterial& m, const TuneStructure& s,
                const PartChannels& parts, int w) {
    MelodySettings& melody = style.melody[kPartMelody];
    const int c = parts.melody;
    if (c >= 0) SetMix(style.mix[kPartMelody], m, c, w);
    style.tempo = ReadTempoMeta(*m.track, style.tempo);
    // Without a melody channel all three counts are 0, giving syncopation 0 and note length 2 (0
    // >= 0).
    const long long veryShort = c >= 0 ? s.veryShortNotes[At(c)] : 0;
    const long long shortNotes = c >= 0 ? s.shortNotes[At(c)] : 0;
    const long long longNotes = c >= 0 ? s.longNotes[At(c)] : 0;
    // Example: 11 very short against 2 short notes is more than 10, giving note length 1 with
    // syncopation.
    if (veryShort > 5 * shortNotes) {
        melody.noteLength = 1;
        melody.syncopation = 1;
    } else {
        melody.syncopation = 0;
        // Example: 3 long and 13 short notes gives 12 < 13, so the length is 5.
        melody.noteLength = 4 * longNotes >= shortNotes ? 2 : 5;
    }
    melody.dissonance = 9;
    style.density[kPartMelody] = kMelodyDensity;
    style.subMelodyMethod = kSameAsMelody;
    style.octave[kPartObbligato] = 0;
    const MelodyIntervalTable table = LearnMelodyIntervals(c, *m.track);
    // The message is shown, but the clamped table is still copied into the style.
    if (table.outOfRange) ShowErrorMessage(kMelodyTableError);
    std::copy(table.interval.begin(), table.interval.end(), style.melodyTableInterval);
    std::copy(table.direction.begin(), table.direction.end(), style.melodyTableDirection);
    melody.algorithm = 6;
    style.octave[kPartHarmony] =
        parts.harmony >= 0 && IsChannelMeanPitchLow(parts.harmony, *m.track) ? -1 : 0;
}

// The song's analysis.
struct SongAnalysis {
    std::vector<ChordNameEntry> names;
    int cells = 0;
    int tonic = 0;
    ScaleString scale{};
};

SongAnalysis AnalyzeSong(const MidiF0Data& song, const TuneStructure& structure,
                         const TuneKeyInfo& key) {
    SongAnalysis a;
    a.names.assign(kMaxAnalysisCells, ChordNameEntry{});
    int cellLength = 0;
    a.cells = AnalyzeMidiChords(
        song, a.names, a.tonic, key.mode, key.keyFlag, a.scale, song.division, structure,
        [](int) { AdvanceProgressText(); }, [] { ResetProgressText(); }, cellLength);
    // The reported count is clamped to 0..kMaxAnalysisCells before the resize, so a negative or
    // oversized result cannot break the resize.
    a.cells = std::clamp(a.cells, 0, static_cast<int>(a.names.size()));
    a.names.resize(static_cast<std::size_t>(a.cells));
    return a;
}

// Everything after the load: the song read at the load, analysed, and
// the style built on a copy of the working style.
int ExtractLoaded(Composition& composition, const std::string& path) {
    std::unique_ptr<MidiF0Data> song;
    {
        // The buffer only proves the working room can be had, and it is freed when this block
        // ends, before the analysis. On null the working style is left unchanged.
        std::unique_ptr<std::uint8_t[]> buffer = BufferSource()(WorkBufferSize);
        if (!buffer) {
            ShowErrorMessage(kExtractionMemoryError);
            return 0;
        }
        // The song is the one read when the file was loaded for the channel
        // roles; the buffer stands for the extraction's working room.
        song = MaterialSong(composition.conversionMaterial, path);
        // A missing song returns 0 with no message.
        if (!song) return 0;
    }
    const TuneStructure& s = *composition.tuneStructure;
    const SongAnalysis a = AnalyzeSong(*song, s, composition.conversionMaterial.key);
    // The style is built on a copy, so every early return leaves the working style untouched; it
    // is replaced only by SetWorkingStyle once all parts are set.
    auto style = std::make_unique<MusicStyle>();
    GetWorkingStyle(*style);
    PartChannels parts;
    AssignInstruments(s, parts, *style);
    SetTuneSettings(*style, *song->Track(), song->division, a.names);
    ExtractionMaterial m =
        CutToRange(*song, a.names, composition.conversionMaterial.range, style->basicBeat == 3);
    // One bar w is shared by every part, and it is chosen by the Harmony channel even when that is
    // -1.
    const int w = FindBusiestBar(parts.harmony, *m.track, m.division, m.barCount);
    if (parts.harmony >= 0) TakeHarmony(*style, m, parts.harmony, w);
    if (parts.subHarmony >= 0)
        ExtractChordPatternGrid(ChordGridKind::kSubHarmony, parts.subHarmony, 2 * w,
                                style->customHarmony.grid[0][kGridSubHarmony], m);
    if (parts.bass >= 0) TakeBass(*style, m, parts.bass, w);
    if (parts.obbligato >= 0) SetMix(style->mix[kPartObbligato], m, parts.obbligato, w);
    if (parts.drums) TakeDrums(*style, m, w);
    TakeMelody(*style, m, s, parts, w);
    style->scale = ClassifyScale(a.scale, a.tonic);
    // This is the only place the extraction writes the working style.
    SetWorkingStyle(*style);
    return 1;
}

}  // namespace

ExtractionBufferSource SetExtractionBufferSource(ExtractionBufferSource source) {
    ExtractionBufferSource previous = BufferSource();
    // A null source reinstalls the heap. The returned previous source lets a caller restore it
    // later.
    BufferSource() = source ? source : HeapBuffer;
    return previous;
}

int ExtractStyleFromMidi(Composition& composition, const std::string& path,
                         platform::ui::Window* owner) {
    // Another material's structure stays its owner's.
    if (composition.tuneStructure) {
        // The held structure belongs to another material, so it is neither replaced nor released
        // here.
        ShowErrorMessage(kTuneStructureHeld);
        return 0;
    }
    composition.tuneStructure = std::make_unique<TuneStructure>();
    // Release's destructor resets the structure on every return from here on, including a failed
    // load, so the structure is always none afterwards.
    struct Release {
        Composition& held;
        ~Release() { held.tuneStructure.reset(); }
    } release{composition};
    if (!LoadMidiMaterial(composition, path, 0, owner)) return 0;
    // ExtractLoaded runs while the structure is still held, since it reads
    // composition.tuneStructure.
    return ExtractLoaded(composition, path);
}
