/*
 * Builds MFi images from a mobile model and reads them back. When building, the model's enabled
 * slots are grouped into tracks: four channels per track for the melo types, or sixteen in one
 * track for PMD. A header of id-tagged sub-chunks is made, tempos are gathered into track 0 and
 * the tracks are retimed. Serialise then writes the fixed head, the sub-chunks and each track's
 * bytes into the block, refusing tunes past capacity. When reading, a file or buffer is held
 * first. Parse then takes the voice type, parses the header, reads each track in turn while
 * applying kind records from earlier tracks, then turns records into kind controls, rescales times
 * and sets the drum default.
 */
#include "convert/ringtone/mfi_data.h"

#include <algorithm>
#include <cstring>

#include "convert/ringtone/mfi_kinds.h"
#include "convert/ringtone/written_tempos.h"
#include "core/byte_cursor.h"
#include "core/reporters.h"
#include "core/utilities.h"

namespace {

const CodeText kMfiDataTable[] = {
    {mfdt::kInternal, "Internal Error occured in MFiData!"},
    {mfdt::kTooManyTracks, "There are too many tracks!"},
    {mfdt::kVoiceMismatch, "Voice of loaded file and voice of setting does not match."},
    {mfdt::kTrackInvalid, "There are an error of specifying track of MFi."},
    {mfdt::kUnknownEvent, "Unknown event has been found in MFi!"},
    {mfdt::kChannelInvalid, "There are an error of specifying channel of MFi."},
    {mfdt::kMemory, "Error occured during memory allocation for MFi."},
    {mfdt::kArrangement,
     "Error occued during data arrangement of terminal. Provablly contertion is OK."},
    {mfdt::kPmd16, "PMD 16 voice is not supported!"},
    {mfdt::kPmdChannels, "There are too many channels in PMD! 16 can be opened at most."},
    {mfdt::kTooManyChannels, "There are too many channels! 16 at most, channel 10 for drums only."},
    {mfdt::kNoMelodicChannel, "There is no melodic channel to arrange for the terminal!"},
    {mfdt::kDrumChannelTaken, "Channel 10 is for drums and can not be arranged for the terminal!"},
    {mfdt::kDrumBelow35, "Drum note is lower than 35! It has been set to 35."},
    {mfdt::kTooLarge, "The tune is too large for this MFi type: a file holds 393216 bytes at most!"},
    {mfdt::kMultiVoiceType, "Voice type is not multi-track MFi!"},
    {mfdt::kMultiTrackCount, "This MFi is not multi-track! Its track count is taken as it is."},
};
constexpr ClassReporter kMfiDataReporter("MFDT", kMfiDataTable, "Error occured in MFiData.");
// The too-large text names the capacity of a written file.
static_assert(kMusicDataCapacity == 393216);

const CodeText kMfiHeaderTable[] = {
    {mfhd::kInternal, "Internal Error occurred in MFiHeader!"},
    {mfhd::kVoiceType, "MFi Voice type is wrong!"},
    {mfhd::kHeaderSize, "Wrong MFi header size!"},
};
constexpr ClassReporter kMfiHeaderReporter("MFHD", kMfiHeaderTable, "Error occurred in MFiHeader!");

// Eleven four-letter ids; an id's index is its slot in chunks_, and also the write order for every
// type but PMD.
constexpr std::string_view kIds[MFiHeader::kChunks] = {"titl", "sorc", "vers", "code", "date", "copy",
                                                       "prot", "note", "exst", "supt", "auth"};
// The PMD writer's order, as indexes into kIds.
constexpr int kPmdOrder[MFiHeader::kChunks] = {2, 3, 0, 4, 1, 7, 8, 6, 5, 9, 10};

// Fallback division for retiming, and the division ToMobileData sets.
constexpr int kModelDivision = 96;
// Channels per track: a tune channel is slot + 4 × track.
constexpr int kGroup = 4;
constexpr int kPmdChannels = 16;
constexpr int kDrumTuneChannel = 9;

// The tempos stand in track 0, as they did in the first slot: a drum slot
// that held them and took channel 9 hands them over at their times.
void KeepTemposInTrack0(std::vector<std::unique_ptr<MFiTrack>>& tracks) {
    // at(0) throws std::out_of_range on an empty vector, so at least one track must exist.
    MobileTrackData& first = tracks.at(0)->Track();
    // When track 0 already holds any tempo, nothing moves; otherwise every later track hands its
    // tempos to track 0.
    if (first.CountControls(mobile_code::kTempo) > 0) return;
    for (std::size_t t = 1; t < tracks.size(); ++t)
        tracks[t]->Track().MoveControlsTo(mobile_code::kTempo, first);
}

// Four-track types are those whose kind entry has kMaxTracks tracks.
bool FourTrackType(int t) {
    return MfiKindOf(t).tracks == MFiData::kMaxTracks;
}

}  // namespace

