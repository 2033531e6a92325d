// SmafMa3Data: the 32-voice SMAF form, one sixteen-channel score track.
#include <algorithm>
#include <cstring>

#include "convert/ringtone/smaf_chunk.h"
#include "convert/ringtone/smaf_data.h"
#include "core/byte_cursor.h"

namespace {

constexpr int kGroup = 4;
constexpr int kChannels = 16;
constexpr int kDrumChannel = 9;
constexpr std::size_t kScoreHeadA = 20;
constexpr int kContentsType = 0x32;
constexpr int kTempo500 = 500000;
constexpr std::uint8_t kSetupA[8] = {0xF0, 0x06, 0x43, 0x79, 0x06, 0x7F, 0x7F, 0xF7};

void Append(std::vector<std::uint8_t>& out, std::string_view s) {
    for (char c : s)
        out.push_back(static_cast<std::uint8_t>(c));
}

// A tag record: the 2-character tag, a 2-byte length and the text.
void AppendTag(std::vector<std::uint8_t>& out, std::string_view tag, std::string_view text) {
    Append(out, tag);
    const std::size_t n = std::min<std::size_t>(text.size(), 0xFFFF);
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.push_back(static_cast<std::uint8_t>(n & 0xFF));
    Append(out, text.substr(0, n));
}

std::string_view Id(const char (&id)[5]) {
    return std::string_view(id, 4);
}

}  // namespace

// Any variant other than kVariant33 is taken as 32, here and in Write.
SmafMa3Data::SmafMa3Data(const MobileData& model, int variant, int capacity) : SmafData(Empty{}, capacity) {
    variant_ = variant == kVariant33 ? kVariant33 : kVariant32;
    // Trees of this class carry format kind 3, where a compact-form tree keeps its default of 2.
    formatKind_ = 3;
    Build(model);
}

SmafMa3Data::~SmafMa3Data() = default;

void SmafMa3Data::Build(const MobileData& model) {
    ResetSmafScoreTrackWarnings();
    title_ = model.title;
    std::vector<const MobileChanelData*> slots;
    // Only slots that exist and are enabled are merged into the single score track, in the model's
    // slot order.
    for (int i = 0; i < model.Count(); ++i)
        if (model.Slot(i) && model.Slot(i)->enabled) slots.push_back(model.Slot(i));
    MobileTrackData track(slots.data(), static_cast<int>(slots.size()), model.Capacity(), true);
    // The drum channel is channel 9 by its place.
    track.RemoveControls(mobile_code::kKind);
    // The clock uses the merged track's tempo map and the model's division, falling back to 96
    // ticks per quarter when the division is zero or negative.
    const SmafClock clock(SmafTempoMap(track), model.division > 0 ? model.division : kModelDivision);
    auto events = ToSmafEvents(track, clock);
    PrepareSmafEventsA(events);
    auto bytes = WriteSmafSequenceA(std::move(events), kSmafTimeBase5ms);
    score_ = std::make_unique<SmafScoreTrack>();
    score_->number = kTrackNumber;
    // The head is 20 bytes, all zero except the format type in byte 0 and the time base in bytes 2
    // and 3. These match what the sequence was written in, so a reader rescales by the right unit.
    score_->header.assign(kScoreHeadA, 0);
    score_->header[0] = 0x02;
    score_->header[2] = kSmafTimeBase5ms;
    score_->header[3] = kSmafTimeBase5ms;
    score_->setup.assign(std::begin(kSetupA), std::end(kSetupA));
    score_->sequence = std::move(bytes.bytes);
    // Start and stop are byte offsets into the sequence. The "MspI" chunk carries them only for
    // variant 32, since Write asks for the seek chunk only there.
    score_->start = bytes.start;
    score_->stop = bytes.stop;
    // The written stream read back; what it finds shows at once.
    ReadLog decoded;
    // The events are decoded from the written bytes rather than taken from the model track.
    // Conversions from this tree therefore see what the image holds: thinned notes gone, gates
    // clamped, the module exclusive first.
    score_->events = DecodeSmafSequenceA(score_->sequence, model.Capacity(), decoded);
    decoded.ShowAll();
}

