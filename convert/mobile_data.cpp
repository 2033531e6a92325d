/*
 * Builds the ringtone model in three ways and writes it back as a format-1 tune. From a tune, each
 * track becomes one or more slots: each drum note gets a slot of its own, and each melodic note
 * goes to a free slot, so notes in a slot do not overlap. From a flat ringtone track, each channel
 * that holds notes gets one slot. A 4-channel track adds four slots at once. Every slot gets the
 * model's capacity_, and slots_ keeps the order that writing, grouping and the view accessors
 * read.
 */
#include "convert/mobile_data.h"

#include <algorithm>
#include <array>
#include <utility>

#include "convert/mobile_track_data.h"
#include "core/reporters.h"

namespace {

const CodeText kMobileTable[] = {
    {mbdt::kDrumRange,
     "ドラムで指定されている音が35(バスドラ)～81(オープントライアングル)の範囲内にありません。"
     "範囲内に調整しました。"},
    {mbdt::kInternal, "Internal error occured in MobileData!"},
    {mbdt::kTooManySlots, "Channel number exceeds the number which was expected!"},
    {mbdt::kCannotOpen, "Can not open file for mobile data!"},
    {mbdt::kTooManyToPlay, "The number of chanel exceeds the number that can be played!"},
    {mbdt::kDataType, "Data type error in MobileData!"},
    {mbdt::kClickTooFast1, "Click operation is too fast!(1)"},
    {mbdt::kClickTooFast2, "Click operation is too fast!(2)"},
    {mbdt::kDrumChannel, "Error in channel of drums in mobile data!"},
    {mbdt::kTempoError, "Tempo error has been detected in file to play!"},
    {mbdt::kDrumNotOn10, "Channel other than 10 is used for drum in converting ringtone melody!"},
};
constexpr ClassReporter kMobileReporter("MBDT", kMobileTable, "Error occured in MobileData!");

// A function-local static, so every build shares one warning object; BuildFromSong resets it
// first, which lets the drum-range warning appear once per build.
OnceWarning& DrumRangeWarning() {
    static OnceWarning warning(kMobileReporter);
    return warning;
}

// Zero-based, so this is MIDI channel 10.
constexpr int kDrumChannel = 9;
// Tracks the tune form always holds, so that the drum track stands on
// channel 10.
constexpr int kMinTuneTracks = 10;
constexpr int kMidiChannels = 16;

// Keeps a delta in 0..2147483647 so it fits an int: -5 gives 0, and 3000000000 gives 2147483647.
int ClampDelta(long long v) {
    return static_cast<int>(std::clamp<long long>(v, 0, 0x7FFFFFFF));
}

// What the build keeps for one slot of the track being read.
struct BuildSlot {
    long long pending = 0;  // ticks since the slot's last event
    long long busy = 0;     // ticks its sounding note still lasts
    int lastNote = -1;      // index of its last note
};

}  // namespace

void MobileData::ShowError(std::uint32_t code) {
    kMobileReporter.Show(code);
}

void MobileData::ShowDrumRangeWarning() {
    DrumRangeWarning().Show(mbdt::kDrumRange);
}

void MobileData::ResetDrumRangeWarning() {
    DrumRangeWarning().Reset();
}

// An empty model: no slots, and the header's default texts, division and tempo.
MobileData::MobileData(int capacity) : capacity_(capacity) {}

MobileData::MobileData(const MidiF1Data& song, int capacity, Markers* markers)
    : capacity_(capacity) {
    BuildFromSong(song, markers);
}

// Each slot is copied deep with the new capacity; the playback song is not taken over.
MobileData::MobileData(const MobileData& source, int capacity)
    : division(source.division),
      tempo(source.tempo),
      timeSignature(source.timeSignature),
      title(source.title),
      copyright(source.copyright),
      capacity_(capacity) {
    for (const auto& slot : source.slots_)
        slots_.push_back(std::make_unique<MobileChanelData>(*slot, capacity));
}

// Each slot is cut by the slot's own span constructor, so each one starts with its earlier
// controls and times count from begin.
MobileData::MobileData(const MobileData& source, long long begin, long long end, int capacity)
    : division(source.division),
      tempo(source.tempo),
      timeSignature(source.timeSignature),
      title(source.title),
      copyright(source.copyright),
      capacity_(capacity) {
    for (const auto& slot : source.slots_)
        slots_.push_back(std::make_unique<MobileChanelData>(*slot, begin, end, capacity));
}

