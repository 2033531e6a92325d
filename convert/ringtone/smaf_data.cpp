/*
 * Builds SMAF score images from a mobile model, reads compact SMAF images back into score tracks,
 * and turns those tracks into a model again. Building runs Build (groups of four channels become
 * tracks, one shared clock, sequence bytes, then the setup records) before Write, which lays CNTI
 * and MTR chunks inside an MMMD head with a CRC-16 tail. Reading runs Parse: OpenChunks checks the
 * head and the CRC, ReadChunks refuses the file on the first fatal finding, and ReadScoreTrack
 * fills tracks_. FillModel converts units to ticks at a tempo that is fixed, estimated, or the
 * default. SmafFileLoader uses the contents-type byte to choose between this reader and the MA-3
 * reader.
 */
#include "convert/ringtone/smaf_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <utility>

#include "convert/ringtone/smaf_chunk.h"
#include "core/byte_cursor.h"
#include "core/reporters.h"

namespace {

// The words shown for each SmafData finding code; the reporter built from this table also gives
// ReadLog entries their text through kSmafDataFindings.
const CodeText kDataTable[] = {
    {smdt::kNotSmaf, "This is not a SMAF file!"},
    {smdt::kNoTempo, "There are no tempo in SMAF file!"},
    {smdt::kTrackCount, "The number of track is invalid!"},
    {smdt::kTooLarge,
     "The tune is too large for this SMAF type: a score track holds 65536 bytes at most!"},
};
constexpr ClassReporter kDataReporter("SMDT", kDataTable, "Error occured in SmafData!");

const CodeText kLoaderTable[] = {
    {smld::kInternal, "Internal error occured in SmafFileLoader!"},
    {smld::kFileType, "File Type is invalid!"},
};
constexpr ClassReporter kLoaderReporter("SMLD", kLoaderTable, "Error occured in SmafFileLoader!");

// Channels in one score track; the drum and status arrays, the channel range check and the 4-voice
// tone list all use this size.
constexpr int kGroup = 4;
constexpr int kMaxTrackTones = 32;
constexpr int kSixteenTones = 16;
// The bank a tone on a drum channel gets, whatever bank select came before; BuildSetup uses it to
// mark a drum record.
constexpr int kDrumBank = 128;
// Bytes a loaded image needs so that the type byte at 17 and the status byte at 19 can both be
// read.
constexpr int kLoaderHead = 20;
// Tempos are microseconds per beat: EstimateSmafTempo multiplies milliseconds by 1000. The range
// 250000 to 1500000 is 240 down to 40 beats per minute.
constexpr int kDefaultTempo500 = 500000;
constexpr int kLowestTempo = 250000;
constexpr int kHighestTempo = 1500000;
// Durations of this many units or more are left out of the tempo histogram.
constexpr int kLongestCounted = 16384;
// Bytes of a score track head before its sub-chunks: two zero bytes, two time-base bytes and two
// bytes of channel-status nibbles.
constexpr std::size_t kScoreHeadB = 6;
constexpr std::uint8_t kDrumStatus = 0x3;
constexpr std::uint8_t kMelodicStatus = 0xA;
// The length byte of a four-operator voice record.
constexpr std::uint8_t kFourOperatorRecord = 0x1C;

// Borrows the string's bytes without copying, so the string must outlive the span. A temporary is
// enough when the span is used within the same full expression, as in Build's title.
std::span<const std::uint8_t> Bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

void Append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes)
        out.push_back(b);
}

// Most significant byte first: 0x00000123 is appended as 00 00 01 23.
void AppendBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// "st:", start, ",", "sp:", stop, ",".
std::vector<std::uint8_t> SeekPhrase(std::uint32_t start, std::uint32_t stop) {
    // Always 16 bytes: "st:" at 0, start at 3, ",sp:" at 7, stop at 11 and ',' at 15. These are
    // the offsets ReadSmafSeekPhrase checks.
    std::vector<std::uint8_t> out;
    Append(out, Bytes("st:"));
    AppendBig32(out, start);
    Append(out, Bytes(",sp:"));
    AppendBig32(out, stop);
    out.push_back(',');
    return out;
}

