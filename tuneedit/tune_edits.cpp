// Note queries and single edits of the edited tune, and the recomposition of
// one section's melody.
#include "tuneedit/tune_edits.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "compose/chord_buffer.h"
#include "compose/chord_record.h"
#include "compose/composition.h"
#include "compose/knowledge_base.h"
#include "compose/melody_pitch.h"
#include "compose/note_list.h"
#include "core/settings.h"
#include "core/shell_services.h"
#include "style/style_table.h"
#include "tuneedit/edit_object.h"
#include "tuneedit/edited_tune.h"

namespace {

// Tries of the melody writer before the last result is taken anyway.
constexpr int kMaxMelodyTries = 1000;
// Notes of a composed list below this pitch hold only time.
constexpr int kLowestComposedPitch = 13;
// Velocity of recomposed notes.
constexpr int kRecomposedVelocity = 64;

// Negative keys wrap as well: -1 gives ((-1 % 12) + 12) % 12 = 11, where a bare % would give -1.
int PitchClass(int key) {
    return ((key % 12) + 12) % 12;
}

// The key moved by octaves into 0..127, its pitch class kept.
int FoldKey(int key) {
    // Example: 130 becomes 118 and -5 becomes 7, and each step keeps the pitch class.
    while (key > 127)
        key -= 12;
    while (key < 0)
        key += 12;
    return key;
}

// The note field and the event's second data byte are kept alike. An event with fewer than two
// data bytes gets a new note-on status built from the low four bits of its channel, followed by
// the key.
void SetNoteKey(MidiEvent& e, int key) {
    e.note = key;
    if (e.DataLength() >= 2) {
        e.SetDataByte(1, static_cast<std::uint8_t>(key));
    } else {
        const std::uint8_t bytes[2] = {
            static_cast<std::uint8_t>(event_kind::kNoteOn | (e.channel & 0x0F)),
            static_cast<std::uint8_t>(key)};
        e.SetData(bytes, 2);
    }
}

// The pointers borrow from the owning vector and go stale once that vector is destroyed or
// changed.
std::vector<MidiEvent*> Pointers(const std::vector<std::unique_ptr<MidiEvent>>& events) {
    std::vector<MidiEvent*> p;
    for (const auto& e : events)
        p.push_back(e.get());
    return p;
}

}  // namespace

// ---- EditedTune: notes of one track ----

int EditedTune::LastNoteBefore(int track, long long tick) const {
    // Each delta is added before the test, so the loop stops at the first event at or past tick
    // and keeps the last note strictly before it. The result is 0 both without a track and when no
    // note comes before tick.
    const MidiF1TrackData* t = Track(track);
    if (!t) return 0;
    long long time = 0;
    int last = 0;
    for (int i = 0; i < t->EventCount(); ++i) {
        const MidiEvent* e = t->Event(i);
        time += e->delta;
        if (time >= tick) break;
        if (e->IsNoteWithLength()) last = i;
    }
    return last;
}

// Unlike LastNoteBefore, the test uses the ticks of the events before this one. The event reached
// when that sum meets tick is still taken if it is a note, and then the loop stops.
int EditedTune::NoteIndexAtOrBefore(int track, long long tick) const {
    const MidiF1TrackData* t = Track(track);
    if (!t) return 0;
    long long running = 0;
    int last = 0;
    for (int i = 0; i < t->EventCount(); ++i) {
        const MidiEvent* e = t->Event(i);
        const bool reached = running >= tick;
        if (e->IsNoteWithLength()) last = i;
        if (reached) break;
        running += e->delta;
    }
    return last;
}

// A nonzero delta starts a new point in time, and of the notes sharing one point only the first
// stays. Example: three notes with deltas 0, 0, 0 keep the first and clear the other two. All
// cleared events are removed in one pass at the end.
void EditedTune::KeepFirstNoteOfChords(int track) {
    MidiF1TrackData* t = Track(track);
    if (!t) return;
    bool noteAtPoint = false;
    for (MidiEvent* e : t->Events()) {
        if (e->delta != 0) noteAtPoint = false;
        if (!e->IsNoteWithLength()) continue;
        if (noteAtPoint) e->Clear();
        noteAtPoint = true;
    }
    t->RemoveClearedEvents();
}

