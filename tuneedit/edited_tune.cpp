// The edited tune: its section table, chord-name reading, channel queries,
// single edits, consistency checks and the write-and-read-back.
#include "tuneedit/edited_tune.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

#include "compose/compose_track.h"

namespace {

// A character of the text, 0 past its end (the marker slots are zero-filled).
char At(std::string_view text, std::size_t i) {
    // Slots are read through this, so reading one past the text gives '\0' instead of running off
    // the end; the parser below relies on that at every position it peeks.
    return i < text.size() ? text[i] : '\0';
}

// The text up to its first "on" after the root: the bass note of a slash
// chord written "CmonG" does not change the chord's code.
std::string_view WithoutBass(std::string_view text) {
    // The search starts at 1 so the root letter can never begin the match. "CmonG" cuts at 2 to
    // "Cm"; "C onE" cuts to "C " and the loop trims it to "C", always keeping at least the root.
    const std::size_t on = text.find("on", 1);
    if (on == std::string_view::npos) return text;
    std::string_view head = text.substr(0, on);
    while (head.size() > 1 && head.back() == ' ')
        head.remove_suffix(1);
    return head;
}

// The seventh letter at position x, after at most one blank; 0 when the
// text holds an extension that is not one.
char SeventhLetter(std::string_view text, std::size_t x) {
    // Traces: "C" with x=2 meets '\0' and gives 'd'; "C7" with x=1 gives 's'; "CM7" with x=1 gives
    // 'S'; "Caug 7" with x=4 skips the blank and reads '7' at 5, giving 's'.
    if (At(text, x) == ' ') ++x;
    const char c = At(text, x);
    if (c == '\0') return 'd';
    if (c == 'M') return 'S';
    if (c == '7') return 's';
    // A text whose second letter is 'o' gives 'd' whatever stands at x.
    if (At(text, 1) == 'o') return 'd';
    if (c == '(') return 's';
    // Any other letter at x refuses the name, and ParseChordName then leaves the code slot
    // untouched.
    return '\0';
}

bool IsNote(const MidiEvent* e) {
    return e && e->IsNoteWithLength();
}

// Of the markers standing at one tick only the last is kept: the ones
// before it mark chords of no length, and the section table of a tune with
// two markers at one point is refused with a box when it is opened.
void KeepLastMarkerAtEachTick(MidiF1TrackData& head) {
    long long tick = 0;
    long long previousTick = -1;
    MidiEvent* previous = nullptr;
    bool cleared = false;
    for (MidiEvent* e : head.Events()) {
        tick += e->delta;
        // Non-marker events still add their delta above, so tick stays the absolute time of every
        // marker.
        if (!e->IsMeta(meta_type::kMarker)) continue;
        if (previous && previousTick == tick) {
            // Markers at ticks 0, 0 and 96: the first is cleared when the second is met, and the
            // second stays because the next marker is at 96.
            previous->Clear();
            cleared = true;
        }
        previous = e;
        previousTick = tick;
    }
    // Removal waits until the walk is over so the event list is not changed while it is being
    // iterated.
    if (cleared) head.RemoveClearedEvents();
}

}  // namespace

char SharpRootToFlatLetter(std::string_view text) {
    // A lowercase root letter is how a flat root is coded (see the 'b' case in
    // ParseChordNameText), so a sharp becomes the flat of the next letter: "A#" gives 'b', just as
    // "Bb" does. "B#" and any text without '#' second give 'C'.
    if (At(text, 1) != '#') return 'C';
    switch (At(text, 0)) {
        case 'A': return 'b';
        case 'C': return 'd';
        case 'D': return 'e';
        case 'E': return 'F';
        case 'F': return 'g';
        case 'G': return 'a';
        default: return 'C';
    }
}