// Channel kinds become banks (128 on a drum channel); each program names a
// tone, a (bank, program) pair, listed once in the order met.
std::vector<std::pair<int, int>> BanksAndTones(std::vector<SmafEvent>& events, const std::array<bool, kGroup>& drum) {
    std::array<int, kGroup> bank{};
    std::vector<std::pair<int, int>> tones;
    for (SmafEvent& e : events) {
        // Events on channels outside 0..3 are passed over; they neither set a bank nor name a
        // tone.
        if (e.kind != mobile_kind::kControl || e.channel < 0 || e.channel >= kGroup) continue;
        const auto c = static_cast<std::size_t>(e.channel);
        if (e.subtype == mobile_code::kKind) {
            e.subtype = smaf_code::kBank;
            e.value = drum[c] ? kDrumBank : 0;
        }
        if (e.subtype == smaf_code::kBank) bank[c] = e.value;
        if (e.subtype == mobile_code::kProgram) {
            // Only the low 7 bits of the program count. A drum channel always gives bank 128, so
            // program 35 there is the tone (128, 35).
            const std::pair<int, int> tone{drum[c] ? kDrumBank : bank[c], e.value & 0x7F};
            if (std::find(tones.begin(), tones.end(), tone) == tones.end()) tones.push_back(tone);
        }
    }
    return tones;
}

// Tone records of the setup chunk read: FF F0 messages of length 5 are the
// head, of 18 or 19 tone records, and so are those of 28 that start 43 03
// (the four-operator voices of 16-voice handsets: the model keeps no voice
// bytes, so each is passed by its length); F0 messages are stepped over.
int ReadSetupB(std::span<const std::uint8_t> setup, ReadLog& log) {
    ByteCursor in(setup);
    int records = 0;
    // Every turn takes at least one byte or ends the walk.
    while (!in.AtEnd()) {
        const std::size_t at = in.Offset();
        const bool ff = in.Peek() == std::optional<std::uint8_t>(0xFF);
        if (ff) in.Skip(1);
        auto f0 = in.ReadByte();
        auto length = in.ReadByte();
        // Take can give fewer bytes than asked for at the end of the chunk; the size check below
        // catches that as a cut message.
        auto body = length ? in.Take(*length) : std::span<const std::uint8_t>();
        if (!f0 || *f0 != 0xF0 || !length || body.size() != *length) {
            log.Add(kSmafChunkFindings, smcd::kSetup, at);
            break;
        }
        // Messages without the FF lead are stepped over whole, whatever their length.
        if (!ff) continue;
        // Reading body[0] and body[1] is in range because a length of 0x1C has already produced a
        // 28-byte body.
        const bool fourOperator = *length == kFourOperatorRecord && body[0] == 0x43 && body[1] == 0x03;
        if (*length == 18 || *length == 19 || fourOperator) {
            ++records;
        } else if (*length != 5) {
            log.Add(kSmafChunkFindings, smcd::kSetup, at);
            break;
        }
    }
    return records;
}

}  // namespace

void ReadSmafSeekPhrase(std::span<const std::uint8_t> c, SmafScoreTrack& track) {
    // The flag is set even when the contents are malformed; start and stop then keep their earlier
    // values.
    track.hasSeekPhrase = true;
    // Needs the 16-byte layout that SeekPhrase writes: "st:" at 0 and "sp:" at 8, with each 32-bit
    // value read big-endian after its tag.
    if (c.size() < 16 || std::memcmp(c.data(), "st:", 3) != 0 || std::memcmp(c.data() + 8, "sp:", 3) != 0) return;
    track.start = ReadBigEndian32(c.data() + 3);
    track.stop = ReadBigEndian32(c.data() + 11);
}

// The track head comes first, then the chunks. The seek chunk goes before or after the setup chunk
// according to seekFirst, and the sequence chunk is always last. A chunk over the limit is left
// out and ok becomes false, so the bytes returned lack it. ok must not be null.
std::vector<std::uint8_t> SmafScoreTrackContents(const SmafScoreTrack& t, bool seekFirst, bool withSeek,
                                                 bool* ok) {
    std::vector<std::uint8_t> out = t.header;
    const auto seek = SeekPhrase(t.start, t.stop);
    bool fits = true;
    if (withSeek && seekFirst) fits &= AppendSmafChunk(out, "MspI", seek);
    if (!t.setup.empty()) fits &= AppendSmafChunk(out, "Mtsu", t.setup);
    if (withSeek && !seekFirst) fits &= AppendSmafChunk(out, "MspI", seek);
    fits &= AppendSmafChunk(out, "Mtsq", t.sequence);
    *ok = fits;
    return out;
}

void ShowSmafDataError(std::uint32_t code) {
    kDataReporter.Show(code);
}

void ShowSmafLoaderError(std::uint32_t code) {
    kLoaderReporter.Show(code);
}

const ReporterWords kSmafDataFindings = ClassReporterWords<kDataReporter>();
const ReporterWords kSmafLoaderFindings = ClassReporterWords<kLoaderReporter>();

// Codes 0 to 3 give 1, 2, 4 and 5 ms, and codes 16 to 19 give 10, 20, 40 and 50 ms. Any other code
// is taken as milliseconds itself, at least 1: code 17 gives 20, code 7 gives 7, and -3 gives 1.
int SmafMillisecondsPerUnit(int code) {
    static constexpr int kShort[4] = {1, 2, 4, 5};
    static constexpr int kLong[4] = {10, 20, 40, 50};
    if (code >= 0 && code <= 3) return kShort[code];
    if (code >= 16 && code <= 19) return kLong[code - 16];
    return std::max(code, 1);
}

