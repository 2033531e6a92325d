// The environmental-sound part: applause at the start and the end, the sea
// in waves every 384 ticks, bird calls over the chords.
#include <algorithm>
#include <climits>

#include "accomp/harmony_track.h"
#include "compose/composition.h"
#include "core/utilities.h"

namespace {

// Length and spacing of a sea wave; the closing notes last one tick less.
constexpr int kWave = 384;

// Notes at absolute times on the environment channel; a length below 1 or a
// time before the last note writes nothing.
class TimedWriter {
public:
    explicit TimedWriter(ComposeTrackData& track) : track_(track) {}
    // Turns an absolute time into the delta from the previous note's start, so notes at 0 and 96
    // go out with deltas 0 and 96.
    void Note(long long time, int pitch, int velocity, int length) {
        if (length < 1 || time < last_ || time - last_ > INT_MAX) return;
        track_.AddNoteEvent(kEnvironmentChannel, static_cast<int>(time - last_), pitch, velocity,
                            length);
        last_ = time;
    }

private:
    ComposeTrackData& track_;
    long long last_ = 0;
};

// The deltas of the set-up events, set to 0; returns their sum.
long long TakeLeadIn(ComposeTrackData& track) {
    // Negative deltas add 0 to the sum. With the set-up zeroed, each generator has to time the
    // lead-in itself.
    long long sum = 0;
    for (int i = 0; i < track.EventCount(); ++i) {
        MidiEvent* e = track.Event(i);
        sum += std::max(e->delta, 0);
        e->delta = 0;
    }
    return sum;
}

// The chords with a length.
std::vector<const ChordRecord*> Playable(ChordList chords) {
    // Null chords and chords of zero or negative length are dropped, so the times below always
    // advance.
    std::vector<const ChordRecord*> out;
    for (const ChordRecord* c : chords)
        if (c && c->length > 0) out.push_back(c);
    return out;
}

int ApplauseRoot(const ChordRecord& c) {
    // Roots up to 11 become 60: a root of 5 gives 60, while a root of 64 stays 64.
    return c.root > 11 ? c.root : 60;
}

}  // namespace

void GenerateEnvironmentSound(const MusicStyle& style, ComposeTrackData& track, ChordList chords) {
    // Any other instrument code shows the error and leaves the track as it was set up.
    switch (style.voice[kPartEnvironment]) {
        case kSeashore:
            EnvironmentSeashore(track, chords);
            break;
        case kBirdTweet:
            EnvironmentBirdTweet(track, chords);
            break;
        case kApplause:
            EnvironmentApplause(track, chords);
            break;
        default:
            ShowErrorMessage(kEnvironmentInstrumentError);
            break;
    }
}

void EnvironmentApplause(ComposeTrackData& track, ChordList chords) {
    const std::vector<const ChordRecord*> list = Playable(chords);
    const long long leadIn = TakeLeadIn(track);
    if (list.empty()) return;
    TimedWriter out(track);
    const int r = ApplauseRoot(*list.front());
    // These two notes sit at fixed times 0 and 96, not shifted by the lead-in. A root of 60 gives
    // pitch 71 for 96 ticks, then pitch 72 for 472.
    out.Note(0, r + 11, 34, 96);
    out.Note(96, r + 12, 74, 472);
    if (list.size() < 2) return;
    // With a lead-in of 384 and three 768-tick chords, the closing note starts at 96 + 384 + 1536
    // = 2016 and lasts 760 ticks. A last chord of 8 ticks or less writes no closing note.
    long long sum = leadIn;
    for (std::size_t i = 0; i + 1 < list.size(); ++i)
        sum += list[i]->length;
    const ChordRecord& last = *list.back();
    out.Note(96 + sum, ApplauseRoot(last) + 12, 74, last.length - 8);
}

void EnvironmentSeashore(ComposeTrackData& track, ChordList chords) {
    const std::vector<const ChordRecord*> list = Playable(chords);
    const long long leadIn = TakeLeadIn(track);
    if (list.empty()) return;
    TimedWriter out(track);
    // The budget is how far the waves run past the chords consumed so far, starting in debt by the
    // lead-in; a wave is due while it is not positive.
    long long budget = -leadIn;
    long long next = 0;  // time of the next wave
    bool any = false;
    auto wave = [&](const ChordRecord& c) {
        const int velocity = RandomInRange(1, 2) == 1 ? 0 : 64;
        out.Note(next, c.root + 12, velocity, kWave - 1);
        next += kWave;
        budget += kWave;
        any = true;
    };
    // With no lead-in, two 768-tick chords give waves at 0, 384, 768 and 1152, while 192-tick
    // chords get one wave every second chord.
    for (const ChordRecord* c : list) {
        if (budget <= 0) wave(*c);
        budget -= c->length;
        // A chord longer than a wave keeps the sea going to its end.
        while (c->length > kWave && budget < 0)
            wave(*c);
    }
    if (!any) next = 0;
    out.Note(next, 72, 64, kWave - 1);
    out.Note(next + kWave, 72, 64, kWave - 1);
}

void EnvironmentBirdTweet(ComposeTrackData& track, ChordList chords) {
    const std::vector<const ChordRecord*> list = Playable(chords);
    const long long leadIn = TakeLeadIn(track);
    if (list.empty()) return;
    TimedWriter out(track);
    const ChordRecord& first = *list.front();
    // The first chord sounds an octave down at time 0; the later chords are timed from the lead-in
    // onward.
    out.Note(0, first.root - 12, 54, first.length - 8);
    long long t = leadIn + first.length;
    for (std::size_t i = 1; i < list.size(); ++i) {
        const ChordRecord& c = *list[i];
        // Chords of 192 ticks or less get a call with chance 1/4 and longer ones with chance 1/2,
        // pitched one or two octaves under the root.
        bool call = RandomInRange(1, 2) == 1;
        if (call && c.length <= 192) call = RandomInRange(1, 2) == 1;
        if (call) {
            out.Note(t, c.root - 12 * RandomInRange(1, 2), 64, c.length - 8);
        } else {
            out.Note(t, 0, 0, c.length - 8);
        }
        t += c.length;
    }
    out.Note(t, 72, 64, kWave - 1);
}

void BuildEnvironmentTrack(const Composition& composition, int& count,
                           std::vector<ComposeTrackData*>& tracks) {
    const MusicStyle& style = composition.style;
    const int instrument = style.voice[kPartEnvironment];
    if (instrument == kVoiceNotUsed) return;
    // The style's lead-in goes into the set-up deltas, which the generator later collects; only
    // the low byte of the instrument code becomes the program.
    auto* track = new ComposeTrackData(note_mode::kLength, static_cast<int>(WorkBufferSize));
    SetupChannel(style, *track, kEnvironmentChannel, instrument & 0xFF,
                 style.mix[kPartEnvironment], GetLeadInTicks(style),
                 composition.composer.outputType);
    GenerateEnvironmentSound(style, *track, ComposeChords(composition));
    PadTrackEnd(*track);
    tracks.push_back(track);
    ++count;
}