MobileData::~MobileData() {
    // Ends a playback still running before playSong_ is released.
    StopOwnPlay();
}

bool MobileData::AddSlot(std::unique_ptr<MobileChanelData> slot) {
    // A null slot is refused silently; only the 257th slot brings a message.
    if (!slot) return false;
    if (Count() >= kMaxSlots) {
        ShowError(mbdt::kTooManySlots);
        return false;
    }
    slots_.push_back(std::move(slot));
    return true;
}

void MobileData::TakeSongTexts(const MidiF1Data& song) {
    std::string text;
    title = song.GetMetaText(meta_type::kTrackName, text) ? text : "Untitled";
    text.clear();
    copyright = song.GetMetaText(meta_type::kCopyright, text) ? text : "No Copyright Info";
    int code = 0;
    // With no time signature in the tune, 4*256+4 is used.
    timeSignature = song.GetTimeSignature(&code) ? code : kDefaultTimeSignature;
    division = song.division;
    // Reset to the default; InsertTempos replaces it only with a tempo that stands at time 0.
    tempo = kDefaultTempo;
}

// The steps must run in this order: slots must all exist before tempos are inserted into each one,
// and zero-length notes are removed last, after drum notes have been cut.
void MobileData::BuildFromSong(const MidiF1Data& song, Markers* markers) {
    ResetDrumRangeWarning();
    // Only the notes-with-length form carries note lengths; any other form builds no slots, and
    // the model keeps its default texts.
    if (song.noteMode != note_mode::kLength) {
        ShowError(mbdt::kInternal);
        return;
    }
    TakeSongTexts(song);
    std::vector<std::pair<long long, int>> tempos;
    song.CollectTempos(tempos);
    // Across tracks the earliest marker wins: START at 480 in one track and at 96 in another gives
    // 96.
    if (markers) *markers = Markers{};
    for (int t = 0; t < song.TrackCount(); ++t) {
        const MidiF1TrackData* track = song.Track(t);
        if (markers) {
            long long start = track->FindMetaTextTime(meta_type::kMarker, "START");
            long long stop = track->FindMetaTextTime(meta_type::kMarker, "STOP");
            if (start >= 0 && (markers->start < 0 || start < markers->start)) markers->start = start;
            if (stop >= 0 && (markers->stop < 0 || stop < markers->stop)) markers->stop = stop;
        }
        bool drumTrack = song.IsDrumTrack(t) != 0;
        int channel = track->GetFirstChannel();
        // Only the tune's channel decides drum handling: a drum track on another channel is
        // reported and then built as melodic.
        if (drumTrack && channel != kDrumChannel) ShowError(mbdt::kDrumNotOn10);
        // Only the slots this track added are tagged with the track's channel.
        const int first = Count();
        BuildTrack(*track, channel == kDrumChannel);
        for (int k = first; k < Count(); ++k)
            slots_[static_cast<std::size_t>(k)]->tuneChannel = channel;
    }
    InsertTempos(tempos);
    RemoveZeroLengthNotes();
}

// The slot's number is the model's current count, so it equals its index when it is appended right
// away. Its controls all stand at delta 0.
std::unique_ptr<MobileChanelData> MobileData::NewBuildSlot(bool drum, int program,
                                                           int volume) const {
    auto slot = std::make_unique<MobileChanelData>(
        Count(), drum ? MobileChanelData::kKindDrum : MobileChanelData::kKindMelodic, capacity_);
    slot->enabled = 1;
    slot->AppendControl(0, mobile_code::kKind, drum ? kDrumKindValue : 0);
    // A drum slot's program is its drum note.
    if (program >= 0) slot->AppendControl(0, mobile_code::kProgram, program);
    slot->AppendControl(0, mobile_code::kVolume, volume);
    return slot;
}

