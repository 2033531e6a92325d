// The ringtone conversion drivers: each turns one Standard MIDI File into
// one ringtone file at a request's target. They load the song, clean it for the
// handset, build the ringtone model, let the user (or the voice count)
// choose the channels and range, ask for the copyright when the settings
// say so, check voices and size, and have the format write the file.
// Each returns 1 when it wrote the file, 0 when the input did not load or
// the conversion was refused.
#pragma once

#include <cstdint>
#include <string>

#include "core/conversion_services.h"
#include "core/output_formats.h"
#include "core/read_log.h"

class MobileData;
class MultiMobileTrackData;
class MidiFileLoader;
class MidiF1Data;

namespace driver_code {
constexpr std::uint32_t kFileTooBig = 0xFF010119u;
constexpr std::uint32_t kNoLoopMarker = 0xFF01012Du;
constexpr std::uint32_t kVoiceOver = 0xFF010132u;
constexpr std::uint32_t kMa1Channels = 0xFF01016Au;
constexpr std::uint32_t kInvalidFile = 0xFF0101C4u;
constexpr std::uint32_t kChannelCount = 0xFF0101E0u;
constexpr std::uint32_t kPartsLeftOut = 0xFF0101E9u;
}  // namespace driver_code

// Larger inputs are warned about, and still converted.
constexpr int kDriverInputWarnBytes = 20000;
// The size-limit notice.
extern const char* const kRingtoneTooLarge;

// Each writes the ringtone of the request's row, its argument the MFi voice
// type, SMAF voices or MA-3 variant: with adjustVoice 1 the row's voice
// count decides which channels are kept, else the user chooses them.
// The song is taken from song when the caller has read the source (the
// loader is left empty), else read from the request's source.
int ConvertToMfi(const ConversionRequest& request, MidiFileLoader* song = nullptr);
// Arranged for the request's handset.
int ConvertToMultiMfi(const ConversionRequest& request, MidiFileLoader* song = nullptr);
// The user always chooses the channels of an MA-1 file.
int ConvertToMa1(const ConversionRequest& request, MidiFileLoader* song = nullptr);
int ConvertToSmaf(const ConversionRequest& request, MidiFileLoader* song = nullptr);
int ConvertToSmafMa3(const ConversionRequest& request, MidiFileLoader* song = nullptr);
int ConvertToMfm(const ConversionRequest& request, MidiFileLoader* song = nullptr);

// Keeps the first format.voices enabled slots and disables the later ones;
// of sixteen, channel 10 is kept for the first drum slot, so fifteen others
// at most. A count of 0 changes nothing; it is reported unless the type carries none
// (MFM, melody mail).
void KeepFirstSlots(MobileData& model, const OutputFormat& format);
// Keeps slots, in order, while their summed needs (distinct drum notes for
// slot 9, the largest polyphony otherwise) fit the voice count; a melodic
// slot that needs more than the whole count keeps the notes the voices left
// can play. A count of 0 changes nothing and is reported as above.
void LimitSlotsByPolyphony(MultiMobileTrackData& model, const OutputFormat& format);
// The channel (0..15) that holds a tune's melody, -1 when it has none: the
// four-voice types' automatic choice keeps the melody first. The program
// installs the composer's channel-role analysis; without one no channel is
// named and the busiest parts are kept.
using MelodyChannelFinder = int (*)(const MidiF1Data& song);
void SetMelodyChannelFinder(MelodyChannelFinder finder);

// The multi-track MFi preparation of a loaded song: the loader holds the
// prepared format-1 song afterwards. false when there is none. The driver
// thins the sixteen-voice type's song to sixteen notes at once afterwards.
// What limiting the drum keys finds is left in held, to be told with the
// file written. With voices, the sustain pedal holds no more notes than they
// allow.
bool PrepareMultiTrackSong(MidiFileLoader& loader, int multiType, int terminalId, ReadLog& held,
                           int voices = 0);