bool ParseChordNameText(std::string_view full, char code[4]) {
    // The text is cut at its first NUL first, since marker slots are zero-padded; find gives npos
    // when there is none and the whole text is kept.
    const std::string_view text = WithoutBass(full.substr(0, full.find('\0')));
    code[0] = At(text, 0);
    std::size_t q = 1;
    if (At(text, 1) == 'b') {
        // "Bb7": the root becomes 'b', q=2, and the rest is read from "7", giving "bMPs".
        code[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(code[0])));
        q = 2;
    } else if (At(text, 1) == '#') {
        // "F#m": the root is 'g', and with q=2 the 'm' branch gives "gmPd".
        code[0] = SharpRootToFlatLetter(text);
        q = 2;
    }
    std::size_t x = q + 1;
    // rest is empty when the name is only a root and accidental, so the starts_with tests below
    // all fail safely.
    const std::string_view rest = q < text.size() ? text.substr(q) : std::string_view{};
    if (At(text, q) == 'm') {
        code[1] = 'm';
        code[2] = 'P';
    } else if (rest.starts_with("dim")) {
        code[1] = 'm';
        code[2] = 'd';
        // "Cdim" gives x=4, which is past the end, so the code is "Cmdd".
        x = q + 3;
    } else if (rest.starts_with("aug")) {
        code[1] = 'M';
        code[2] = 'A';
        x = q + 3;
    } else if (At(text, q) == '/') {
        code[1] = 'o';
        code[2] = 'C';
        x = q + 4;
    } else {
        code[1] = 'M';
        code[2] = 'P';
        // A seventh written right after the root ("C7", "CM7") is read there.
        if (At(text, q) == '(' || rest.starts_with("7") || rest.starts_with("M7")) x = q;
    }
    code[3] = SeventhLetter(text, x);
    return code[3] != '\0';
}

EditedTune::EditedTune(int length, const std::uint8_t* image)
    : MidiF1Data(image, length, static_cast<int>(WorkBufferSize)) {
    Prepare();
}

EditedTune::EditedTune(SmfReading& reading)
    : MidiF1Data(reading, static_cast<int>(WorkBufferSize)) {
    Prepare();
}

void EditedTune::Prepare() {
    if (TrackCount() == 0) return;
    // A file already at 96 ticks per quarter is not rescaled.
    if (division != kEditDivision) ChangeResolution(kEditDivision);
    // A note the file holds stays in the tune even when its note-off falls
    // on the tick of its note-on: it gets the shortest length there is, as
    // the resolution change gives the notes it shrinks to nothing.
    for (int t = 0; t < TrackCount(); ++t) {
        // A zero length also comes from the rescale, e.g. a 1-tick note at 480 ticks per quarter
        // becomes 96/480 of a tick. Raising it to 1 keeps CheckTracks from counting it as a fault.
        for (MidiEvent* e : Track(t)->Events())
            if (e->IsNoteWithLength() && e->length == 0) e->length = 1;
    }
    BuildSectionTable();
}

int EditedTune::SectionStart(int i) const {
    // i may equal sectionCount_: that slot holds the rounded tune end. Any other out-of-range
    // index gives 0, not a fault.
    return i >= 0 && i <= sectionCount_ ? sectionStarts_[static_cast<std::size_t>(i)] : 0;
}

std::string_view EditedTune::MarkerText(int i) const {
    if (i < 0 || i >= kSectionSlots) return {};
    const SectionText& t = markerTexts_[static_cast<std::size_t>(i)];
    // The length is bounded at 15 for texts and 4 for codes, so a slot with no terminating NUL (a
    // full 4-letter code) is still read correctly.
    return {t.data(), strnlen(t.data(), kTextSize - 1)};
}

std::string_view EditedTune::SectionCode(int i) const {
    if (i < 0 || i >= kSectionSlots) return {};
    const SectionText& t = sectionCodes_[static_cast<std::size_t>(i)];
    return {t.data(), strnlen(t.data(), 4)};
}

void EditedTune::SetSectionText(int i, std::string_view text) {
    // There is no range check here. Callers keep i below kSectionSlots: BuildSectionTable stops
    // counting at kMaxSections, and AppendSection checks the count first.
    SectionText& slot = markerTexts_[static_cast<std::size_t>(i)];
    // The slot is zero-filled before the copy, so a shorter new text leaves no tail of the old
    // one, and byte 15 always stays '\0'.
    slot.fill('\0');
    const std::size_t n = std::min<std::size_t>(text.size(), kTextSize - 1);
    std::copy_n(text.data(), n, slot.data());
}

void EditedTune::SetSectionCode(int i, std::string_view code) {
    if (i < 0 || i >= kSectionSlots) return;
    SectionText& slot = sectionCodes_[static_cast<std::size_t>(i)];
    slot.fill('\0');
    std::copy_n(code.data(), std::min<std::size_t>(code.size(), 4), slot.data());
}

