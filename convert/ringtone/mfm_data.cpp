/*
 * Reads and writes MFM ringtone images: an "mfmp" head with a track count and an information block
 * of four-byte-named sub-chunks, followed by track chunks that MFMTrack reads and writes. Reading
 * copies the file into the block, checks the head, parses the information block, then hands the
 * rest of the bytes to one MFMTrack after another. A missing head or a cut block or track clears
 * every track and the length. Writing groups the model's slots by channel number into tracks,
 * gathers tempos in track 0, retimes events to the written tempos and prepares each track;
 * Serialise then lays out the head, the information and the track bytes.
 */
#include "convert/ringtone/mfm_data.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "convert/ringtone/written_tempos.h"
#include "core/byte_cursor.h"
#include "core/reporters.h"
#include "core/utilities.h"

namespace {

const CodeText kHeaderTable[] = {
    {fmhd::kNoHeader, "There are no MFMHeader!"},
};
constexpr ClassReporter kHeaderReporter("FMHD", kHeaderTable, "Error occured in MFMHeader!");

const CodeText kTrackTable[] = {
    {fmtk::kZeroLength, "発音長がゼロの音を削除しました。"},
    {fmtk::kTrackInvalid, "Track data is invalid!"},
    {fmtk::kNoteInvalid, "Note data is invalid!"},
    {fmtk::kDataInvalid, "Data is invalid!"},
    {fmtk::kChannelType, "Channel Type is invalid!"},
};
constexpr ClassReporter kTrackReporter("FMTK", kTrackTable, "Error occured in MFM Track!");

// The index of an id here is its place in MFMInformation's chunks and its order when written;
// index 0, "copy", is the one Serialise leaves out when empty.
constexpr std::string_view kIds[MFMInformation::kChunks] = {"copy", "supt", "note", "ainf"};
constexpr std::size_t kSubChunkHead = 6;
constexpr std::size_t kLengthAt = 4;
constexpr std::size_t kInfoLengthAt = 12;
constexpr std::size_t kTrackCountAt = 11;  // the information length follows it
// Track t carries tune channels t * kGroup up to t * kGroup + kGroup - 1.
constexpr int kGroup = MFMTrack::kChannels;
constexpr int kTuneChannels = 16;

}  // namespace

void ShowMfmHeaderError(std::uint32_t code) {
    kHeaderReporter.Show(code);
}

void ShowMfmTrackError(std::uint32_t code) {
    kTrackReporter.Show(code);
}

const ReporterWords kMfmHeaderFindings = ClassReporterWords<kHeaderReporter>();
const ReporterWords kMfmTrackFindings = ClassReporterWords<kTrackReporter>();

void ShowMfmDrumsMoved(int count) {
    ShowErrorBox(kTrackReporter.Format(fmtk::kNoteInvalid) + " (drum notes changed: " +
                 std::to_string(count) + ")");
}

// The id is cut or padded with spaces to four bytes and the text cut to 0xFFFF bytes; the return
// counts head and text, so a 5-byte "supt" text gives 11.
std::size_t WriteInformationSubChunk(std::vector<std::uint8_t>& out, std::string_view id,
                                     std::span<const std::uint8_t> text) {
    const std::size_t n = std::min<std::size_t>(text.size(), 0xFFFF);
    for (std::size_t i = 0; i < 4; ++i)
        out.push_back(i < id.size() ? static_cast<std::uint8_t>(id[i]) : std::uint8_t{' '});
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.push_back(static_cast<std::uint8_t>(n & 0xFF));
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(text[i]);
    return n + kSubChunkHead;
}

// ---- MFMInformation ----

std::string_view MFMInformation::Id(int index) {
    // An index outside 0..kChunks-1 gives an empty view.
    return index >= 0 && index < kChunks ? kIds[index] : std::string_view();
}

int MFMInformation::IndexOf(std::string_view id) {
    for (int i = 0; i < kChunks; ++i)
        if (kIds[i] == id) return i;
    return -1;
}

