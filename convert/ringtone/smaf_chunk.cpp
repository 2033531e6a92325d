/*
 * Gathers the SMAF chunk helpers: the error texts and their reporters, a CRC-16, a walk that
 * splits bytes into id-and-contents chunks, checks on that walk, and the writing side through
 * AppendSmafChunk and SmafVoiceBytes. The walk's chunks are views into the caller's bytes, so the
 * checks that take them work only while those bytes live. The score-track reporter shows its
 * shared rate text once, under a mutex, until ResetSmafScoreTrackWarnings clears the flag.
 */
#include "convert/ringtone/smaf_chunk.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <utility>

#include "convert/ringtone/mfi_voice_tables.h"
#include "convert/ringtone/smaf_sequence.h"
#include "core/byte_cursor.h"
#include "core/reporters.h"

namespace {

const CodeText kChunkTable[] = {
    {smcd::kChunkSize, "Chank data size is invalid!"},
    {smcd::kNoContents, "There are no contents information chunks!"},
    {smcd::kNoScoreTrack, "There are no score track chunks!"},
    {smcd::kNoSeekPhrase, "There are no seek and phrase information chunks!"},
    {smcd::kNoSetup, "There are no setup data chunks!"},
    {smcd::kNoSequence, "There are no sequence data chunks!"},
    {smcd::kNoStart, "There are no start point!"},
    {smcd::kNoStop, "There are no stop point!"},
    {smcd::kNoTone, "No tone is set!"},
    {smcd::kOverSixteenTones,
     "More than sixteen tones are assigned to smaf. Check the sound with terminal!"},
    {smcd::kAverageRate, "Averate transfer rate is over!"},
    {smcd::kPeakRate, "Maximum transger rate is over!"},
    {smcd::kTooManyTones, "Too many tones are used!"},
    {smcd::kTimeBase, "Time Base is wrong!"},
    {smcd::kEvent, "Event is wrong!"},
    {smcd::kProgramChange, "Program change is wrong!"},
    {smcd::kSystemEvent, "System event is wrong!"},
    {smcd::kControlChange, "Control change is wrong!"},
    {smcd::kPitchBend, "Pitch bend is wrong!"},
    {smcd::kContentsInfo, "Contents info is wrong!"},
    {smcd::kSetup, "Setup data is wrong!"},
    {smcd::kSetup2, "Setup data is wrong!"},
    {smcd::kSetup3, "Setup data is wrong!"},
    {smcd::kChannelCount, "The number of channel is invalid!"},
    {smcd::kFileFormat, "File format is invalid!"},
    {smcd::kAudioOnly, "There are no score track chunks, only audio tracks!"},
    {smcd::kAudioLeftOut, "The audio of the SMAF file is not carried into the MIDI file."},
    {smcd::kCompressed, "Compressed SMAF score tracks are not read!"},
    {smcd::kFormat3, "SMAF score tracks of format 3 are not read!"},
    {smcd::kHandsetSoundsAndAudio,
     "The sounds of the SMAF file are the handset's own and are not carried into the MIDI file, "
     "nor is its audio."},
};
constexpr ClassReporter kChunkReporter("SMCD", kChunkTable, "Error occured in SmafChunkData!");

const CodeText kScoreTrackTable[] = {
    {smcd::kAverageRate, "転送レートが高いため間引きを行いました。"},
    {smcd::kPeakRate, "転送レートが高いため間引きを行いました。"},
};
constexpr ClassReporter kScoreTrackReporter("S3SC", kScoreTrackTable,
                                            "Smafのチャンクデータでエラーが発生しました。");

// The thinning text is one text for both rate codes: shown once per track.
struct ScoreTrackOnce {
    std::mutex mutex;
    bool shown = false;
};

ScoreTrackOnce& Once() {
    static ScoreTrackOnce once;
    return once;
}

// Entry i is the remainder of i placed in the high byte and shifted eight times with polynomial
// 0x1021, most significant bit first; for i = 1, 0x0100 reaches 0x8000 after seven shifts and the
// eighth gives 0x1021.
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
    std::array<std::uint16_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        std::uint16_t c = static_cast<std::uint16_t>(i << 8);
        for (int b = 0; b < 8; ++b)
            c = static_cast<std::uint16_t>((c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1);
        table[static_cast<std::size_t>(i)] = c;
    }
    return table;
}
constexpr std::array<std::uint16_t, 256> kCrcTable = MakeCrcTable();


}  // namespace

void ShowSmafChunkError(std::uint32_t code) {
    kChunkReporter.Show(code);
}

const ReporterWords kSmafChunkFindings = ClassReporterWords<kChunkReporter>();

// Returns false only when a rate code is held back because one was already shown; other codes are
// shown every time. The flag is tested and set inside the lock, so two threads cannot both show
// the text.
bool ShowSmafScoreTrackError(std::uint32_t code) {
    if (code == smcd::kAverageRate || code == smcd::kPeakRate) {
        ScoreTrackOnce& once = Once();
        {
            std::lock_guard lock(once.mutex);
            if (once.shown) return false;
            once.shown = true;
        }
    }
    kScoreTrackReporter.Show(code);
    return true;
}

