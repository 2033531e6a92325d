/*
 * Builds multi-track MFi images from a sixteen-channel model and reads them back into one.
 * Building sorts the model's enabled slots by channel number into sixteen places and gives track t
 * the four places from 4t. The drum track then gets its kind control and an opening program before
 * retiming. Reading checks the header size, the file type and the information block, then reads
 * track chunks in order until the header's count is met; any failure calls Refuse and leaves the
 * file empty.
 */
#include "convert/ringtone/multi_mfi_data.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/byte_cursor.h"
#include "core/reporters.h"

const char* const kMultiMfiUnknownTerminal =
    "このメッセージが表示された場合は、ターゲット端末名をフェンウィクに連絡してください。";

// A notice that ignores both codes it is given and always yields the text above; TakeFileType logs
// it for a track count of 2.
const ReporterWords kMultiMfiUnknownTerminalFindings{
    FindingKind::Notice,
    [](std::uint32_t, std::uint32_t) { return std::string(kMultiMfiUnknownTerminal); }, nullptr};

namespace {

constexpr std::size_t kChunkHead = 8;
constexpr int kGroup = 4;
constexpr int kChannels = 16;
constexpr int kDrumTrack = 2;
constexpr int kDrumSlot = 1;

}  // namespace

// capacity_ is set before the voice type check, so a refused type still keeps it, but no header or
// tracks are built.
MultiMFiData::MultiMFiData(const MultiMobileTrackData& model, int voiceType, int capacity)
    : MFiData(std::span<const std::uint8_t>(), voiceType) {
    capacity_ = capacity;
    if (!mfi_voice::IsMulti(voiceType) && voiceType != mfi_voice::kPmdRead) {
        ShowMfiDataError(mfdt::kMultiVoiceType);
        return;
    }
    Build(model);
}

void MultiMFiData::Build(const MultiMobileTrackData& model) {
    // Indexed by channel number; a later enabled slot with the same number replaces an earlier
    // one, and null places stand for absent channels.
    std::array<const MobileChanelData*, kChannels> places{};
    for (int i = 0; i < model.Count(); ++i) {
        const MobileChanelData* slot = model.Slot(i);
        if (slot && slot->enabled && slot->number >= 0 && slot->number < kChannels)
            places[static_cast<std::size_t>(slot->number)] = slot;
    }
    MakeHeader(&model, MfiVersionOf(voiceType_));
    // Track t spans places 4t to 4t+3, so track 2's slot 1 is channel 9.
    for (int t = 0; t < kMaxTracks; ++t) {
        auto track = std::make_unique<MobileTrackData>(places.data() + t * kGroup, kGroup,
                                                       model.Capacity(), false);
        track->KeepLastControl(mobile_code::kEndOfTrack);
        tracks_.push_back(std::make_unique<MFiTrack>(std::move(track), voiceType_, t));
    }
    // Tune channel 9 is the drum channel: a kind control names it, and a
    // program 0 stands before its first volume.
    MFiTrack& drums = *tracks_[kDrumTrack];
    MobileTrackData& t = drums.Track();
    drums.SetSlotKind(kDrumSlot, MFiTrack::kKindDrum);
    bool named = false;
    for (int i = 0; i < t.Count(); ++i) {
        MidiEvent& e = *t.Event(i);
        if (e.channel == kDrumSlot && IsMobileControl(e, mobile_code::kKind)) {
            e.value = 1;
            named = true;
        }
    }
    if (!named && t.HasChannel(kDrumSlot)) t.InsertEvent(0, 2, NewMobileControl(0, kDrumSlot, mobile_code::kKind, 1));
    // Only the drum slot's first volume gets the program: the program takes the volume's delta and
    // the volume's becomes 0, so both fall where the volume stood.
    for (int i = 0; i < t.Count(); ++i) {
        MidiEvent& e = *t.Event(i);
        if (e.channel != kDrumSlot || !IsMobileControl(e, mobile_code::kVolume)) continue;
        auto program = NewMobileControl(0, kDrumSlot, mobile_code::kProgram, 0);
        program->delta = e.delta;
        e.delta = 0;
        t.InsertEvent(i, 2, std::move(program));
        break;
    }
    RetimeForWrittenTempos(model.division);
}

