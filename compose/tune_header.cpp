/*
 * Writes the header track of a composed tune and builds the chord names shown in it.
 * BuildHeaderEvents first writes the seed text, the sound-module reset, the master volume, the
 * metre, the key and the tempo. It then walks the chord list and carries a running delta: the
 * lead-in at the start, and each chord's length after that. When chord names are wanted, it writes
 * key signatures at the key-change chords, then display texts and markers. The names come from
 * ChordCodeToName, with AppendOnBass and OnBassOffset adding the bass note. BuildHeaderTrack wraps
 * these events in a new padded track.
 */
#include "compose/tune_header.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "compose/chord_progression.h"
#include "compose/chord_record.h"
#include "compose/compose_info.h"
#include "compose/composer_state.h"
#include "compose/composition.h"
#include "compose/melody_stages.h"
#include "core/output_formats.h"
#include "core/settings.h"
#include "core/shell_services.h"
#include "core/utilities.h"
#include "style/style_table.h"

std::string ChordCodeToName(const char code[4]) {
    const char first = code[0];
    if (first == 'N') return "N/C";
    std::string name;
    const bool natural = first >= 'A' && first <= 'G';
    if (natural) {
        name += first;
    } else {
        // A letter outside A..G is taken as a flat: it is upper-cased if lower-case and followed
        // by "b", so 'e' gives "Eb".
        name += static_cast<char>(first >= 'a' && first <= 'z' ? first - 'a' + 'A' : first);
        name += 'b';
    }
    const bool minor = code[1] == 'm';
    if (minor) name += 'm';
    name += ' ';
    if (code[2] == 'd') {
        // "dim" takes the place of the blank and the "m"; without an "m" it
        // only takes the blank's, so the root stays whole.
        if (!minor && natural) ShowErrorMessage(kDiminishChordError);
        // So "Cmd" gives "Cdim " and "ed" gives "Ebdim ".
        name.pop_back();
        if (minor) name.pop_back();
        name += "dim ";
    } else if (code[2] == 'A') {
        // "aug" takes only the blank's place, so a minor code with 'A' gives "Cmaug ".
        name.pop_back();
        name += "aug ";
    }
    // The seventh follows the blank or the quality, as in "C 7" or "Cdim 7".
    if (code[3] == 's') name += "7";
    if (code[3] == 'S') name += "M7";
    return name;
}

void AppendOnBass(std::string& name, int pitch) {
    static const char* const kNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                           "F#", "G",  "G#", "A",  "A#", "B"};
    const int r = pitch % 12;
    // The remainder is negative only for a negative pitch, because % keeps the sign.
    if (r < 0) return;
    name += "on";
    name += kNames[r];
}