// chunks_ is cleared first, so "copy" is absent afterwards and only the three defaults are
// present.
void MFMInformation::SetDefault() {
    static constexpr std::uint8_t kSupport[5] = {'1', '1', '3', '0', 0};
    static constexpr std::uint8_t kNote[2] = {0x00, 0x01};
    static constexpr std::uint8_t kInfo[10] = {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00};
    chunks_ = {};
    Set("supt", kSupport);
    Set("note", kNote);
    Set("ainf", kInfo);
}

// Unknown ids are ignored; bytes past kChunkBytes are dropped and the rest of the record is zero.
void MFMInformation::Set(std::string_view id, std::span<const std::uint8_t> bytes) {
    const int i = IndexOf(id);
    if (i < 0) return;
    SubChunk& c = chunks_[static_cast<std::size_t>(i)];
    c.present = true;
    c.length = static_cast<int>(std::min<std::size_t>(bytes.size(), kChunkBytes));
    c.data.fill(0);
    std::copy_n(bytes.begin(), c.length, c.data.begin());
}

const MFMInformation::SubChunk* MFMInformation::Find(std::string_view id) const {
    const int i = IndexOf(id);
    return i >= 0 && chunks_[static_cast<std::size_t>(i)].present ? &chunks_[static_cast<std::size_t>(i)]
                                                                    : nullptr;
}

// Sub-chunks come out in kIds order, not the order they were read in.
std::vector<std::uint8_t> MFMInformation::Serialise() const {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < kChunks; ++i) {
        const SubChunk& c = chunks_[static_cast<std::size_t>(i)];
        // An empty "copy" text is not written.
        if (!c.present || (i == 0 && c.length == 0)) continue;
        WriteInformationSubChunk(out, kIds[i],
                                 std::span(c.data.data(), static_cast<std::size_t>(std::min(c.length, kChunkBytes))));
    }
    return out;
}

// Returns false when a head is cut short or a body runs past the block; sub-chunks set before that
// stay set, and unknown ids are skipped.
bool MFMInformation::Parse(std::span<const std::uint8_t> block) {
    ByteCursor in(block);
    // Every step moves on by at least the 6-byte head.
    while (!in.AtEnd()) {
        const std::span<const std::uint8_t> name = in.Take(4);
        std::uint16_t n = 0;
        if (name.empty() || !in.ReadBe16(n)) return false;
        const std::span<const std::uint8_t> body = in.Take(std::min<std::size_t>(n, in.Left()));
        const std::string_view id(reinterpret_cast<const char*>(name.data()), name.size());
        const int i = IndexOf(id);
        if (i >= 0) {
            // The record keeps 256 bytes; the walk steps by the whole length.
            Set(id, body.first(std::min<std::size_t>(body.size(), kChunkBytes)));
            // length keeps the declared size even above kChunkBytes: a 300-byte "copy" keeps 256
            // bytes, has length 300, and Serialise writes back 256.
            chunks_[static_cast<std::size_t>(i)].length = n;
        }
        if (body.size() < n) return false;
    }
    return true;
}

// ---- MFMData: reading ----

MFMData::MFMData(const std::uint8_t* bytes, std::size_t length, ReadLog& log)
    : MusicData(kMusicDataCapacity, DeferBlock{}) {
    // A null pointer or zero length logs the missing head; a failed HoldCopy logs nothing and
    // leaves the data unparsed.
    const std::size_t n = bytes ? std::min<std::size_t>(length, static_cast<std::size_t>(capacity_)) : 0;
    if (n > 0 && HoldCopy(bytes, static_cast<int>(n))) Parse(log);
    if (n == 0) log.Add(kMfmHeaderFindings, fmhd::kNoHeader, 0);
}

std::unique_ptr<MFMData> MFMData::ReadFile(const std::string& path, ReadLog& log) {
    // The head of a longer file is read, not refused.
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(GetFileLength(path), kFileReadLimit));
    // An empty file or a read that does not return every byte gives no data; TellExactRead reports
    // the read outcome either way.
    if (count == 0) return nullptr;
    std::vector<std::uint8_t> buffer(count);
    const FileRead read = ReadExactly(path, buffer.data(), count);
    TellExactRead(read);
    if (read != FileRead::kRead) return nullptr;
    return std::make_unique<MFMData>(buffer.data(), count, log);
}

