/*
 * Builds a fresh run's state, filling both rhythm templates with the default length in every slot.
 */
#include "compose/composer_state.h"

ComposerState FreshComposerState() {
    ComposerState s;
    s.RhythmTemplate.Fill(RhythmTemplateSlots::kDefaultLength);
    s.BufferedRhythmTemplate.Fill(RhythmTemplateSlots::kDefaultLength);
    return s;
}
