// A working style of known settings for the composer tests, restored after
// each test, and a chord record built from a code.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "compose/chord_record.h"
#include "compose/chord_weights.h"
#include "compose/composition.h"
#include "style/style_table.h"

namespace compose_test {

// Gives composer tests a working style with fixed scale, key, bass and harmony settings, plus
// helpers that build harmony entries, chord records and 16-character weight strings from short
// codes. SetUp saves WorkingStyle and the composition's fixed bass pitch before resetting the
// style, and TearDown restores both, so each test may change them freely. Chord reads
// TheComposition's style and fixed bass pitch as they stand when it is called.
class StyleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = WorkingStyle;
        savedFixedBass_ = TheComposition.fixedBassPitch;
        InitMusicStyle(WorkingStyle);
        WorkingStyle.scale = 1;
        WorkingStyle.key = 1;
        WorkingStyle.keyOffset = 0;
        WorkingStyle.fixedBass = 0;
        WorkingStyle.harmonyPattern = 1;
        WorkingStyle.adjustToChordTone = 0;
        WorkingStyle.transpose = 0;
    }
    void TearDown() override {
        WorkingStyle = saved_;
        TheComposition.fixedBassPitch = savedFixedBass_;
    }

private:
    MusicStyle saved_{};
    int savedFixedBass_ = 0;
};

inline HarmonyStructureEntry Entry(std::string_view code, int length = 384) {
    HarmonyStructureEntry e{};
    // The length is split into a high and a low byte; the default 384 gives 1 and 128.
    e.lengthHigh = static_cast<std::uint8_t>(length >> 8);
    e.lengthLow = static_cast<std::uint8_t>(length & 0xFF);
    // The code must hold at least four characters; only the first four are copied, with no
    // terminator added.
    for (int i = 0; i < 4; ++i)
        e.chord.text[i] = code[i];
    return e;
}

inline ChordRecord Chord(std::string_view code, const char* onChord = nullptr) {
    return ChordRecord(TheComposition.style, Entry(code), onChord, TheComposition.fixedBassPitch);
}

inline std::string Text(const ScaleString& s) {
    // Takes all 16 bytes, including any zero bytes, rather than stopping at a terminator.
    return std::string(s.text, 16);
}

inline ScaleString Weights(std::string_view text) {
    ScaleString s;
    // The text must hold at least 16 characters.
    for (int i = 0; i < 16; ++i)
        s.text[i] = text[i];
    return s;
}

inline std::string Combined(std::string_view code) {
    ScaleString out;
    GetChordScaleWeights(WorkingStyle, code.data(), out);
    return Text(out);
}

}  // namespace compose_test
