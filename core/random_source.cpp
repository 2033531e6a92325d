#include "core/random_source.h"

#include <algorithm>
#include <memory>
#include <random>

#include "core/utilities.h"
#include "platform/clock.h"

namespace {

constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;

std::uint64_t NextState(std::uint64_t state) {
    return state * kMultiplier + kIncrement;
}

// The number PCG32 draws from the state before a step.
std::uint32_t Output(std::uint64_t old) {
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

// splitmix64's finaliser: every input bit moves about half the output bits.
std::uint64_t MixBits(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::uint64_t SystemEntropy() {
    try {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) | device();
    } catch (...) {
        return 0;  // the clock and the counter still tell reseeds apart
    }
}

// Reseeds of every source in this process, mixed into each fresh seed.
std::atomic<std::uint64_t> g_reseeds{0};

// The program's own source: drawn from where no thread has installed one.
RandomSource g_programSource{RandomSource::Sharing::Shared};

// The source installed for this thread (null: the program's).
thread_local RandomSource* t_installedSource = nullptr;

}  // namespace

std::uint32_t RandomSource::Step() {
    const std::uint64_t old = state_;
    state_ = NextState(old);
    return Output(old);
}

std::uint32_t RandomSource::Next() {
    if (!shared_) return Step();
    std::lock_guard<std::mutex> lock(mutex_);
    return Step();
}

int RandomSource::InRange(int a, int b) {
    const std::int64_t lo = a < b ? a : b;
    const std::int64_t hi = a < b ? b : a;
    if (pick_)
        return static_cast<int>(
            std::clamp<std::int64_t>(pick_(static_cast<int>(lo), static_cast<int>(hi)), lo, hi));
    const std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
    return static_cast<int>(lo + static_cast<std::int64_t>(Next() % span));
}

void RandomSource::SeedWith(std::int32_t seed) {
    // PCG32's seeding: one step from zero, the seed added, one step more.
    const std::uint64_t state = NextState(NextState(0) + static_cast<std::uint32_t>(seed));
    if (shared_) {
        std::lock_guard<std::mutex> lock(mutex_);
        seedValue_ = seed;
        state_ = state;
        return;
    }
    seedValue_ = seed;
    state_ = state;
}

void RandomSource::Seed() {
    // Seconds alone repeat for every reseed within one second, so the
    // monotonic nanoseconds, the system's entropy and a count of this
    // process's reseeds are mixed in. The seed stays non-negative, as the
    // tune header prints it.
    std::shared_ptr<platform::Clock> clock = platform::GetClock();
    std::uint64_t x = MixBits(static_cast<std::uint64_t>(clock->WallSeconds()));
    x = MixBits(x ^ static_cast<std::uint64_t>(clock->Now().count()));
    x = MixBits(x ^ SystemEntropy());
    x = MixBits(x ^ g_reseeds.fetch_add(1));
    SeedWith(static_cast<std::int32_t>(x & 0x7FFFFFFFu));
}

ScopedRandomSource::ScopedRandomSource(RandomSource& source) : previous_(t_installedSource) {
    t_installedSource = &source;
}

ScopedRandomSource::~ScopedRandomSource() {
    t_installedSource = previous_;
}

RandomSource& CurrentRandomSource() {
    return t_installedSource ? *t_installedSource : g_programSource;
}

int RandomInRange(int a, int b) {
    return CurrentRandomSource().InRange(a, b);
}

void SeedRandomWith(std::int32_t seed) {
    CurrentRandomSource().SeedWith(seed);
}

void SeedRandom() {
    CurrentRandomSource().Seed();
}

std::int32_t RandomSeedValue() {
    return CurrentRandomSource().SeedValue();
}
