// Operations of a format-1 tune over its tracks: the per-track passes,
// queries and single edits, splitting a format-0 tune by channel and merging
// every track into one.
#include <algorithm>
#include <climits>
#include <vector>

#include "midi/f1_data.h"
#include "core/read_log.h"
#include "midi/sysex.h"

// ---- Operations on every track ----

int MidiF1Data::FixInvalidNotes() {
    // The conditional |= evaluates every track, so all tracks are validated. The result is 1 when
    // any track reported a repair.
    int repaired = 0;
    for (auto& t : tracks_)
        repaired |= t->ValidateNotes() ? 1 : 0;
    return repaired;
}

void MidiF1Data::FixDuplicateNotes(int closeFirst) {
    // Only the length form is accepted; otherwise kInternal is reported and no track changes.
    if (noteMode != note_mode::kLength) {
        ShowError(m1dt::kInternal);
        return;
    }
    for (auto& t : tracks_)
        t->FixDuplicateNotes(closeFirst);
}

void MidiF1Data::ChangeResolution(int newDivision) {
    // Each track is rescaled from the old division, so division may change only after the loop.
    for (auto& t : tracks_)
        t->ChangeResolution(division, newDivision, 0);
    division = newDivision;
}

void MidiF1Data::ScaleNoteLengths(int percent) {
    if (noteMode != note_mode::kLength) {
        ShowError(m1dt::kInternal);
        return;
    }
    for (auto& t : tracks_)
        t->ScaleNoteLengths(percent);
}

void MidiF1Data::InsertTime(long long time, int ticks) {
    for (auto& t : tracks_)
        t->InsertTimeAt(time, ticks);
}

void MidiF1Data::DeleteTimeRange(long long begin, long long end) {
    // A negative begin is rejected before any track is touched, so the tracks stay in step with
    // each other.
    if (begin < 0) {
        ShowError(m1dt::kBeginInvalid);
        return;
    }
    for (auto& t : tracks_)
        t->RemoveTimeRange(begin, end);
}

void MidiF1Data::FoldExpressionIntoVolume() {
    if (noteMode != note_mode::kLength && noteMode != note_mode::kNoteOnOff) {
        ShowError(m1dt::kInternal);
        return;
    }
    for (auto& t : tracks_)
        t->FoldExpressionIntoVolume();
}

// ---- Queries and single edits ----

int MidiF1Data::CountUsedChannels(int* secondPort) const {
    // One flag per channel 0..31 removes duplicates, so two tracks on channel 3 count once.
    // Channels 16..31 set *secondPort, and values outside 0..31 are ignored.
    bool used[32] = {};
    *secondPort = 0;
    for (const auto& t : tracks_) {
        int ch = t->GetFirstPortChannel();
        if (ch < 0 || ch >= 32) continue;
        used[ch] = true;
        if (ch >= 16) *secondPort = 1;
    }
    return static_cast<int>(std::count(used, used + 32, true));
}

int MidiF1Data::HasNotesOnChannel(int channel) const {
    for (const auto& t : tracks_) {
        // Only notes with length match, and the first hit in track order returns at once.
        for (int i = 0; i < t->EventCount(); ++i) {
            const MidiEvent* e = t->Event(i);
            if (e->IsNoteWithLength() && e->channel == channel) return 1;
        }
    }
    return 0;
}

int MidiF1Data::GetMetaText(int type, std::string& out) const {
    for (const auto& t : tracks_) {
        // Track order decides: the first track that reports the text found supplies it.
        if (t->GetMetaText(type, out)) return 1;
    }
    return 0;
}

int MidiF1Data::GetTimeSignature(int* code) const {
    for (const auto& t : tracks_) {
        if (t->GetTimeSignature(code)) return 1;
    }
    return 0;
}

int MidiF1Data::GetMasterVolume() const {
    return ReportMasterVolumes(FindMasterVolumes());
}

