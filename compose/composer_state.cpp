#include "compose/composer_state.h"

#include <algorithm>
#include <cstring>

#include "compose/composition.h"

ComposerState FreshComposerState() {
    ComposerState s;
    s.RhythmTemplate.Fill(RhythmTemplateSlots::kDefaultLength);
    s.BufferedRhythmTemplate.Fill(RhythmTemplateSlots::kDefaultLength);
    return s;
}

void ResetComposerState() {
    const int outputType = TheComposition.composer.outputType;
    TheComposition.composer = ComposerState{};
    TheComposition.composer.outputType = outputType;
    TheComposition.composer.RhythmTemplate.Fill(RhythmTemplateSlots::kDefaultLength);
    TheComposition.composer.BufferedRhythmTemplate.Fill(RhythmTemplateSlots::kDefaultLength);
    // A fresh run starts the chord generator's state as at program start.
    std::strcpy(TheComposition.chordBuffer.currentChordCode, "CMPS");
    std::fill(std::begin(TheComposition.keyChanges.blocks),
              std::end(TheComposition.keyChanges.blocks), -1);
    std::fill(std::begin(TheComposition.keyChanges.shift),
              std::end(TheComposition.keyChanges.shift), 0);
    std::fill(std::begin(TheComposition.keyChanges.chordIndex),
              std::end(TheComposition.keyChanges.chordIndex), -1);
    std::fill(std::begin(TheComposition.keyChanges.mark), std::end(TheComposition.keyChanges.mark),
              0);
    TheComposition.lengthFit.measuredLength = 0;
    TheComposition.lengthFit.state = 0;
}
