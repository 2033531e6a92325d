/*
 * Warns when a mixer line that carries the program's sound is silent. CheckMixer reads the master,
 * wave and synthesizer lines in table order and shows one error box for each silent reading. A
 * line that is both at zero and muted therefore raises its code twice. CheckSystemMixer makes the
 * mixer from the installed factory, or the ALSA mixer when none is set, and checks it only when a
 * mixer was made.
 */
#include "app/mixer_check.h"

#include <mutex>

#include "app/shell_seams.h"
#include "core/reporters.h"

using platform::MixerLine;

namespace {

constexpr ErrorCode kMasterZero = 0xFF010171u;
constexpr ErrorCode kWaveZero = 0xFF010172u;
constexpr ErrorCode kMidiZero = 0xFF010173u;

enum class Query { Volume, Mute };

// One box: the line and the reading that raises it.
struct MixerCheck {
    MixerLine line;
    Query query;
    ErrorCode code;
};

// The three volume rows come before the three mute rows, which sets the order of the boxes.
constexpr MixerCheck kMixerChecks[] = {
    {MixerLine::Master, Query::Volume, kMasterZero},     // master at zero
    {MixerLine::Wave, Query::Volume, kWaveZero},         // wave-out at zero
    {MixerLine::Synthesizer, Query::Volume, kMidiZero},  // synthesizer at zero
    {MixerLine::Master, Query::Mute, kMasterZero},       // master muted
    {MixerLine::Synthesizer, Query::Mute, kMidiZero},    // synthesizer muted
    {MixerLine::Wave, Query::Mute, kWaveZero},           // wave-out muted
};

// The mixer the check reads; the system's when none is installed.
struct MixerFactory {
    std::mutex mutex;
    std::function<std::unique_ptr<platform::Mixer>()> make;
};
MixerFactory g_mixerFactory;

}  // namespace

void CheckMixer(platform::Mixer& mixer) {
    for (const MixerCheck& check : kMixerChecks) {
        bool silent = false;
        if (check.query == Query::Volume) {
            const std::optional<long> volume = mixer.Volume(check.line);
            // A reading the mixer cannot give, an empty optional, counts as not silent, so it
            // raises no box.
            silent = volume && *volume == 0;
        } else {
            const std::optional<bool> muted = mixer.Muted(check.line);
            silent = muted && *muted;
        }
        if (silent) ShowErrorMessage(check.code);
    }
}

void SetMixerFactory(std::function<std::unique_ptr<platform::Mixer>()> factory) {
    std::lock_guard<std::mutex> lock(g_mixerFactory.mutex);
    g_mixerFactory.make = std::move(factory);
}

void CheckSystemMixer() {
    // The factory is copied under the lock and called after the lock is released, so making the
    // mixer never holds the mutex.
    std::function<std::unique_ptr<platform::Mixer>()> factory;
    {
        std::lock_guard<std::mutex> lock(g_mixerFactory.mutex);
        factory = g_mixerFactory.make;
    }
    std::unique_ptr<platform::Mixer> mixer = factory ? factory() : platform::MakeAlsaMixer();
    // When no mixer can be made, nothing is checked and no box appears.
    if (mixer) CheckMixer(*mixer);
}
