// The step sequence of melody algorithms 3 and 4: 500 values of pink noise,
// each -10..10. Value j is the sum over k = 1..500 of sin(2π·k·j/500 - φk)/√k,
// rounded, with the phases φk drawn from the random generator. A chord uses
// a handful of values, so each is summed when it is first read.
#pragma once

#include <array>

constexpr int kStepSequenceLength = 500;

class StepSequence {
public:
    // New phases from 500 draws of the random generator; every value is
    // summed again when next read.
    void Draw();
    // Value i, 0..499.
    int operator[](int i);

private:
    static constexpr int kHalf = kStepSequenceLength / 2;
    // Sums value j and value 500 - j, which share their angles.
    void Sum(int j);

    // Amplitude times the cosine and the sine of phase k, 1..500. Without a
    // draw every phase part is zero and so is every value.
    std::array<double, kStepSequenceLength + 1> cosPhase_{};
    std::array<double, kStepSequenceLength + 1> sinPhase_{};
    std::array<int, kStepSequenceLength> value_{};
    std::array<bool, kHalf + 1> summed_{};  // by j, 0..250
};
