// Fuzz targets run the readers' error paths thousands of times a second: the
// boxes go nowhere and the pause after each error costs no time. Each input
// starts from the same random numbers, so what it covers is its own doing and
// not that of the inputs run before it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/utilities.h"
#include "platform/clock.h"
#include "platform/message_sink.h"

namespace fuzz_support {

class DiscardingSink : public platform::MessageSink {
public:
    int Show(platform::BoxKind, const std::string&) override { return platform::kIdOk; }
};

inline void QuietPlatform() {
    static const bool installed = [] {
        platform::SetMessageSink(std::make_shared<DiscardingSink>());
        platform::SetClock(std::make_shared<platform::FakeClock>());
        return true;
    }();
    (void)installed;
}

// The seed every input's random numbers start from.
constexpr std::int32_t kInputSeed = 1;

// The quiet platform, and the program's random numbers from kInputSeed: a
// style made fresh draws its riff, and an input must not draw on from where
// the one before it stopped. Called first thing for every input.
inline void StartInput() {
    QuietPlatform();
    SeedRandomWith(kInputSeed);
}

// This process's id as ten digits, for the name of a scratch file: two runs
// at once keep apart, and the name is as long whatever the id, since what
// reads a path walks every character of it.
inline std::string PaddedPid() {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%010ld", static_cast<long>(::getpid()));
    return digits;
}

}  // namespace fuzz_support