// state[k] runs parallel to slots_[first + k]. Each event's delta advances every slot's pending
// and reduces its busy time, and each note goes into one slot with the ticks pending as its delta.
void MobileData::BuildTrack(const MidiF1TrackData& track, bool drum) {
    const int first = Count();
    std::vector<BuildSlot> state;
    // Maps each drum note to the slot that holds it, so repeats of a note stay in one slot.
    std::array<int, 128> drumSlotOf;  // slot of each drum note
    drumSlotOf.fill(-1);
    // Slots made later start with the volume and program in force when they are made, through
    // NewBuildSlot.
    int volume = 127;
    int program = -1;
    long long now = 0;
    bool overflowShown = false;
    // A control for every slot of the track.
    auto toAll = [&](int subtype, int value, int low) {
        for (std::size_t k = 0; k < state.size(); ++k) {
            MobileChanelData& slot = *slots_[first + k];
            int index = slot.AppendControl(ClampDelta(state[k].pending), subtype, value);
            slot.Event(index)->note = low;
            state[k].pending = 0;
        }
    };
    for (const MidiEvent* e : track.Events()) {
        // Negative deltas count as zero.
        long long d = std::max(e->delta, 0);
        now += d;
        for (BuildSlot& s : state) {
            s.pending += d;
            s.busy = std::max<long long>(s.busy - d, 0);
        }
        if (e->IsNoteWithLength()) {
            int note = e->note;
            // Drum notes are clamped into 35..81; the warning shows once per build.
            if (drum && (note < kDrumLow || note > kDrumHigh)) {
                ShowDrumRangeWarning();
                note = std::clamp(note, kDrumLow, kDrumHigh);
            }
            int chosen = -1;
            if (drum) {
                chosen = note >= 0 && note < 128 ? drumSlotOf[note] : -1;
                // A repeat of a drum note that still sounds cuts the old note. Length 96 at tick
                // 0, repeated at tick 48: busy is 48, and the old length becomes 96 - 48 = 48.
                if (chosen >= 0 && state[chosen].busy > 0) {
                    // The same drum note again: the sounding one ends here.
                    MusicEvent* last = slots_[first + chosen]->Event(state[chosen].lastNote);
                    last->length = ClampDelta(last->length - state[chosen].busy);
                }
            } else {
                // Of the free slots, the one with the most events is chosen; a tie goes to the
                // earlier slot, and an empty slot qualifies because most starts at -1.
                int most = -1;
                for (std::size_t k = 0; k < state.size(); ++k) {
                    int events = slots_[first + k]->Count();
                    if (state[k].busy == 0 && events > most) {
                        most = events;
                        chosen = static_cast<int>(k);
                    }
                }
            }
            if (chosen < 0) {
                // The limit counts every slot in the model, not only this track's slots; the
                // message shows once per track.
                if (Count() >= kMaxSlots) {
                    // The note would need a 257th slot: it is left out.
                    if (!overflowShown) ShowError(mbdt::kTooManySlots);
                    overflowShown = true;
                    continue;
                }
                if (drum) drumSlotOf[note] = static_cast<int>(state.size());
                slots_.push_back(NewBuildSlot(drum, drum ? note : program, volume));
                // pending starts at now, so the first note's delta places it at its absolute time
                // after the slot's delta-0 controls. A slot made at tick 480 gets its note with
                // delta 480.
                state.push_back(BuildSlot{now, 0, -1});
                chosen = static_cast<int>(state.size()) - 1;
            }
            BuildSlot& s = state[chosen];
            s.lastNote = slots_[first + chosen]->AppendNote(ClampDelta(s.pending), note, e->length,
                                                            e->velocity);
            s.pending = 0;
            // busy is how long the note sounds; a negative length counts as zero.
            s.busy = std::max(e->length, 0);
        } else if (e->kind == event_kind::kControlChange && e->subtype == 7) {
            volume = e->value;
            toAll(mobile_code::kVolume, volume, 0);
        } else if (e->kind == event_kind::kProgramChange) {
            // A program outside 0..127 is reported and skipped.
            if (e->value < 0 || e->value >= 128) {
                ShowError(mbdt::kInternal);
                continue;
            }
            program = e->value;
            // A drum slot's program is its drum note; a kit change must not
            // turn its notes into another drum.
            if (!drum) toAll(mobile_code::kProgram, program, 0);
        } else if (e->kind == event_kind::kPitchBend) {
            // The event's note field travels with the bend into every slot.
            toAll(mobile_code::kPitchBend, e->value, e->note);
        } else if (e->IsEndOfTrack()) {
            // Each slot gets the end with its own pending ticks, so every slot's length reaches
            // the track's end.
            toAll(mobile_code::kEndOfTrack, 0, 0);
        }
    }
}