std::vector<std::uint8_t> SmafMa3Data::MakeOptionalData(int variant) const {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> records;
    // Variant 33 holds everything in one "Dch" chunk whose fourth id byte is zero. Variant 32
    // holds the title in one chunk and the "ES" record in a second.
    if (variant == kVariant33) {
        AppendTag(records, "ST", title_);
        for (const char* tag : {"CR", "AN", "WW", "SW", "AW"})
            AppendTag(records, tag, "");
        AppendTag(records, "VN", "ZAW");
        // The id is built with an explicit length of four, so the zero fourth byte is part of it.
        AppendSmafChunk(out, std::string_view("Dch\x00", 4), records);
        return out;
    }
    AppendTag(records, "ST", title_);
    AppendSmafChunk(out, Id("Dch\x80"), records);
    records.clear();
    AppendTag(records, "ES", "\xF8");
    AppendSmafChunk(out, Id("Dch\xFF"), records);
    return out;
}

void SmafMa3Data::Write(int variant) {
    variant = variant == kVariant33 ? kVariant33 : kVariant32;
    variant_ = variant;
    // The third contents-info byte is 0x01 for variant 32 and 0x00 for 33. ReadChunks tells the
    // two apart on read by this same byte.
    contentsInfo_ = {0x00, kContentsType, static_cast<std::uint8_t>(variant == kVariant32 ? 0x01 : 0x00), 0x00, 0x00};
    optionalData_ = MakeOptionalData(variant);
    std::vector<std::uint8_t> contents;
    // The && chain stops at the first chunk that does not fit, so later chunks are not appended
    // and HoldOrRefuse refuses the whole image.
    bool fits = AppendSmafChunk(contents, "CNTI", contentsInfo_) && AppendSmafChunk(contents, "OPDA", optionalData_);
    if (score_) {
        bool ok = true;
        // The seek chunk is not placed first, and is written only for variant 32.
        auto body = SmafScoreTrackContents(*score_, false, variant == kVariant32, &ok);
        fits = fits && ok && AppendSmafChunk(contents, Id("MTR\x05"), body);
    }
    // Without a score track, the image holds only the contents-info and optional-data chunks.
    HoldOrRefuse(fits, contents);
}

// ---- Reading ----

SmafMa3Data::SmafMa3Data(const std::uint8_t* bytes, int length) : SmafData(Empty{}, kMusicDataCapacity) {
    formatKind_ = 3;
    // A null pointer or a negative length holds nothing, and Parse then logs that the bytes are no
    // SMAF file. Longer input is cut to the capacity.
    const int n = bytes ? std::clamp(length, 0, capacity_) : 0;
    if (n > 0) HoldCopy(bytes, n);
    Parse();
}

void SmafMa3Data::Parse() {
    ReadChunks();
    TidySmafFindings(readLog_, !score_);
}