// Returns 0 when no track has a positive delta under the limit, or when halving or doubling cannot
// bring the beat into range. Null track pointers are passed over.
int EstimateSmafTempo(const std::vector<const MobileTrackData*>& tracks, int millisecondsPerUnit) {
    std::map<int, long long> histogram;
    for (const MobileTrackData* t : tracks)
        for (int i = 0; t && i < t->Count(); ++i) {
            const int d = t->Event(i)->delta;
            if (d > 0 && d < kLongestCounted) ++histogram[d];
        }
    if (histogram.empty()) return 0;
    // The likeliest beat: the duration that, with its neighbours one unit
    // away (the carried fractions), is met most often.
    auto count = [&](int d) {
        auto it = histogram.find(d);
        return it == histogram.end() ? 0LL : it->second;
    };
    int best = 0;
    long long bestCount = -1;
    // The map is walked in ascending order and only a strictly larger total replaces the best, so
    // a tie keeps the shortest duration.
    for (const auto& [d, n] : histogram) {
        const long long around = count(d - 1) + n + count(d + 1);
        if (around > bestCount) {
            best = d;
            bestCount = around;
        }
    }
    // A weighted mean over the best duration and its two neighbours. For 99 seen twice, 100 five
    // times and 101 three times: (198+500+303)/10 = 100.1 units, which at 5 ms is 500500.
    const double mean = static_cast<double>((best - 1) * count(best - 1) + best * count(best) +
                                            (best + 1) * count(best + 1)) /
                        static_cast<double>(bestCount);
    double tempo = mean * millisecondsPerUnit * 1000.0;
    // A beat outside the range counts as its double or half.
    for (int i = 0; i < 32 && tempo < kLowestTempo; ++i)
        tempo *= 2;
    for (int i = 0; i < 32 && tempo > kHighestTempo; ++i)
        tempo /= 2;
    if (tempo < kLowestTempo || tempo > kHighestTempo) return 0;
    return static_cast<int>(std::lround(tempo));
}

// Finds an "MTR" id whose number byte is 5 or 6 anywhere in the image; a match counts only when at
// least four more bytes follow the number byte.
bool IsSmafMa3Image(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8) return false;
    for (std::size_t i = 0; i + 7 < bytes.size(); ++i)
        if (bytes[i] == 'M' && bytes[i + 1] == 'T' && bytes[i + 2] == 'R' && (bytes[i + 3] == 5 || bytes[i + 3] == 6))
            return true;
    return false;
}

// ---- SmafData: building ----

SmafData::SmafData(Empty, int capacity) : MusicData(capacity, DeferBlock{}) {}

// Any voice kind other than kVoices4 builds the 16-voice form.
SmafData::SmafData(const MobileData& model, int voiceKind, int capacity) : SmafData(Empty{}, capacity) {
    Build(model, voiceKind == kVoices4 ? kVoices4 : kVoices16);
}

SmafData::~SmafData() = default;

