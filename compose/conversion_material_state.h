// The state of a style conversion's material that a composition holds: the
// bar range chosen for it, the songs its slots' files were read into and the
// file of the tune in hand.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "compose/tune_key_info.h"
#include "core/shell_services.h"

class MidiF0Data;

// The bar range chosen for a material: the first bar (from 0) and the bar
// count.
struct MaterialRange {
    int startBar = 0;
    int barCount = 0;
};

// The state of the conversion in hand, with one reset.
// The song read from a material file, kept so that the file is read once.
struct HeldMaterial {
    std::string path;
    std::shared_ptr<const MidiF0Data> song;
    TuneKeyInfo key;  // the song's tempo and key, as reading it found them
};

struct ConversionMaterialState {
    int anySlot = 0;    // 1 when some material slot holds a path
    int lastSlot = -1;  // the slot of the previous tune
    MaterialRange range;
    TuneKeyInfo key;
    std::string inputPath;  // the material file of the tune in hand
    // The songs the slots' files were read into when they were loaded.
    std::array<HeldMaterial, kConversionInputSlotCount> songs;
    void Reset() { *this = ConversionMaterialState{}; }
};