void SmafMa3Data::ReadChunks() {
    // A chunk that runs past the file refuses it.
    bool whole = false;
    auto chunks = OpenChunks(&whole);
    // OpenChunks has already logged why the file is refused.
    if (!whole) return;
    if (chunks.empty() || chunks.front().id != "CNTI") {
        readLog_.Add(kSmafChunkFindings, smcd::kNoContents);
        return;
    }
    TakeContentsInfo(chunks.front().contents);
    // The reverse of Write: a third byte of 0x00 means variant 33. Any other value, or a contents
    // info shorter than three bytes, means 32.
    variant_ = contentsInfo_.size() > 2 && contentsInfo_[2] == 0x00 ? kVariant33 : kVariant32;
    // Other tools put graphics, audio and chunks of their own beside the
    // optional data and the score track: the walk has passed each by its
    // length.
    bool optional = false;
    const SmafChunk* score = nullptr;
    // The walk stops at the first "MTR" chunk. Only the first "OPDA" before it is read; optional
    // data placed after the score track is never reached.
    for (std::size_t i = 1; i < chunks.size() && !score; ++i) {
        if (chunks[i].id == "OPDA" && !optional) {
            ReadOptionalData(chunks[i].contents);
            optional = true;
        }
        // Only the first three id characters are compared, so a score track of any number is
        // accepted.
        if (chunks[i].Id3() == "MTR") score = &chunks[i];
    }
    if (!score) {
        readLog_.Add(kSmafChunkFindings, SmafMissingScoreCode(chunks));
        return;
    }
    ReadScore(*score);
    // Audio elsewhere in the file is noted only when a score track was actually read.
    if (score_ && SmafHoldsAudio(chunks)) readLog_.Add(kSmafChunkFindings, smcd::kAudioLeftOut);
}

// The setup and seek-and-phrase chunks are optional: without them the
// sequence plays from its beginning with its own program changes on the
// General MIDI tones. A compressed or format-3 sequence is not read.
void SmafMa3Data::ReadScore(const SmafChunk& chunk) {
    auto body = chunk.contents;
    // A body shorter than the 20-byte head refuses the track. score_ stays null, which Parse
    // passes on to TidySmafFindings.
    if (body.size() < kScoreHeadA) {
        readLog_.Add(kSmafChunkFindings, smcd::kChunkSize);
        return;
    }
    if (const std::uint32_t unread = SmafUnreadFormatCode(body); unread != 0) {
        readLog_.Add(kSmafChunkFindings, unread);
        return;
    }
    auto track = std::make_unique<SmafScoreTrack>();
    // The track number is the fourth id byte: "MTR\x05" gives 5.
    track->number = static_cast<std::uint8_t>(chunk.id[3]);
    track->header.assign(body.begin(), body.begin() + kScoreHeadA);
    const SmafChunk* setup = nullptr;
    const SmafChunk* sequence = nullptr;
    auto subs = WalkSmafChunks(body.subspan(kScoreHeadA), readLog_);
    // When the walk of the sub-chunks is not whole, the track is dropped here without a further
    // finding.
    if (!SmafWalkIsWhole(subs, body.subspan(kScoreHeadA))) return;
    for (const SmafChunk& s : subs) {
        // Only the first setup and the first sequence are kept, while each "MspI" chunk is handed
        // to ReadSmafSeekPhrase in turn.
        if (s.id == "Mtsu" && !setup) setup = &s;
        if (s.id == "MspI") ReadSmafSeekPhrase(s.contents, *track);
        if (s.id == "Mtsq" && !sequence) sequence = &s;
    }
    if (!sequence) {
        readLog_.Add(kSmafChunkFindings, smcd::kNoSequence);
        return;
    }
    if (SmafHoldsAudio(subs)) readLog_.Add(kSmafChunkFindings, smcd::kAudioLeftOut);
    if (setup) track->setup.assign(setup->contents.begin(), setup->contents.end());
    track->sequence.assign(sequence->contents.begin(), sequence->contents.end());
    track->events = DecodeSmafSequenceA(track->sequence, kMusicDataCapacity, readLog_);
    if (SmafSoundsAreTheHandsets({track->events.get()}))
        readLog_.Add(kSmafSequenceFindings, ssqd::kDeviceSound);
    // score_ is set only after every check has passed, so a partly read track is never kept.
    score_ = std::move(track);
}