// The 16-voice form holds sixteen channels, channel 9 (channel 1 of track
// 3) only for drums; a part no channel is left for is told as a voice not
// played.
void SmafData::Build(const MobileData& model, int voiceKind) {
    int left = 0;
    auto groups = voiceKind == kVoices4 ? model.EnabledSlotGroups(kGroup)
                                        : model.EnabledSlotsByChannel(kGroup, &left);
    if (left > 0) MobileTrackData::ShowVoiceWarning();
    // The 4-voice form holds one score track: its tracks are all numbered 0
    // and only the first carries a setup chunk.
    const std::size_t most = voiceKind == kVoices4 ? 1 : kMaxTracks;
    if (groups.size() > most) {
        ShowSmafDataError(smdt::kTrackCount);
        groups.resize(most);
    }
    // An empty model still gets one track, because BuildSetup writes into tracks_.front().
    if (groups.empty()) groups.emplace_back();
    title_ = model.title;
    contentsInfo_ = {0x00, 0x00, 0x00, 0x00, 0x00};
    // Five zero bytes and then "ST:title,". TakeContentsInfo reads the title from offset 8 up to
    // the first comma, so a title that contains a comma comes back cut at it.
    Append(contentsInfo_, Bytes("ST:" + title_ + ","));

    std::vector<std::unique_ptr<MobileTrackData>> flat;
    std::vector<std::pair<long long, int>> tempos;
    // These are model ticks across every group. Start and stop take the first loop markers found
    // in group order, and end takes the latest end-of-track, so every track shares one loop and
    // one length.
    long long start = -1, stop = -1, end = 0;
    for (auto& g : groups) {
        flat.push_back(std::make_unique<MobileTrackData>(g.data(), static_cast<int>(g.size()), model.Capacity(), false));
        auto map = SmafTempoMap(*flat.back());
        tempos.insert(tempos.end(), map.begin(), map.end());
        long long t = 0;
        for (int i = 0; i < flat.back()->Count(); ++i) {
            const MidiEvent& e = *flat.back()->Event(i);
            // A negative delta adds nothing to the running time.
            t += std::max(e.delta, 0);
            if (IsMobileControl(e, mobile_code::kEndOfTrack)) end = std::max(end, t);
            if (IsMobileControl(e, mobile_code::kLoop) && e.value == 0 && start < 0) start = t;
            if (IsMobileControl(e, mobile_code::kLoop) && e.value == 1 && stop < 0) stop = t;
        }
    }
    // The clock is built from the tempo changes of every track, so one model time becomes the same
    // number of units in each track.
    const SmafClock clock(tempos, model.division > 0 ? model.division : kModelDivision);
    std::vector<std::pair<int, int>> tones;
    for (std::size_t t = 0; t < flat.size(); ++t) {
        auto events = ToSmafEvents(*flat[t], clock);
        std::array<bool, kGroup> drum{};
        // Channels the group does not fill stay melodic.
        for (std::size_t c = 0; c < groups[t].size(); ++c)
            drum[c] = groups[t][c] && groups[t][c]->kind == MobileChanelData::kKindDrum;
        auto own = BanksAndTones(events, drum);
        // Only a warning: the track is still built with all of its tones.
        if (own.size() > kMaxTrackTones) ShowSmafChunkError(smcd::kTooManyTones);
        for (const auto& tone : own)
            if (std::find(tones.begin(), tones.end(), tone) == tones.end()) tones.push_back(tone);
        auto track = std::make_unique<SmafScoreTrack>();
        track->number = voiceKind == kVoices4 ? 0 : static_cast<int>(t) + 1;
        // Bytes 4 and 5 each hold two channel-status nibbles. With a drum only on channel 1, byte
        // 4 is 0xA3 and byte 5 is 0xAA.
        track->header = {0x00, 0x00, kSmafTimeBase5ms, kSmafTimeBase5ms,
                         static_cast<std::uint8_t>((drum[0] ? kDrumStatus : kMelodicStatus) << 4 |
                                                   (drum[1] ? kDrumStatus : kMelodicStatus)),
                         static_cast<std::uint8_t>((drum[2] ? kDrumStatus : kMelodicStatus) << 4 |
                                                   (drum[3] ? kDrumStatus : kMelodicStatus))};
        track->hasSeekPhrase = voiceKind == kVoices16;
        auto bytes = EncodeSmafSequenceB(std::move(events), drum, start < 0 ? -1 : clock.Units(start),
                                         stop < 0 ? -1 : clock.Units(stop), clock.Units(end));
        track->sequence = std::move(bytes.bytes);
        track->start = bytes.start;
        track->stop = bytes.stop;
        // The written stream read back; what it finds shows at once.
        ReadLog decoded;
        // The stored events are those decoded from the bytes just written, so converting back sees
        // exactly what the file holds.
        track->events = DecodeSmafSequenceB(track->sequence, model.Capacity(), decoded);
        decoded.ShowAll();
        tracks_.push_back(std::move(track));
    }
    if (tones.size() > kSixteenTones) ShowSmafChunkError(smcd::kOverSixteenTones);
    BuildSetup(voiceKind, tones);
}

// In the 16-voice form each tone is a record of body length 0x12 (18): 43 03, the record number,
// 0x80 for drums or 0, the program, 12 voice bytes and F7. These are the lengths ReadSetupB
// counts. The list is not cut to sixteen here.
void SmafData::BuildSetup(int voiceKind, const std::vector<std::pair<int, int>>& tones) {
    std::vector<std::uint8_t>& out = tracks_.front()->setup;
    std::vector<std::pair<int, int>> list = tones;
    if (voiceKind == kVoices16) {
        if (list.empty()) {
            ShowSmafChunkError(smcd::kNoTone);
            list.emplace_back(0, 0);
        }
        int record = 0;
        for (const auto& [bank, program] : list) {
            const bool drum = bank == kDrumBank;
            for (int b : {0xFF, 0xF0, 0x12, 0x43, 0x03, record++, drum ? 0x80 : 0x00, program})
                out.push_back(static_cast<std::uint8_t>(b));
            Append(out, SmafVoiceBytes(program, drum, 12));
            out.push_back(0xF7);
        }
        return;
    }
    // In the 4-voice form a head message of body length 5 comes first. Each record then has body
    // length 0x13 (19): 43 02, the record number, 0, the program, 13 voice bytes and F7.
    for (int b : {0xFF, 0xF0, 0x05, 0x43, 0x02, 0x80, 0x11, 0xF7})
        out.push_back(static_cast<std::uint8_t>(b));
    // Both an empty list and more than four tones show the same finding. The list is then cut to
    // its first four, and drum tones among those four are dropped.
    if (list.empty() || list.size() > kGroup) ShowSmafChunkError(smcd::kNoTone);
    if (list.empty()) list.emplace_back(0, 0);
    if (list.size() > kGroup) list.resize(kGroup);
    int record = 0;
    for (const auto& [bank, program] : list) {
        if (bank == kDrumBank) {
            // The 4-voice handsets hold no drum tones: the record is left out.
            ShowSmafChunkError(smcd::kSetup);
            continue;
        }
        // The record number advances only for records written, so skipped drums leave no gaps.
        for (int b : {0xFF, 0xF0, 0x13, 0x43, 0x02, record++, 0x00, program})
            out.push_back(static_cast<std::uint8_t>(b));
        Append(out, SmafVoiceBytes(program, false, 13));
        out.push_back(0xF7);
    }
}