// The chord is built over the whole span of end - start ticks. Notes starting in [start, end) are
// raised onto it, and other events are left alone.
void EditedTune::SnapSectionNotes(long long start, long long end, std::string_view code, int track,
                                  const MusicStyle& style, int fixedBassPitch) {
    MidiF1TrackData* t = Track(track);
    if (!t) return;
    const ChordRecord chord =
        ChordOfCode(style, code, static_cast<int>(end - start), fixedBassPitch);
    long long time = 0;
    for (MidiEvent* e : t->Events()) {
        time += e->delta;
        if (time >= end) break;
        if (time >= start && e->IsNoteWithLength())
            SetNoteKey(*e, SnapUpToChordTone(e->note, chord));
    }
}

// Track 0 is passed over, and every other track on the channel gets the section's chord. A section
// out of range does nothing.
void EditedTune::SnapChannelToChord(int section, int channel, const MusicStyle& style,
                                    int fixedBassPitch) {
    if (section < 0 || section >= SectionCount()) return;
    for (int t = 1; t < TrackCount(); ++t) {
        if (ChannelOfTrack(t) == channel)
            SnapSectionNotes(SectionStart(section), SectionEnd(section), SectionCode(section), t,
                             style, fixedBassPitch);
    }
}

namespace {

// The notes of a span with their deltas counted between notes: what makes a
// section's melody. Controls that earlier edits moved about do not count.
std::vector<std::unique_ptr<MidiEvent>> MelodyOfSpan(const MidiF1TrackData& track, long long begin,
                                                     long long end) {
    // Deltas of skipped events are carried into the next note. A control of delta 10 followed by a
    // note of delta 20 leaves that note at delta 30, so spans that differ only in controls compare
    // equal.
    std::vector<std::unique_ptr<MidiEvent>> notes;
    int carry = 0;
    for (auto& e : CopyTrackSpan(track, begin, end)) {
        carry += e->delta;
        if (!e->IsNoteWithLength()) continue;
        e->delta = carry;
        carry = 0;
        notes.push_back(std::move(e));
    }
    return notes;
}

}  // namespace

// A candidate needs the same chord code and the same length before its notes are compared. The
// section itself always matches, so a valid section on an existing track yields at least 1.
int EditedTune::FindSameSections(int track, int section, std::vector<int>& out) const {
    out.clear();
    const MidiF1TrackData* t = Track(track);
    if (!t || section < 0 || section >= SectionCount()) return 0;
    const auto own = MelodyOfSpan(*t, SectionStart(section), SectionEnd(section));
    const auto ownList = Pointers(own);
    const int length = SectionEnd(section) - SectionStart(section);
    for (int j = 0; j < SectionCount(); ++j) {
        if (SectionCode(j) != SectionCode(section) || SectionEnd(j) - SectionStart(j) != length)
            continue;
        const auto other = MelodyOfSpan(*t, SectionStart(j), SectionEnd(j));
        if (SameEventLists(ownList, Pointers(other))) out.push_back(j);
    }
    return static_cast<int>(out.size());
}

// Note starts are counted per pitch class over all non-drum tracks. After ranking, the seven most
// used classes are marked '9' and the other five '3' at text positions 4 to 15, behind four
// leading 'x' characters.
void EditedTune::BuildScaleMaskFromTune(ScaleString& mask) const {
    struct Count {
        int notes;
        int pitchClass;
    };
    std::array<Count, 12> counts{};
    for (int pc = 0; pc < 12; ++pc)
        counts[static_cast<std::size_t>(pc)] = {0, pc};
    for (int t = 0; t < TrackCount(); ++t) {
        if (ChannelOfTrack(t) == kEditDrumChannel) continue;
        for (const MidiEvent* e : Track(t)->Events())
            if (e->IsNoteWithLength())
                ++counts[static_cast<std::size_t>(PitchClass(e->note))].notes;
    }
    // Ranked by exchange, the most used first; ties keep the lower class.
    for (std::size_t i = 0; i < 11; ++i)
        for (std::size_t j = i + 1; j < 12; ++j)
            if (counts[j].notes > counts[i].notes) std::swap(counts[i], counts[j]);
    std::memcpy(mask.text, "xxxx", 4);
    for (std::size_t rank = 0; rank < 12; ++rank)
        mask.text[4 + counts[rank].pitchClass] = rank < 7 ? '9' : '3';
}

// ---- Free edits ----