int OnBassOffset(const char text[2]) {
    // Both characters must be digits: "07" gives 7, "7 " gives 0.
    if (text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return 0;
    return (text[0] - '0') * 10 + (text[1] - '0');
}

namespace {

// The display texts go to the XG or GS sound module.
void AppendDisplayText(ComposeTrackData& track, SoundModule module, int delta,
                       const std::string& text) {
    if (module == SoundModule::Xg)
        track.AppendXgDisplayText(delta, text);
    else if (module == SoundModule::Gs)
        track.AppendGsDisplayText(delta, text);
}

bool DisplayTextsWritten(SoundModule module) {
    return AppSettings.SoundGenerator != 0 &&
           (module == SoundModule::Xg || module == SoundModule::Gs);
}

}  // namespace

void BuildHeaderEvents(const Composition& composition, ComposeTrackData& track) {
    const MusicStyle& style = composition.style;
    char seed[32];
    const int n = std::snprintf(seed, sizeof seed, "random_seed %d", RandomSeedValue());
    // The text is written with its terminating zero, n + 1 bytes.
    track.AppendMetaEvent(0, meta_type::kText, reinterpret_cast<const std::uint8_t*>(seed), n + 1);
    const SoundModule module = FormatOf(composition.composer.outputType).module;
    if (module == SoundModule::Xg)
        track.AppendXgSystemOn();
    else if (module == SoundModule::Gs)
        track.AppendGsReset();
    else
        track.AppendGmSystemOn();
    track.InsertMasterVolume(127, 0);
    // 3/4 passes 2 and 7/8 passes 3 as the second argument. Every other metre is written as 4/4.
    switch (style.timeSignature) {
        case kMetre34:
            track.AppendTimeSignature(3, 2);
            break;
        case kMetre78:
            track.AppendTimeSignature(7, 3);
            break;
        default:
            track.AppendTimeSignature(4, 2);
            break;
    }
    const int key = std::clamp(style.keyOffset, 0, 11);
    const int minor = style.key == 2 ? 1 : 0;
    track.AppendKeySignature(0, key, minor);
    track.AppendTempo(style.tempo);
    const bool names = AppSettings.WriteChords != 0;
    // The "N/C" marker at tick 0 names the lead-in before the first chord.
    if (AppSettings.StartAt2ndBar && names) {
        if (DisplayTextsWritten(module)) AppendDisplayText(track, module, 0, OutputFileName.Get());
        track.AppendMarker(0, "N/C");
    }

    // The key changes written where the melody was transposed: each names
    // the key the chords are in from there on, in the tune's mode.
    int changeAt[2] = {-1, -1};
    int changeKey[2] = {key, key};
    // With key 2 and shifts 5 and 3, the keys are 7 and then 10. With no first change point, the
    // second key uses only shift[1], giving 5.
    if (style.transpose == 1) {
        for (int point = 0; point < 2; ++point)
            if (composition.keyChanges.blocks[point] != -1 &&
                composition.keyChanges.mark[point] != 0)
                changeAt[point] = composition.keyChanges.chordIndex[point];
        changeKey[0] = (key + composition.keyChanges.shift[0]) % 12;
        changeKey[1] =
            (key + composition.keyChanges.shift[0] + composition.keyChanges.shift[1]) % 12;
        if (changeAt[0] < 0) changeKey[1] = (key + composition.keyChanges.shift[1]) % 12;
    }

    // The first chord's events land after the lead-in. After that, each chord's length becomes the
    // delta of the next one.
    long long delta = GetLeadInTicks(style);
    long long time = 0;
    std::set<long long> markerTimes;
    bool duplicateShown = false;
    const int chords = std::clamp<int>(composition.info.chordCount, 0, kMaxChords);
    for (int c = 0; c < chords; ++c) {
        const ChordRecord* chord = composition.info.chords[c];
        if (!chord) continue;
        if (names) {
            for (int point = 0; point < 2; ++point) {
                if (c != changeAt[point]) continue;
                // Zeroing delta after an event puts the following events of this chord at the same
                // tick.
                track.AppendKeySignature(static_cast<int>(delta),
                                         std::clamp(changeKey[point], 0, 11), minor);
                time += delta;
                delta = 0;
            }
            std::string name = ChordCodeToName(chord->code.text);
            const int offset = OnBassOffset(chord->onChordText);
            // Root 62 with offset 5 gives 2 + 5 = 7, so the name ends in "onG".
            if (offset != 0) AppendOnBass(name, chord->root % 12 + offset);
            if (DisplayTextsWritten(module)) {
                AppendDisplayText(track, module, static_cast<int>(delta), name);
                time += delta;
                delta = 0;
            }
            track.AppendMarker(static_cast<int>(delta), name);
            time += delta;
            // Two markers at one absolute time, such as after a zero-length chord, show the error
            // only once.
            if (!markerTimes.insert(time).second && !duplicateShown) {
                ShowErrorMessage(kDisplayDataError);
                duplicateShown = true;
            }
        } else {
            time += delta;
        }
        delta = chord->length;
    }
}

void BuildHeaderTrack(const Composition& composition, std::vector<ComposeTrackData*>& tracks,
                      int& count) {
    // count rises by one with each track appended to tracks.
    auto* track = new ComposeTrackData(note_mode::kLength, static_cast<int>(WorkBufferSize));
    BuildHeaderEvents(composition, *track);
    PadTrackEnd(*track);
    tracks.push_back(track);
    ++count;
}