std::vector<MasterVolumeFind> MidiF1Data::FindMasterVolumes() const {
    std::vector<MasterVolumeFind> finds;
    for (const auto& t : tracks_)
        finds.push_back(t->FindMasterVolume());
    return finds;
}

// Returns the volume of the last track that has one, or -1 when none does. A track holding several
// gives a once warning, and more than one track holding a volume gives kSeveralMasterVolumes; both
// can fire in one call.
int MidiF1Data::ReportMasterVolumes(std::span<const MasterVolumeFind> finds) {
    int volume = -1;
    int found = 0;
    for (const MasterVolumeFind& find : finds) {
        if (find.count > 1) MidiTrackData::ShowWarningOnce(mdtk::kSeveralMasterVolumes);
        if (find.volume < 0) continue;
        volume = find.volume;
        ++found;
    }
    if (found > 1) ShowError(m1dt::kSeveralMasterVolumes);
    return volume;
}

void MidiF1Data::SetMasterVolume(int volume) {
    if (tracks_.empty()) return;
    // The first track with a channel takes the volume. When no track has one, the first track is
    // used.
    MidiF1TrackData* target = tracks_.front().get();
    for (auto& t : tracks_) {
        if (t->GetFirstChannel() != kNoChannel) {
            target = t.get();
            break;
        }
    }
    target->InsertMasterVolume(volume, 0);
}

void MidiF1Data::EnsureMasterVolume(int warn) {
    EnsureMasterVolume(FindMasterVolumes(), warn);
}

void MidiF1Data::EnsureMasterVolume(std::span<const MasterVolumeFind> finds, int warn) {
    // Nothing is added to an empty tune or to one that already has a master volume;
    // ReportMasterVolumes still emits its warnings here. Otherwise 127 is inserted, and warn == 1
    // also reports kNoMasterVolume.
    if (tracks_.empty() || ReportMasterVolumes(finds) >= 0) return;
    SetMasterVolume(127);
    if (warn == 1) ShowError(m1dt::kNoMasterVolume);
}

int MidiF1Data::CollectTempos(std::vector<std::pair<long long, int>>& pairs) const {
    // Pairs are absolute tick and tempo value, gathered track by track and not sorted.
    pairs.clear();
    for (const auto& t : tracks_) {
        long long time = 0;
        for (int i = 0; i < t->EventCount(); ++i) {
            const MidiEvent* e = t->Event(i);
            time += e->delta;
            if (!e->IsMeta(meta_type::kTempo)) continue;
            // A tempo past the limit is lost: said once, when there is one.
            if (static_cast<int>(pairs.size()) >= kMaxTempos) {
                ShowError(m1dt::kTooManyTempos);
                return static_cast<int>(pairs.size());
            }
            pairs.emplace_back(time, e->value);
        }
    }
    return static_cast<int>(pairs.size());
}

namespace {

// A stretch under one tempo: where it starts, and the ticks before it each
// weighed by its tempo (µs a quarter x division).
struct TempoSpan {
    // tick is where the stretch starts. weighed is the sum of ticks times tempo over all earlier
    // stretches, kept in __int128 so the sum of products stays exact.
    long long tick;
    int tempo;
    __int128 weighed;
};

// The tick's time, in µs a quarter x division, from the stretch at k on.
__int128 WeighedTime(const std::vector<TempoSpan>& spans, long long tick, std::size_t& k) {
    // k only moves forward, so a caller that feeds non-decreasing ticks with one k walks the spans
    // once in total.
    while (k + 1 < spans.size() && spans[k + 1].tick <= tick)
        ++k;
    return spans[k].weighed + __int128{tick - spans[k].tick} * spans[k].tempo;
}

}  // namespace

