/*
 * Implements the chord walk declared in the header. ComposeChords cuts the composition's fixed
 * chord array to its clamped count. ForEachChord adds each chord's length to chordStart_. Note,
 * Bend and Pedal turn an offset into the chord into a delta from lastStart_, the time of the last
 * event written. The delta comes from Place or the same arithmetic, so lastStart_ never moves
 * backwards and the next chord's first delta still reaches its start.
 */
#include "accomp/chord_walk.h"

#include <algorithm>
#include <climits>

#include "compose/compose_info.h"
#include "compose/composition.h"

ChordList ComposeChords(const Composition& composition) {
    // chordCount is clamped to 0..kMaxChords, so a negative or oversized count can never make the
    // span reach past the chords array; a count of -3 gives an empty list.
    const int count = std::clamp<int>(composition.info.chordCount, 0, kMaxChords);
    return ChordList(composition.info.chords, static_cast<std::size_t>(count));
}

const NoteEvent* LabelAt(const NoteList& labels, int index) {
    if (index < 0 || index >= labels.Count()) return nullptr;
    return labels.Event(index);
}

int ChordToneOf(const ChordRecord& c, int role) {
    switch (role) {
        case kRoleRoot:
            return c.root;
        case kRoleThird:
            return c.third;
        case kRoleFifth:
            return c.fifth;
        case kRoleSeventh:
            return c.seventh;
    }
    // A role outside the four cases, such as kChordRoleCount, falls through to 0, the same value a
    // missing tone gives.
    return 0;
}

ChordWalk::ChordWalk(const MusicStyle& style, int channel, ComposeTrackData& track,
                     ChordList chords)
    : style_(style), channel_(channel), track_(track), chords_(chords) {}

const ChordRecord* ChordWalk::At(int i) const {
    if (i < 0 || i >= Count()) return nullptr;
    const ChordRecord* c = chords_[static_cast<std::size_t>(i)];
    // Null entries and zero-length chords read as absent, like the chords ForEachChord skips, so
    // Next or Previous can return null in mid-list.
    return c && c->length > 0 ? c : nullptr;
}

bool ChordWalk::Place(int offset, int length, int& delta) {
    if (length < 1 || offset < 0 || !chord_) return false;
    // Past the chord's length only the last chord may still write, so a figure cannot spill into
    // the next chord's time.
    if (offset >= chord_->length && !IsLast()) return false;
    const long long time = chordStart_ + offset;
    // A time before lastStart_ would need a negative delta, and a gap above INT_MAX cannot fit the
    // int delta; both drop the event and leave lastStart_ as it was. With lastStart_ 480,
    // chordStart_ 384 and offset 48, time 432 is refused.
    if (time < lastStart_ || time - lastStart_ > INT_MAX) return false;
    delta = static_cast<int>(time - lastStart_);
    lastStart_ = time;
    return true;
}

void ChordWalk::Note(int offset, int pitch, int velocity, int length) {
    int delta = 0;
    if (!Place(offset, length, delta)) return;
    track_.AddNoteEvent(channel_, delta, pitch, velocity, length);
}

void ChordWalk::Bend(BendKind kind, int offset, int pitch, int velocity, int length, int bendTime) {
    // The most the emitters use past the note's start: five bend steps for
    // a scoop, one for the others, 4 ticks for the grace note of a voice
    // that cannot bend.
    const long long used = std::max<long long>(
        kind == BendKind::kScoop ? 5LL * std::max(bendTime, 0) : std::max(bendTime, 0), 4);
    // Example: a scoop with bendTime 6 uses max(30, 4) = 30 ticks, so at offset 70 in a 96-tick
    // chord it would reach 100 > 96 and is written as the plain note instead.
    if (chord_ && !IsLast() && offset + used > chord_->length) {
        Note(offset, pitch, velocity, length);
        return;
    }
    int delta = 0;
    if (!Place(offset, length, delta)) return;
    int took = 0;
    switch (kind) {
        case BendKind::kFromAbove:
            took = AddNoteBendFromAbove(delta, pitch, velocity, length, bendTime, channel_, track_);
            break;
        case BendKind::kFromBelow:
            took = AddNoteBendFromBelow(delta, pitch, velocity, length, bendTime, channel_, track_);
            break;
        case BendKind::kScoop:
            took = AddNoteBendScoop(delta, pitch, velocity, length, bendTime, channel_, track_);
            break;
    }
    // The ticks the bend helper reports are added to lastStart_, keeping it at the time the
    // track's deltas have reached.
    lastStart_ += took;
}

void ChordWalk::Pedal(int offset, int value) {
    if (!chord_) return;
    // An offset before the last event written is pulled up to lastStart_, which gives delta 0
    // rather than a negative one.
    const long long time = std::max(chordStart_ + offset, lastStart_);
    if (time - lastStart_ > INT_MAX) return;
    track_.AddSustainPedal(channel_, static_cast<int>(time - lastStart_), value);
    lastStart_ = time;
}

char ChordWalk::BlockAt(int i) const {
    if (!labels_) return 0;
    const NoteEvent* e = LabelAt(*labels_, i);
    return e ? e->label[0] : 0;
}

int ChordWalk::RootWithoutBass() const {
    if (style_.voice[kPartBass] != kVoiceNotUsed || !chord_) return 0;
    // A root of 0 stays 0 instead of becoming -12.
    return chord_->root ? chord_->root - 12 : 0;
}