int EditedTune::ParseChordName(int i) {
    if (i < 0 || i >= kSectionSlots) return 0;
    char code[4];
    // The code is written only on success, so a refused name leaves the old code in place.
    if (!ParseChordNameText(MarkerText(i), code)) return 0;
    SetSectionCode(i, std::string_view(code, 4));
    return 1;
}

int EditedTune::BuildSectionTable() {
    sectionCount_ = 0;
    // Emptied first, so a tune with no tracks still reads as zero sections ending at 0.
    sectionStarts_[0] = 0;
    if (TrackCount() == 0) return 0;
    long long tick = 0;
    bool full = false;
    for (const MidiEvent* e : Track(0)->Events()) {
        tick += e->delta;
        // Once the table is full, later markers are skipped but their deltas are still summed, so
        // the end computed below stays correct.
        if (full || !e->IsMeta(meta_type::kMarker)) continue;
        sectionStarts_[static_cast<std::size_t>(sectionCount_)] = static_cast<int>(tick);
        SetSectionText(sectionCount_, e->DataText());
        if (!ParseChordName(sectionCount_)) {
            sectionCount_ = 0;
            // One bad name discards every marker of track 0, not just the failing one, and returns
            // 0 with an empty table.
            Track(0)->DeleteMarkers(0, std::numeric_limits<long long>::max());
            sectionStarts_[0] = 0;
            return 0;
        }
        // The box is shown once, when the 511th section is stored; full then keeps it from showing
        // again.
        if (++sectionCount_ >= kMaxSections) {
            ShowErrorMessage(kTooManyChordsError);
            full = true;
        }
    }
    long long end = 0;
    for (int t = 0; t < TrackCount(); ++t)
        end = std::max(end, Track(t)->GetEndTime());
    // The end is rounded up to a multiple of 48: an end of 1000 gives (1047/48)*48 = 1008. An end
    // already on 48 is kept.
    end = (end + kEditEndRounding - 1) / kEditEndRounding * kEditEndRounding;
    sectionStarts_[static_cast<std::size_t>(sectionCount_)] = static_cast<int>(end);
    for (int i = 1; i < sectionCount_; ++i) {
        if (sectionStarts_[static_cast<std::size_t>(i)] ==
            sectionStarts_[static_cast<std::size_t>(i - 1)]) {
            // Only adjacent starts are compared, and the box appears once. The table is still kept
            // and 1 is returned.
            ShowErrorMessage(kMarkersAtSamePointError);
            break;
        }
    }
    return 1;
}

int EditedTune::AppendSection(std::string_view text, std::string_view code, int end) {
    if (sectionCount_ >= kMaxSections) return 0;
    const int i = sectionCount_;
    SetSectionText(i, text);
    SetSectionCode(i, code);
    // Only the end is stored. The new section's start is slot i, which must already hold the
    // previous end (the tune end BuildSectionTable wrote, or the last appended end).
    sectionStarts_[static_cast<std::size_t>(i + 1)] = end;
    ++sectionCount_;
    return 1;
}

int EditedTune::ChannelOfTrack(int track) const {
    const MidiF1TrackData* t = Track(track);
    if (!t) return -1;
    int channel = -1;
    for (const MidiEvent* e : t->Events()) {
        // Controller 7 is volume. The channel returned is that of the last such event or note, and
        // -1 is returned when the track has neither or does not exist.
        if (IsNote(e) || (e->kind == event_kind::kControlChange && e->subtype == 7))
            channel = e->channel;
    }
    return channel;
}

int EditedTune::FindTrackByChannel(int channel) const {
    // The search starts at 1 so the conductor track is never taken; the first matching track wins.
    for (int t = 1; t < TrackCount(); ++t) {
        if (ChannelOfTrack(t) == channel) return t;
    }
    return -1;
}

int EditedTune::FindDelayTrack(int channel) const {
    for (int t = 1; t < TrackCount(); ++t) {
        if (ChannelOfTrack(t) == channel && IsDelayTrack(*Track(t), channel)) return t;
    }
    return -1;
}

bool EditedTune::HasDelayTrack(int channel) const {
    const int track = FindDelayTrack(channel);
    if (track < 0) return false;
    // A delay track found on the channel counts only when it holds notes of that channel.
    for (const MidiEvent* e : Track(track)->Events())
        if (e->IsNoteWithLength() && e->channel == channel) return true;
    return false;
}