void ShowMfiDataError(std::uint32_t code) {
    kMfiDataReporter.Show(code);
}

void ShowMfiHeaderError(std::uint32_t code) {
    kMfiHeaderReporter.Show(code);
}

const ReporterWords kMfiDataFindings = ClassReporterWords<kMfiDataReporter>();
const ReporterWords kMfiHeaderFindings = ClassReporterWords<kMfiHeaderReporter>();

std::string_view MfiVersionOf(int voiceType) {
    return MfiKindOf(voiceType).version;
}

// ---- MFiHeader ----

std::string_view MFiHeader::Id(int index) {
    // An index outside 0..kChunks-1 gives an empty view.
    return index >= 0 && index < kChunks ? kIds[index] : std::string_view();
}

int MFiHeader::IndexOf(std::string_view id) {
    for (int i = 0; i < kChunks; ++i)
        if (kIds[i] == id) return i;
    return -1;
}

// Unknown ids are ignored. Data is zero-filled before copying, so bytes past length read as zero.
// At most kChunkBytes are kept, and a second Set replaces the first.
void MFiHeader::Set(std::string_view id, std::span<const std::uint8_t> bytes) {
    int i = IndexOf(id);
    if (i < 0) return;
    SubChunk& c = chunks_[static_cast<std::size_t>(i)];
    c.present = true;
    c.length = static_cast<int>(std::min<std::size_t>(bytes.size(), kChunkBytes));
    c.data.fill(0);
    std::copy_n(bytes.begin(), c.length, c.data.begin());
}

