// Arbitrary bytes through the reader of a user's MIDI file: a refused file
// keeps no track and is told in exactly one box; a file read is told in at
// most one notice of its own and no other box, with every note's key and length in range; the
// header check refuses only what the whole reading refuses, for the same
// cause; and the program's own file of the tune reads back without a finding
// of damage, to the same notes once written twice.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "fuzz/quiet_platform.h"
#include "midi/f1_data.h"
#include "midi/smf_reader.h"
#include "platform/message_sink.h"

namespace {

class CountingSink : public platform::MessageSink {
public:
    int Show(platform::BoxKind, const std::string& text) override {
        ++boxes;
        if (text.rfind("\"in.mid\" ", 0) == 0) ++named;
        return platform::kIdOk;
    }
    int boxes = 0;
    int named = 0;
};

int CountNotes(const MidiF1Data& tune) {
    int notes = 0;
    for (int t = 0; t < tune.TrackCount(); ++t) {
        for (const MidiEvent* e : tune.Track(t)->Events()) {
            if (!e->IsNoteWithLength()) continue;
            if (e->note < 0 || e->note > 127 || e->length < 0) std::abort();
            ++notes;
        }
    }
    return notes;
}

// A finding of damage to the bytes: the reader's own mends.
bool HasMends(const SmfReading& reading) {
    for (const ReadFinding& f : reading.log.Findings())
        if (f.reporter == &kSmfReaderWords) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::StartInput();
    const std::span<const std::uint8_t> bytes(data, size);
    SmfReadOptions header;
    header.headerOnly = true;
    const SmfReading checked = ReadSmf(bytes, header);
    SmfReading reading = ReadSmf(bytes);
    if (checked.Refused() && checked.refusal != reading.refusal) std::abort();
    if (reading.Refused() && !reading.tracks.empty()) std::abort();

    SmfReading told = ReadSmf(bytes);
    const bool found = !told.log.Empty();
    auto sink = std::make_shared<CountingSink>();
    const auto previous = platform::SetMessageSink(sink);
    const bool read = TellSmfReading("/any/in.mid", told);
    platform::SetMessageSink(previous);
    if (read == reading.Refused()) std::abort();
    if (reading.Refused() && (sink->boxes != 1 || sink->named != 1)) std::abort();
    // Whatever was found is in the one notice, and no other box comes.
    if (!reading.Refused() && (sink->boxes != sink->named || sink->named != (found ? 1 : 0)))
        std::abort();

    // The program's own file of the tune reads back without a finding of
    // damage, and to the same notes from the second writing on (the first
    // may settle notes of one key that overlap, which a file cannot tell
    // apart).
    std::unique_ptr<MidiF1Data> tune = MidiF1Data::FromReading(reading, kMusicDataCapacity);
    int notes = -1;
    for (int round = 0; tune && round < 2; ++round) {
        CountNotes(*tune);
        if (tune->ConvertToNoteOnOff() != 1 || tune->WriteSmf() != 1) return 0;
        SmfReading again = ReadSmf(
            std::span<const std::uint8_t>(tune->Data(), static_cast<std::size_t>(tune->Length())));
        if (HasMends(again)) std::abort();
        tune = MidiF1Data::FromReading(again, kMusicDataCapacity);
        const int read = tune ? CountNotes(*tune) : 0;
        if (round == 1 && read != notes) std::abort();
        notes = read;
    }
    return 0;
}