void MFMData::Parse(ReadLog& log) {
    ByteCursor in(std::span<const std::uint8_t>(Data(), static_cast<std::size_t>(length_)));
    if (!in.Matches("mfmp")) {
        log.Add(kMfmHeaderFindings, fmhd::kNoHeader, 0);
        return Refuse();
    }
    std::uint8_t trackCount = 0;
    std::uint16_t infoLength = 0;
    if (!in.Has(kHeadBytes)) {
        log.Add(kMfmTrackFindings, fmtk::kTrackInvalid, 0);
        return Refuse();
    }
    // The track count byte and the 16-bit big-endian information length follow this skip; the
    // information block starts right after them.
    in.Skip(kTrackCountAt);
    in.ReadByte(trackCount);
    in.ReadBe16(infoLength);
    // A sub-chunk running past the block is kept cut; the tracks still
    // start after the block.
    const std::span<const std::uint8_t> info = in.Take(std::min<std::size_t>(infoLength, in.Left()));
    information_.Parse(info);
    if (info.size() < infoLength) {
        log.Add(kMfmTrackFindings, fmtk::kTrackInvalid, kInfoLengthAt);
        return Refuse();
    }
    // A count above kTracks is capped. The loop also stops at the end of the data or when a
    // track's head or length runs past it; a cut track refuses the whole file. in.Offset() is
    // passed so the log counts positions in the file.
    const int count = std::min<int>(trackCount, kTracks);
    for (int i = 0; i < count && !in.AtEnd(); ++i) {
        auto track = std::make_unique<MFMTrack>(i);
        bool cut = false;
        const std::size_t used = track->Read(in.Rest(), &cut, log, in.Offset());
        if (cut) return Refuse();
        if (used == 0) break;
        tracks_.push_back(std::move(track));
        in.Skip(used);
    }
}

// Clearing tracks and setting length 0 leaves the data reading as empty.
void MFMData::Refuse() {
    tracks_.clear();
    SetLength(0);
}

// Each track adds its channels as slots; drum or melodic kinds are copied only when exactly kGroup
// slots were added, so the slot indexes line up with the track's channels.
void MFMData::ToMobileData(MobileData& model) const {
    for (const auto& t : tracks_) {
        const int first = model.Count();
        model.AddFourChannelTrack(t->Track());
        if (model.Count() != first + kGroup) continue;
        for (int c = 0; c < kGroup; ++c)
            model.Slot(first + c)->kind = t->Kind(c) == MFMTrack::kKindDirect ? MobileChanelData::kKindDrum
                                                                               : MobileChanelData::kKindMelodic;
    }
    model.division = kDivision;
}

// ---- MFMData: writing ----

MFMData::MFMData(const MobileData& model) : MusicData(kMusicDataCapacity, DeferBlock{}) {
    Build(model);
}

// For each channel number 0..15 the first enabled slot wins; later slots with the same number and
// numbers outside that range are dropped.
void MFMData::Build(const MobileData& model) {
    std::array<const MobileChanelData*, kTuneChannels> places{};
    for (int i = 0; i < model.Count(); ++i) {
        const MobileChanelData* slot = model.Slot(i);
        if (slot && slot->enabled && slot->number >= 0 && slot->number < kTuneChannels &&
            !places[static_cast<std::size_t>(slot->number)])
            places[static_cast<std::size_t>(slot->number)] = slot;
    }
    information_.SetDefault();
    for (int t = 0; t < kTracks; ++t) {
        const MobileChanelData* const* group = places.data() + t * kGroup;
        // Null entries in the group become empty channels; all kTracks tracks are built even when
        // none of their channels has a slot.
        auto track = std::make_unique<MobileTrackData>(group, kGroup, model.Capacity(), false);
        std::array<int, MFMTrack::kChannels> kinds{};
        for (int c = 0; c < kGroup; ++c) {
            // A channel is drum when its slot says so or the track data finds it a drum channel;
            // otherwise it is written with octave codes.
            const bool drum = group[c] && (group[c]->kind == MobileChanelData::kKindDrum ||
                                           track->IsDrumChannel(c) == 1);
            kinds[static_cast<std::size_t>(c)] = drum ? MFMTrack::kKindDirect : MFMTrack::kKindOctave;
        }
        tracks_.push_back(std::make_unique<MFMTrack>(std::move(track), t, kinds));
    }
    // Tempos are gathered before retiming, and Prepare runs only on the retimed events.
    MoveTemposToTrack0();
    RetimeForWrittenTempos(model.division > 0 ? model.division : kDivision);
    int moved = 0;
    for (auto& t : tracks_)
        moved += t->Prepare();
    // Once per file, not once per note.
    if (moved > 0) ShowMfmDrumsMoved(moved);
}

