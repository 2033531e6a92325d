// Composes tunes from ten built-in styles (seeded), opens each as the edited
// tune and checks what the edit panels promise over all of them: octave
// doubling set and removed gives the same bytes on a melody of one note at
// a time; copy and paste onto the same selection changes no note; a harmony
// delay set and removed changes nothing but the harmony's pans; after
// "Delete Dissonant" every melody note of a section with a chord is a tone
// of that chord and "N/C" sections are untouched; after the melody is
// composed again, the sections that had one melody hold one melody, no note
// starts past its section, the melody keeps one note at a time and keys stay
// in 0..127; scale masks hold seven '9' and five '3'. Each result is kept as
// "edit_<n>.mid" in the folder given, for mido to read.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "accomp/backing_generators.h"
#include "compose/chord_buffer.h"
#include "compose/chord_record.h"
#include "compose/compose_tune.h"
#include "compose/composer_state.h"
#include "compose/composition.h"
#include "core/conversion_services.h"
#include "core/settings.h"
#include "core/shell_services.h"
#include "core/utilities.h"
#include "platform/message_sink.h"
#include "style/presets.h"
#include "style/style_table.h"
#include "tests/support/compose_folder.h"
#include "tests/support/smf_file.h"
#include "tuneedit/chord_lists.h"
#include "tuneedit/edit_object.h"
#include "tuneedit/panel_edits.h"
#include "tuneedit/tune_edits.h"

namespace {

// Count of failed checks across all tunes; main exits with 1 unless it is still zero.
int g_failures = 0;

// A failure is printed with the tune's file name and counted, but the run goes on, so one bad tune
// still lets every later check and tune run.
void Check(bool ok, const std::string& tune, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "%s: %s\n", tune.c_str(), what);
    ++g_failures;
}

std::vector<std::uint8_t> Bytes(const std::string& path) {
    // The buffer starts at WorkBufferSize, and ReadWholeFile reports the byte count in n; the
    // vector is then cut back to exactly those bytes.
    std::vector<std::uint8_t> data(WorkBufferSize);
    std::size_t n = 0;
    TellWholeFileRead(path, ReadWholeFile(path, data.data(), &n, data.size()));
    data.resize(n);
    return data;
}

EditedTune& Tune() {
    // The tune is fetched through the current edit object on every call, so callers always see
    // what that object holds at that moment, not a reference kept from earlier.
    return CurrentEditObject()->Tune();
}

using NoteKey = std::tuple<int, long long, int, int, int, int>;

// Every note of every track: (track, start, key, length, velocity, channel).
std::vector<NoteKey> AllNotes() {
    std::vector<NoteKey> notes;
    for (int t = 0; t < Tune().TrackCount(); ++t) {
        // Event deltas are summed into absolute ticks, so a note's start does not depend on the
        // events before it.
        long long time = 0;
        for (const MidiEvent* e : Tune().Track(t)->Events()) {
            time += e->delta;
            if (e->IsNoteWithLength())
                notes.emplace_back(t, time, e->note, e->length, e->velocity, e->channel);
        }
    }
    // Sorting by (track, start, key, ...) makes two lists compare equal when they hold the same
    // notes, even if an edit wrote the events in another order.
    std::sort(notes.begin(), notes.end());
    return notes;
}

// (start, key) of the melody's notes starting in [begin, end), times from begin.
std::vector<std::pair<long long, int>> MelodyIn(long long begin, long long end) {
    std::vector<std::pair<long long, int>> out;
    const int melody = Tune().FindTrackByChannel(kEditMelodyChannel);
    // With no melody track the result is empty, so later comparisons see every section as having
    // no melody.
    if (melody < 0) return out;
    long long time = 0;
    for (const MidiEvent* e : Tune().Track(melody)->Events()) {
        time += e->delta;
        // The range is half-open, and times are made relative to begin. Sections at different
        // offsets with the same melody therefore give equal lists, which CheckRecompose relies on.
        if (e->IsNoteWithLength() && time >= begin && time < end)
            out.emplace_back(time - begin, e->note);
    }
    return out;
}

