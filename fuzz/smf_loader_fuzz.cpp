// Loads arbitrary bytes as a MIDI file, converts the held tune to format 0
// and back and writes it: no read or write may leave the bytes or the blocks.
#include <cstdint>
#include <memory>

#include "midi/file_loader.h"
#include "platform/clock.h"
#include "platform/message_sink.h"

namespace {

// Boxes are dropped and pauses return at once.
class QuietSink : public platform::MessageSink {
public:
    int Show(platform::BoxKind, const std::string&) override { return 1; }
};

void Quiet() {
    static bool done = false;
    if (done) return;
    done = true;
    platform::SetMessageSink(std::make_shared<QuietSink>());
    platform::SetClock(std::make_shared<platform::FakeClock>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Quiet();
    MidiFileLoader loader;
    loader.LoadImage(data, size);
    if (!loader.Tune1()) return 0;
    if (loader.ConvertToFormat0(1)) {
        // The sustain pedal as the ringtone drivers hold it, within 0 to 16
        // voices (by the input's first byte) and a longest length.
        loader.Tune0()->ApplySustainPedal(size > 0 ? data[0] % 17 : 0, 200);
        loader.Tune0()->ConvertToNoteOnOff();
        loader.Tune0()->WriteSmf();
    }
    return 0;
}