// Copies of the track's events starting in [begin, end), deltas relative to
// begin.
std::vector<std::unique_ptr<MidiEvent>> CopyTrackSpan(const MidiF1TrackData& track, long long begin,
                                                      long long end) {
    // The buffer has one slot beyond the event count. The n pointers filled are taken into
    // unique_ptrs, so the copies are freed with the returned vector.
    std::vector<MidiEvent*> raw(static_cast<std::size_t>(track.EventCount()) + 1, nullptr);
    const int n = track.CopyEvents(begin, end, raw);
    std::vector<std::unique_ptr<MidiEvent>> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(raw[static_cast<std::size_t>(i)]);
    return out;
}

// A chord size of two or more means notes start together. The box is shown here, so callers only
// need to return.
int RejectPolyphonicTrack(const MidiF1TrackData& track) {
    if (track.GetMaxChordSize() < 2) return 0;
    ShowErrorMessage(kPolyphonicMelodyError);
    return 1;
}

// A null entry on either side counts as a difference.
int SameEventLists(std::span<MidiEvent* const> a, std::span<MidiEvent* const> b) {
    if (a.size() != b.size()) return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!a[i] || !b[i] || !a[i]->IsEqual(*b[i])) return 0;
    return 1;
}

// An index out of range changes nothing. Otherwise the file is written and read back at once.
void DeleteEditTrack(EditObject& edit, int track) {
    if (track < 0 || track >= edit.Tune().TrackCount()) return;
    edit.Tune().DeleteTrack(track);
    edit.Tune().SaveAndReload(edit.Path());
}

// Example: 60 gains a 72, while 120 gains a 108 because 132 would pass 127.
void AddOctaveNotes(MidiF1TrackData& track) {
    for (int i = 0; i < track.EventCount(); ++i) {
        const MidiEvent* e = track.Event(i);
        if (!e->IsNoteWithLength()) continue;
        auto copy = std::make_unique<MidiEvent>(e);
        copy->delta = 0;
        SetNoteKey(*copy, e->note + 12 > 127 ? e->note - 12 : e->note + 12);
        // The copy goes right behind its note and is passed over.
        if (track.InsertEvent(i, 1, copy.get()) >= 0) {
            // Ownership leaves the unique_ptr only when the insert succeeds; after a failed insert
            // the copy is freed with it.
            copy.release();
            ++i;
        }
    }
}

// The length is clamped to 0..65535 and stored as two bytes, so 480 gives high 1 and low 224. Only
// the first four characters of the code are copied, and the rest of the text is zeroed.
ChordRecord ChordOfCode(const MusicStyle& style, std::string_view code, int length,
                        int fixedBassPitch) {
    HarmonyStructureEntry entry{};
    const int held = std::clamp(length, 0, 0xFFFF);
    entry.lengthHigh = static_cast<std::uint8_t>(held >> 8);
    entry.lengthLow = static_cast<std::uint8_t>(held & 0xFF);
    std::memset(entry.chord.text, 0, sizeof entry.chord.text);
    std::memcpy(entry.chord.text, code.data(), std::min<std::size_t>(code.size(), 4));
    return ChordRecord(style, entry, nullptr, fixedBassPitch);
}

// A root of 0 means there is no chord. Example with root C, third E and fifth G: C sharp (61)
// rises to 62, then 63, and stops at E (64).
int SnapUpToChordTone(int key, const ChordRecord& chord) {
    if (chord.root == 0) return key;
    const int root = PitchClass(chord.root);
    auto isTone = [&](int k) {
        for (int tone : {chord.third, chord.fifth, chord.seventh})
            if (tone != 0 && PitchClass(tone) == PitchClass(k)) return true;
        return false;
    };
    // Twelve raises reach the root whatever the key.
    for (int raised = 0; raised < 12; ++raised) {
        if (PitchClass(key) == root || isTone(key)) break;
        ++key;
    }
    return FoldKey(key);
}