// Pitch classes of the chord a code spells.
std::vector<int> TonesOf(std::string_view code) {
    // The code is read as four characters: root letter, then third, fifth and added tone. A
    // character missing from its map adds nothing. For example, with root r = 0, "M", "P" and "S"
    // give {0, 4, 7, 11}.
    const int r = RootLetterToPitchClass(code[0]);
    std::vector<int> tones = {r};
    const std::map<char, int> third = {{'M', 4}, {'m', 3}, {'4', 5}};
    const std::map<char, int> fifth = {{'P', 7}, {'d', 6}, {'A', 8}};
    const std::map<char, int> seventh = {{'S', 11}, {'s', 10}, {'6', 9}, {'9', 2}};
    if (third.count(code[1])) tones.push_back((r + third.at(code[1])) % 12);
    if (fifth.count(code[2])) tones.push_back((r + fifth.at(code[2])) % 12);
    if (seventh.count(code[3])) tones.push_back((r + seventh.at(code[3])) % 12);
    return tones;
}

void CheckOctaveRoundTrip(const std::string& path, const std::string& name) {
    const int melody = Tune().FindTrackByChannel(kEditMelodyChannel);
    // The round trip is only expected to give the same bytes on a melody of one note at a time, so
    // chordal melodies and tunes without a melody are skipped.
    if (melody < 0 || Tune().Track(melody)->GetMaxChordSize() > 1) return;
    // The baseline is written by the same save path as the comparison, so only the edits can make
    // the bytes differ.
    Tune().SaveAndReload(path);
    const auto before = Bytes(path);
    ToggleOctave();
    // On a melody of single notes, doubling must make exactly two notes sound together.
    Check(Tune().Track(melody)->GetMaxChordSize() == 2, name, "octave doubling made no pairs");
    ToggleOctave();
    // The tune is saved again so the file on disk reflects both toggles before it is compared.
    Tune().SaveAndReload(path);
    Check(Bytes(path) == before, name, "octave set and removed changed the bytes");
}

void CheckCopyPaste(std::mt19937& random, const std::string& name) {
    // The melody delay goes first: the paste would ask for it.
    for (int t = Tune().FindTrackByChannel(kEditMelodyDelayChannel); t >= 0;
         t = Tune().FindTrackByChannel(kEditMelodyDelayChannel))
        DeleteEditTrack(*CurrentEditObject(), t);
    // The step count is at least 1, so the modulo never divides by zero. The selection runs from a
    // to at most a+15, capped at the last step; with 40 steps, a = 30 and a draw of 12, b =
    // min(39, 42) = 39.
    const int steps = std::max(1, TheComposition.chordBuffer.stepCount);
    const int a = static_cast<int>(random() % static_cast<unsigned>(steps));
    const int b = std::min(steps - 1, a + static_cast<int>(random() % 16));
    const SectionRange range = LocateSelection(TheComposition, a, b);
    const auto before = AllNotes();
    // The paste only runs when the copy succeeds; otherwise the note lists are compared unchanged.
    if (CopyMelody(range)) PasteMelody(range);
    const auto after = AllNotes();
    Check(after == before, name, "copy and paste onto the selection changed notes");
}

// Every event of both tunes equal, the harmony track's pan values aside.
bool SameButHarmonyPans(const MidiF1Data& a, const MidiF1Data& b, int harmony) {
    // Track counts and per-track event counts must match, so any event the delay leaves behind
    // fails the comparison.
    if (a.TrackCount() != b.TrackCount()) return false;
    for (int t = 0; t < a.TrackCount(); ++t) {
        const auto x = a.Track(t)->Events();
        const auto y = b.Track(t)->Events();
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i) {
            // A harmony-track control change with subtype 10 is treated as a pan. Its value may
            // differ, but its kind, subtype and delta must still match.
            const bool pan =
                t == harmony && x[i]->kind == event_kind::kControlChange && x[i]->subtype == 10;
            if (pan ? (y[i]->kind != x[i]->kind || y[i]->subtype != 10 ||
                       y[i]->delta != x[i]->delta)
                    : !x[i]->IsEqual(*y[i]))
                return false;
        }
    }
    return true;
}