void SmafMa3Data::ReadOptionalData(std::span<const std::uint8_t> contents) {
    // The raw contents are kept as read. Write builds fresh optional data and does not reuse them.
    optionalData_.assign(contents.begin(), contents.end());
    for (const SmafChunk& dch : WalkSmafChunks(contents, readLog_)) {
        if (dch.Id3() != "Dch") continue;
        ByteCursor in(dch.contents);
        // Every record takes at least its four head bytes.
        while (in.Has(4)) {
            auto tag = in.Take(2);
            std::uint16_t length = 0;
            in.ReadBe16(length);
            // A record cut short at the chunk's end stops this chunk's walk. A later "ST" record
            // replaces an earlier title.
            auto text = in.Take(length);
            if (text.size() != length) break;
            if (std::memcmp(tag.data(), "ST", 2) == 0) title_.assign(text.begin(), text.end());
        }
    }
}

// ---- Other forms ----

std::unique_ptr<SmafData> SmafMa3Data::ToSmafData() const {
    // The protected empty constructor is reachable because this class is a friend of SmafData.
    auto out = std::unique_ptr<SmafData>(new SmafData(Empty{}, capacity_));
    // The tempo is fixed at 500,000 µs per quarter instead of being estimated, since a fixedTempo_
    // of 0 would mean estimate.
    out->fixedTempo_ = kTempo500;
    out->variant_ = kVariant32;
    out->title_ = title_;
    out->contentsInfo_ = contentsInfo_;
    if (!score_ || !score_->events) return out;
    const MobileTrackData& all = *score_->events;
    for (int t = 0; t < SmafData::kMaxTracks; ++t) {
        auto track = std::make_unique<SmafScoreTrack>();
        track->number = t + 1;
        // Channel 9 falls in track index 9 / 4 = 2, at place 9 % 4 = 1; no other track holds the
        // drum channel.
        const bool drumHere = kDrumChannel / kGroup == t;
        // Each channel's status is a nibble, 0x3 for the drum place and 0xA otherwise. Head bytes
        // 4 and 5 pack places 0–1 and 2–3, so track index 2 gets 0xA3 0xAA and the others 0xAA
        // 0xAA.
        const auto status = [&](int c) { return drumHere && c == kDrumChannel % kGroup ? 0x3 : 0xA; };
        track->header = {0x00, 0x00, score_->header[2], score_->header[3],
                         static_cast<std::uint8_t>(status(0) << 4 | status(1)),
                         static_cast<std::uint8_t>(status(2) << 4 | status(3))};
        track->hasSeekPhrase = true;
        track->events = std::make_unique<MobileTrackData>(capacity_);
        // The drum kind is set at time 0 on place 1 of the drum track.
        if (drumHere) track->events->AppendMetaEvent(0, kDrumChannel % kGroup, mobile_code::kKind, kDrumKindValue);
        long long time = 0;
        long long last = 0;
        // Time is absolute across all sixteen channels. A kept event's delta is the gap since this
        // track's previous kept event. For example, events on channel 0 (delta 10), channel 5
        // (delta 20) and channel 1 (delta 5) give track 0 the deltas 10 and 25.
        for (int i = 0; i < all.Count(); ++i) {
            const MidiEvent& e = *all.Event(i);
            time += std::max(e.delta, 0);
            // Events without a channel, such as end and exclusive events, go only to track 0.
            // Channels outside 0..15 are dropped.
            const bool mine = e.channel == kNoChannel ? t == 0 : e.channel >= 0 && e.channel < kChannels &&
                                                                     e.channel / kGroup == t;
            if (!mine) continue;
            auto copy = std::make_unique<MidiEvent>(e);
            copy->delta = static_cast<int>(std::min<long long>(time - last, 0x7FFFFFFF));
            if (e.channel != kNoChannel) copy->channel = e.channel % kGroup;
            last = time;
            track->events->Append(std::move(copy));
        }
        out->tracks_.push_back(std::move(track));
    }
    return out;
}

std::unique_ptr<MultiMobileTrackData> SmafMa3Data::ToMultiMobileTrackData() const {
    auto model = std::make_unique<MultiMobileTrackData>();
    // The route passes through the compact-form tree at 500,000 µs, and what FillModel finds is
    // shown at once.
    ToSmafData()->FillModel(*model);
    return model;
}
