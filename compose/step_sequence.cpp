#include "compose/step_sequence.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/utilities.h"

namespace {

// The sine and cosine of 2π·m/500 for every m.
struct SineTables {
    std::array<double, kStepSequenceLength> sine{};
    std::array<double, kStepSequenceLength> cosine{};
};

const SineTables& Sines() {
    static const SineTables tables = [] {
        SineTables t;
        for (int m = 0; m < kStepSequenceLength; ++m) {
            const double angle = 2.0 * std::numbers::pi * m / kStepSequenceLength;
            t.sine[m] = std::sin(angle);
            t.cosine[m] = std::cos(angle);
        }
        return t;
    }();
    return tables;
}

// A phase is drawn as 2π·r/10000 for r = 0..10000; the cosine and sine of
// each, worked out once with the same expression a draw would use.
constexpr int kPhaseSteps = 10000;

struct PhaseTables {
    std::array<double, kPhaseSteps + 1> cosine{};
    std::array<double, kPhaseSteps + 1> sine{};
};

const PhaseTables& Phases() {
    static const PhaseTables tables = [] {
        PhaseTables t;
        for (int r = 0; r <= kPhaseSteps; ++r) {
            const double phase = 2.0 * std::numbers::pi * r / static_cast<double>(kPhaseSteps);
            t.cosine[r] = std::cos(phase);
            t.sine[r] = std::sin(phase);
        }
        return t;
    }();
    return tables;
}

}  // namespace

void StepSequence::Draw() {
    const PhaseTables& phases = Phases();
    for (int k = 1; k <= kStepSequenceLength; ++k) {
        const int r = RandomInRange(0, kPhaseSteps);
        const double amplitude = 1.0 / std::sqrt(static_cast<double>(k));
        cosPhase_[k] = amplitude * phases.cosine[r];
        sinPhase_[k] = amplitude * phases.sine[r];
    }
    summed_.fill(false);
}

int StepSequence::operator[](int i) {
    const int j = i <= kHalf ? i : kStepSequenceLength - i;
    if (!summed_[j]) Sum(j);
    return value_[i];
}

// sin(x - φ) = sin x cos φ - cos x sin φ, with x = 2π·(k·j mod 500)/500
// read from the tables; k·j mod 500 grows by j from one k to the next.
// Value 500 - j has the same angles negated, so one pair of sums gives both.
void StepSequence::Sum(int j) {
    const SineTables& tables = Sines();
    double sineSum = 0;
    double cosineSum = 0;
    int m = 0;
    for (int k = 1; k <= kStepSequenceLength; ++k) {
        m += j;
        if (m >= kStepSequenceLength) m -= kStepSequenceLength;
        sineSum += tables.sine[m] * cosPhase_[k];
        cosineSum += tables.cosine[m] * sinPhase_[k];
    }
    auto step = [](double v) { return std::clamp(static_cast<int>(std::lround(v)), -10, 10); };
    value_[j] = step(sineSum - cosineSum);
    if (j > 0 && j < kHalf) value_[kStepSequenceLength - j] = step(-sineSum - cosineSum);
    summed_[j] = true;
}
