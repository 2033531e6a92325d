// RandomSource: a generator of random numbers with the seed it was given.
// The program has one source of its own; a thread may install another with
// ScopedRandomSource, and RandomInRange, SeedRandom and SeedRandomWith (in
// core/utilities.h) then act on that one, so everything a composer calls
// draws from the composer's source.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>

class RandomSource {
public:
    // Answers a draw between lo and hi (lo <= hi) in place of the generator;
    // the answer is held to the bounds. A scripted source steers every draw.
    using Pick = std::function<int(int lo, int hi)>;

    // Who draws from a source: one thread at a time (a composition's, drawn
    // by the thread composing it), or any thread (the program's own).
    enum class Sharing { OneThread, Shared };

    RandomSource() = default;
    explicit RandomSource(Sharing sharing) : shared_(sharing == Sharing::Shared) {}
    explicit RandomSource(Pick pick) : pick_(std::move(pick)) {}
    RandomSource(const RandomSource&) = delete;
    RandomSource& operator=(const RandomSource&) = delete;

    // A random integer between a and b, both included, in either order.
    int InRange(int a, int b);
    // Seeds the generator with a given seed (reproduces a tune) and keeps it.
    void SeedWith(std::int32_t seed);
    // Seeds the generator afresh from the clock and the system's entropy, so
    // two calls never share a seed by being in the same second.
    void Seed();
    // The seed last given to the generator.
    std::int32_t SeedValue() const { return seedValue_.load(); }

private:
    std::uint32_t Next();
    std::uint32_t Step();

    Pick pick_;
    // A shared source steps and seeds its generator under the mutex; a
    // one-thread source draws without a lock, the cheapest draw there is.
    bool shared_ = false;
    std::mutex mutex_;
    // PCG32 (O'Neill's permuted congruential generator): small, fast and the
    // same sequence for a seed on every platform and standard library.
    std::uint64_t state_ = 0x853c49e6748fea9bULL;
    std::atomic<std::int32_t> seedValue_{0};
};

// Makes a source the one this thread draws from for the lifetime of the
// object, and gives the previous one back afterwards. The source must
// outlive the object.
class ScopedRandomSource {
public:
    explicit ScopedRandomSource(RandomSource& source);
    ~ScopedRandomSource();
    ScopedRandomSource(const ScopedRandomSource&) = delete;
    ScopedRandomSource& operator=(const ScopedRandomSource&) = delete;

private:
    RandomSource* previous_;
};

// The source installed for this thread, else the program's own.
RandomSource& CurrentRandomSource();