// Only the view's bytes are stored, with no terminator.
void MFiHeader::Set(std::string_view id, std::string_view text) {
    Set(id, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

const MFiHeader::SubChunk* MFiHeader::Find(std::string_view id) const {
    int i = IndexOf(id);
    return i >= 0 && chunks_[static_cast<std::size_t>(i)].present ? &chunks_[static_cast<std::size_t>(i)]
                                                                    : nullptr;
}

// Length and bytes must both match: "0200" matches only a stored length of 4 with those bytes.
bool MFiHeader::Is(std::string_view id, std::string_view text) const {
    const SubChunk* c = Find(id);
    return c && static_cast<std::size_t>(c->length) == text.size() &&
           std::equal(text.begin(), text.end(), c->data.begin());
}

// Each present chunk becomes a 4-byte id, a big-endian 16-bit length and the data; e.g. vers
// "0200" gives v e r s 0x00 0x04 '0' '2' '0' '0'.
std::vector<std::uint8_t> MFiHeader::Serialise() const {
    std::vector<std::uint8_t> out;
    for (int k = 0; k < kChunks; ++k) {
        const int i = voiceType_ == mfi_voice::kPmd ? kPmdOrder[k] : k;
        const SubChunk& c = chunks_[static_cast<std::size_t>(i)];
        if (!c.present) continue;
        // Parse can store a body length above kChunkBytes, so the written length is clamped to the
        // bytes actually held.
        const int n = std::min(c.length, kChunkBytes);
        out.insert(out.end(), kIds[i].begin(), kIds[i].end());
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.push_back(static_cast<std::uint8_t>(n & 0xFF));
        out.insert(out.end(), c.data.begin(), c.data.begin() + n);
    }
    return out;
}

// origin turns cursor offsets into file offsets for the log.
bool MFiHeader::Parse(std::span<const std::uint8_t> block, ReadLog& log, std::size_t origin) {
    ByteCursor in(block);
    // Every step moves on by at least the 6-byte head.
    while (!in.AtEnd()) {
        const std::size_t at = origin + in.Offset();
        const std::span<const std::uint8_t> name = in.Take(4);
        std::uint16_t n = 0;
        // A missing id, length or body logs kHeaderSize at the chunk's file offset and stops with
        // false.
        if (name.empty() || !in.ReadBe16(n) || !in.Has(n)) {
            log.Add(kMfiHeaderFindings, mfhd::kHeaderSize, at);
            return false;
        }
        const std::span<const std::uint8_t> body = in.Take(n);
        const std::string_view id(reinterpret_cast<const char*>(name.data()), name.size());
        const int i = IndexOf(id);
        // Unknown ids are not stored, but their bodies have already been stepped over.
        if (i >= 0) {
            // The full length is stepped over; the record keeps 256 bytes.
            Set(id, body.first(std::min<std::size_t>(body.size(), kChunkBytes)));
            // Overwrites the clamped length that Set stored with the full body length.
            chunks_[static_cast<std::size_t>(i)].length = static_cast<int>(body.size());
        }
    }
    return true;
}

// ---- MFiData: building ----

MFiData::MFiData(const MobileData& model, int voiceType, int capacity)
    : MusicData(capacity, DeferBlock{}), voiceType_(voiceType) {
    // Warnings are reset for each built or read object.
    MFiTrack::ResetWarnings();
    // Types outside the listed ones get the mismatch message and a header only, with no tracks.
    if (voiceType == mfi_voice::kPmd) {
        BuildPmd(model);
    } else if (voiceType == mfi_voice::kMelo1 || voiceType == mfi_voice::kMelo252 ||
               voiceType == mfi_voice::kMelo4 || voiceType == mfi_voice::kMelo5 ||
               voiceType == mfi_voice::kCmid) {
        Build(model);
    } else {
        ShowMfiDataError(mfdt::kVoiceMismatch);
        MakeHeader(&model, MfiVersionOf(voiceType));
    }
}

void MFiData::MakeHeader(const MobileData* model, std::string_view version) {
    header_ = std::make_unique<MFiHeader>(voiceType_);
    if (model) header_->Set("titl", model->title);
    static constexpr std::uint8_t kZero[2] = {0, 0};
    static constexpr std::uint8_t kNote[2] = {0, 1};
    static constexpr std::uint8_t kCode[1] = {0x80};
    header_->Set("sorc", std::span(kZero, 1));
    header_->Set("vers", version);
    if (voiceType_ == mfi_voice::kPmd) {
        header_->Set("code", std::span(kCode));
        header_->Set("exst", std::span(kZero));
    } else if (model) {
        header_->Set("copy", model->copyright);
    }
    if (FourTrackType(voiceType_) || voiceType_ == mfi_voice::kPmd) header_->Set("note", std::span(kNote));
}

// The sixteen-voice types' readers play channel 9 (channel 1 of track 2)
// as drums: their slots take channels as a reader plays them.
void MFiData::Build(const MobileData& model) {
    // Types with a drum channel group slots by channel and count in left those that fit nowhere.
    // Others take the enabled slots in groups of four.
    const MfiKind& kind = MfiKindOf(voiceType_);
    int left = 0;
    auto groups = kind.drumChannel ? model.EnabledSlotsByChannel(kGroup, &left)
                                   : model.EnabledSlotGroups(kGroup);
    if (left > 0) ShowMfiDataError(mfdt::kTooManyChannels);
    MakeHeader(&model, MfiVersionOf(voiceType_));
    const auto wanted = static_cast<std::size_t>(kind.tracks);
    // Surplus groups are dropped after the message, and missing ones are padded empty: five groups
    // for a four-track type lose the fifth, while two leave tracks 2 and 3 empty.
    if (groups.size() > wanted) ShowMfiDataError(mfdt::kTooManyTracks);
    groups.resize(wanted);
    for (std::size_t t = 0; t < wanted; ++t) {
        auto track = std::make_unique<MobileTrackData>(groups[t].data(), static_cast<int>(groups[t].size()),
                                                       model.Capacity(), false);
        track->KeepLastControl(mobile_code::kEndOfTrack);
        tracks_.push_back(std::make_unique<MFiTrack>(std::move(track), voiceType_, static_cast<int>(t)));
    }
    // Tempos are gathered before retiming, so RetimeForWrittenTempos finds them in track 0.
    KeepTemposInTrack0(tracks_);
    RetimeForWrittenTempos(model.division);
}

// A slot's place is its channel: the drums take channel 9, the one a reader
// plays as drums, and the melodic slots the other fifteen.
void MFiData::BuildPmd(const MobileData& model) {
    // Only groups[0] becomes the single track. An empty result gets an empty group so that track 0
    // still exists.
    int left = 0;
    auto groups = model.EnabledSlotsByChannel(kPmdChannels, &left);
    if (left > 0) ShowMfiDataError(mfdt::kTooManyChannels);
    if (groups.empty()) groups.emplace_back();
    MakeHeader(&model, MfiVersionOf(voiceType_));
    auto track = std::make_unique<MobileTrackData>(
        groups[0].data(), static_cast<int>(groups[0].size()), model.Capacity(), false);
    track->KeepLastControl(mobile_code::kEndOfTrack);
    tracks_.push_back(std::make_unique<MFiTrack>(std::move(track), voiceType_, 0));
    RetimeForWrittenTempos(model.division);
}

MFiData::~MFiData() = default;

void MFiData::RetimeForWrittenTempos(int division) {
    // A non-positive division falls back to 96, which is passed as both the source and the target
    // division.
    if (division <= 0) division = kModelDivision;
    std::vector<MobileTrackData*> tracks;
    for (auto& t : tracks_)
        tracks.push_back(&t->Track());
    ::RetimeForWrittenTempos(tracks, division, division, MfiTempoReadBack);
}

// Every track's channel kinds stand in track 0, their channels counted over
// the four tracks.
void MFiData::MoveKindsToTrack0() {
    if (tracks_.empty()) return;
    MobileTrackData& first = tracks_[0]->Track();
    std::vector<std::unique_ptr<MidiEvent>> copies;
    for (std::size_t t = 1; t < tracks_.size(); ++t) {
        MobileTrackData& track = tracks_[t]->Track();
        for (int i = 0; i < track.Count(); ++i) {
            MidiEvent& e = *track.Event(i);
            if (!IsMobileControl(e, mobile_code::kKind)) continue;
            const int channel = e.channel + kGroup * static_cast<int>(t);
            if (e.channel < 0 || channel > 15) {
                ShowMfiDataError(mfdt::kChannelInvalid);
            } else {
                copies.push_back(NewMobileControl(0, channel, mobile_code::kKind, e.value));
            }
            e.kind = mobile_kind::kCleared;
        }
    }
    // Copies go where track 0's first kind control stands, or at index 0 when it has none.
    int at = 0;
    for (; at < first.Count(); ++at)
        if (IsMobileControl(*first.Event(at), mobile_code::kKind)) break;
    if (at == first.Count()) at = 0;
    // The first copy takes over that event's delta, which becomes 0, so later events keep their
    // times.
    if (at < first.Count() && !copies.empty()) {
        copies.front()->delta = first.Event(at)->delta;
        first.Event(at)->delta = 0;
    }
    for (auto& c : copies)
        at = first.InsertEvent(at, 2, std::move(c)) + 1;
}

void MFiData::Serialise(int terminalId) {
    // Length and tooLarge_ are cleared first, so a refused or headerless call leaves an empty
    // image.
    SetLength(0);
    tooLarge_ = false;
    if (!header_) return;
    const std::vector<std::uint8_t> info = header_->Serialise();
    // Two-byte-note types drop kind controls; PMD and CMID keep them in their own tracks.
    if (mfi_voice::IsTwoByteNote(voiceType_)) {
        for (auto& t : tracks_)
            t->Track().RemoveControls(mobile_code::kKind);
    } else if (voiceType_ != mfi_voice::kPmd && voiceType_ != mfi_voice::kCmid) {
        // Type 255 names drum slots by their slot in their own track.
        MoveKindsToTrack0();
    }
    // The total covers the fixed head, the sub-chunks and every track's written bytes.
    std::size_t total = kHeaderBytes + info.size();
    for (auto& t : tracks_) {
        t->Track().RemoveClearedEvents();
        t->Write(terminalId);
        total += t->Bytes().size();
    }
    // An oversized header is only reported, and writing continues.
    if (kHeaderBytes + info.size() > kMaxHeaderRecord) ShowMfiHeaderError(mfhd::kHeaderSize);
    // A tune past the type's capacity is no failure of memory: nothing is
    // written, and the message says it is too large.
    if (total > static_cast<std::size_t>(capacity_)) {
        tooLarge_ = true;
        ShowMfiDataError(mfdt::kTooLarge);
        return;
    }
    if (!EnsureBlock(static_cast<int>(total))) {
        ShowMfiDataError(mfdt::kMemory);
        return;
    }
    const bool cmid = voiceType_ == mfi_voice::kCmid || voiceType_ == mfi_voice::kPmd;
    const bool four = FourTrackType(voiceType_);
    std::uint8_t* out = Data();
    // Bytes 4-7 count everything after them (total - 8). Bytes 8-9 count the sub-chunks plus bytes
    // 10-12. Byte 12 is the type's track count.
    std::memcpy(out, cmid ? "cmid" : "melo", 4);
    WriteBigEndian32(out + 4, static_cast<std::uint32_t>(total - 8));
    WriteBigEndian16(out + 8, static_cast<std::uint16_t>(info.size() + 3));
    // Byte 10 is 2 for PMD and for four-track types other than kMelo4, and 1 otherwise.
    out[10] = (four && voiceType_ != mfi_voice::kMelo4) || voiceType_ == mfi_voice::kPmd ? 2 : 1;
    out[11] = 1;
    out[12] = static_cast<std::uint8_t>(MfiKindOf(voiceType_).tracks);
    std::size_t at = kHeaderBytes;
    std::copy(info.begin(), info.end(), out + at);
    at += info.size();
    for (auto& t : tracks_) {
        std::copy(t->Bytes().begin(), t->Bytes().end(), out + at);
        at += t->Bytes().size();
    }
    // The length is set only once the whole image has been copied in.
    length_ = static_cast<int>(total);
}

// Adds a start master volume of 127 at time 0 in track 0, only when none is there.
void MFiData::EnsureMasterVolume() {
    if (tracks_.empty()) return;
    MobileTrackData& t = tracks_[0]->Track();
    if (t.CountControls(mobile_code::kStartMasterVolume) > 0) return;
    t.InsertEvent(0, 2, NewMobileControl(0, kNoChannel, mobile_code::kStartMasterVolume, 127));
}

void MFiData::SplitLongDeltas() {
    for (auto& t : tracks_)
        t->SplitLongDeltas();
}

// PMD channel c goes to group c/4 as channel c%4; e.g. channel 9 becomes channel 1 of group 2.
// Events without a channel go only to group 0. Other events are copied cleared and then removed,
// so each group keeps only its own.
void MFiData::ToMobileData(MobileData& model) const {
    for (const auto& t : tracks_) {
        if (!mfi_voice::IsPmd(t->VoiceType())) {
            model.AddFourChannelTrack(t->Track());
            continue;
        }
        // The sixteen PMD channels as four groups of four.
        const MobileTrackData& all = t->Track();
        for (int g = 0; g < kGroup; ++g) {
            MobileTrackData group(model.Capacity());
            for (int i = 0; i < all.Count(); ++i) {
                const MidiEvent& e = *all.Event(i);
                const bool mine = e.channel == kNoChannel ? g == 0 : e.channel / kGroup == g;
                auto copy = std::make_unique<MidiEvent>(e);
                if (!mine) copy->kind = mobile_kind::kCleared;
                if (mine && e.channel != kNoChannel) copy->channel = e.channel % kGroup;
                if (!mine) copy->channel = kNoChannel;
                group.Append(std::move(copy));
            }
            group.RemoveClearedEvents();
            model.AddFourChannelTrack(group);
        }
    }
    model.division = kModelDivision;
}

// ---- MFiData: reading ----

MFiData::MFiData(const std::string& path, int voiceType, ReadLog& log) : MFiData(path, voiceType, HoldOnly{}) {
    // Parsing is skipped when nothing could be loaded.
    if (length_ > 0) Parse(log);
}

MFiData::MFiData(const std::string& path, int voiceType, HoldOnly)
    : MusicData(kMusicDataCapacity, DeferBlock{}), voiceType_(voiceType) {
    MFiTrack::ResetWarnings();
    LoadFile(path);
}

// A null pointer or a negative length holds nothing and skips Parse. Parse replaces kFromFile with
// the type found in the file.
MFiData::MFiData(const std::uint8_t* bytes, int length, ReadLog& log)
    : MFiData(std::span(bytes, bytes ? static_cast<std::size_t>(std::max(length, 0)) : 0),
              mfi_voice::kFromFile) {
    if (length_ > 0) Parse(log);
}

MFiData::MFiData(std::span<const std::uint8_t> bytes, int voiceType)
    : MusicData(kMusicDataCapacity, DeferBlock{}), voiceType_(voiceType) {
    MFiTrack::ResetWarnings();
    HoldImage(bytes);
}

bool MFiData::HoldImage(std::span<const std::uint8_t> bytes) {
    // Bytes past capacity_ are cut off; an empty input returns false.
    const std::size_t n = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(capacity_));
    return n > 0 && HoldCopy(bytes.data(), static_cast<int>(n));
}

std::span<const std::uint8_t> MFiData::Image() const {
    return Data() ? std::span(Data(), static_cast<std::size_t>(length_)) : std::span<const std::uint8_t>();
}

int MFiData::ReadFileType() const {
    auto image = Image();
    if (image.size() < kHeaderBytes) return mfi_voice::kUnknown;
    // A cmid image whose byte 12 is 1 is PMD, and any other cmid is CMID. A melo image takes byte
    // 12 itself as its type.
    if (std::memcmp(image.data(), "cmid", 4) == 0) return image[12] == 1 ? mfi_voice::kPmd : mfi_voice::kCmid;
    if (std::memcmp(image.data(), "melo", 4) == 0) return image[12];
    return mfi_voice::kUnknown;
}

bool MFiData::ReadInformation(ReadLog& log) {
    ByteCursor in(Image());
    std::uint16_t headerLength = 0;
    std::uint8_t trackCount = 0;
    // The length counts the three bytes before the block.
    if (!in.Skip(8) || !in.ReadBe16(headerLength) || headerLength < 3 || !in.Has(headerLength)) {
        log.Add(kMfiHeaderFindings, mfhd::kHeaderSize, 8);
        return false;
    }
    in.Skip(2);
    in.ReadByte(trackCount);
    header_ = std::make_unique<MFiHeader>(voiceType_);
    // The sub-chunks are the length minus 3 bytes right after byte 12; a length of exactly 3 gives
    // an empty header.
    if (!header_->Parse(in.Take(headerLength - 3u), log, kHeaderBytes)) return false;
    fileTrackCount_ = trackCount;
    return true;
}

std::size_t MFiData::FirstTrackOffset() const {
    // Bytes 8-9 count from byte 10, so a header length of 23 puts the first track at offset 33.
    return 10 + ReadBigEndian16(Image().data() + 8);
}

// A refused image has no tracks and a zero length.
void MFiData::Refuse() {
    tracks_.clear();
    SetLength(0);
}

void MFiData::Parse(ReadLog& log) {
    if (Image().size() < kHeaderBytes) {
        log.Add(kMfiHeaderFindings, mfhd::kHeaderSize, 0);
        return Refuse();
    }
    voiceType_ = ReadFileType();
    if (voiceType_ == mfi_voice::kUnknown) {
        log.Add(kMfiHeaderFindings, mfhd::kVoiceType, 0);
        return Refuse();
    }
    if (!ReadInformation(log)) return Refuse();
    // PMD with vers "0200" is read as kPmdRead. Any other PMD is logged as kPmd16 but still read.
    if (voiceType_ == mfi_voice::kPmd) {
        if (header_->Is("vers", "0200")) {
            voiceType_ = mfi_voice::kPmdRead;
        } else {
            log.Add(kMfiDataFindings, mfdt::kPmd16);
        }
    }
    // One track for two-byte-note and PMD types, four for melo4, melo5 and CMID. Any other type is
    // logged at offset 12 and refused.
    int count = 0;
    if (mfi_voice::IsTwoByteNote(voiceType_) || mfi_voice::IsPmd(voiceType_)) {
        count = 1;
    } else if (voiceType_ == mfi_voice::kMelo4 || voiceType_ == mfi_voice::kMelo5 ||
               voiceType_ == mfi_voice::kCmid) {
        count = kMaxTracks;
    } else {
        log.Add(kMfiDataFindings, mfdt::kVoiceMismatch, 12);
        return Refuse();
    }
    ByteCursor in(Image());
    in.Skip(FirstTrackOffset());
    // An image that ends early leaves fewer tracks than count.
    for (int i = 0; i < count && !in.AtEnd(); ++i) {
        auto track = std::make_unique<MFiTrack>(voiceType_, i);
        // Kind records come before reading, so the drum notes in this track decode as drums.
        ApplyKindRecords(*track);
        const std::size_t used = mfi_voice::IsPmd(voiceType_) ? track->ReadPmd(in.Rest(), log, in.Offset())
                                                               : track->Read(in.Rest(), log, in.Offset());
        // A chunk that runs past the file: the file is cut or damaged.
        if (used == 0) return Refuse();
        tracks_.push_back(std::move(track));
        // Each chunk stands in at least its head: the walk moves on.
        in.Skip(used);
    }
    FinishKindRecords(log);
    RescaleTracks();
    ApplyDrumDefault();
}

// The last track with a positive time base sets it, falling back to the default; no change when it
// already equals the model's base.
void MFiData::RescaleTracks() {
    int base = -1;
    for (auto& t : tracks_)
        if (t->TimeBase() > 0) base = t->TimeBase();
    if (base < 0) base = MFiTrack::kDefaultTimeBase;
    if (base == MFiTrack::kModelTimeBase) return;
    for (auto& t : tracks_)
        t->Track().RescaleTimes(base, MFiTrack::kModelTimeBase);
}

// Kind records of the tracks read so far set the slots of the track about
// to be read, so its drum notes decode as drums.
void MFiData::ApplyKindRecords(MFiTrack& track) {
    for (auto& read : tracks_) {
        const MobileTrackData& t = read->Track();
        for (int i = 0; i < t.Count(); ++i) {
            const MidiEvent& e = *t.Event(i);
            if (!IsMobileControl(e, mfi_code::kKindRecord) || e.value / 8 / kGroup != track.Index()) continue;
            track.SetSlotKind(e.value / 8 % kGroup, (e.value & 1) ? MFiTrack::kKindDrum : MFiTrack::kKindMelodic);
        }
    }
}

// Every kind record becomes a kind control at the start of its track.
void MFiData::FinishKindRecords(ReadLog& log) {
    for (auto& read : tracks_) {
        MobileTrackData& t = read->Track();
        for (int i = 0; i < t.Count(); ++i) {
            MidiEvent& e = *t.Event(i);
            if (!IsMobileControl(e, mfi_code::kKindRecord)) continue;
            const int channel = e.value / 8;
            const int index = channel / kGroup;
            e.kind = mobile_kind::kCleared;
            if (index >= kMaxTracks) {
                log.AddOnce(kMfiDataFindings, mfdt::kTrackInvalid);
                continue;
            }
            if (index >= TrackCount()) continue;
            MFiTrack& target = *tracks_[static_cast<std::size_t>(index)];
            target.SetSlotKind(channel % kGroup, (e.value & 1) ? MFiTrack::kKindDrum : MFiTrack::kKindMelodic);
            target.Track().InsertEvent(0, 2, NewMobileControl(0, channel % kGroup, mobile_code::kKind, e.value & 1));
            if (channel == kDrumTuneChannel) drumNamed_ = true;
        }
    }
    for (auto& read : tracks_)
        read->Track().RemoveClearedEvents();
}

// Without a record for tune channel 9, channel 1 of track 2 was read as
// melodic: it becomes the drum channel and its notes move to drum codes.
// Type-255 files name their drum slots in their own tracks.
void MFiData::ApplyDrumDefault() {
    if (TrackCount() != kMaxTracks || drumNamed_ || voiceType_ == mfi_voice::kCmid) return;
    MFiTrack& t2 = *tracks_[2];
    if (t2.SlotKind(1) == MFiTrack::kKindDrum) return;
    MobileTrackData& t = t2.Track();
    t.InsertEvent(0, 2, NewMobileControl(0, 1, mobile_code::kKind, 1));
    t2.SetSlotKind(1, MFiTrack::kKindDrum);
    if (header_ && header_->Is("vers", "0300")) return;
    constexpr int kDrumOffset = 10;
    for (int i = 0; i < t.Count(); ++i) {
        MidiEvent& e = *t.Event(i);
        if (e.kind == mobile_kind::kNote && e.channel == 1) e.note -= kDrumOffset;
    }
}