// Replaces every tempo change with one tempo, the time-weighted mean over the tune. Each event
// moves to the tick that keeps its real time closest under that tempo. This runs only when the
// tempos outnumber kMaxTempos and the tune has length; otherwise nothing changes and the result is
// false.
bool MidiF1Data::FlattenTempos() {
    std::vector<std::pair<long long, int>> found;
    long long end = 0;
    for (const auto& t : tracks_) {
        long long time = 0;
        for (const MidiEvent* e : t->Events()) {
            // Negative deltas count as 0 and tempos below 1 as 1, so times never go backward and
            // no stretch weighs zero.
            time += std::max(e->delta, 0);
            if (e->IsMeta(meta_type::kTempo)) found.emplace_back(time, std::max(e->value, 1));
        }
        end = std::max(end, time);
    }
    if (static_cast<int>(found.size()) <= kMaxTempos || end <= 0) return false;
    // stable_sort keeps track order among tempos at one tick, so the one from the later track
    // wins.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // A later tempo at one tick replaces the one before it.
    std::vector<TempoSpan> spans{{0, kDefaultTempo, 0}};
    for (const auto& [tick, tempo] : found) {
        const TempoSpan& p = spans.back();
        const __int128 weighed = p.weighed + __int128{tick - p.tick} * p.tempo;
        // A tempo at the same tick as the last stretch only overwrites that stretch's tempo; this
        // is how a tempo at tick 0 replaces kDefaultTempo.
        if (p.tick < tick) spans.push_back({tick, tempo, weighed});
        spans.back().tempo = tempo;
    }
    std::size_t k = 0;
    const __int128 total = WeighedTime(spans, end, k);
    // Rounded mean (2·total + end) / (2·end). Example: end 960, with tempo 500000 over ticks
    // 0..480 and 250000 after, gives total 360,000,000 and mean 375000.
    const long long mean = static_cast<long long>((2 * total + end) / (2 * end));
    const int tempo = static_cast<int>(std::clamp<long long>(mean, 1, 0xFFFFFF));
    auto nearest = [&spans, tempo](long long tick, std::size_t& from) {
        // Rounds a tick's weighed time to the nearest tick at the new tempo. In the example above,
        // tick 480 weighs 240,000,000, and (480,000,000 + 375000) / 750000 gives 640.
        const __int128 twice = 2 * WeighedTime(spans, tick, from) + tempo;
        return static_cast<long long>(twice / (2 * __int128{tempo}));
    };
    for (auto& t : tracks_) {
        long long from = 0;
        long long to = 0;
        std::size_t at = 0;
        for (MidiEvent* e : t->Events()) {
            from += std::max(e->delta, 0);
            const long long placed = nearest(from, at);
            if (e->IsNoteWithLength() && e->length > 0) {
                // The end lookup uses a copy of the cursor, so at is not pushed past the ticks of
                // later events. The new length is the mapped end minus the mapped start, at least
                // 1.
                std::size_t endAt = at;
                const long long stop = nearest(from + e->length, endAt);
                e->length = static_cast<int>(std::clamp<long long>(stop - placed, 1, INT_MAX));
            }
            // Weighed time never decreases with the tick, so placed ticks never decrease and each
            // delta stays non-negative.
            e->delta = static_cast<int>(std::min<long long>(placed - to, INT_MAX));
            to = placed;
            // Tempo events are cleared during the walk and compacted after it. A single tempo then
            // goes in at tick 0 of the first track, which exists because end > 0.
            if (e->IsMeta(meta_type::kTempo)) e->Clear();
        }
        t->RemoveClearedEvents();
    }
    tracks_.front()->InsertTempo(0, tempo);
    ShowError(m1dt::kTemposFlattened);
    return true;
}

void MidiF1Data::InsertMetaTextAtTime(long long time, int type, std::string_view text) {
    if (!tracks_.empty()) tracks_.front()->InsertMetaTextAtTime(time, type, text);
}

// ---- Splitting and merging ----

namespace {

constexpr int kSplitTracks = 17;

// The track of a split format-0 tune an event goes to: 0 for a meta event
// without channel, 1 for system exclusive without channel, n + 1 for channel
// n; -1 for none.
int SplitTrackOf(const MidiEvent& e) {
    // The channel is checked first, so a meta or system exclusive event carrying a channel goes to
    // that channel's track. Track 1 takes both channel 0 and system exclusive without a channel.
    if (e.channel >= 0 && e.channel < 16) return e.channel + 1;
    if (e.kind == event_kind::kMeta) return 0;
    if (e.kind == event_kind::kSysEx || e.kind == event_kind::kEscapedSysEx) return 1;
    return -1;
}

}  // namespace

