/*
 * Defines the program's composition object and the helpers on a composition's state.
 * ResetComposerState clears the composer state but keeps the output type handed in. It also resets
 * the chord generator's code, the key-change points and the length measurement.
 */
#include "compose/composition.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "compose/tune_structure.h"
#include "core/output_formats.h"
#include "style/style_table.h"

Composition TheComposition{WorkingStyle};

Composition::Composition(MusicStyle& style) : style(style) {}

Composition::~Composition() = default;

void ResetComposerState(Composition& composition) {
    // The output type is saved and restored, because ComposerState{} sets it to 0.
    const int outputType = composition.composer.outputType;
    composition.composer = ComposerState{};
    composition.composer.outputType = outputType;
    // Both templates are refilled with 96 in every slot, as FreshComposerState does.
    composition.composer.RhythmTemplate.Fill(RhythmTemplateSlots::kDefaultLength);
    composition.composer.BufferedRhythmTemplate.Fill(RhythmTemplateSlots::kDefaultLength);
    // A fresh run starts the chord generator's state as at program start.
    std::strcpy(composition.chordBuffer.currentChordCode, "CMPS");
    // -1 marks a key-change point not yet reached; a mark of 0 means none.
    std::fill(std::begin(composition.keyChanges.blocks), std::end(composition.keyChanges.blocks),
              -1);
    std::fill(std::begin(composition.keyChanges.shift), std::end(composition.keyChanges.shift), 0);
    std::fill(std::begin(composition.keyChanges.chordIndex),
              std::end(composition.keyChanges.chordIndex), -1);
    std::fill(std::begin(composition.keyChanges.mark), std::end(composition.keyChanges.mark), 0);
    composition.lengthFit.measuredLength = 0;
    composition.lengthFit.state = 0;
}

bool RingtoneConversionRunning(const Composition& composition) {
    // True only while a conversion is running and the output type's format belongs to the ringtone
    // family.
    return composition.conversionRunning.load() != 0 &&
           FormatOf(composition.composer.outputType).family == FormatFamily::Ringtone;
}
