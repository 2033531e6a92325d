// The slot passes of the ringtone model that the conversion drivers run.
#include <algorithm>

#include "convert/mobile_data.h"
#include "convert/mobile_track_data.h"
#include "core/reporters.h"
#include "midi/f0_data.h"

// Each Resolve method passes one of these questions to ResolveDuplicates. It is shown at most once
// per call: the first time a slot holds a differing value of that subtype while no answer is
// known.
const char* const kAskDeletePrograms =
    "More than 2 program changes are set for 1 voice. Delete them?";
const char* const kAskDeleteVolumes = "More than 2 volumes are set for 1 voice. Delete them?";
const char* const kAskDeleteTempos = "More than 2 tempo are set . Delete them?";

namespace {

// Clears every event the test picks, then closes the gaps.
template <typename Test>
void ClearEvents(MobileChanelData& slot, Test test) {
    bool any = false;
    for (int k = 0; k < slot.Count(); ++k) {
        MusicEvent* e = slot.Event(k);
        if (!test(*e)) continue;
        e->kind = mobile_kind::kCleared;
        any = true;
    }
    if (any) slot.RemoveClearedEvents();
}

}  // namespace

int MobileData::GetMeasureTicks() const {
    return MeasureTicks(timeSignature, division);
}

// The longest slot decides the length; with no slots the result is 0.
int MobileData::GetLengthInMeasures() const {
    int ticks = GetMeasureTicks();
    int most = 0;
    for (const auto& slot : slots_)
        most = std::max(most, slot->GetLengthInMeasures(ticks));
    return most;
}

// Slots are sorted by event count, highest first. stable_sort keeps slots with equal counts in
// their current order, so an earlier pass still breaks the ties.
void MobileData::SortSlotsByEventCount() {
    std::stable_sort(slots_.begin(), slots_.end(),
                     [](const auto& a, const auto& b) { return a->Count() > b->Count(); });
}

// Drum slots move to the front, and both groups keep their relative order.
void MobileData::MoveDrumSlotsFirst() {
    std::stable_partition(slots_.begin(), slots_.end(), [](const auto& s) {
        return s->kind == MobileChanelData::kKindDrum;
    });
}

void MobileData::MoveRhythmSlotsFirst() {
    // Each pass puts its note in front of the ones before: 42, 35, 38.
    for (int note : {38, 35, 42}) {
        // A slot matches only when it is a drum slot whose program control equals the note. Every
        // other slot, including drums with other programs, keeps its order behind the matches.
        std::stable_partition(slots_.begin(), slots_.end(), [note](const auto& s) {
            return s->kind == MobileChanelData::kKindDrum &&
                   s->GetControlValue(mobile_code::kProgram) == note;
        });
    }
}

// A melodic slot goes to the back when an earlier melodic slot already has its program; the first
// holder of each program stays. Example: programs 4, 7, 4, 9 become 4, 7, 9, 4. Negative programs
// are neither recorded nor moved.
void MobileData::MoveRepeatedProgramsLast() {
    std::vector<int> seen;
    std::vector<const MobileChanelData*> repeated;
    for (const auto& s : slots_) {
        if (s->kind != MobileChanelData::kKindMelodic) continue;
        int program = s->GetControlValue(mobile_code::kProgram);
        if (program < 0) continue;
        if (std::find(seen.begin(), seen.end(), program) != seen.end()) {
            repeated.push_back(s.get());
        } else {
            seen.push_back(program);
        }
    }
    // Pointers identify the repeated slots, because the partition moves the unique_ptrs
    // themselves.
    std::stable_partition(slots_.begin(), slots_.end(), [&](const auto& s) {
        return std::find(repeated.begin(), repeated.end(), s.get()) == repeated.end();
    });
}

void MobileData::MoveChannelSlotFirst(int tuneChannel) {
    // A negative channel means none, and nothing moves.
    if (tuneChannel < 0) return;
    auto busiest = slots_.end();
    // The strict > keeps the earliest slot among those with equal counts.
    for (auto it = slots_.begin(); it != slots_.end(); ++it)
        if ((*it)->tuneChannel == tuneChannel &&
            (busiest == slots_.end() || (*it)->Count() > (*busiest)->Count()))
            busiest = it;
    // rotate brings that one slot to the front and shifts the slots before it back by one; the
    // slots after it are not touched.
    if (busiest != slots_.end()) std::rotate(slots_.begin(), busiest, busiest + 1);
}

void MobileData::RemovePitchBends() {
    // Disabled slots lose their pitch bends too.
    for (auto& slot : slots_)
        ClearEvents(*slot, [](const MusicEvent& e) { return IsMobileControl(e, mobile_code::kPitchBend); });
}

// Tempo controls survive only in the first enabled slot. Every slot after it, enabled or not,
// loses them, and disabled slots before it are left as they are. With no enabled slot nothing
// changes.
void MobileData::KeepTempoInFirstSlot() {
    auto first = std::find_if(slots_.begin(), slots_.end(), [](const auto& s) { return s->enabled; });
    if (first == slots_.end()) return;
    for (auto it = first + 1; it != slots_.end(); ++it)
        ClearEvents(**it, [](const MusicEvent& e) { return IsMobileControl(e, mobile_code::kTempo); });
}

