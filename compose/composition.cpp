#include "compose/composition.h"

#include "style/style_table.h"

Composition TheComposition{WorkingStyle};