void MobileData::InsertTempos(const std::vector<std::pair<long long, int>>& tempos) {
    // Each (absolute time, value) pair goes into every slot.
    for (const auto& [time, value] : tempos)
        for (auto& slot : slots_)
            slot->InsertTempo(time, value);
    // The model's tempo is the one the tune starts with: a first tempo
    // change later on must not speed up what comes before it.
    auto first = std::find_if(tempos.begin(), tempos.end(),
                              [](const auto& pair) { return pair.first == 0; });
    if (first != tempos.end()) tempo = first->second;
}

// Two passes. The first finds the channels 0..255 that hold notes and makes their slots in channel
// order, each with kind None. The second deals out copies of the events.
MobileData::MobileData(const MobileTrackData& track, int capacity) : capacity_(capacity) {
    // Only the channels that hold notes become slots: the others would be
    // deleted anyway.
    std::array<bool, kMaxSlots> hasNotes{};
    for (int i = 0; i < track.Count(); ++i) {
        const MidiEvent* e = track.Event(i);
        if (e->kind == mobile_kind::kNote && e->channel >= 0 && e->channel < kMaxSlots)
            hasNotes[static_cast<std::size_t>(e->channel)] = true;
    }
    std::array<int, kMaxSlots> slotOf;
    slotOf.fill(-1);
    for (int ch = 0; ch < kMaxSlots; ++ch) {
        if (!hasNotes[static_cast<std::size_t>(ch)]) continue;
        slotOf[static_cast<std::size_t>(ch)] = Count();
        auto slot = std::make_unique<MobileChanelData>(ch, MobileChanelData::kKindNone, capacity);
        slot->enabled = 1;
        slots_.push_back(std::move(slot));
    }
    // Each slot's deltas count from its own last event; every event's delta adds to every slot's
    // pending, including events meant for other channels.
    std::vector<long long> pending(slots_.size(), 0);
    // A slot's first note makes it melodic unless it is already a drum; a kind control with the
    // drum value makes it a drum even after notes, and other kind values leave it unchanged.
    auto deal = [&](int k, const MidiEvent& e) {
        MobileChanelData& slot = *slots_[static_cast<std::size_t>(k)];
        auto copy = CopyMobileEvent(e);
        copy->delta = ClampDelta(pending[static_cast<std::size_t>(k)]);
        pending[static_cast<std::size_t>(k)] = 0;
        if (e.kind == mobile_kind::kNote && slot.kind == MobileChanelData::kKindNone)
            slot.kind = MobileChanelData::kKindMelodic;
        if (e.kind == mobile_kind::kControl && e.subtype == mobile_code::kKind &&
            e.value == kDrumKindValue)
            slot.kind = MobileChanelData::kKindDrum;
        slot.AppendEvent(std::move(copy));
    };
    bool badShown = false;
    for (int i = 0; i < track.Count(); ++i) {
        const MidiEvent& e = *track.Event(i);
        for (long long& p : pending)
            p += std::max(e.delta, 0);
        // Events with no channel go to every slot.
        if (e.channel == kNoChannel) {
            for (int k = 0; k < Count(); ++k)
                deal(k, e);
        } else if (e.channel >= 0 && e.channel < kMaxSlots) {
            int k = slotOf[static_cast<std::size_t>(e.channel)];
            // A channel without notes has no slot, so its events are dropped, but their deltas
            // stay pending in every slot.
            if (k >= 0) deal(k, e);
        } else if (!badShown) {
            ShowError(mbdt::kInternal);
            badShown = true;
        }
    }
}