// Tempos of tracks 1..3 move into track 0 at their times; one tempo of a
// value stays at each time.
void MFMData::MoveTemposToTrack0() {
    MobileTrackData& first = tracks_[0]->Track();
    for (std::size_t t = 1; t < tracks_.size(); ++t)
        tracks_[t]->Track().MoveControlsTo(mobile_code::kTempo, first);
    // Keys are absolute tick and value: two tempos of 120 at tick 96 leave one, while 120 and 100
    // at the same tick both stay.
    std::set<std::pair<long long, int>> seen;
    long long time = 0;
    for (int i = 0; i < first.Count(); ++i) {
        MidiEvent& e = *first.Event(i);
        time += e.delta;
        if (IsMobileControl(e, mobile_code::kTempo) && !seen.insert({time, e.value}).second)
            e.kind = mobile_kind::kCleared;
    }
    first.RemoveClearedEvents();
}

// The tempo byte holds whole beats a minute and nothing slower than 20 a
// minute: each event goes to the file tick nearest its time in the model.
void MFMData::RetimeForWrittenTempos(int division) {
    std::vector<MobileTrackData*> tracks;
    for (auto& t : tracks_)
        tracks.push_back(&t->Track());
    ::RetimeForWrittenTempos(tracks, division, kDivision, MfmTempoReadBack);
}

void MFMData::SplitLongWaits() {
    for (auto& t : tracks_)
        t->SplitLongWaits();
}

void MFMData::Serialise() {
    // Length is set to 0 first, so any early return leaves nothing written.
    SetLength(0);
    if (tracks_.empty()) return;
    const std::vector<std::uint8_t> info = information_.Serialise();
    std::size_t total = kHeadBytes + info.size();
    for (auto& t : tracks_) {
        t->Write();
        total += t->Bytes().size();
    }
    // Too big for the capacity, an information block that cannot fit its 16-bit length, or a block
    // that cannot be grown: an error box and empty data.
    if (total > static_cast<std::size_t>(capacity_) || info.size() > 0xFFFF ||
        !EnsureBlock(static_cast<int>(total))) {
        ShowMfmTrackError(fmtk::kDataInvalid);
        return;
    }
    std::uint8_t* out = Data();
    std::memcpy(out, "mfmp", 4);
    // The length leaves out "mfmp" and the length field itself: a 100-byte image stores 92.
    WriteBigEndian32(out + kLengthAt, static_cast<std::uint32_t>(total - 8));
    out[8] = 0x01;
    out[9] = 0x00;
    out[10] = 0x00;
    // Every built track is written, so this is kTracks after Build.
    out[kTrackCountAt] = static_cast<std::uint8_t>(tracks_.size());
    WriteBigEndian16(out + kInfoLengthAt, static_cast<std::uint16_t>(info.size()));
    std::size_t at = kHeadBytes;
    std::copy(info.begin(), info.end(), out + at);
    at += info.size();
    for (auto& t : tracks_) {
        std::copy(t->Bytes().begin(), t->Bytes().end(), out + at);
        at += t->Bytes().size();
    }
    length_ = static_cast<int>(total);
}
