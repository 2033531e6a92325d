// A block's time chart: the lengths of its chords in ticks, one a slot, as
// the knowledge base's time charts give them and the compose information
// keeps them for each block.
#pragma once

constexpr int kTimeChartSlots = 256;  // chord lengths of a block, 0 ends them