void ResetSmafScoreTrackWarnings() {
    ScoreTrackOnce& once = Once();
    std::lock_guard lock(once.mutex);
    once.shown = false;
}

// Starts at 0xFFFF, feeds each byte into the high byte through the table and returns the
// complement, so an empty span gives 0.
std::uint16_t SmafCrc16(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t b : bytes)
        crc = static_cast<std::uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ b) & 0xFF]);
    return static_cast<std::uint16_t>(~crc);
}

// Each chunk is a four-byte id, a 32-bit big-endian length and that many bytes. A short head, an
// unreadable length or a length past the remaining bytes logs kChunkSize at the chunk's start and
// ends the walk, keeping the chunks before it.
std::vector<SmafChunk> WalkSmafChunks(std::span<const std::uint8_t> bytes, ReadLog& log) {
    std::vector<SmafChunk> out;
    ByteCursor cursor(bytes);
    // Every turn takes a whole chunk or ends the walk.
    while (!cursor.AtEnd()) {
        const std::size_t at = cursor.Offset();
        auto head = cursor.Take(4);
        std::uint32_t length = 0;
        if (head.empty() || !cursor.ReadBe32(length) || length > cursor.Left()) {
            log.Add(kSmafChunkFindings, smcd::kChunkSize, at);
            break;
        }
        out.push_back({std::string_view(reinterpret_cast<const char*>(head.data()), 4), cursor.Take(length)});
    }
    return out;
}

// True when the last chunk ends exactly at the end of bytes, that is, the walk never stopped
// early; with no chunks, only empty bytes count as whole.
bool SmafWalkIsWhole(const std::vector<SmafChunk>& chunks, std::span<const std::uint8_t> bytes) {
    if (chunks.empty()) return bytes.empty();
    const std::span<const std::uint8_t> last = chunks.back().contents;
    return last.data() + last.size() == bytes.data() + bytes.size();
}

// Any chunk with the three-character id ATR turns a missing score track into the audio-only
// finding.
std::uint32_t SmafMissingScoreCode(const std::vector<SmafChunk>& chunks) {
    for (const SmafChunk& c : chunks)
        if (c.Id3() == "ATR") return smcd::kAudioOnly;
    return smcd::kNoScoreTrack;
}

bool SmafHoldsAudio(const std::vector<SmafChunk>& chunks) {
    return std::any_of(chunks.begin(), chunks.end(),
                       [](const SmafChunk& c) { return c.Id3() == "ATR" || c.id == "Mtsp"; });
}

// Only the first content byte decides: 1 is compressed, 3 is format 3, and anything else, or empty
// contents, gives 0.
std::uint32_t SmafUnreadFormatCode(std::span<const std::uint8_t> trackContents) {
    if (trackContents.empty()) return 0;
    if (trackContents[0] == 0x01) return smcd::kCompressed;
    if (trackContents[0] == 0x03) return smcd::kFormat3;
    return 0;
}

// When both the device-sound and audio-left-out findings are present, each becomes the one
// combined finding, which AddOnce keeps at the first one's offset. A refused file keeps only its
// first finding, since the loop stops once kept holds one.
void TidySmafFindings(ReadLog& log, bool refused) {
    const bool both = log.Has(ssqd::kDeviceSound) && log.Has(smcd::kAudioLeftOut);
    ReadLog kept;
    for (const ReadFinding& f : log.Findings()) {
        if (refused && !kept.Empty()) break;
        if (both && (f.code == ssqd::kDeviceSound || f.code == smcd::kAudioLeftOut)) {
            kept.AddOnce(kSmafChunkFindings, smcd::kHandsetSoundsAndAudio, f.offset);
            continue;
        }
        kept.AddOnce(f);
    }
    log = std::move(kept);
}

// Writes nothing and returns false when contents exceed kSmafChunkLimit or the id is not four
// characters; otherwise it appends eight bytes more than the contents.
bool AppendSmafChunk(std::vector<std::uint8_t>& out, std::string_view id,
                     std::span<const std::uint8_t> contents) {
    if (contents.size() > kSmafChunkLimit || id.size() != 4) return false;
    for (char c : id)
        out.push_back(static_cast<std::uint8_t>(c));
    const auto n = static_cast<std::uint32_t>(contents.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(n >> shift));
    for (std::uint8_t b : contents)
        out.push_back(b);
    return true;
}

// Drums take the drum voice of the whole program; other programs are masked to 0..127 first.
std::vector<std::uint8_t> SmafVoiceBytes(int program, bool drum, std::size_t size) {
    auto voice = drum ? MfiDrumVoice12(program) : MfiVoice12(program & 0x7F);
    std::vector<std::uint8_t> out;
    // Seven bits each, as every byte of an exclusive message.
    for (std::uint8_t b : voice)
        out.push_back(static_cast<std::uint8_t>(b & 0x7F));
    // The 4-voice record's last byte: the family, for the handset's tone
    // group.
    while (out.size() < size)
        out.push_back(static_cast<std::uint8_t>(drum ? 0x7F : MfiProgramFamily(program & 0x7F)));
    // A voice longer than size is cut down to it; size 0 gives an empty vector.
    out.resize(size);
    return out;
}