// An End of Track in the source ends all 17 tracks at its time. Returning -1 makes the caller skip
// the event itself.
int MidiF1Data::EndSplitTracksAt(long long now, long long* last) {
    for (int t = 0; t < kSplitTracks; ++t) {
        Track(t)->AppendEndOfTrackAt(static_cast<int>(now - last[t]));
        last[t] = now;
    }
    return -1;
}

// Splits the events by channel into the tune's 17 new tracks, as copies.
// Each track's delta is the time since the last event placed in it.
void MidiF1Data::SplitEvents(std::span<MidiEvent* const> events) {
    // last[k] holds the time of the last event placed in track k, so each delta is measured within
    // its own track.
    long long now = 0;
    long long last[kSplitTracks] = {};
    for (const MidiEvent* e : events) {
        now += e->delta;
        const int k = e->IsEndOfTrack() ? EndSplitTracksAt(now, last) : SplitTrackOf(*e);
        if (k < 0) continue;
        auto event = std::make_unique<MidiEvent>(*e);
        event->delta = static_cast<int>(now - last[k]);
        last[k] = now;
        Track(k)->AppendEvent(std::move(event));
    }
}

// The same with the source's events themselves, handed over one by one
// without first gathering them; those not placed are freed. The loop runs
// once per event of the whole tune, so the tracks are looked up once.
void MidiF1Data::SplitEvents(MidiTrackData& source) {
    MidiTrackData* tracks[kSplitTracks];
    for (int t = 0; t < kSplitTracks; ++t)
        tracks[t] = Track(t);
    long long now = 0;
    long long last[kSplitTracks] = {};
    // The source's events are consumed one at a time. An event with k < 0 returns without being
    // moved, so it is freed when its owner leaves scope.
    source.HandOverEvents([&](std::unique_ptr<MidiEvent> event) {
        now += event->delta;
        const int k = event->IsEndOfTrack() ? EndSplitTracksAt(now, last) : SplitTrackOf(*event);
        if (k < 0) return;
        event->delta = static_cast<int>(now - last[k]);
        last[k] = now;
        tracks[k]->AppendEvent(std::move(event));
    });
}

// Both splits start alike: 17 empty tracks; false when the song is not in
// the right mode.
bool MidiF1Data::StartSplit(const MidiF0Data& song) {
    // The tracks are replaced by 17 empty ones before the checks, so a failed split leaves 17
    // empty tracks. A missing source fails silently; a source in another note mode reports
    // kInternal.
    DeleteAllTracks();
    division = song.division;
    noteMode = note_mode::kLength;
    for (int i = 0; i < kSplitTracks; ++i)
        AddEmptyTrack(capacity_);
    const MidiTrackData* source = song.Track();
    if (!source || song.noteMode != note_mode::kLength) {
        if (source) ShowError(m1dt::kInternal);
        return false;
    }
    return true;
}

void MidiF1Data::SplitFromF0(const MidiF0Data& song) {
    if (!StartSplit(song)) return;
    // The copying path leaves the song's events in place.
    SplitEvents(song.Track()->Events());
}

void MidiF1Data::SplitFromF0(MidiF0Data&& song) {
    if (!StartSplit(song)) return;
    // The moving path hands the song's own events over one by one.
    SplitEvents(*song.Track());
}

// Unlike SplitFromF0, this path does not check the note mode of the track.
void MidiF1Data::SplitFromTrack(MidiTrackData& track, int division) {
    DeleteAllTracks();
    this->division = division;
    noteMode = note_mode::kLength;
    for (int i = 0; i < kSplitTracks; ++i)
        AddEmptyTrack(capacity_);
    SplitEvents(track);
}