bool SmafData::HoldContents(const std::vector<std::uint8_t>& contents) {
    // The held image is emptied first, so an image over capacity leaves nothing held.
    SetLength(0);
    std::vector<std::uint8_t> image;
    Append(image, Bytes("MMMD"));
    // The size counts the contents plus the two CRC bytes. 100 bytes of contents give a size of
    // 102 and a 110-byte image. The CRC covers "MMMD", the size and the contents, and is appended
    // high byte first.
    AppendBig32(image, static_cast<std::uint32_t>(contents.size() + 2));
    Append(image, contents);
    const std::uint16_t crc = SmafCrc16(image);
    image.push_back(static_cast<std::uint8_t>(crc >> 8));
    image.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    if (image.size() > static_cast<std::size_t>(capacity_)) return false;
    // crc_ changes only for an image that fits.
    crc_ = crc;
    return HoldCopy(image.data(), static_cast<int>(image.size())) != 0;
}

void SmafData::Write(int voiceKind) {
    std::vector<std::uint8_t> contents;
    // CNTI is always the first chunk, which ReadChunks requires. Each track id is "MTR" followed
    // by the track number as a byte.
    bool fits = AppendSmafChunk(contents, "CNTI", contentsInfo_);
    for (const auto& t : tracks_) {
        bool ok = true;
        auto body = SmafScoreTrackContents(*t, true, voiceKind != kVoices4 && t->hasSeekPhrase, &ok);
        const char id[4] = {'M', 'T', 'R', static_cast<char>(t->number)};
        // Once any chunk fails, fits stays false and the tracks after it are no longer appended.
        fits = fits && ok && AppendSmafChunk(contents, std::string_view(id, 4), body);
    }
    HoldOrRefuse(fits, contents);
}

void SmafData::HoldOrRefuse(bool fits, const std::vector<std::uint8_t>& contents) {
    // tooLarge_ is true when either a chunk failed or the image did not fit capacity.
    tooLarge_ = !fits || !HoldContents(contents);
    if (!tooLarge_) return;
    // A chunk past its 0x10000 bytes would make a file no handset reads:
    // nothing is written, and the writer says why in words of its own
    // rather than the reader's word for a damaged chunk.
    ShowSmafDataError(smdt::kTooLarge);
    SetLength(0);
}

// ---- SmafData: reading ----

SmafData::SmafData(const std::uint8_t* bytes, int length) : SmafData(Empty{}, kMusicDataCapacity) {
    // At most capacity_ bytes are copied. Null or empty input holds nothing, and Parse then finds
    // no "MMMD" head.
    const int n = bytes ? std::clamp(length, 0, capacity_) : 0;
    if (n > 0) HoldCopy(bytes, n);
    Parse();
}

