/*
 * Cleans, adds and removes the notes of a note-with-length track and adds pedal and ornament
 * events to it. AddNoteEvent passes every note through SanitizeNote, so keys out of range become
 * rests (key and velocity 0), and RemoveRestNotes can drop them later. AddPassingNotes works only
 * in length mode. It walks a snapshot of the track's notes and inserts ornament copies through
 * MergeNewEvents, finding each note's index again after every insertion.
 */
#include "compose/compose_track.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/utilities.h"
#include "style/style_table.h"

namespace {

// The MIDI controller number of the sustain (damper) pedal.
constexpr int kSustainPedal = 64;
// Notes longer than this may get an ornament.
constexpr int kOrnamentLength = 66;
// Notes longer than this may get a passing note before the next note.
constexpr int kPassingLength = 96;
// Middle-length notes are split here.
constexpr int kSplitAt = 72;
// The length of the short copy that follows a split note; it becomes 96 when the next note starts
// more than 95 ticks after the copy.
constexpr int kSplitCopy = 24;

// True when RandomInRange(1, n) draws 1; the calls below use n = 2 and n = 4.
bool IsChance(int n) {
    return RandomInRange(1, n) == 1;
}

}  // namespace

void ComposeTrackData::SanitizeNote(int& note, int& velocity, int& length) {
    // For example, key 10 at velocity 90 becomes a rest, and so does key 130 at velocity 64;
    // velocity 200 becomes 127; key 5 at velocity 0 is left as key 5.
    if (length < 0) length = 0;
    velocity = std::clamp(velocity, 0, 127);
    if (note >= 128 || (note < 13 && velocity != 0)) {
        note = 0;
        velocity = 0;
    }
}

MidiEvent* ComposeTrackData::AddNoteEvent(int channel, int delta, int note, int velocity,
                                          int length) {
    SanitizeNote(note, velocity, length);
    // A rest always gets length 1. For example, key 140 with length 50 is stored as key 0,
    // velocity 0, length 1.
    if (note == 0 && velocity == 0) length = 1;
    return AddNote(channel, delta, note, velocity, length);
}

void ComposeTrackData::RemoveRestNotes() {
    for (int i = 0; i < eventCount_; ++i) {
        MidiEvent* e = Event(i);
        // A note counts as a rest when either its key or its velocity is 0. Events are only marked
        // here and removed together afterwards, so the indexes stay valid during the loop.
        if (e->IsNoteWithLength() && (e->note == 0 || e->velocity == 0)) e->Clear();
    }
    RemoveClearedEvents();
}

MidiEvent* ComposeTrackData::AddSustainPedal(int channel, int delta, int value) {
    // AddControlChange takes no delta, so the delta is set on the returned event; a null result is
    // returned unchanged.
    MidiEvent* e = AddControlChange(channel, kSustainPedal, value);
    if (e) e->delta = delta;
    return e;
}

void ComposeTrackData::AddPassingNotes(const MusicStyle& style) {
    // Ornaments read note lengths, which exist only in length mode; in any other mode the track is
    // left as it is.
    if (noteMode_ != note_mode::kLength) {
        ShowError(m1tk::kInternal);
        return;
    }
    // Only the notes already there get ornaments, never the ones added.
    std::vector<MidiEvent*> notes;
    for (int i = 0; i < eventCount_; ++i) {
        if (Event(i)->IsNoteWithLength()) notes.push_back(Event(i));
    }
    // Merging inserts events, so each note's index is looked up again rather than kept from the
    // snapshot.
    auto indexOf = [this](const MidiEvent* e) {
        for (int i = 0; i < eventCount_; ++i) {
            if (Event(i) == e) return i;
        }
        return -1;
    };
    auto nextNoteAfter = [this](int index) {
        for (int j = index + 1; j < eventCount_; ++j) {
            if (Event(j)->IsNoteWithLength()) return j;
        }
        return -1;
    };
    std::vector<NewEvent> added;
    for (MidiEvent* note : notes) {
        // Only notes longer than 66 ticks are considered, and of those only the ones that pass
        // IsChance(4).
        if (note->length <= kOrnamentLength || !IsChance(4)) continue;
        const int i = indexOf(note);
        const long long start = TimeOf(i);
        if (note->length > kPassingLength) {
            int j = nextNoteAfter(i);
            if (j < 0) continue;
            MidiEvent* next = Event(j);
            // A passing note fills only a whole-tone step. For example, keys 60 then 62 give a
            // passing key of 61.
            if (std::abs(next->note - note->note) != 2) continue;
            // The lead c is 32 when the style's basic beat is 3. Otherwise it is 48 for notes of
            // 134 ticks or more; below that it is 48 when IsChance(4) holds and 24 otherwise.
            int c = 48;
            if (style.basicBeat == 3) {
                c = 32;
            } else if (note->length < 134) {
                c = IsChance(4) ? 48 : 24;
            }
            // It starts c ticks before the next note, but not before the
            // long note.
            long long nextTime = TimeOf(j);
            // Example: long note at 0, next note at 192, c = 48. The passing note starts at 144
            // and lasts 48 ticks. If the next note starts where the long note does, at equals
            // nextTime and nothing is added.
            long long at = std::max(start, nextTime - c);
            if (at >= nextTime) continue;
            auto passing = std::make_unique<MidiEvent>(*note);
            passing->note = (note->note + next->note) / 2;
            passing->length = static_cast<int>(nextTime - at);
            added.push_back({at, j, std::move(passing)});
            MergeNewEvents(added);
            continue;
        }
        // 67..96 ticks: the note is cut and a short copy follows it.
        note->length = kSplitAt;
        auto copy = std::make_unique<MidiEvent>(*note);
        copy->length = kSplitCopy;
        const long long copyTime = start + kSplitAt;
        // j skips the notes that start at or before the copy, so the copy is compared with the
        // first note after it. before is the event index the copy is placed in front of.
        int j = nextNoteAfter(i);
        while (j >= 0 && TimeOf(j) <= copyTime)
            j = nextNoteAfter(j);
        int before = i + 1;
        while (before < eventCount_ && TimeOf(before) <= copyTime)
            ++before;
        if (j >= 0) {
            const MidiEvent* next = Event(j);
            // A next note a whole tone away gives the copy the key in between. A next note on the
            // same key (not a rest) lowers the copy a semitone when IsChance(2) holds.
            if (std::abs(next->note - copy->note) == 2) {
                copy->note = (next->note + copy->note) / 2;
            } else if (next->note == copy->note && next->note != 0 && IsChance(2)) {
                copy->note -= 1;
            }
            // Example: copy at 72, next note at 192. The gap of 120 is over 95, so the copy lasts
            // 96.
            if (TimeOf(j) - copyTime > 95) copy->length = 96;
        }
        added.push_back({copyTime, before, std::move(copy)});
        MergeNewEvents(added);
    }
}