// Refused as a whole when the four slots would pass 256. The slots start disabled and melodic; a
// note enables a slot, and each kind control sets it to drum or back to melodic.
void MobileData::AddFourChannelTrack(const MobileTrackData& track) {
    constexpr int kFour = 4;
    if (Count() + kFour > kMaxSlots) {
        ShowError(mbdt::kTooManySlots);
        return;
    }
    const int first = Count();
    for (int k = 0; k < kFour; ++k)
        slots_.push_back(
            std::make_unique<MobileChanelData>(first + k, MobileChanelData::kKindMelodic, capacity_));
    std::array<long long, kFour> pending{};
    bool badShown = false;
    for (int i = 0; i < track.Count(); ++i) {
        const MidiEvent& e = *track.Event(i);
        for (long long& p : pending)
            p += std::max(e.delta, 0);
        int from = e.channel;
        int to = e.channel;
        // Events with no channel go to all four slots.
        if (e.channel == kNoChannel) {
            from = 0;
            to = kFour - 1;
        } else if (e.channel < 0 || e.channel >= kFour) {
            if (!badShown) ShowError(mbdt::kInternal);
            badShown = true;
            continue;
        }
        for (int k = from; k <= to; ++k) {
            MobileChanelData& slot = *slots_[static_cast<std::size_t>(first + k)];
            auto copy = CopyMobileEvent(e);
            copy->delta = ClampDelta(pending[static_cast<std::size_t>(k)]);
            pending[static_cast<std::size_t>(k)] = 0;
            if (e.kind == mobile_kind::kNote) slot.enabled = 1;
            if (e.kind == mobile_kind::kControl && e.subtype == mobile_code::kKind)
                slot.kind = e.value == kDrumKindValue ? MobileChanelData::kKindDrum
                                                      : MobileChanelData::kKindMelodic;
            slot.AppendEvent(std::move(copy));
        }
    }
}

void MobileData::ToMidiF1Data(MidiF1Data& song) const {
    std::vector<const MobileChanelData*> order;
    for (const auto& slot : slots_)
        order.push_back(slot.get());
    auto isDrum = [](const MobileChanelData* s) {
        return s && s->kind == MobileChanelData::kKindDrum;
    };
    auto holdsNotes = [](const MobileChanelData* s) { return s && s->FindFirstNote() >= 0; };
    // The index of the last drum slot, which is the one moved to channel 10.
    int lastDrum = -1;
    for (int i = 0; i < static_cast<int>(order.size()); ++i)
        if (isDrum(order[static_cast<std::size_t>(i)])) lastDrum = i;
    // Padding to ten entries makes sure index 9 exists; a null entry writes a track holding only
    // its end.
    while (order.size() < static_cast<std::size_t>(kMinTuneTracks))
        order.push_back(nullptr);
    // Moving the slots from channel 10 on by one would leave a slot with
    // notes without a channel when the sixteenth or a later one holds notes.
    bool roomToMove = true;
    for (std::size_t i = kMidiChannels - 1; i < order.size(); ++i)
        roomToMove = roomToMove && !holdsNotes(order[i]);
    // Example: three slots with a drum at index 1. Padding to ten puts nulls at 3..9, and the swap
    // puts the drum at 9 and leaves an empty track at channel 1.
    if (lastDrum >= 0 && !isDrum(order[kDrumChannel])) {
        std::swap(order[kDrumChannel], order[static_cast<std::size_t>(lastDrum)]);
    } else if (lastDrum < 0 && order[kDrumChannel] && roomToMove) {
        // Channel 10 sounds as drums: a melodic slot moves past it while
        // every slot's notes keep a channel; else it stays there.
        order.insert(order.begin() + kDrumChannel, nullptr);
    }
    song.division = division;
    bool droppedShown = false;
    int masterTrack = -1;
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
        const MobileChanelData* slot = order[static_cast<std::size_t>(i)];
        bool drum = isDrum(slot);
        // A drum slot always writes to channel 9, so it survives an index of 16 or more; a melodic
        // slot there is dropped, with one message if it held notes.
        if (!drum && i >= kMidiChannels) {
            // No channel is left for the slot: its notes are lost.
            if (holdsNotes(slot) && !droppedShown) ShowError(mbdt::kTooManySlots);
            droppedShown = droppedShown || holdsNotes(slot);
            continue;
        }
        int channel = drum ? kDrumChannel : i;
        if (song.TrackCount() >= MidiF1Data::kMaxTracks) {
            // A full tune would hand back its last track for the new one.
            ShowError(mbdt::kTooManySlots);
            break;
        }
        // Each track may hold what the tune holds: a slot's notes, once
        // note-ons and note-offs, take twice the events.
        MidiF1TrackData* track = song.AddEmptyTrack(song.Capacity());
        if (!track) break;
        long long carry = 0;
        for (int k = 0; slot && k < slot->Count(); ++k) {
            auto event = std::make_unique<MidiEvent>();
            event->SetFromMobileEvent(*slot->Event(k), channel, drum ? 1 : 0);
            // A reader hands the master volume to every slot of a track; the
            // tune keeps it in the first track that holds it.
            if (IsMobileControl(*slot->Event(k), mobile_code::kStartMasterVolume)) {
                if (masterTrack < 0) masterTrack = i;
                if (masterTrack != i) event->Clear();
            }
            // Cleared events are dropped and their deltas carried forward: a cleared 10 followed
            // by 20 gives one event with delta 30.
            if (event->kind == event_kind::kCleared) {
                carry += slot->Event(k)->delta;
                continue;
            }
            event->delta = ClampDelta(event->delta + carry);
            carry = 0;
            track->AppendEvent(std::move(event));
        }
        // Leftover ticks from cleared trailing events move onto the end of the track.
        track->AppendEndOfTrackAt(ClampDelta(carry));
    }
}