// The first walk leaves the last two bytes of the declared size out as the CRC. If its chunks fill
// exactly that span, the CRC is read. Otherwise the whole span is walked as chunks with no CRC.
// For size 102, chunks filling the first 100 bytes make bytes 100 and 101 the CRC.
std::vector<SmafChunk> SmafData::OpenChunks(bool* whole) {
    *whole = false;
    std::span<const std::uint8_t> image;
    if (Data() && length_ > 0) image = std::span(Data(), static_cast<std::size_t>(length_));
    if (image.size() < 8 || std::memcmp(image.data(), "MMMD", 4) != 0) {
        readLog_.Add(kSmafDataFindings, smdt::kNotSmaf, 0);
        return {};
    }
    const std::size_t size = ReadBigEndian32(image.data() + 4);
    // A size below 2 cannot hold the CRC. Bytes after the declared size are never looked at.
    if (size < 2 || size > image.size() - 8) {
        // A file shorter than it says is cut or damaged: refused whole,
        // rather than read as far as it goes.
        readLog_.Add(kSmafChunkFindings, smcd::kChunkSize, 4);
        return {};
    }
    const auto body = image.subspan(8, size);
    ReadLog withCrc;
    auto chunks = WalkSmafChunks(body.first(size - 2), withCrc);
    *whole = SmafWalkIsWhole(chunks, body.first(size - 2));
    if (*whole) {
        crc_ = static_cast<std::uint16_t>(body[size - 2] << 8 | body[size - 1]);
    } else {
        ReadLog withoutCrc;
        auto all = WalkSmafChunks(body, withoutCrc);
        *whole = SmafWalkIsWhole(all, body);
        // A file without a CRC that walks whole is accepted as is; crc_ keeps its earlier value
        // and the first walk's findings are dropped.
        if (*whole) return all;
    }
    // Only the findings of the first walk, the one that excludes the CRC, reach the log, and whole
    // stays false.
    for (const ReadFinding& f : withCrc.Findings())
        readLog_.Add(f);
    return chunks;
}

void SmafData::TakeContentsInfo(std::span<const std::uint8_t> info) {
    // The raw bytes are kept whole. The title is taken only when "ST:" stands at offset 5.
    contentsInfo_.assign(info.begin(), info.end());
    if (info.size() < 8 || std::memcmp(info.data() + 5, "ST:", 3) != 0) return;
    auto text = info.subspan(8);
    auto comma = std::find(text.begin(), text.end(), ',');
    title_.assign(text.begin(), comma);
}

void SmafData::Parse() {
    ReadChunks();
    // A read is treated as refused when no track was read, so TidySmafFindings keeps only its
    // first finding.
    TidySmafFindings(readLog_, tracks_.empty());
}

void SmafData::ReadChunks() {
    // A chunk that runs past the file, or past the size the file gives,
    // refuses the file: the tracks before it would be a part of the tune.
    bool whole = false;
    auto chunks = OpenChunks(&whole);
    if (!whole) return;
    // ReadChunks stops at the first fatal check, so later checks never run for a file already
    // refused: the CRC walk, then CNTI first, then a score track present, then no format refused,
    // then each track.
    if (chunks.empty() || chunks.front().id != "CNTI") {
        readLog_.Add(kSmafChunkFindings, smcd::kNoContents);
        return;
    }
    TakeContentsInfo(chunks.front().contents);
    // A file of audio alone is told so, whatever else it holds.
    const bool scored = std::any_of(chunks.begin(), chunks.end(),
                                    [](const SmafChunk& c) { return c.Id3() == "MTR"; });
    if (!scored) {
        readLog_.Add(kSmafChunkFindings, SmafMissingScoreCode(chunks));
        return;
    }
    // A score track of a format not read here is refused by its name, before
    // the optional data that only such forms carry would call it invalid.
    for (const SmafChunk& c : chunks) {
        const std::uint32_t unread = c.Id3() == "MTR" ? SmafUnreadFormatCode(c.contents) : 0;
        if (unread != 0) {
            readLog_.Add(kSmafChunkFindings, unread);
            return;
        }
    }
    bool audio = SmafHoldsAudio(chunks);
    // The loop starts at 1 because chunk 0 is the CNTI just taken.
    for (std::size_t i = 1; i < chunks.size(); ++i) {
        const SmafChunk& c = chunks[i];
        if (c.id == "OPDA") {
            readLog_.Add(kSmafChunkFindings, smcd::kFileFormat);
            return;
        }
        // Other tools put graphics, audio and chunks of their own beside the
        // score tracks: the walk has passed each by its length.
        if (c.Id3() != "MTR") continue;
        // Only MTR chunks are counted against the limit; the other chunks were passed over by the
        // continue above.
        if (TrackCount() == kMaxTracks) {
            readLog_.Add(kSmafDataFindings, smdt::kTrackCount);
            return;
        }
        if (!ReadScoreTrack(c.id, c.contents, &audio)) {
            // A damaged track refuses the file, whole tracks and all.
            tracks_.clear();
            return;
        }
    }
    // Told only of a file that reads: a refusal keeps its one cause.
    std::vector<const MobileTrackData*> events;
    for (const auto& t : tracks_)
        events.push_back(t->events.get());
    // This point is reached only when every track has read.
    if (SmafSoundsAreTheHandsets(events)) readLog_.Add(kSmafSequenceFindings, ssqd::kDeviceSound);
    if (audio) readLog_.Add(kSmafChunkFindings, smcd::kAudioLeftOut);
}

