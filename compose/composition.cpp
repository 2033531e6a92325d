#include "compose/composition.h"

Composition::Composition() {
    BuildChordCodeTable(chordWeights);
}

Composition TheComposition;