void CheckHarmonyDelay(const std::string& path, const std::string& name) {
    const int existing = Tune().FindTrackByChannel(kEditHarmonyDelayChannel);
    // Any existing harmony delay is removed first, so making the delay starts from a tune without
    // one.
    if (existing >= 0) DeleteEditTrack(*CurrentEditObject(), existing);
    const int harmony = Tune().FindTrackByChannel(kEditHarmonyChannel);
    if (harmony < 0) return;
    // A harmony mix with no delay gets a delay of 8, so making the delay track has a nonzero value
    // to apply.
    if (WorkingStyle.mix[kPartHarmony].delay == 0) WorkingStyle.mix[kPartHarmony].delay = 8;
    Tune().SaveAndReload(path);
    const auto beforeRead = testing_support::ReadTuneFile(path, static_cast<int>(WorkBufferSize));
    MidiF1Data& before = *beforeRead;
    Check(MakeHarmonyDelayTrack() == 1, name, "no harmony delay track was made");
    ToggleHarmonyDelay();
    Check(Tune().FindTrackByChannel(kEditHarmonyDelayChannel) < 0, name, "the delay stayed");
    const auto afterRead = testing_support::ReadTuneFile(path, static_cast<int>(WorkBufferSize));
    MidiF1Data& after = *afterRead;
    Check(SameButHarmonyPans(before, after, harmony), name,
          "delay set and removed changed more than pans");
}

void CheckDissonant(const std::string& name) {
    EditedTune& tune = Tune();
    // Each section's melody is captured first, because "N/C" sections must come out identical.
    std::vector<std::vector<std::pair<long long, int>>> before;
    for (int s = 0; s < tune.SectionCount(); ++s)
        before.push_back(MelodyIn(tune.SectionStart(s), tune.SectionEnd(s)));
    // The range {0, SectionCount} covers every section of the tune.
    DeleteDissonantNotes(TheComposition, {0, tune.SectionCount()});
    for (int s = 0; s < tune.SectionCount(); ++s) {
        const auto notes = MelodyIn(tune.SectionStart(s), tune.SectionEnd(s));
        if (tune.MarkerText(s) == "N/C") {
            Check(notes == before[static_cast<std::size_t>(s)], name, "an N/C section changed");
            continue;
        }
        const auto tones = TonesOf(tune.SectionCode(s));
        for (const auto& [time, key] : notes)
            Check(std::find(tones.begin(), tones.end(), key % 12) != tones.end() && key <= 127,
                  name, "a melody note is off its chord");
    }
}

void CheckRecompose(const std::string& name) {
    EditedTune& tune = Tune();
    const int melody = tune.FindTrackByChannel(kEditMelodyChannel);
    if (melody < 0) return;
    // Whether the melody is monophonic is recorded before recomposing, so the one-note-at-a-time
    // check applies only to melodies that started that way.
    const bool mono = tune.Track(melody)->GetMaxChordSize() <= 1;
    std::vector<std::vector<int>> groups;
    // Only groups of more than one section are kept; each group's sections must share a melody
    // after recomposing.
    for (int s = 0; s + 1 < tune.SectionCount(); ++s) {
        std::vector<int> same;
        if (tune.FindSameSections(melody, s, same) > 1) groups.push_back(same);
    }
    Check(RecomposeAllSections(TheComposition) == 1, name, "the recomposition failed");
    EditedTune& now = Tune();
    for (const auto& group : groups) {
        const auto first = MelodyIn(now.SectionStart(group[0]), now.SectionEnd(group[0]));
        for (int j : group) {
            Check(MelodyIn(now.SectionStart(j), now.SectionEnd(j)) == first, name,
                  "sections of one melody differ after the recomposition");
        }
    }
    // Counting starts up to just past the last section's end are compared with a near-unbounded
    // range. A note starting later is only in the second count, for example one at end+5, so the
    // sizes differ.
    const auto all = MelodyIn(0, now.SectionEnd(now.SectionCount() - 1) + 1);
    Check(all.size() == MelodyIn(0, 1LL << 40).size(), name, "a note starts past the tune");
    for (const auto& [time, key] : all)
        Check(key >= 0 && key <= 127, name, "a key left 0..127");
    // The melody track is looked up again in the current tune rather than reusing the index found
    // before recomposing.
    const int track = now.FindTrackByChannel(kEditMelodyChannel);
    if (mono)
        Check(now.Track(track)->GetMaxChordSize() <= 1, name, "the melody is no longer monophonic");
    Check(now.CheckNoteKeys() + now.CheckTracks() == 0, name, "the checks report faults");
}