// The seek-and-phrase and setup chunks are optional: without the first the
// sequence plays from its beginning, without the second with its own
// program changes on the handset's default tones.
bool SmafData::ReadScoreTrack(std::string_view id, std::span<const std::uint8_t> contents, bool* audio) {
    // The six head bytes must be present before the sub-chunk walk. The track number is the fourth
    // id byte.
    if (contents.size() < kScoreHeadB) {
        readLog_.Add(kSmafChunkFindings, smcd::kChunkSize);
        return false;
    }
    auto track = std::make_unique<SmafScoreTrack>();
    track->number = static_cast<std::uint8_t>(id[3]);
    track->header.assign(contents.begin(), contents.begin() + kScoreHeadB);
    const SmafChunk* seek = nullptr;
    const SmafChunk* setup = nullptr;
    const SmafChunk* sequence = nullptr;
    auto subs = WalkSmafChunks(contents.subspan(kScoreHeadB), readLog_);
    // Sub-chunks that run past the track refuse it; the walk has already logged why.
    if (!SmafWalkIsWhole(subs, contents.subspan(kScoreHeadB))) return false;
    for (const SmafChunk& s : subs) {
        // When an id appears more than once, the first chunk with it is used.
        if (s.id == "MspI" && !seek) seek = &s;
        if (s.id == "Mtsu" && !setup) setup = &s;
        if (s.id == "Mtsq" && !sequence) sequence = &s;
    }
    if (!sequence) {
        readLog_.Add(kSmafChunkFindings, smcd::kNoSequence);
        return false;
    }
    *audio = *audio || SmafHoldsAudio(subs);
    if (seek) ReadSmafSeekPhrase(seek->contents, *track);
    if (setup) {
        track->setup.assign(setup->contents.begin(), setup->contents.end());
        // The setup bytes are kept whole for writing back. The count of tone records is only
        // counted, and a malformed message is logged but does not refuse the track.
        track->toneRecords = ReadSetupB(setup->contents, readLog_);
    }
    track->sequence.assign(sequence->contents.begin(), sequence->contents.end());
    track->events = DecodeSmafSequenceB(track->sequence, kMusicDataCapacity, readLog_);
    tracks_.push_back(std::move(track));
    return true;
}

// ---- SmafData: other forms ----

int SmafData::ModelTempo() const {
    // A fixed tempo overrides the estimate. The estimate uses the first track's time base for
    // every track, and 5 ms when there are no tracks.
    if (fixedTempo_ > 0) return fixedTempo_;
    std::vector<const MobileTrackData*> events;
    for (const auto& t : tracks_)
        events.push_back(t->events.get());
    const int ms = tracks_.empty() ? 5 : SmafMillisecondsPerUnit(tracks_.front()->TimeBase());
    return EstimateSmafTempo(events, ms);
}

std::unique_ptr<MobileData> SmafData::ToMobileData() const {
    auto model = std::make_unique<MobileData>(kMusicDataCapacity);
    FillModel(*model);
    return model;
}

std::unique_ptr<MobileData> SmafData::ToMobileData(ReadLog& log) const {
    auto model = std::make_unique<MobileData>(kMusicDataCapacity);
    FillModel(*model, TempoOrDefault(log));
    return model;
}

int SmafData::TempoOrDefault(ReadLog& log) const {
    const int tempo = ModelTempo();
    // Any positive estimate is used as is.
    if (tempo > 0) return tempo;
    // SMAF times are absolute (units of the time base), so a sound of one
    // or two notes gives no beat and lacks nothing: it takes the default.
    // Only a file without a note is told it gives no tempo. The model keeps
    // a playable tempo: 0 would reach the MIDI file.
    if (!HoldsNote()) log.Add(kSmafDataFindings, smdt::kNoTempo);
    return kDefaultTempo500;
}

bool SmafData::HoldsNote() const {
    for (const auto& t : tracks_)
        for (int i = 0; t->events && i < t->events->Count(); ++i)
            if (t->events->Event(i)->kind == mobile_kind::kNote) return true;
    return false;
}

// The no-tempo finding is shown at once here. The overload that takes a ReadLog only collects it.
void SmafData::FillModel(MobileData& model) const {
    ReadLog found;
    const int tempo = TempoOrDefault(found);
    found.ShowAll();
    FillModel(model, tempo);
}