// ---- MobileDataView ----

int MobileData::SlotNumber(int slot) const {
    const MobileChanelData* s = Slot(slot);
    // An index outside the model gives 256.
    return s ? s->number : kMaxSlots;
}

int MobileData::SlotKind(int slot) const {
    const MobileChanelData* s = Slot(slot);
    return s ? s->kind : MobileChanelData::kKindNone;
}

int MobileData::EventCount(int slot) const {
    const MobileChanelData* s = Slot(slot);
    return s ? s->Count() : 0;
}

MobileEventInfo MobileData::Event(int slot, int index) const {
    // Notes fill note and length, and controls report their subtype as Meta; any other kind keeps
    // only its delta.
    MobileEventInfo info{MobileEventInfo::Kind::Other, 0, 0, 0, 0};
    const MobileChanelData* s = Slot(slot);
    const MusicEvent* e = s ? s->Event(index) : nullptr;
    if (!e) return info;
    info.delta = e->delta;
    if (e->kind == mobile_kind::kNote) {
        info.kind = MobileEventInfo::Kind::Note;
        info.note = e->note;
        info.length = e->length;
    } else if (e->kind == mobile_kind::kControl) {
        info.kind = MobileEventInfo::Kind::Meta;
        info.metaType = e->subtype;
    }
    return info;
}

std::vector<std::vector<const MobileChanelData*>> MobileData::EnabledSlotGroups(int size) const {
    std::vector<std::vector<const MobileChanelData*>> groups;
    for (int i = 0; i < Count(); ++i) {
        const MobileChanelData* slot = Slot(i);
        if (!slot || !slot->enabled) continue;
        // A size of 0 or less never counts as full, so every enabled slot lands in one group.
        if (groups.empty() || static_cast<int>(groups.back().size()) == size) groups.emplace_back();
        groups.back().push_back(slot);
    }
    return groups;
}

std::vector<std::vector<const MobileChanelData*>> MobileData::EnabledSlotsByChannel(
    int size, int* leftOut) const {
    std::vector<const MobileChanelData*> channels(kMidiChannels, nullptr);
    // True from ten enabled slots on, when in-order placement would use channel 9.
    const bool reachDrumChannel = CountEnabledSlots() > kDrumChannel;
    std::size_t next = 0;  // every channel before it is taken or kept for drums
    int left = 0;
    for (int i = 0; i < Count(); ++i) {
        const MobileChanelData* slot = Slot(i);
        if (!slot || !slot->enabled) continue;
        // Only the first drum takes channel 9; later drums take free channels like any other slot.
        if (reachDrumChannel && slot->kind == MobileChanelData::kKindDrum &&
            !channels[kDrumChannel]) {
            channels[kDrumChannel] = slot;
            continue;
        }
        // Skips taken channels, and channel 9 while it is kept for drums.
        while (next < channels.size() &&
               ((reachDrumChannel && next == kDrumChannel) || channels[next]))
            ++next;
        // All sixteen channels are taken, so this slot is counted as left out.
        if (next == channels.size()) {
            ++left;
            continue;
        }
        channels[next++] = slot;
    }
    if (leftOut) *leftOut = left;
    // Only trailing empty channels are trimmed: with ten melodic slots, channel 9 stays as a null
    // between 8 and 10.
    while (!channels.empty() && !channels.back())
        channels.pop_back();
    std::vector<std::vector<const MobileChanelData*>> groups;
    // A size below 1 is treated as 1.
    const auto step = static_cast<std::size_t>(std::max(size, 1));
    for (std::size_t c = 0; c < channels.size(); c += step)
        groups.emplace_back(
            channels.begin() + static_cast<long>(c),
            channels.begin() + static_cast<long>(std::min(channels.size(), c + step)));
    return groups;
}
