/*
 * Keeps each event as a separately allocated NoteEvent, reached through a pointer array that grows
 * on demand. Every append path goes through Append, which grows the array and enforces the
 * 16384-event cap. Clear deletes the events but keeps the array, so a cleared list reuses its
 * slots. The transpose methods walk from an index to the end, moving notes and chord roots one
 * semitone. The array helpers create, empty and delete the per-block lists.
 */
#include "compose/note_list.h"

#include <algorithm>
#include <cstring>

#include "compose/chord_record.h"
#include "style/style_table.h"

NoteEvent* NoteList::Append() {
    if (count_ >= kNoteListCapacity) return nullptr;
    // The slots grow as the list does, up to its capacity: most lists hold
    // a few hundred events.
    const std::size_t slots = slots_.capacity() / sizeof(NoteEvent*);
    if (static_cast<std::size_t>(count_) >= slots) {
        constexpr std::size_t kFirstSlots = 64;
        // Growth doubles from 64 (64, 128, 256, …) and stops at 16384; the old pointers are copied
        // over and the zeroed tail stays null.
        const std::size_t grown = std::min<std::size_t>(
            kNoteListCapacity, std::max(kFirstSlots, 2 * slots));
        MemoryBlock bigger = AllocZeroed(sizeof(NoteEvent*) * grown);
        if (!bigger) return nullptr;
        if (slots_) std::memcpy(bigger.data(), slots_.data(), slots_.capacity());
        slots_ = std::move(bigger);
    }
    // Reported when slot 16383, the last one, is taken; the event is still stored, and only later
    // appends return nullptr.
    if (count_ == kNoteListCapacity - 1) ShowErrorMessage(kNoMoreNotes);
    auto* event = new NoteEvent();
    Slots()[count_++] = event;
    return event;
}

NoteEvent* NoteList::AppendNote(int length, int pitch) {
    NoteEvent* e = Append();
    if (e) {
        e->length = length;
        e->value = pitch;
        e->kind = note_kind::kNote;
    }
    return e;
}

int NoteList::AppendLabel(int length, const char label[4]) {
    NoteEvent* e = Append();
    if (!e) return 0;
    e->length = length;
    e->kind = note_kind::kLabel;
    std::memcpy(e->label, label, sizeof e->label);
    return 1;
}

NoteEvent* NoteList::AppendValue(int length, int value) {
    NoteEvent* e = Append();
    if (e) {
        e->length = length;
        e->value = value;
        e->kind = note_kind::kValue;
    }
    return e;
}

NoteEvent* NoteList::AppendChord(const ChordRecord* chord) {
    NoteEvent* e = Append();
    if (e) {
        e->kind = note_kind::kChord;
        // With no record the chord keeps length 0 and zeroed code and number text.
        if (chord) {
            e->length = chord->length;
            std::memcpy(e->chordCode, chord->code.text, sizeof e->chordCode);
            std::memcpy(e->numberText, chord->onChordText, sizeof e->numberText);
        }
    }
    return e;
}

NoteEvent* NoteList::AppendCopy(const NoteEvent& event) {
    NoteEvent* e = Append();
    if (e) *e = event;
    return e;
}

void NoteList::AppendList(const NoteList& other) {
    // The count is taken first so that a list appended to itself doubles
    // once instead of chasing its own end.
    int n = other.count_;
    for (int i = 0; i < n && count_ < kNoteListCapacity; ++i)
        AppendCopy(*other.Slots()[i]);
}

void NoteList::CopyFrom(const NoteList& other) {
    if (&other == this) return;
    Clear();
    AppendList(other);
}

void NoteList::Clear() {
    NoteEvent** slots = Slots();
    for (int i = 0; i < count_; ++i) {
        delete slots[i];
        slots[i] = nullptr;
    }
    count_ = 0;
}

int NoteList::CountNotesInWindow(int from, int to) const {
    // The start time is summed in 64 bits so long lists of large lengths cannot overflow. With
    // three 96-tick notes, the window [96, 192) counts only the second.
    std::int64_t time = 0;
    int notes = 0;
    for (int i = 0; i < count_; ++i) {
        const NoteEvent* e = Slots()[i];
        if (e->kind == note_kind::kNote && e->value > 0 && time >= from && time < to) ++notes;
        time += e->length;
    }
    return notes;
}

void NoteList::TransposeUpFrom(const MusicStyle& style, int index) {
    if (style.transpose == 0) return;
    const std::int64_t upper = style.melody[kPartMelody].upperLimit;
    for (int i = index < 0 ? 0 : index; i < count_; ++i) {
        NoteEvent* e = Slots()[i];
        if (e->kind == note_kind::kNote && e->value > 0) {
            int p = e->value;
            // The top key wraps down to the key an octave below its upper
            // neighbour, so 126 reaches 127 and 127 becomes 116.
            p = p + 1 > 127 ? p - 11 : p + 1;
            // This drops a pitch by one octave when it rises more than 12 above the upper limit.
            // With a limit of 84, a step to 97 gives 85. The p > 12 check keeps the result above
            // zero.
            if (p + 12 - upper > 24 && p > 12) p -= 12;
            e->value = p;
        } else if (e->kind == note_kind::kChord) {
            e->chordCode[0] = RootUpSemitone(e->chordCode[0]);
        }
    }
}

void NoteList::TransposeDownFrom(const MusicStyle& style, int index) {
    if (style.transpose == 0) return;
    const std::int64_t lower = style.melody[kPartMelody].lowerLimit;
    for (int i = index < 0 ? 0 : index; i < count_; ++i) {
        NoteEvent* e = Slots()[i];
        if (e->kind == note_kind::kNote && e->value > 0) {
            int p = e->value;
            // The lowest key wraps up like the top key wraps down, so a note
            // never turns into a rest.
            p = p - 1 < 1 ? p + 11 : p - 1;
            // This lifts a pitch by one octave when even that lift stays below the lower limit.
            // With a limit of 48, 35 becomes 47.
            if (p + 12 < lower && p + 12 <= 127) p += 12;
            e->value = p;
        } else if (e->kind == note_kind::kChord) {
            e->chordCode[0] = RootDownSemitone(e->chordCode[0]);
        }
    }
}

void AllocateNoteListArray(NoteListArray& lists) {
    for (NoteList*& list : lists)
        list = new NoteList();
}

void ClearNoteListArray(NoteListArray& lists) {
    // Null entries are skipped, and the lists keep their slot arrays for reuse.
    for (NoteList* list : lists)
        if (list) list->Clear();
}

void DeleteNoteListArray(NoteListArray& lists) {
    for (NoteList*& list : lists) {
        // Nulling each pointer lets a later delete or clear pass over the array without touching
        // freed lists.
        delete list;
        list = nullptr;
    }
}
