#include "compose/step_sequence.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/utilities.h"

namespace {

// The sine and cosine of 2π·m/N for m = 0..N, worked out once.
template <int N>
struct AngleTables {
    std::array<double, N + 1> sine{};
    std::array<double, N + 1> cosine{};
};

template <int N>
const AngleTables<N>& Angles() {
    static const AngleTables<N> tables = [] {
        AngleTables<N> t;
        for (int m = 0; m <= N; ++m) {
            const double angle = 2.0 * std::numbers::pi * m / N;
            t.sine[m] = std::sin(angle);
            t.cosine[m] = std::cos(angle);
        }
        return t;
    }();
    return tables;
}

// A draw's phase is 2π·r/10000 for r = 0..10000, so its cosine and sine are
// read from the tables of that step.
constexpr int kPhaseSteps = 10000;

}  // namespace

void StepSequence::Draw() {
    const AngleTables<kPhaseSteps>& phases = Angles<kPhaseSteps>();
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
    const AngleTables<kStepSequenceLength>& tables = Angles<kStepSequenceLength>();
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