int MidiF1Data::MergeTracksInto(MidiF0Data& song) const {
    return MergeOrMoveInto(song, false);
}

int MidiF1Data::MoveTracksInto(MidiF0Data& song) {
    return MergeOrMoveInto(song, true);
}

int MidiF1Data::MergeOrMoveInto(MidiF0Data& song, bool take) const {
    if (noteMode != note_mode::kLength) {
        ShowError(m1dt::kInternal);
        return 0;
    }
    song.division = division;
    song.noteMode = note_mode::kLength;
    // A song without a track gets a new length-form track sized by the song's own capacity.
    if (!song.Track()) {
        song.SetTrack(std::make_unique<MidiTrackData>(note_mode::kLength, song.Capacity()));
    }
    song.Track()->SetNoteMode(note_mode::kLength);
    // With no tracks, the song's track is emptied and 1 is returned.
    if (tracks_.empty()) {
        song.Track()->DeleteAllEvents();
        return 1;
    }
    std::vector<MidiTrackData*> list;
    for (const auto& t : tracks_)
        list.push_back(t.get());
    // take makes MergeTracks move the events instead of copying them, and its result is returned.
    return song.Track()->MergeTracks(list.data(), static_cast<int>(list.size()), take);
}

// ---- Clean-up passes on every track ----

namespace {

bool InEventMode(int mode) {
    return mode == note_mode::kLength || mode == note_mode::kNoteOnOff;
}

}  // namespace

void MidiF1Data::RemoveRedundantControllers(const int* excluded, int n) {
    if (!InEventMode(noteMode)) return ShowError(m1dt::kInternal);
    for (auto& t : tracks_)
        t->RemoveRedundantControllers(excluded, n);
}

void MidiF1Data::RemoveRepeatedVolumes() {
    if (!InEventMode(noteMode)) return ShowError(m1dt::kInternal);
    // The track pass only clears repeated volumes, so each track is compacted right after it.
    for (auto& t : tracks_) {
        t->RemoveRepeatedVolumes();
        t->RemoveClearedEvents();
    }
}

void MidiF1Data::RemoveRedundantPrograms() {
    if (!InEventMode(noteMode)) return ShowError(m1dt::kInternal);
    for (auto& t : tracks_)
        t->RemoveRedundantPrograms();
}

void MidiF1Data::RemoveRedundantPitchBends() {
    for (auto& t : tracks_)
        t->RemoveRedundantPitchBends();
}

void MidiF1Data::RemoveRedundantPans() {
    for (auto& t : tracks_)
        t->RemoveRedundantPans();
}

void MidiF1Data::FoldFineTuneIntoPitchBend() {
    for (auto& t : tracks_)
        t->NormalizePitchBendRange();
}

void MidiF1Data::ApplyPitchBendToNotes() {
    for (int i = 0; i < TrackCount(); ++i) {
        // Drum tracks are skipped, and a track whose bend range is 0 is left as it is.
        if (IsDrumTrack(i)) continue;
        int range = Track(i)->GetPitchBendRange();
        if (range != 0) Track(i)->ApplyPitchBendToNotes(range);
    }
}

void MidiF1Data::TrimDrumNoteOverlaps() {
    for (int i = 0; i < TrackCount(); ++i) {
        if (IsDrumTrack(i)) Track(i)->TrimOverlappingNotes();
    }
}

// ---- More queries and edits ----

int MidiF1Data::HaveSameProgram(int a, int b) const {
    // Returns 1 when every program change in both tracks carries one value, including when there
    // are none; an invalid index gives 0.
    const MidiF1TrackData* ta = Track(a);
    const MidiF1TrackData* tb = Track(b);
    if (!ta || !tb) return 0;
    int program = -1;
    for (const MidiF1TrackData* t : {ta, tb}) {
        for (int i = 0; i < t->EventCount(); ++i) {
            const MidiEvent* e = t->Event(i);
            if (e->kind != event_kind::kProgramChange) continue;
            if (program >= 0 && e->value != program) return 0;
            program = e->value;
        }
    }
    return 1;
}

