// A Standard MIDI File read as a format-1 tune, quietly, with a master
// volume where it has none: how the tests look at the files the program
// writes. An unreadable file gives a tune without tracks.
#pragma once

#include <memory>
#include <string>

#include "midi/f1_data.h"
#include "midi/smf_reader.h"

namespace testing_support {

inline std::unique_ptr<MidiF1Data> ReadTuneFile(const std::string& path, int capacity) {
    SmfReadOptions options;
    options.capacity = capacity;
    options.maxBytes = static_cast<std::size_t>(capacity);
    SmfReading reading = ReadSmfFile(path, options);
    auto tune = std::make_unique<MidiF1Data>(reading, capacity);
    tune->EnsureMasterVolume(0);
    return tune;
}

}  // namespace testing_support