// A note that starts before the last kept note ends is cleared, so each note is measured against
// kept notes only. Example: a note at 0 of length 100, then one at 50 (cleared), then one at 100
// (kept, since 100 < 100 fails).
void MobileData::MakeSlotsMonophonic() {
    for (auto& slot : slots_) {
        long long time = 0;
        long long soundsUntil = 0;
        bool any = false;
        for (int k = 0; k < slot->Count(); ++k) {
            MusicEvent* e = slot->Event(k);
            // Every event's delta advances the time, controls and freshly cleared notes included,
            // because removal waits until the walk ends.
            time += e->delta;
            if (e->kind != mobile_kind::kNote) continue;
            if (time < soundsUntil) {
                e->kind = mobile_kind::kCleared;
                any = true;
                continue;
            }
            // A negative length counts as 0.
            soundsUntil = time + std::max(e->length, 0);
        }
        if (any) slot->RemoveClearedEvents();
    }
}

// Slot order decides which n slots stay enabled. With dropDrums every drum slot is disabled first,
// so a drum neither counts nor stays. Example: n = 2 with A, B, C enabled disables C.
void MobileData::KeepFirstEnabledSlots(int n, int dropDrums) {
    int kept = 0;
    for (auto& slot : slots_) {
        if (dropDrums && slot->kind == MobileChanelData::kKindDrum) slot->enabled = 0;
        if (!slot->enabled) continue;
        if (kept >= n) {
            slot->enabled = 0;
        } else {
            ++kept;
        }
    }
}

// A slot's first control of the subtype becomes the reference, and later controls with the same
// value are cleared as duplicates. A differing value decides the answer once, and that answer then
// rules every later case in all slots and is returned. Example with Keep and values 5, 5, 7, 7, 5:
// the second 5 and the second 7 go. With Delete only the first 5 stays, since the reference never
// moves.
int MobileData::ResolveDuplicates(int subtype, int answer, const char* question) {
    for (auto& slot : slots_) {
        bool have = false;
        int reference = 0;
        ClearEvents(*slot, [&](const MusicEvent& e) {
            if (!IsMobileControl(e, subtype)) return false;
            if (!have || e.value == reference) {
                bool duplicate = have;
                have = true;
                reference = e.value;
                return duplicate;
            }
            // IDOK maps to delete; any other result of the box keeps the values.
            if (answer == mobile_answer::kNotAsked)
                answer = ShowOkCancelBox(question) == IDOK ? mobile_answer::kDelete
                                                           : mobile_answer::kKeep;
            if (answer == mobile_answer::kDelete) return true;
            reference = e.value;
            return false;
        });
        // Each slot records the answer as it stands after that slot. Slots handled before the
        // question came up therefore keep kNotAsked.
        if (subtype == mobile_code::kProgram) slot->programAnswer = answer;
        if (subtype == mobile_code::kVolume) slot->volumeAnswer = answer;
        if (subtype == mobile_code::kTempo) slot->tempoAnswer = answer;
    }
    return answer;
}

int MobileData::ResolvePrograms(int answer) {
    return ResolveDuplicates(mobile_code::kProgram, answer, kAskDeletePrograms);
}

int MobileData::ResolveVolumes(int answer) {
    return ResolveDuplicates(mobile_code::kVolume, answer, kAskDeleteVolumes);
}

int MobileData::ResolveTempos(int answer) {
    return ResolveDuplicates(mobile_code::kTempo, answer, kAskDeleteTempos);
}

void MobileData::RemoveZeroLengthNotes() {
    for (auto& slot : slots_)
        ClearEvents(*slot,
                    [](const MusicEvent& e) { return e.kind == mobile_kind::kNote && e.length <= 0; });
}

void MobileData::RemoveDataEntries() {
    for (auto& slot : slots_)
        ClearEvents(*slot, [](const MusicEvent& e) { return IsMobileControl(e, mobile_code::kBendRange); });
}

int MobileData::CountDrumSlots() const {
    return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const auto& s) {
        return s->kind == MobileChanelData::kKindDrum;
    }));
}

int MobileData::CountEnabledSlots() const {
    return static_cast<int>(
        std::count_if(slots_.begin(), slots_.end(), [](const auto& s) { return s->enabled != 0; }));
}

// Note events are counted per tune channel, and several slots on one channel add up. Slots whose
// channel lies outside 0..kTuneChannels-1 are skipped, and with enabledOnly so are disabled slots.
std::array<int, MobileData::kTuneChannels> MobileData::CountNotesByTuneChannel(
    bool enabledOnly) const {
    std::array<int, kTuneChannels> notes{};
    for (const auto& slot : slots_) {
        const int channel = slot->tuneChannel;
        if ((enabledOnly && !slot->enabled) || channel < 0 || channel >= kTuneChannels) continue;
        for (int k = 0; k < slot->Count(); ++k)
            notes[static_cast<std::size_t>(channel)] +=
                slot->Event(k)->kind == mobile_kind::kNote ? 1 : 0;
    }
    return notes;
}
