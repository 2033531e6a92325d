// Test seam of the random numbers: while a pick is set, RandomInRange hands
// it the ordered bounds and returns its answer (held to them) instead of the
// generator's, so a test can steer every draw. An empty pick gives the
// generator back.
#pragma once

#include <functional>

using RandomPick = std::function<int(int lo, int hi)>;
void SetRandomPickForTest(RandomPick pick);