// Each event's delta is the length of the previous list note, so the first event starts at start.
// Entries that are not notes are skipped along with their time. Example over 480 ticks with three
// notes of 240: events land at 0 and 240, the third would start at 480, so the loop stops and
// returns 480. Sounding lengths are 80 percent, so 240 gives 192, and keys go up an octave before
// folding.
long long BuildRhythmEvents(std::vector<std::unique_ptr<MidiEvent>>& out, int channel,
                            long long start, long long end, const NoteList& notes) {
    out.clear();
    const long long span = end - start;
    long long total = 0;
    long long previous = 0;
    for (int i = 0; i < notes.Count(); ++i) {
        const NoteEvent* n = notes.Event(i);
        if (n->kind != note_kind::kNote) continue;
        if (total + previous >= span) {
            total = span;
            break;
        }
        auto e = std::make_unique<MidiEvent>(static_cast<int>(previous));
        total += previous;
        e->channel = channel;
        if (n->value >= kLowestComposedPitch) {
            e->kind = event_kind::kNote;
            SetNoteKey(*e, FoldKey(n->value + 12));
            e->length = std::max(1, 8 * n->length / 10);
            e->velocity = kRecomposedVelocity;
        } else {
            e->kind = event_kind::kCleared;
        }
        out.push_back(std::move(e));
        previous = std::max(n->length, 0);
    }
    return total;
}

namespace {

// The composed melody of one chord; after too many failed tries the last
// try's notes stand.
void ComposeSectionMelody(Composition& composition, std::string_view code, int length,
                          NoteList& out) {
    // The melody writer fills a list holding one chord that spans the section. The style's melody
    // table is reset before the first try. Each try writes into out, and after 1000 failures a
    // warning is shown and the last try's notes stand.
    NoteList chords;
    const ChordRecord chord =
        ChordOfCode(composition.style, code, length, composition.fixedBassPitch);
    chords.AppendChord(&chord);
    ResetMelodyTable(WorkingStyle);
    int tries = 0;
    while (GenerateMelodyPart(composition.style, composition.composer, kPartMelody, chords, out,
                              composition.fixedBassPitch) != 1) {
        if (++tries > kMaxMelodyTries) {
            ShowErrorMessage(kInfiniteLoopError);
            break;
        }
    }
}

}  // namespace

int RecomposeMelodySection(Composition& composition, EditedTune& tune, int section) {
    // The scale mask is rebuilt from the whole tune first, so composing uses the pitch classes the
    // tune already holds.
    tune.BuildScaleMaskFromTune(composition.chordBuffer.scaleMask);
    const int melody = tune.FindTrackByChannel(kEditMelodyChannel);
    if (melody < 0) {
        ShowErrorMessage(kNoMelodyTrackError);
        return 0;
    }
    std::vector<int> same;
    // The matching sections, the section itself among them, are gathered before any note changes,
    // while every copy of the old melody still compares equal.
    tune.FindSameSections(melody, section, same);
    if (PanelMode.load() == kPanelModeCompose && WorkingStyle.chordGenerationMethod == 8)
        LoadChordBufferFromStyle(composition);
    if (!LoadKnowledgeBase(composition.style)) return 0;
    // A section past the limit only draws a warning, and the next check decides whether to go on.
    if (section > EditedTune::kMaxSections) ShowErrorMessage(kChordsTooManyError);
    // The last section is refused, as are sections out of range.
    if (section < 0 || section + 1 >= tune.SectionCount()) return 0;
    const int length = tune.SectionEnd(section) - tune.SectionStart(section);
    if (length <= 0) {
        ShowErrorMessage(kInvalidChordLengthError);
        return 0;
    }
    NoteList notes;
    ComposeSectionMelody(composition, tune.SectionCode(section), length, notes);
    MidiF1TrackData* track = tune.Track(melody);
    // Each matching section loses its notes but keeps its controls, then receives the same
    // composed notes timed from its own start.
    for (int j : same) {
        const long long begin = tune.SectionStart(j);
        const long long end = tune.SectionEnd(j);
        track->ClearRangeKeepControls(begin, end);
        std::vector<std::unique_ptr<MidiEvent>> events;
        BuildRhythmEvents(events, kEditMelodyChannel, begin, end, notes);
        std::vector<MidiEvent*> list;
        for (auto& e : events)
            list.push_back(e.release());
        // The count leaves out the trailing null that ends the list passed to the insert call.
        const int count = static_cast<int>(list.size());
        list.push_back(nullptr);
        track->InsertEventsAtTime(begin, count, list.data());
        // Rests came in as cleared events so the timing of the following notes held, and removing
        // them now leaves only the notes.
        track->RemoveClearedEvents();
    }
    return 1;
}
