// Small tunes with what real music holds and single-line tunes do not:
// chords, drums struck together, a sparse melody under busier parts, many
// drum keys beside several melodic parts. Each is a format-1 Standard MIDI
// File of one track per channel at a chosen resolution, and the notes it
// holds, for the tests to compare what comes back with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/convert/smf_builder.h"

namespace real_music {

using smf_builder::Bytes;

// A note in eighths of a beat, so that a file of any resolution holds it.
struct Placed {
    int channel;
    int at;  // eighths of a beat from the start
    int key;
    int length;  // eighths of a beat
    int ring = 0;  // ticks the note sounds past its length, into the next
};

struct Tune {
    std::string name;
    std::vector<Placed> notes;
    std::map<int, int> programs;  // channel → program; the drum channel keeps kit 0
    int division = 96;
    int melodyChannel = -1;  // the channel anyone would call the melody, -1 none
    int modulatedChannel = -1;  // a channel whose modulation wheel moves, -1 none
    int bentChannel = -1;       // a channel whose pitch wheel moves, -1 none
    int bends = 0;              // its moves, evenly over the tune, a wave of 16 steps
    // (eighths of a beat, µs a beat) in time order; none: 500,000 from the start.
    std::vector<std::pair<int, int>> tempos = {};
    std::map<int, std::string> trackNames = {};  // channel → its track's name, as bytes
    // channel → eighths between the sustain pedal's release and its press
    // again; 0: pressed at the start and never released.
    std::map<int, int> pedals = {};
};

// Where the tune's last note ends, in eighths of a beat.
inline int EndOf(const Tune& tune) {
    int end = 0;
    for (const Placed& n : tune.notes)
        end = std::max(end, n.at + n.length);
    return end;
}

// The tune as a format-1 file: a conductor track with its tempos (120 bpm
// when it has none) and 4/4, then one track per channel with its program,
// notes and wheel moves.
inline Bytes File(const Tune& tune) {
    using smf_builder::Put32;
    using smf_builder::PutVarLen;
    std::map<int, std::vector<Placed>> byChannel;
    for (const Placed& n : tune.notes)
        byChannel[n.channel].push_back(n);
    Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0};
    out.push_back(static_cast<std::uint8_t>(byChannel.size() + 1));
    out.push_back(static_cast<std::uint8_t>(tune.division >> 8));
    out.push_back(static_cast<std::uint8_t>(tune.division & 0xFF));
    // The tempos, with 4/4 after the first.
    Bytes conductor;
    int last = 0;
    const auto tempos =
        tune.tempos.empty() ? std::vector<std::pair<int, int>>{{0, 500000}} : tune.tempos;
    for (const auto& [at, t] : tempos) {
        PutVarLen(conductor, static_cast<std::uint32_t>((at - last) * (tune.division / 8)));
        conductor.insert(conductor.end(),
                         {0xFF, 0x51, 3, static_cast<std::uint8_t>(t >> 16),
                          static_cast<std::uint8_t>(t >> 8), static_cast<std::uint8_t>(t)});
        if (conductor.size() == 7)
            conductor.insert(conductor.end(), {0, 0xFF, 0x58, 4, 4, 2, 24, 8});
        last = at;
    }
    conductor.insert(conductor.end(), {0, 0xFF, 0x2F, 0});
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    Put32(out, static_cast<std::uint32_t>(conductor.size()));
    out.insert(out.end(), conductor.begin(), conductor.end());
    const long long tick = tune.division / 8;
    for (const auto& [channel, notes] : byChannel) {
        struct Ev {
            long long time;
            int off;  // note-offs first at one time
            std::uint8_t status, key, velocity;
        };
        std::vector<Ev> evs;
        if (channel == tune.modulatedChannel) {
            // Up at the second beat, back at the fourth.
            for (const auto& [at, value] : {std::pair{8, 64}, std::pair{24, 0}})
                evs.push_back({at * tick, 0, static_cast<std::uint8_t>(0xB0 | channel), 1,
                               static_cast<std::uint8_t>(value)});
        }
        for (int k = 0; channel == tune.bentChannel && k < tune.bends; ++k)
            evs.push_back({k * EndOf(tune) * tick / tune.bends, 0,
                           static_cast<std::uint8_t>(0xE0 | channel), 0,
                           static_cast<std::uint8_t>(std::abs(k % 16 - 8) * 8)});
        const auto pedal = tune.pedals.find(channel);
        for (int at = 0; pedal != tune.pedals.end() && at < EndOf(tune);
             at = pedal->second ? at + pedal->second : EndOf(tune)) {
            for (int value : {0, 127})
                evs.push_back({at * tick, 0, static_cast<std::uint8_t>(0xB0 | channel), 64,
                               static_cast<std::uint8_t>(value)});
        }
        for (const Placed& n : notes) {
            evs.push_back({n.at * tick, 1, static_cast<std::uint8_t>(0x90 | channel),
                           static_cast<std::uint8_t>(n.key), 100});
            evs.push_back({(n.at + n.length) * tick - 1 + n.ring, 0,
                           static_cast<std::uint8_t>(0x80 | channel),
                           static_cast<std::uint8_t>(n.key), 0});
        }
        std::stable_sort(evs.begin(), evs.end(), [](const Ev& a, const Ev& b) {
            return a.time != b.time ? a.time < b.time : a.off < b.off;
        });
        const auto program = tune.programs.count(channel) ? tune.programs.at(channel) : 0;
        Bytes body;
        if (tune.trackNames.count(channel)) {
            const std::string& name = tune.trackNames.at(channel);
            body = {0, 0xFF, 0x03, static_cast<std::uint8_t>(name.size())};
            body.insert(body.end(), name.begin(), name.end());
        }
        body.insert(body.end(), {0, static_cast<std::uint8_t>(0xC0 | channel),
                                 static_cast<std::uint8_t>(program)});
        long long t = 0;
        for (const Ev& e : evs) {
            PutVarLen(body, static_cast<std::uint32_t>(e.time - t));
            t = e.time;
            body.insert(body.end(), {e.status, e.key, e.velocity});
        }
        body.insert(body.end(), {0, 0xFF, 0x2F, 0});
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        Put32(out, static_cast<std::uint32_t>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

// A C-E-G chord on channel 1 under a moving modulation wheel and kick with
// closed hi-hat on channel 10, on each of 16 beats: 80 notes, at 240 ticks a
// beat.
inline Tune ChordWithDrums() {
    Tune tune{"chord with drums", {}, {{0, 0}}, 240, -1, 0};
    for (int beat = 0; beat < 16; ++beat) {
        for (int key : {60, 64, 67})
            tune.notes.push_back({0, 8 * beat, key, 7});
        for (int key : {36, 42})
            tune.notes.push_back({9, 8 * beat, key, 2});
    }
    return tune;
}

// A melody of 8 long flute notes on channel 2 under four busier parts, all
// in eighths over 16 beats: a piano arpeggio whose notes ring into the next,
// a bass, and string and guitar parts in two-note chords.
inline Tune SparseMelodyUnderBusyParts() {
    Tune tune{"sparse melody", {}, {{0, 0}, {1, 73}, {2, 33}, {3, 48}, {4, 25}}, 96, 1};
    const int melody[] = {76, 79, 77, 74, 76, 72, 74, 79};
    for (int n = 0; n < 8; ++n)
        tune.notes.push_back({1, 16 * n, melody[n], 16});
    const int arpeggio[] = {60, 64, 67, 64};
    for (int e = 0; e < 32; ++e) {
        tune.notes.push_back({0, 4 * e, arpeggio[e % 4], 8});
        tune.notes.push_back({2, 4 * e, 36 + e % 2 * 7, 4});
        for (int key : {55, 59})
            tune.notes.push_back({3, 4 * e, key + e % 3, 4});
        for (int key : {52, 57})
            tune.notes.push_back({4, 4 * e, key + e % 4 * 2, 4});
    }
    return tune;
}

// The sparse melody over busier parts, one of them (a clarinet on channel
// 5) a single line in short eighths below it.
inline Tune SparseMelodyOverABusyLine() {
    Tune tune = SparseMelodyUnderBusyParts();
    tune.name = "sparse melody over a busy line";
    tune.programs[4] = 71;
    std::erase_if(tune.notes, [](const Placed& n) { return n.channel == 4 && n.key % 2 == 1; });
    return tune;
}

// A four-part choir chorale in C, a chord a half note (C F G Am Dm G7 Em C):
// soprano in quarters; alto, tenor and bass in halves, the tenor walking up
// by eighths under F and Dm.
inline Tune Chorale() {
    Tune tune{"chorale", {}, {{0, 52}, {1, 52}, {2, 52}, {3, 52}}, 96, 0};
    const int v[8][5] = {{76, 79, 72, 67, 36}, {81, 77, 72, 65, 41}, {79, 74, 71, 67, 43},
                         {76, 72, 69, 64, 45}, {77, 74, 69, 65, 38}, {74, 71, 65, 67, 43},
                         {79, 76, 71, 64, 40}, {72, 72, 67, 64, 36}};
    for (int c = 0, at = 0; c < 8; ++c, at += 16) {
        const bool walks = c == 1 || c == 4;
        tune.notes.insert(tune.notes.end(), {{0, at, v[c][0], 8},
                                             {0, at + 8, v[c][1], 8},
                                             {1, at, v[c][2], 16},
                                             {3, at, v[c][4], 16}});
        tune.notes.push_back({2, at, v[c][3], walks ? 8 : 16});
        if (walks)
            tune.notes.insert(tune.notes.end(),
                              {{2, at + 8, v[c][3] + 2, 4}, {2, at + 12, v[c][3] + 4, 4}});
    }
    return tune;
}

// A piano piece: the tune in quarters on channel 1, the left hand's bass
// and chords (C F G C) on channel 3, and three short notes on channel 2.
inline Tune PianoTuneWithAFewNotes() {
    Tune tune{"piano tune", {}, {{0, 0}, {1, 0}, {2, 0}}, 96, 0};
    const int melody[16] = {72, 74, 76, 77, 79, 79, 81, 79, 77, 76, 74, 72, 74, 76, 72, 72};
    for (int n = 0; n < 16; ++n)
        tune.notes.push_back({0, 8 * n, melody[n], 8});
    const int roots[4] = {0, 5, 7, 0};
    for (int bar = 0; bar < 4; ++bar) {
        const int root = roots[bar];
        tune.notes.push_back({2, 32 * bar, 36 + root, 16});
        for (int key : {48, 52, 55})
            tune.notes.push_back({2, 32 * bar + 16, key + root, 16});
        if (bar > 0) tune.notes.push_back({1, 32 * bar + 8, 84 + bar, 3});
    }
    return tune;
}

// Three melodic parts on channels 2 to 4 and ten drum keys in turn on
// channel 10, one note each a beat over 20 beats: 80 notes.
inline Tune ThreePartsWithTenDrums() {
    Tune tune{"three parts, ten drums", {}, {{1, 73}, {2, 0}, {3, 33}}, 96, 1};
    const int drums[] = {36, 38, 42, 46, 49, 51, 45, 47, 50, 39};
    for (int beat = 0; beat < 20; ++beat) {
        tune.notes.push_back({1, 8 * beat, 72 + beat % 5, 7});
        tune.notes.push_back({2, 8 * beat, 60 + beat % 4, 7});
        tune.notes.push_back({3, 8 * beat, 40 + beat % 3, 7});
        tune.notes.push_back({9, 8 * beat, drums[beat % 10], 2});
    }
    return tune;
}

// A lead on channel 1 whose pitch wheel moves 9,000 times in 48 bars over a
// bass on channel 2, at 480 ticks a beat: 288 notes.
inline Tune ThousandsOfBends() {
    Tune tune{"thousands of bends", {}, {{0, 80}, {1, 33}}, 480, 0, -1, 0, 9000};
    for (int beat = 0; beat < 192; ++beat) {
        if (beat % 2 == 0) tune.notes.push_back({0, 8 * beat, 72 + beat % 7, 16});
        tune.notes.push_back({1, 8 * beat, 40 + beat % 5, 7});
    }
    return tune;
}

// A four-part hymn in crotchets, six phrases of four bars at 80 beats a
// minute, each ending on a chord held by a tempo of 15 (about 92 s): 384
// notes.
inline Tune HymnWithFermatas() {
    Tune tune{"hymn with fermatas", {}, {{0, 19}, {1, 19}, {2, 19}, {3, 19}}, 96, 0};
    const int chord[4][4] = {
        {72, 67, 64, 48}, {74, 67, 65, 50}, {71, 67, 62, 43}, {72, 64, 60, 48}};
    for (int beat = 0; beat < 96; ++beat) {
        if (beat % 16 == 0) tune.tempos.push_back({8 * beat, 750000});
        if (beat % 16 == 15) tune.tempos.push_back({8 * beat, 4000000});
        for (int part = 0; part < 4; ++part)
            tune.notes.push_back({part, 8 * beat, chord[beat % 4][part], 8});
    }
    return tune;
}

// A melody in eighths over a bass in crotchets, 48 beats, the tempo
// changing every two beats between two (µs a beat): 144 notes.
inline Tune AlternatingTempos(int fast, int slow) {
    Tune tune{"tempos " + std::to_string(fast) + "/" + std::to_string(slow), {}, {{0, 73}, {1, 33}}, 96, 0};
    for (int beat = 0; beat < 48; ++beat) {
        if (beat % 2 == 0) tune.tempos.push_back({8 * beat, beat % 4 == 0 ? fast : slow});
        tune.notes.push_back({1, 8 * beat, 48 + beat % 5, 7});
        for (int half = 0; half < 2; ++half)
            tune.notes.push_back({0, 8 * beat + 4 * half, 72 + (2 * beat + half) % 7, 3});
    }
    return tune;
}

// A rubato written as a tempo on every second beat, 1,500 of them, swaying
// between about 70 and 130 beats a minute, under a melody note each beat.
inline Tune RubatoOfManyTempos(int tempos = 1500) {
    Tune tune{"rubato of " + std::to_string(tempos) + " tempos", {}, {{0, 0}}, 480, 0};
    for (int beat = 0; beat < 2 * tempos; ++beat) {
        if (beat % 2 == 0) tune.tempos.push_back({8 * beat, 460000 + (beat * 7919) % 400000});
        tune.notes.push_back({0, 8 * beat, 60 + beat % 12, 6});
    }
    return tune;
}

// The largest song a multi-track MFi file holds: 98,196 notes, 393,205 bytes.
inline Tune LargestMultiTrackMfiSong() {
    Tune tune{"largest multi-track MFi song", {}, {}, 96, 0};
    for (int i = 0; i < 24549 * 4; ++i)
        tune.notes.push_back({i % 4 == 3 ? 9 : i % 4, i / 2, (i % 4 == 3 ? 36 : 48 + 12 * (i % 4)) + i / 4 % 7, 1});
    return tune;
}

// Low, busy and two-voice tunes.

// A flute melody over a bass line from key 28 to key 44, a note each beat
// over 32 beats.
inline Tune LowBassLine() {
    Tune tune{"low bass line", {}, {{0, 73}, {1, 33}}, 96, 0};
    for (int beat = 0; beat < 32; ++beat) {
        tune.notes.push_back({0, 8 * beat, 72 + beat % 8, 7});
        tune.notes.push_back({1, 8 * beat, 28 + beat % 17, 7});
    }
    return tune;
}

// Fourteen channels of one instrument in eighths: the i-th (channels 1 to 9,
// then 11 to 15) plays 48 - 2i notes on keys of its own, the first four in
// two-note chords; and a kick each beat: 18 melodic voices.
inline Tune BusyFourteenChannels() {
    Tune tune{"fourteen busy channels", {}, {}, 96, 0};
    for (int i = 0; i < 14; ++i)
        for (int e = 0; e < 48 - 2 * i; ++e)
            for (int voice = 0; voice < (i < 4 ? 2 : 1); ++voice)
                tune.notes.push_back(
                    {i < 9 ? i : i + 1, 4 * e, 48 + 2 * i + 24 * voice + e % 2, 3});
    for (int beat = 0; beat < 24; ++beat)
        tune.notes.push_back({9, 8 * beat, 36, 2});
    return tune;
}

// A flute melody on channel 3 whose first two notes have a lower second
// voice, over four parts in eighths, each busier than it and than the next,
// that move between a low and a high key.
inline Tune MelodyWithSecondVoice() {
    Tune tune{
        "melody with a second voice", {}, {{0, 33}, {1, 0}, {2, 73}, {3, 25}, {4, 48}}, 96, 2};
    for (int n = 0; n < 16; ++n) {
        tune.notes.push_back({2, 8 * n, 72 + n % 5, 8});
        if (n < 2) tune.notes.push_back({2, 8 * n, 65 + n, 8});
    }
    for (int part = 0; part < 4; ++part)
        for (int e = 0; e < 32 - 4 * part; ++e)
            tune.notes.push_back(
                {part < 2 ? part : part + 1, 4 * e, e % 2 ? 57 + part : 45 + part % 3, 4});
    return tune;
}

// Fifteen melodic channels (all but 10), channel c with 20 - c quarter notes
// of key 40 + 2c and 40 + 2c + 1 in turn; channel 1 adds a second voice of 3
// notes of key 90 on its first beats: sixteen melodic voices, no drums. With
// a kick on channel 10 on each of 9 beats instead, sixteen parts.
inline Tune FifteenChannelsWith(bool kick) {
    Tune tune{kick ? "fifteen and a kick" : "sixteen melodic voices", {}, {}, 120, -1};
    for (int c = 0; c < 16; ++c) {
        if (c == 9) continue;
        tune.programs[c] = 5 * c;
        for (int beat = 0; beat < 20 - c; ++beat)
            tune.notes.push_back({c, 8 * beat, 40 + 2 * c + beat % 2, 7});
    }
    for (int beat = 0; beat < (kick ? 9 : 3); ++beat)
        tune.notes.push_back(kick ? Placed{9, 8 * beat, 36, 2} : Placed{0, 8 * beat, 90, 7});
    return tune;
}

// An organ's single channel of full chords, 36 keys from 48 to 83 held a
// bar each, for 12 bars: more notes at once than any type has voices.
inline Tune OneChannelOfFullChords() {
    Tune tune{"one channel of full chords", {}, {{0, 19}}, 96, 0};
    for (int bar = 0; bar < 12; ++bar)
        for (int key = 48; key < 84; ++key)
            tune.notes.push_back({0, 32 * bar, key, 32});
    return tune;
}

// A drum break alone, kick, snare and hi-hat in turn on 16 beats.
inline Tune DrumBreak() {
    Tune tune{"drum break", {}, {}, 96, -1};
    for (int beat = 0; beat < 16; ++beat)
        tune.notes.push_back({9, 8 * beat, 36 + beat % 3 * 2, 2});
    return tune;
}

// Two piano hands under the sustain pedal (down from the start, never
// released or changed each bar), at 480 ticks a beat: a tune in detached
// eighths on channel 1, on channel 2 a chord each beat, a new one each bar.
inline Tune PianoUnderThePedal(bool changedEachBar) {
    Tune tune{changedEachBar ? "pedal changed each bar" : "pedal held throughout",
              {}, {{0, 0}, {1, 0}}, 480, 0};
    const int steps[8] = {0, 4, 7, 12, 11, 7, 4, 2};
    for (int n = 0; n < 64; ++n)
        tune.notes.push_back({0, 4 * n, 72 + steps[n % 8] + (n / 8) % 3, 3});
    for (int beat = 0; beat < 32; ++beat)
        for (int tone : {0, 4, 7})
            tune.notes.push_back({1, 8 * beat, 43 + (beat / 4 * 7) % 12 + tone, 6});
    tune.pedals = {{0, changedEachBar ? 32 : 0}, {1, changedEachBar ? 32 : 0}};
    return tune;
}

// A tune of quarters over eight bars from the C major scale at the key.
inline void AddScaleTune(Tune& tune, int channel, int key, int bars = 8, int length = 8) {
    const int steps[8] = {0, 2, 4, 5, 7, 5, 4, 2};
    for (int beat = 0; beat < 4 * bars; ++beat)
        tune.notes.push_back({channel, 8 * beat, key + steps[beat % 8], length});
}

// A piano piece in one channel: the right hand plays the tune on top of
// its chords, the left hand a bass; channel 1 holds three short high notes.
inline Tune PianoTuneOnTopOfChords() {
    Tune tune{"piano tune on top of chords", {}, {{0, 0}, {1, 0}}, 96, 0};
    AddScaleTune(tune, 0, 72);
    for (int beat = 0; beat < 32; ++beat) {
        tune.notes.push_back({0, 8 * beat, 64 + beat % 3, 8});
        tune.notes.push_back({0, 8 * beat, 60 + beat % 2, 8});
        if (beat % 2 == 0) tune.notes.push_back({0, 8 * beat, 36 + beat % 5, 16});
    }
    for (int bar = 1; bar < 4; ++bar)
        tune.notes.push_back({1, 32 * bar + 4, 86 + bar, 2});
    return tune;
}

// A guitar on channel 0 whose track is named as given plays the tune in
// the first bars (six of eight unless told) with a double stop a bar, over a
// piano's chords and a string line in every bar.
inline Tune GuitarTrackNamed(const std::string& name, int bars = 6) {
    Tune tune{"guitar track named " + name + " in " + std::to_string(bars) + " bars", {},
              {{0, 25}, {1, 0}, {2, 48}}, 96, 0};
    tune.trackNames[0] = name;
    AddScaleTune(tune, 0, 67, bars);
    for (int bar = 0; bar < 8; ++bar) {
        if (bar < bars) tune.notes.push_back({0, 32 * bar, 64, 8});
        for (int key : {48, 52, 55})
            tune.notes.push_back({1, 32 * bar, key, 32});
        for (int beat = 0; beat < 4; ++beat)
            tune.notes.push_back({2, 32 * bar + 8 * beat, 60 + beat, 8});
    }
    return tune;
}

// A whistle on channel 0 plays the tune over sixteen bars; a harpsichord
// doubles it an octave higher from bar 7, in quarters or (legato) in
// overlapping notes of unequal length.
inline Tune TuneDoubledFromBarSeven(bool legato) {
    Tune tune{legato ? "tune doubled legato from bar 7" : "tune doubled from bar 7",
              {}, {{0, 78}, {1, legato ? 48 : 6}}, 96, 0};
    AddScaleTune(tune, 0, 72, 16);
    for (int at = 6 * 32; at < 16 * 32; at += 16)
        tune.notes.push_back(legato ? Placed{1, at, 84 + at / 16 % 5, at % 32 ? 20 : 18}
                                    : Placed{1, at, 84 + at / 16 % 5, 8});
    return tune;
}

// The tune on channel 1 over a lower line on channel 0 in every bar, and a
// bass on channel 2.
inline Tune TuneOverALowerLineOnAnEarlierChannel() {
    Tune tune{"tune over a lower line on an earlier channel", {}, {{0, 71}, {1, 73}, {2, 33}}, 96, 1};
    AddScaleTune(tune, 1, 72);
    AddScaleTune(tune, 0, 60);
    AddScaleTune(tune, 2, 33, 8, 4);
    return tune;
}

// A sung line on channel 2 whose notes ring a little into the next, over a
// piano's chords on channel 0 and a bass in halves on channel 1.
inline Tune LegatoSungLine() {
    Tune tune{"legato sung line", {}, {{0, 0}, {1, 33}, {2, 53}}, 96, 2};
    AddScaleTune(tune, 2, 69, 8, 10);
    for (int bar = 0; bar < 8; ++bar) {
        for (int key : {53, 57, 60})
            tune.notes.push_back({0, 32 * bar, key, 32});
        for (int half = 0; half < 2; ++half)
            tune.notes.push_back({1, 32 * bar + 16 * half, 36 + bar % 3, 16});
    }
    return tune;
}

// A classical guitar piece: the top voice on channel 1, its notes left to
// ring into the next, over an inner voice in eighths on channel 0 and a bass
// on channel 2.
inline Tune GuitarPieceTopVoice() {
    Tune tune{"guitar piece's top voice", {}, {{0, 24}, {1, 24}, {2, 24}}, 96, 1};
    AddScaleTune(tune, 1, 72, 8, 9);
    for (int eighth = 0; eighth < 64; ++eighth)
        tune.notes.push_back({0, 4 * eighth, 55 + eighth % 4, 4});
    for (int bar = 0; bar < 8; ++bar)
        tune.notes.push_back({2, 32 * bar, 40 + bar % 3, 32});
    return tune;
}

// A sung tune in eighths on channel 0 from bar `from` to bar 32, over a
// piano's chords each half bar on channel 1, at 480 ticks a beat; every
// third note rings 10 to 25 ticks into the next when legato.
inline Tune SungTuneOverPianoChords(const std::string& name, bool legato, int from = 0) {
    Tune tune{name, {}, {{0, 0}, {1, 0}}, 480, 0};
    const int steps[16] = {0, 2, 4, 2, 0, -1, 0, 2, 4, 5, 7, 5, 4, 2, 4, 0};
    for (int n = 8 * from; n < 8 * 32; ++n)
        tune.notes.push_back({0, 4 * n, 67 + steps[n % 16], 4, legato && n % 3 == 0 ? 11 + n % 15 : 0});
    for (int half = 0; half < 64; ++half)
        for (int key : {48, 55, 60})
            tune.notes.push_back({1, 16 * half, key + (half / 2) % 4, 16});
    return tune;
}

// The sung tune with two high fill notes a bar on channel 2.
inline Tune SungTuneWithFills(bool legato) {
    Tune tune = SungTuneOverPianoChords(legato ? "legato tune beside fills" : "tune beside fills", legato);
    for (int bar = 0; bar < 32; ++bar)
        for (int k : {0, 1})
            tune.notes.push_back({2, 32 * bar + 24 + 4 * k, 84 + bar % 3 + 2 * k, 4});
    return tune;
}

// The sung tune resting for its first 4 bars under a warm pad on channel 2
// that holds a whole note above it in every bar.
inline Tune PadOverATuneThatRests() {
    Tune tune = SungTuneOverPianoChords("pad over a tune that rests for 4 bars", false, 4);
    tune.programs[2] = 89;
    for (int bar = 0; bar < 32; ++bar)
        tune.notes.push_back({2, 32 * bar, 76 + bar % 4, 32});
    return tune;
}

// A lead synthesizer's tune on channel 1 in 28 of 32 bars, over a piano
// line of a long note a bar above it on channel 0 and a bass on channel 2.
inline Tune LeadSynthOverALongPianoLine() {
    Tune tune{"lead synthesizer over a long piano line", {}, {{0, 0}, {1, 81}, {2, 33}}, 96, 1};
    const int rhythm[5] = {8, 4, 4, 12, 4};
    for (int bar = 0; bar < 32; ++bar) {
        tune.notes.push_back({0, 32 * bar, 79 + bar % 5, 30});
        tune.notes.push_back({2, 32 * bar, 36 + bar % 5, 30});
        for (int at = 0, k = 0; bar % 8 != 7 && at < 32; at += rhythm[k % 5], ++k)
            tune.notes.push_back({1, 32 * bar + at, 67 + (bar + k) % 7, rhythm[k % 5]});
    }
    return tune;
}

}  // namespace real_music