MultiMFiData::MultiMFiData(const std::string& path, int voiceType, ReadLog& log)
    : MFiData(path, voiceType, HoldOnly{}) {
    if (length_ > 0) Parse(log);
}

// A null pointer or a negative length gives an empty span.
MultiMFiData::MultiMFiData(const std::uint8_t* bytes, int length, ReadLog& log, int voiceType)
    : MFiData(std::span(bytes, bytes ? static_cast<std::size_t>(std::max(length, 0)) : 0), voiceType) {
    if (length_ > 0) Parse(log);
}

// Parse calls this only once the image holds kHeaderBytes, so the first four bytes and byte 12 are
// read inside it. With kFromFile, a cmid head picks the PMD type, counts 1, 3 and 4 pick kMulti6,
// count 2 picks kMulti6 with the notice, and any other count is a mismatch. A caller's type is
// kept only when it is multi, the head is not cmid and the count equals kMaxTracks.
bool MultiMFiData::TakeFileType(ReadLog& log) {
    auto image = Image();
    const bool cmid = std::memcmp(image.data(), "cmid", 4) == 0;
    const int count = image[12];
    if (voiceType_ == mfi_voice::kFromFile) {
        if (cmid) {
            voiceType_ = mfi_voice::kPmdRead;
        } else if (count == 1 || count == 3 || count == 4) {
            voiceType_ = mfi_voice::kMulti6;
        } else if (count == 2) {
            log.Add(kMultiMfiUnknownTerminalFindings, 0, 12);
            voiceType_ = mfi_voice::kMulti6;
        } else {
            log.Add(kMfiDataFindings, mfdt::kVoiceMismatch, 12);
            return false;
        }
        return true;
    }
    if (mfi_voice::IsMulti(voiceType_) && count == kMaxTracks && !cmid) return true;
    log.Add(kMfiDataFindings, mfdt::kVoiceMismatch, 12);
    return false;
}

void MultiMFiData::Parse(ReadLog& log) {
    auto image = Image();
    if (image.size() < kHeaderBytes) {
        log.Add(kMfiHeaderFindings, mfhd::kHeaderSize, 0);
        return Refuse();
    }
    if (!TakeFileType(log) || !ReadInformation(log)) return Refuse();
    if (!mfi_voice::IsMulti(voiceType_) && voiceType_ != mfi_voice::kPmdRead)
        log.Add(kMfiDataFindings, mfdt::kMultiTrackCount);
    // Each track keeps its four channels of the sixteen.
    const int count = std::min(static_cast<int>(image[12]), kMaxTracks);
    ByteCursor in(image);
    in.Skip(FirstTrackOffset());
    // The size is peeked through a second cursor so in still stands at the chunk head when the
    // track reads it. Chunks named adat add no track and so do not count toward count.
    while (in.Has(kChunkHead) && TrackCount() < count) {
        ByteCursor head(in.Rest());
        std::uint32_t size = 0;
        head.Skip(4);
        head.ReadBe32(size);
        if (!in.Matches("adat")) {
            auto track = std::make_unique<MFiTrack>(voiceType_, TrackCount());
            ApplyKindRecords(*track);
            // A track that reads as 0 bytes refuses the whole file, dropping the tracks already
            // read.
            if (track->Read(in.Rest(), log, in.Offset()) == 0) return Refuse();
            tracks_.push_back(std::move(track));
        }
        // A chunk running past the bytes refuses the file.
        if (!in.Skip(kChunkHead + std::size_t{size})) {
            log.AddOnce(kMfiTrackFindings, mftk::kDataInvalid, in.Offset());
            return Refuse();
        }
    }
    FinishKindRecords(log);
    RescaleTracks();
}

// Tracks add their four channels in file order, so model channels follow the file's tracks.
void MultiMFiData::ToMultiMobileTrackData(MultiMobileTrackData& model) const {
    for (const auto& t : tracks_)
        model.AddFourChannelTrack(t->Track());
    model.division = MFiTrack::kModelTimeBase;
}