int MidiF1Data::IsDrumTrack(int index) const {
    const MidiF1TrackData* track = Track(index);
    if (!track) return 0;
    int channel = track->GetFirstChannel();
    if (channel == kNoChannel) return 0;
    // Channels above 16 are reported and not treated as drums.
    if (channel > 16) {
        ShowError(m1dt::kChannelCount);
        return 0;
    }
    // Channel 9 always counts as drums. For any other channel, the first GS rhythm-part message
    // for that channel found in any track decides by its value.
    if (channel == 9) return 1;
    for (const auto& t : tracks_) {
        for (int i = 0; i < t->EventCount(); ++i) {
            const MidiEvent* e = t->Event(i);
            if (e->IsSysEx() && e->subtype == sysex_class::kGsRhythmPart && e->channel == channel) {
                return e->value != 0 ? 1 : 0;
            }
        }
    }
    return 0;
}

void MidiF1Data::TakeTrackNames(std::string slots[17]) {
    // Slots 0..15 take names by each track's first channel, and slot 16 takes the rest. Only a
    // track's first name is taken and deleted, and a later track in the same slot overwrites the
    // earlier name.
    for (int k = 0; k < 17; ++k)
        slots[k].clear();
    for (auto& t : tracks_) {
        int ch = t->GetFirstChannel();
        int slot = ch >= 0 && ch < 16 ? ch : 16;
        for (int i = 0; i < t->EventCount(); ++i) {
            if (!t->Event(i)->IsMeta(meta_type::kTrackName)) continue;
            slots[slot] = std::string(t->Event(i)->DataText());
            t->DeleteEvent(i);
            break;
        }
    }
}

void MidiF1Data::RestoreTrackNames(const std::string slots[17]) {
    // A slot's name goes back into every track on that channel. Slot 16 goes only into track 0,
    // and only when that track has no channel in 0..15.
    for (int k = 0; k < TrackCount(); ++k) {
        MidiF1TrackData* t = Track(k);
        int ch = t->GetFirstChannel();
        if (ch >= 0 && ch < 16) {
            if (!slots[ch].empty()) t->InsertMetaTextAtTime(0, meta_type::kTrackName, slots[ch]);
        } else if (k == 0 && !slots[16].empty()) {
            t->InsertMetaTextAtTime(0, meta_type::kTrackName, slots[16]);
        }
    }
}

void MidiF1Data::RemapChannel(int index, int channel) {
    MidiF1TrackData* source = Track(index);
    if (!source) return ShowError(m1dt::kInternal);
    std::string name;
    source->GetMetaText(meta_type::kInstrumentName, name);
    // Tracks sharing the source's instrument name and first port channel are remapped along with
    // it; the source itself is always remapped.
    const int from = source->GetFirstPortChannel();
    for (auto& t : tracks_) {
        std::string other;
        t->GetMetaText(meta_type::kInstrumentName, other);
        if (t.get() == source || (other == name && t->GetFirstPortChannel() == from)) {
            t->RemapChannel(from, channel);
        }
    }
}

void MidiF1Data::KeepSingleTrackName() {
    bool kept = false;
    // The first track that has a name keeps one of its names, and every later track loses all of
    // its names. Tracks before it are left untouched.
    for (auto& t : tracks_) {
        if (kept) {
            t->DeleteTrackNames();
            continue;
        }
        std::string name;
        if (t->GetMetaText(meta_type::kTrackName, name)) {
            t->RemoveExtraTrackNames();
            kept = true;
        }
    }
}

void MidiF1Data::MoveGmSystemOnFirst() {
    for (auto& t : tracks_) {
        // Goes to the first track that is not meta-only. Because IsMetaOnly gives 0 for a
        // one-event track, such a track can be chosen.
        if (t->IsMetaOnly()) continue;
        t->MoveGmSystemOnFirst();
        return;
    }
}

