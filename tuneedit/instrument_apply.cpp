// Programs of the edited tune from the style's instruments.
#include "tuneedit/instrument_apply.h"

#include <initializer_list>

#include "accomp/harmony_track.h"
#include "compose/melody_stages.h"
#include "style/music_style.h"
#include "tuneedit/edited_tune.h"

namespace {

// The melody's delay track sits on channel 10 and the harmony's on channel 11.
constexpr int kMelodyDelayChannel = 10;
constexpr int kHarmonyDelayChannel = 11;

void SetProgramIfAny(EditedTune& tune, int channel, int program) {
    // -1 from ProgramOfInstrument, or any other value outside 0..127, leaves the channel's program
    // changes as they are.
    if (program >= 0 && program <= 127) tune.SetChannelProgram(channel, program);
}

// A delay channel follows its part only where it holds the delay track: a
// part of the tune on that channel keeps its own program.
void SetDelayProgramIfAny(EditedTune& tune, int channel, int program) {
    if (tune.FindDelayTrack(channel) >= 0) SetProgramIfAny(tune, channel, program);
}

void DeleteChannelIfSounding(EditedTune& tune, int channel) {
    // Tracks are deleted only when the channel has notes; a silent channel is left alone.
    if (tune.HasNotesOnChannel(channel)) tune.DeleteChannelTracks(channel);
}

}  // namespace

int ProgramOfInstrument(const MusicStyle& style, int value, int part) {
    if (value >= 0 && value <= 127) return value;
    // A group code is resolved for the part through ProgramForPart.
    if (value >= kFirstGroupCode && value <= kLastGroupCode) return ProgramForPart(style, value, part);
    return -1;
}

void ApplyToneInstruments(EditedTune& tune, const MusicStyle& style) {
    const int melody = ProgramOfInstrument(style, style.voice[kPartMelody], kPartMelody);
    // The melody always uses channel 1 and is never deleted, even when not used.
    SetProgramIfAny(tune, 1, melody);
    SetDelayProgramIfAny(tune, kMelodyDelayChannel, melody);
    const int harmony = style.voice[kPartHarmony];
    if (harmony == kVoiceNotUsed) {
        // Here the harmony part number doubles as its channel.
        DeleteChannelIfSounding(tune, kPartHarmony);
    } else {
        const int program = ProgramOfInstrument(style, harmony, kPartHarmony);
        SetProgramIfAny(tune, kPartHarmony, program);
        SetDelayProgramIfAny(tune, kHarmonyDelayChannel, program);
    }
    // Each of these parts sits on the channel of its own number.
    for (int part : {kPartObbligato, kPartSubHarmony, kPartBass, kPartEnvironment, kPartSubDrum}) {
        const int value = style.voice[part];
        if (value == kVoiceNotUsed) DeleteChannelIfSounding(tune, part);
        else SetProgramIfAny(tune, part, ProgramOfInstrument(style, value, part));
    }
}

void ApplyWizardInstruments(EditedTune& tune, MusicStyle& style) {
    const int melody = ProgramOfInstrument(style, style.voice[kPartMelody], kPartMelody);
    // The box does not stop the function: -1 changes no program, and the style's melody is then
    // read back from the tune below.
    if (melody < 0) ShowErrorMessage(kSelectMelodyInstrumentError);
    SetProgramIfAny(tune, 1, melody);
    SetDelayProgramIfAny(tune, kMelodyDelayChannel, melody);
    // The style takes whatever program channel 1 now holds: 256 when there is none, -1 when bank
    // select or the part system exclusive drives it.
    style.voice[kPartMelody] = tune.GetChannelProgram(1);
    const int harmony = style.voice[kPartHarmony];
    if (harmony == kVoiceNotUsed) {
        // Unlike ApplyToneInstruments, an unused harmony is muted with volume 0 rather than
        // deleted.
        tune.SetChannelVolume(kPartHarmony, 0);
    } else {
        const int program = ProgramOfInstrument(style, harmony, kPartHarmony);
        // A harmony value that is no program is reset to 0 in the style, and program 0 is written
        // to both harmony channels.
        if (program < 0) style.voice[kPartHarmony] = 0;
        SetProgramIfAny(tune, kPartHarmony, program < 0 ? 0 : program);
        SetDelayProgramIfAny(tune, kHarmonyDelayChannel, program < 0 ? 0 : program);
    }
}
