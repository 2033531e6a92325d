#include "compose/composition.h"

Composition TheComposition;