short EditedTune::GetChannelProgram(int channel) const {
    static constexpr std::uint8_t kPartSysEx[6] = {0xF0, 0x08, 0x43, 0x10, 0x4C, 0x08};
    // 256 marks "no program change found".
    short program = 256;
    for (int t = 0; t < TrackCount(); ++t) {
        for (const MidiEvent* e : Track(t)->Events()) {
            if (e->kind == event_kind::kProgramChange && e->channel == channel) {
                program = static_cast<short>(e->value);
                // The break ends only this track's walk. A later track can overwrite the program,
                // and events after it in this track are not checked for bank select or system
                // exclusive.
                break;
            }
            if (e->kind == event_kind::kControlChange && e->channel == channel &&
                e->subtype == 0 && e->value != 0)
                return -1;
            if (e->IsSysEx() && e->DataLength() >= 7 &&
                std::memcmp(e->GetData(), kPartSysEx, 6) == 0 && e->GetData()[6] == channel)
                return -1;
        }
    }
    return program;
}

void EditedTune::SetChannelVolume(int channel, int value) {
    for (int t = 0; t < TrackCount(); ++t) {
        for (MidiEvent* e : Track(t)->Events()) {
            if (e->kind != event_kind::kControlChange || e->channel != channel || e->subtype != 7)
                continue;
            e->value = value;
            // Both the parsed value and the raw byte (status, controller, value) are changed, so
            // the written file agrees with what the editor reads.
            if (e->DataLength() >= 3) e->SetDataByte(2, static_cast<std::uint8_t>(value));
        }
    }
}

void EditedTune::SetChannelProgram(int channel, int program) {
    for (int t = 0; t < TrackCount(); ++t) {
        for (MidiEvent* e : Track(t)->Events()) {
            if (e->kind != event_kind::kProgramChange || e->channel != channel) continue;
            e->value = program;
            // The raw program byte sits at index 1, after the status byte.
            if (e->DataLength() >= 2) e->SetDataByte(1, static_cast<std::uint8_t>(program));
        }
    }
}

int EditedTune::AddTrack() {
    // -1 when the track limit is reached or no track could be made.
    if (TrackCount() >= kMaxTracks) return -1;
    MidiF1TrackData* t = AddEmptyTrack(static_cast<int>(WorkBufferSize));
    if (!t) return -1;
    t->SetNoteMode(note_mode::kLength);
    // Each new track gets its end-of-track at once, so CheckTracks finds exactly one.
    t->AppendEndOfTrack();
    return TrackCount() - 1;
}

int EditedTune::SetMarkerText(std::string_view text, int n) {
    if (TrackCount() == 0) return 0;
    int seen = 0;
    for (MidiEvent* e : Track(0)->Events()) {
        if (!e->IsMeta(meta_type::kMarker)) continue;
        // n counts from 0 over the markers only. The section table is not rebuilt, so MarkerText
        // keeps the old text until BuildSectionTable runs.
        if (seen++ != n) continue;
        e->SetData(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<int>(text.size()));
        return 1;
    }
    return 0;
}

int EditedTune::CheckNoteKeys() const {
    int faults = 0;
    for (int t = 0; t < TrackCount(); ++t) {
        for (const MidiEvent* e : Track(t)->Events()) {
            if (IsNote(e) && (e->note < 0 || e->note > 127)) {
                ShowErrorMessage(kTuneCheckError);
                ++faults;
            }
        }
    }
    return faults;
}

int EditedTune::CheckTracks() const {
    int faults = 0;
    for (int t = 0; t < TrackCount(); ++t) {
        int ends = 0;
        for (const MidiEvent* e : Track(t)->Events()) {
            if (IsNote(e) && e->length < 1) {
                ShowErrorMessage(kTuneCheckError);
                ++faults;
            }
            if (e->IsEndOfTrack()) ++ends;
        }
        // Both a missing and a doubled end-of-track are one fault each; each note of length below
        // 1 is another.
        if (ends != 1) {
            ShowErrorMessage(kTuneCheckError);
            ++faults;
        }
    }
    return faults;
}

int EditedTune::SaveAndReload(const std::string& path) {
    // Markers sharing a tick are thinned before writing, so the reread section table has no
    // zero-length sections.
    if (TrackCount() > 0) KeepLastMarkerAtEachTick(*Track(0));
    // The file form writes and reads back in one step; a failed write has
    // shown its box and leaves the old file as it was.
    return SaveFile(path) ? 1 : 0;
}