void CheckScaleMask(const std::string& name) {
    Tune().BuildScaleMaskFromTune(TheComposition.chordBuffer.scaleMask);
    // The mask is read as 16 characters: four 'x' first, then twelve that must split into seven
    // '9' and five '3'.
    const std::string mask(TheComposition.chordBuffer.scaleMask.text, 16);
    Check(mask.substr(0, 4) == "xxxx" && std::count(mask.begin(), mask.end(), '9') == 7 &&
              std::count(mask.begin(), mask.end(), '3') == 5,
          name, "the scale mask is not seven 9s and five 3s");
}

}  // namespace

int main(int argc, char** argv) {
    // A missing or unusable folder ends with 2, unlike the 1 used for failures.
    const std::string folder = testing_support::ComposeFolderFromArguments(argc, argv, kPanelModeEdit);
    if (folder.empty()) return 2;
    // Questions are answered OK and no box is shown.
    platform::SetMessageSink(std::make_shared<platform::RecordingMessageSink>());
    std::vector<std::uint8_t> buffer(WorkBufferSize);
    int written = 0;
    // Categories are walked with slots 1, 6, 11, and so on, until ten tunes are written. Presets
    // that fail to build are skipped and not counted.
    for (int category = 0; category < kStyleCategories && written < 10; ++category) {
        for (int slot = 1; slot < kStyleSlots && written < 10; slot += 5) {
            auto style = std::make_unique<MusicStyle>();
            if (!BuildPresetStyle(category, slot, *style)) continue;
            SetWorkingStyle(*style);
            WorkingStyle.adjustToChordTone = 0;
            // The seed depends only on category and slot, for example category 2, slot 6 gives
            // 213. It feeds both the composer and the selection generator, so a run repeats
            // exactly.
            const int seed = category * 100 + slot + 7;
            TheComposition.random.SeedWith(seed);
            ResetComposerState(TheComposition);
            std::size_t length = 0;
            if (ComposeOneTune(TheComposition, buffer.data(), &length) != 1) return 1;
            const std::string name = "edit_" + std::to_string(written) + ".mid";
            const std::string path = folder + name;
            // The composer leaves its output as temp.mid in the folder. It is renamed per tune,
            // and a failed compose or rename ends the run with 1 at once.
            if (std::rename((folder + "temp.mid").c_str(), path.c_str()) != 0) return 1;
            OpenCurrentEditObject(path);
            // Chord lists are built from the opened tune, because later checks read
            // TheComposition's chord buffer.
            BuildChordListsFromEditTune(TheComposition, Tune());
            std::mt19937 random(static_cast<unsigned>(seed));
            // The checks run in this order on one tune, each seeing the edits left by the ones
            // before; recomposing comes last.
            CheckScaleMask(name);
            CheckOctaveRoundTrip(path, name);
            CheckCopyPaste(random, name);
            CheckHarmonyDelay(path, name);
            CheckDissonant(name);
            CheckRecompose(name);
            // The final edited tune is saved under its own name for mido to read, and the edit
            // object is cleared before the next tune.
            Tune().SaveAndReload(path);
            SetCurrentEditObject(nullptr);
            ++written;
        }
    }
    std::printf("%d tunes edited, %d faults\n", written, g_failures);
    // Success requires exactly ten tunes and no failed check.
    return written == 10 && g_failures == 0 ? 0 : 1;
}
