#include "accomp/backing_generators.h"

#include "accomp/bass_track.h"
#include "accomp/drum_track.h"
#include "accomp/harmony_track.h"
#include "compose/compose_tune.h"
#include "compose/composition.h"

namespace {

// The driver's label entry is handed the compose information alone, not the
// composition it belongs to; until it is, the labels are built in the metre
// of the program's composition, the one the driver composes.
void BuildProgramBlockLabels(ComposeInformation& info) {
    BuildBlockLabels(TheComposition.style, info);
}

}  // namespace

void InstallBackingGenerators() {
    BackingGenerators g;
    g.secondMelody = BuildSecondMelodyTrack;
    g.harmony = BuildHarmonyTrack;
    g.subHarmony = BuildSubHarmonyTrack;
    g.bass = BuildBassTrack;
    g.drums = BuildDrumTrack;
    g.environment = BuildEnvironmentTrack;
    g.blockLabels = BuildProgramBlockLabels;
    SetBackingGenerators(g);
}
