// Composing one finished tune from the composition's style: the chord progression
// fitted to the tune length, the melody (and second melody) written block by
// block, the key changes, and the whole-tune driver that runs every part
// generator, assembles the tracks at 96 ticks per quarter note and writes the
// file. The backing generators live above the composer; they reach the driver
// through a table of entry points set once at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/reporters.h"

class ComposeTrackData;
class ComposeInformation;
class MidiF1Data;
class NoteList;
struct Composition;
struct MusicStyle;

constexpr ErrorCode kDataCheckError = 0xFF0101AA;  // "Error is detected with data check!"

// Compositions tried in all before the last one is taken as it is.
constexpr int kMaxCompositionAttempts = 50;

using BackingTracks = std::vector<ComposeTrackData*>;

// The entry points of the backing generators. An entry left null is skipped.
struct BackingGenerators {
    // Each is given the composition being rendered.
    void (*secondMelody)(Composition& composition, int& count, BackingTracks& tracks) = nullptr;
    void (*harmony)(const Composition& composition, int& count, BackingTracks& tracks,
                    const NoteList& melody) = nullptr;
    void (*subHarmony)(const Composition& composition, int& count, BackingTracks& tracks,
                       const NoteList& melody) = nullptr;
    void (*bass)(const Composition& composition, BackingTracks& tracks, int& count) = nullptr;
    void (*drums)(const Composition& composition, BackingTracks& tracks, int& count) = nullptr;
    void (*environment)(const Composition& composition, int& count,
                        BackingTracks& tracks) = nullptr;
    void (*blockLabels)(const MusicStyle& style, ComposeInformation& info) = nullptr;
};
void SetBackingGenerators(const BackingGenerators& generators);
const BackingGenerators& GetBackingGenerators();

using SongCallback = void (*)(MidiF1Data& tune);
using ProgressCallback = void (*)();

// Composes one tune of composition from its style into buffer (at least
// WorkBufferSize bytes), drawing from the composition's random source
// (seeded by the caller), saves or converts it, and leaves the tune there as a
// format-0 Standard MIDI File image with its size in *length. 1 on success;
// 0 when stopped, when the knowledge base could not be loaded or when the
// tune could not be written, copied or converted. A stopped tune leaves no
// "temp.mid" of its own; a stop also clears TheComposeWorker.composingActive.
int ComposeOneTune(Composition& composition, std::uint8_t* buffer, std::size_t* length);

// Builds the tune from the composition and its style, drawing from
// the composition's random source, and writes it to path; with a buffer, also leaves the format-0
// image there. A stop request seen before the file is written leaves everything unwritten. Texts
// and callbacks are optional (null). 1 when the file (and the buffer) was written.
int RenderComposedTune(Composition& composition, std::uint8_t* buffer, std::size_t* length,
                       const std::string& path, SongCallback song, const char* trackName,
                       const char* copyright, ProgressCallback progress);