int MidiF1Data::DeleteMetaEvents(int type, int all) {
    if (noteMode != note_mode::kLength) {
        ShowError(m1dt::kInternal);
        return 0;
    }
    for (auto& t : tracks_) {
        // Stops at the first track where DeleteMetaEvent reports success.
        if (t->DeleteMetaEvent(type, all)) return 1;
    }
    return 0;
}

void MidiF1Data::LimitDrumRange(ReadLog& found) {
    if (noteMode != note_mode::kLength) return ShowError(m1dt::kInternal);
    for (int i = 0; i < TrackCount(); ++i) {
        // Each drum track logs a range fix and a nonzero program with AddOnce, and the program
        // scan stops at the first such change.
        if (!IsDrumTrack(i)) continue;
        if (Track(i)->LimitDrumRange(0)) found.AddOnce(kTrackReadErrorWords, mdtk::kDrumRange);
        for (int k = 0; k < Track(i)->EventCount(); ++k) {
            const MidiEvent* e = Track(i)->Event(k);
            if (e->kind == event_kind::kProgramChange && e->value != 0) {
                found.AddOnce(kTuneReadErrorWords, m1dt::kDrumProgram);
                break;
            }
        }
    }
}

// ---- Merging by channel and by list ----

void MidiF1Data::MergeByChannel() {
    // One slot per channel: the first track on a channel becomes the base and later ones merge
    // into it. Tracks without a channel in 0..15 go to slot 1.
    std::unique_ptr<MidiF1TrackData> byChannel[16];
    for (auto& t : tracks_) {
        int ch = t->GetFirstChannel();
        if (ch < 0 || ch >= 16) ch = 1;
        if (!byChannel[ch]) {
            byChannel[ch] = std::move(t);
        } else {
            byChannel[ch]->MergeTrackKeepNames(*t);
        }
    }
    tracks_.clear();
    // The result always holds 16 tracks in channel order. An empty slot gets a new length-form
    // track holding only an End of Track.
    for (auto& t : byChannel) {
        if (!t) {
            t = std::make_unique<MidiF1TrackData>(note_mode::kLength, kMusicDataCapacity);
            t->AppendEndOfTrack();
        }
        tracks_.push_back(std::move(t));
    }
}

void MidiF1Data::MergeTracks(int count, const int* indices, int fix) {
    // The call is checked before anything changes: length form, a non-empty list and an existing
    // first track.
    if (noteMode != note_mode::kLength || count < 1 || !indices || !Track(indices[0])) {
        return ShowError(m1dt::kInternal);
    }
    MidiF1TrackData* base = Track(indices[0]);
    const int channel = base->GetFirstPortChannel();
    for (int k = 1; k < count; ++k) {
        MidiF1TrackData* t = Track(indices[k]);
        if (!t) continue;
        // Each merged track is first moved onto the base's first port channel.
        t->RemapChannel(t->GetFirstPortChannel(), channel);
        base->MergeTrackKeepNames(*t);
    }
    // Deleting from the back of the list keeps earlier indices valid when the list is ascending.
    // indices[0] is never deleted, and missing tracks are skipped.
    for (int k = count - 1; k >= 1; --k) {
        if (Track(indices[k])) DeleteTrack(indices[k]);
    }
    // fix == 1 repairs duplicate notes across the whole tune, not only the merged track.
    if (fix == 1) FixDuplicateNotes(0);
}

void MidiF1Data::ThinVoices(int limit) {
    std::string names[17];
    // Names are taken out before the round trip through one merged track and are put back by
    // channel after RebuildFromF0.
    TakeTrackNames(names);
    // The merge holds what the tune holds: a loaded tune's room, not a
    // ringtone's, so that no note-off of a large song is cut.
    MidiF0Data song(std::max(capacity_, kMusicDataCapacity));
    MergeTracksInto(song);
    // Thinning runs on the note-on/off form, and the song returns to length form before the tracks
    // are rebuilt.
    song.ConvertToNoteOnOff();
    song.Track()->ThinVoices(limit);
    song.ConvertToNoteLength();
    RebuildFromF0(song);
    RestoreTrackNames(names);
}