void SmafData::FillModel(MobileData& model, int tempo) const {
    for (std::size_t t = 0; t < tracks_.size(); ++t) {
        const SmafScoreTrack& score = *tracks_[t];
        if (!score.events) continue;
        MobileTrackData track(*score.events, model.Capacity());
        for (int i = 0; i < track.Count(); ++i) {
            MidiEvent& e = *track.Event(i);
            // The SMAF end control becomes the model's end of track, and bend-switch controls are
            // cleared and then removed below.
            if (IsMobileControl(e, smaf_code::kEnd)) e.subtype = mobile_code::kEndOfTrack;
            if (IsMobileControl(e, smaf_code::kBendSwitch)) e.kind = mobile_kind::kCleared;
        }
        // Units become ticks at the tempo, the fraction carried.
        const int ms = SmafMillisecondsPerUnit(score.TimeBase());
        // Times are scaled by ms×1000×kModelDivision over the tempo. At tempo 500000 with 5 ms
        // units, 100 units are 500 ms, exactly one beat of kModelDivision ticks.
        track.RescaleTimes(tempo, ms * 1000 * kModelDivision);
        for (int i = 0; i < track.Count(); ++i) {
            MidiEvent& e = *track.Event(i);
            // Scaling can round a short note to 0 ticks, so each note keeps at least one tick.
            if (e.kind == mobile_kind::kNote) e.length = std::max(e.length, 1);
        }
        track.RemoveClearedEvents();
        // The tempo event goes only into the first track, at its start.
        if (t == 0) {
            auto e = std::make_unique<MidiEvent>(0);
            e->kind = mobile_kind::kControl;
            e->subtype = mobile_code::kTempo;
            e->value = tempo;
            e->channel = kNoChannel;
            track.InsertEvent(0, 2, std::move(e));
        }
        model.AddFourChannelTrack(track);
    }
    model.division = kModelDivision;
    model.tempo = tempo;
    if (!title_.empty()) model.title = title_;
}

// Times are rescaled from each track's old unit to the new one. Going from code 2 (4 ms) to code
// 17 (20 ms), a delta of 100 becomes 20. Tracks without events or with a head shorter than 4 bytes
// keep both their times and their head.
void SmafData::SetTimeBase(int code) {
    const int to = SmafMillisecondsPerUnit(code);
    for (auto& t : tracks_) {
        if (!t->events || t->header.size() < 4) continue;
        const int from = SmafMillisecondsPerUnit(t->TimeBase());
        if (from != to) {
            t->events->RescaleTimes(to, from);
            for (int i = 0; i < t->events->Count(); ++i) {
                MidiEvent& e = *t->events->Event(i);
                if (e.kind == mobile_kind::kNote) e.length = std::max(e.length, 1);
            }
        }
        // Both time-base bytes take the same code.
        t->header[2] = static_cast<std::uint8_t>(code);
        t->header[3] = static_cast<std::uint8_t>(code);
    }
}

// ---- SmafFileLoader ----

SmafFileLoader::SmafFileLoader(const std::string& path) {
    // A file that cannot be opened is logged as an internal error. Otherwise at most
    // kMusicDataCapacity bytes are read, and a shorter file is loaded at the length it gave.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log_.Add(kSmafLoaderFindings, smld::kInternal);
        return;
    }
    std::vector<std::uint8_t> bytes(kMusicDataCapacity);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    Load(bytes);
}

SmafFileLoader::SmafFileLoader(std::span<const std::uint8_t> bytes) {
    Load(bytes.first(std::min<std::size_t>(bytes.size(), kMusicDataCapacity)));
}

void SmafFileLoader::Load(std::span<const std::uint8_t> bytes) {
    // Byte 17 is the contents type, byte 19 the copy status.
    if (bytes.size() < kLoaderHead) {
        log_.Add(kSmafLoaderFindings, smld::kFileType);
        return;
    }
    const int n = static_cast<int>(bytes.size());
    if (bytes[17] <= 0x0F) {
        data_ = std::make_unique<SmafData>(bytes.data(), n);
        // The reader's log is moved into the loader and the reader is left an empty one.
        log_ = std::exchange(data_->Log(), ReadLog{});
    } else if (bytes[17] >= 0x30 && bytes[19] <= 0x33) {
        ma3_ = std::make_unique<SmafMa3Data>(bytes.data(), n);
        log_ = std::exchange(ma3_->Log(), ReadLog{});
    } else {
        log_.Add(kSmafLoaderFindings, smld::kFileType, 17);
    }
}

// The MA-3 check scans every byte given, while either reader sees at most kMusicDataCapacity of
// them. Returns null when nothing scored was read, and the findings always go into log.
std::unique_ptr<SmafData> ReadSmafScoreTracks(std::span<const std::uint8_t> bytes, ReadLog& log) {
    const int n = static_cast<int>(std::min<std::size_t>(bytes.size(), kMusicDataCapacity));
    if (IsSmafMa3Image(bytes)) {
        SmafMa3Data ma3(bytes.data(), n);
        log = std::exchange(ma3.Log(), ReadLog{});
        return ma3.Score() ? ma3.ToSmafData() : nullptr;
    }
    auto compact = std::make_unique<SmafData>(bytes.data(), n);
    log = std::exchange(compact->Log(), ReadLog{});
    // A compact read with no track is dropped, so a non-null result always holds at least one
    // track.
    if (compact->TrackCount() == 0) compact.reset();
    return compact;
}
