/*
 * Turns a recording from the WAV reader into a ring-voice image for one entry of
 * RingVoiceFormatTable. A constructor reads the file or a memory image once into format_ and
 * samples_, or points at another converter through source_ and reads its samples at conversion
 * time. ConvertToMemory then runs CheckRequest, PrepareSamples, EncodeVoice and BuildImage in that
 * order on one Job, which carries the request, the working samples and the encoded bytes between
 * them, and leaves the result in image_. Convert then writes image_ to outputPath_. Each refusal
 * is shown in a box where it is found, so the callers only return 0.
 */
#include "convert/audio/wav_to_mld.h"

#include <algorithm>
#include <cmath>

#include "convert/audio/adpcm.h"
#include "convert/audio/g711.h"
#include "convert/audio/mld_layouts.h"
#include "convert/audio/mld_voice.h"
#include "convert/audio/ring_voice_table.h"
#include "convert/audio/wave_file.h"
#include "core/reporters.h"
#include "core/utilities.h"
#include "platform/paths.h"

namespace {

constexpr const char* kNotPcm = "This is not pcm data.";

// "<name>" can not be converted: <why>.
void ShowRecordingRefusal(const std::string& path, const std::string& why) {
    std::string name;
    // Only the file name goes into the box, not the folder.
    ExtractFileName(name, path);
    std::string text = "\"";
    text += name;
    text += "\" can not be converted: ";
    text += why;
    text += '.';
    ShowInfoBox(text);
}

}  // namespace

bool RefuseLargeRecording(const std::string& path) {
    const std::uint64_t size = GetFileLength(path);
    if (size <= kMaxRecordingFileBytes) return false;
    // Adding one MiB less one byte before the shift rounds up, so a file one byte over the 65 MiB
    // limit is reported as 66 MB.
    const std::uint64_t megabytes = (size + (1u << 20) - 1) >> 20;  // rounded up
    ShowRecordingRefusal(path, "it is " + std::to_string(megabytes) + " MB; recordings up to " +
                                   std::to_string(kMaxRecordingFileBytes >> 20) +
                                   " MB are taken");
    return true;
}

WavToMldConverter::WavToMldConverter(const std::string& path) : path_(path) {
    // The size check comes before the WaveFile is built, so a refused file is never opened and
    // loaded_ stays false.
    if (RefuseLargeRecording(path)) return;
    WaveFile wave(path, wavefile::ChunkWalk::kAny);
    loaded_ = TakeRecording(wave);
}

WavToMldConverter::WavToMldConverter(std::span<const std::uint8_t> bytes, const std::string& path)
    : path_(path) {
    // An image already in memory gets no size check.
    WaveFile wave(bytes, wavefile::ChunkWalk::kAny);
    loaded_ = TakeRecording(wave);
}

// Only the path is copied; the samples, format and loaded_ flag are read from source when
// ConvertToMemory runs.
WavToMldConverter::WavToMldConverter(FromSource, const WavToMldConverter& source)
    : path_(source.path_), source_(&source) {}

// The format and samples of a recording read by the WAV reader, which walks
// its chunks by their sizes and passes over any it does not need; what it
// refused is shown here. A-law and u-law samples are expanded to 16 bits.
bool WavToMldConverter::TakeRecording(WaveFile& wave) {
    // Whatever the reader logged is shown, whether or not it found samples.
    wave.Log().ShowAll();
    if (!wave.HasData()) return false;
    format_ = wave.Format();
    format_.formatTag = wave.Coding();
    // Whole frames of the channels and sample width, whatever the block
    // align says.
    samples_ = wave.ReleaseData();
    // Example: stereo 16-bit gives a frame of 2 × 2 = 4 bytes, so 1002 bytes of data are cut to
    // 1000 and a trailing partial frame never reaches the decoder.
    const std::size_t frame = std::size_t(format_.channels) * ((format_.bitsPerSample + 7u) / 8u);
    if (frame > 0) samples_.resize(samples_.size() - samples_.size() % frame);
    // Tag 1 is plain PCM in the WAV format, kept as read.
    if (format_.formatTag == 1) return true;
    if (format_.formatTag == g711::kALawTag || format_.formatTag == g711::kMuLawTag) {
        CAuLawToLinearPCM expander(format_, samples_);
        // The expanded samples replace the G.711 bytes, so every later step sees 16-bit PCM.
        samples_ = expander.Expand(16);
        return true;
    }
    ShowInfoBox(kNotPcm);
    samples_.clear();
    return false;
}

// ---- Conversion ----

struct WavToMldConverter::Job {
    // Points into RingVoiceFormatTable, chosen by the format index after its range check.
    const RingVoiceFormat* record = nullptr;
    int channels = 1;        // channels of the written voice
    int rate = 0;            // rate the voice is encoded at
    int declaredRate = 0;    // rate the file names
    int codec = 0;
    int level = 100;
    WaveFormatRecord wave;
    std::vector<std::int16_t> pcm;
    std::vector<std::uint8_t> encoded;  // the voice, or left then right
    std::size_t leftBytes = 0;
    std::size_t rightBytes = 0;
    // Length in 200ths of a second, from the PCM size before encoding.
    std::uint32_t duration = 0;
    // Length at 128 ticks per second.
    std::uint64_t ticks = 0;
    // The byte rate after EncodeVoice divides the 16-bit byte rate by four.
    std::uint32_t adpcmByteRate = 0;
    // Set when EncodeVoice has already shown the size warning, so BuildImage does not show it
    // twice.
    bool sizeWarned = false;
};

namespace {

constexpr const char* kRateList = "samplerate:4000,8000,16000,32000";
constexpr const char* kNoSamplesText = "This file has no sound data.";
// The rates a recording can have; a header outside them is damaged, and
// resampling from it would make nothing or a voice of minutes.
constexpr std::uint32_t kLowestSourceRate = 4000;
constexpr std::uint32_t kHighestSourceRate = 192000;
constexpr const char* kSizeLimitText = "指定されたファイルサイズの制限を越えています。";
constexpr const char* kBuildFailedText = "makemldを保存できませんでした。";

// Gives the box prefix for a rate the record may lack; null means the rate is none of the four the
// converter takes.
const char* RateFlagText(int rate) {
    switch (rate) {
    case 4000: return "samplerate_f04:";
    case 8000: return "samplerate_f08:";
    case 16000: return "samplerate_f16:";
    case 32000: return "samplerate_f32:";
    default: return nullptr;
    }
}

// The 16-bit little-endian samples of a byte block; an odd last byte is left.
std::vector<std::int16_t> DecodeSamples(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> pcm(bytes.size() / 2);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(ReadLittleEndian16(&bytes[2 * i]));
    return pcm;
}

}  // namespace

int WavToMldConverter::Convert(int format, int rate, int level, const char* outputPath) {
    if (!ConvertToMemory(format, rate, level, outputPath)) return 0;
    int error = 0;
    // The path comes from ConvertToMemory, which has just set outputPath_.
    if (!platform::ReplaceFileContents(outputPath_, image_.data(), image_.size(), &error)) {
        ShowInfoBox(std::string("ファイルが書き込めませんでした。\n") +
                    platform::FileErrorText(outputPath_, error));
        return 0;
    }
    return 1;
}

int WavToMldConverter::ConvertToMemory(int format, int rate, int level, const char* outputPath) {
    // Cleared first, so a failed conversion leaves Image() empty.
    image_.clear();
    if (format < 0 || format >= RingVoiceFormatCount) {
        ShowInfoBox("fmt_num");
        return 0;
    }
    Job job;
    job.record = &RingVoiceFormatTable[format];
    if (outputPath != nullptr) {
        // outputPath_ is set before the loaded_ check, so OutputPath() names the target even when
        // the conversion stops.
        outputPath_ = outputPath;
    } else {
        outputPath_ = path_;
        StripExtension(outputPath_);
        outputPath_ += std::string("_") + job.record->codeName + ".mld";
    }
    // A converter made with kFromSource converts the other converter's samples; its format is
    // copied into this object's format_.
    const WavToMldConverter& source = source_ != nullptr ? *source_ : *this;
    if (!source.loaded_) return 0;  // the reading has said why
    format_ = source.format_;
    job.wave = source.format_;
    if (!CheckRequest(job, format, rate, level)) return 0;
    // Decoding happens per conversion, so one read recording can be converted to several formats.
    job.pcm = DecodeSamples(source.samples_);
    if (!PrepareSamples(job) || !EncodeVoice(job)) return 0;
    if (job.encoded.empty()) {
        // No voice to write: a header without samples, one cut short, or
        // too few samples for one byte of voice.
        ShowInfoBox(kNoSamplesText);
        return 0;
    }
    return BuildImage(job) ? 1 : 0;
}

// The request against the record and the source: format, level, bits and
// rate, and the codec that serves it.
bool WavToMldConverter::CheckRequest(Job& job, int format, int rate, int level) {
    const RingVoiceFormat& record = *job.record;
    job.channels = IsStereoFormat(format) ? 2 : 1;
    if (level < 0 || level > 500) ShowInfoBox("normalize");
    job.level = level;
    // Rate 0 takes the source's rate, capped at 1 << 30 so it fits an int; it must still be one of
    // the four rates below.
    if (rate == 0) rate = static_cast<int>(std::min<std::uint32_t>(job.wave.sampleRate, 1 << 30));
    // Bits are checked before the rate range, so a 24-bit file at 2000 Hz gets the bit-count box.
    if (job.wave.bitsPerSample != 16) {
        ShowInfoBox("対応していないビット数です。");
        return false;
    }
    if (job.wave.sampleRate < kLowestSourceRate || job.wave.sampleRate > kHighestSourceRate) {
        std::string why = "its sample rate is ";
        why += std::to_string(job.wave.sampleRate);
        why += " Hz; recordings of ";
        why += std::to_string(kLowestSourceRate);
        why += " to ";
        why += std::to_string(kHighestSourceRate);
        why += " Hz are taken";
        ShowRecordingRefusal(path_, why);
        return false;
    }
    const char* flagText = RateFlagText(rate);
    if (flagText == nullptr) {
        ShowInfoBox(kRateList);
        return false;
    }
    // The rate box is the rate's prefix followed by the record's code name.
    if (!RingVoiceRateFlag(record, rate)) {
        ShowInfoBox(std::string(flagText) + record.codeName);
        return false;
    }
    if (rate == 32000 && job.channels == 2) {
        ShowInfoBox("samplerate 32kはモノラルのみ");
        return false;
    }
    job.codec = record.codec;
    job.rate = job.declaredRate = rate;
    // declaredRate keeps 4000 while the samples are resampled to 8000 and encoded with codec 4.
    if (job.codec == 3 && rate == 4000) {
        // G.726 at 16 kbit/s on 8000 Hz samples, named 4000 Hz in the file.
        job.codec = 4;
        job.rate = 8000;
    }
    return true;
}

// Channels, rate and level of the samples to encode.
bool WavToMldConverter::PrepareSamples(Job& job) {
    WaveFormatRecord& w = job.wave;
    if (w.channels == 0) {
        ShowInfoBox(kNotPcm);
        return false;
    }
    if (w.channels > 2) {
        std::string why = "it has ";
        why += std::to_string(w.channels);
        why += " channels; mono or stereo recordings are taken";
        ShowRecordingRefusal(path_, why);
        return false;
    }
    if (w.channels == 1 && job.channels == 2) {
        // Duplicating doubles the samples, so the stereo result is size × 2 samples × 2 bytes; the
        // check runs before the allocation.
        if (std::uint64_t(job.pcm.size()) * 4 > kMaxWorkingPcmBytes) {
            ShowInfoBox("no memory");
            return false;
        }
        job.pcm = ring_voice::DuplicateToStereo(job.pcm);
    } else if (w.channels == 2 && job.channels == 1) {
        ring_voice::MixToMono(job.pcm);
    }
    w.channels = static_cast<std::uint16_t>(job.channels);
    // Keeps whole frames after the channel change, so the resampler sees no partial frame.
    job.pcm.resize(job.pcm.size() - job.pcm.size() % job.channels);
    if (w.sampleRate != static_cast<std::uint32_t>(job.rate)) {
        std::uint64_t frames = ring_voice::ResampledFrames(job.pcm.size() / job.channels,
                                                           w.sampleRate, job.rate);
        // The output size is worked out from ResampledFrames before Resample allocates it.
        if (frames * job.channels * 2 > kMaxWorkingPcmBytes) {
            ShowInfoBox("no memory");
            return false;
        }
        job.pcm = ring_voice::Resample(job.pcm, job.channels, w.sampleRate, job.rate);
    }
    // The rate words follow the samples, whatever the file said of them.
    w.sampleRate = static_cast<std::uint32_t>(job.rate);
    w.blockAlign = static_cast<std::uint16_t>(2 * job.channels);
    w.byteRate = w.sampleRate * w.blockAlign;
    // Normalising after resampling makes the level apply to the samples actually encoded.
    ring_voice::Normalize(job.pcm, job.level);
    return true;
}

namespace {

// Encodes one channel into out (resized to what the codec writes).
bool EncodeChannel(int codec, std::span<const std::int16_t> pcm, std::vector<std::uint8_t>& out) {
    // Every codec writes at most 4 + count / 2 bytes.
    out.assign(pcm.size() / 2 + 8, 0);
    // A negative count is the codec's failure and ends the encoding.
    int n = adpcm::Encode(codec, pcm.data(), static_cast<int>(pcm.size()), out.data());
    if (n < 0) return false;
    out.resize(static_cast<std::size_t>(n));
    return true;
}

}  // namespace

// Encodes the samples with the record's codec, one buffer per channel, and
// takes the voice's length first.
bool WavToMldConverter::EncodeVoice(Job& job) {
    WaveFormatRecord& w = job.wave;
    const std::uint64_t dataSize = std::uint64_t(job.pcm.size()) * 2;
    // Example: one second of mono 8000 Hz is 16000 bytes at a byte rate of 16000, giving duration
    // 200 and ticks 128.
    job.duration = static_cast<std::uint32_t>(dataSize * 200 / w.byteRate);
    job.ticks = dataSize * 128 / w.byteRate;
    if (job.channels == 1) {
        if (!EncodeChannel(job.codec, job.pcm, job.encoded)) {
            ShowInfoBox(kBuildFailedText);
            return false;
        }
        // The handset maker's scheme counts data size / 4 from its 4 zero bytes.
        const std::size_t size = job.codec == 4 ? dataSize / 8 : dataSize / 4;
        job.encoded.resize(std::min(job.encoded.size(), size));
        job.leftBytes = job.encoded.size();
        if (job.codec == 4) {
            // With codec 4 the header rate words become 4000 Hz and 8000 bytes/s, so after the
            // division by four below adpcmByteRate is 2000.
            w.sampleRate = 4000;
            w.byteRate = 8000;
        }
    } else {
        const std::size_t frames = job.pcm.size() / 2;
        std::vector<std::int16_t> channel(frames);
        std::vector<std::uint8_t> right;
        // The right channel is encoded first so the one channel buffer can then be refilled with
        // the left samples.
        for (std::size_t i = 0; i < frames; ++i) channel[i] = job.pcm[2 * i + 1];
        leftSize_ = rightSize_ = frames * 2;
        bool ok = EncodeChannel(job.codec, channel, right);
        for (std::size_t i = 0; i < frames; ++i) channel[i] = job.pcm[2 * i];
        // The interleaved samples are freed before the second encode, so the full PCM, both
        // channel buffers and both outputs are never held at once.
        std::vector<std::int16_t>().swap(job.pcm);
        ok = ok && EncodeChannel(job.codec, channel, job.encoded);
        if (!ok) {
            ShowInfoBox(kBuildFailedText);
            return false;
        }
        job.leftBytes = job.encoded.size();
        job.rightBytes = right.size();
        // The right bytes are appended after the left, and leftBytes marks where they split.
        for (std::uint8_t b : right) job.encoded.push_back(b);
    }
    w.byteRate /= 4;
    job.adpcmByteRate = w.byteRate;
    // An oversized voice only warns; the conversion goes on.
    if (job.encoded.size() > sizeLimit_) {
        ShowInfoBox(kSizeLimitText);
        job.sizeWarned = true;
    }
    return true;
}

// The image in the record's layout.
bool WavToMldConverter::BuildImage(Job& job) {
    std::string title = title_;
    // Without a title set by SetTitle, the output file name is used.
    if (title.empty()) ExtractFileName(title, outputPath_);
    VoiceImageInput in;
    in.format = job.record->index;
    in.rate = static_cast<int>(job.wave.sampleRate);
    in.title = title;
    std::span<const std::uint8_t> all = job.encoded;
    in.left = all.first(job.leftBytes);
    in.right = all.subspan(job.leftBytes);
    in.duration = job.duration;
    in.ticks = job.ticks;
    in.adpcmByteRate = job.adpcmByteRate;
    if (job.record->mldVoiceLayout) {
        // The other layouts take left and right as the split halves set above.
        in.left = all;  // a two-channel voice: left then right, as one block
        CMldVoice voice;
        if (!voice.Build(in)) {
            ShowInfoBox(kBuildFailedText);
            return false;
        }
        image_ = voice.TakeImage();
        return true;
    }
    LayoutStatus status = job.channels == 2 ? BuildTwoChannelImage(in, image_)
                                            : BuildOneChannelImage(in, image_);
    switch (status) {
    case LayoutStatus::kOk: return true;
    // A cut image is still kept and returned as a success, with the size box shown once.
    case LayoutStatus::kCut:
        if (!job.sizeWarned) ShowInfoBox(kSizeLimitText);
        return true;
    case LayoutStatus::kStereo4000: ShowInfoBox("4000Hz Stereoの変換は出来ません。"); break;
    case LayoutStatus::kUnsupportedRate: ShowInfoBox("未対応レート"); break;
    }
    image_.clear();
    ShowInfoBox(kBuildFailedText);
    return false;
}

// ---- Sample steps ----

namespace ring_voice {

std::vector<std::int16_t> DuplicateToStereo(std::span<const std::int16_t> mono) {
    std::vector<std::int16_t> out(mono.size() * 2);
    // Each mono sample is written to both slots of its frame.
    for (std::size_t i = 0; i < mono.size(); ++i) out[2 * i] = out[2 * i + 1] = mono[i];
    return out;
}

void MixToMono(std::vector<std::int16_t>& stereo) {
    const std::size_t frames = stereo.size() / 2;
    for (std::size_t i = 0; i < frames; ++i)
        stereo[i] = static_cast<std::int16_t>((stereo[2 * i] + stereo[2 * i + 1]) / 2);
    stereo.resize(frames);
    stereo.shrink_to_fit();
}

std::uint64_t ResampledFrames(std::uint64_t frames, std::uint32_t fromRate, std::uint32_t toRate) {
    if (fromRate == 0) return 0;
    // The ratio is truncated to thousandths first, so 44100 frames from 44100 Hz to 8000 Hz give
    // 181 × 44100 / 1000 = 7982.
    return std::uint64_t(toRate) * 1000 / fromRate * frames / 1000;
}

std::vector<std::int16_t> Resample(std::span<const std::int16_t> samples, int channels,
                                   std::uint32_t fromRate, std::uint32_t toRate) {
    if (channels <= 0 || fromRate == 0 || toRate == 0) return {};
    const std::size_t ch = static_cast<std::size_t>(channels);
    const std::uint64_t frames = samples.size() / ch;
    const std::uint64_t outFrames = ResampledFrames(frames, fromRate, toRate);
    // A step of 1000 is one source frame: 44100 to 8000 Hz gives 5512, so output frame 1 lies 512
    // thousandths past source frame 5.
    const std::uint64_t step = std::uint64_t(fromRate) * 1000 / toRate;
    std::vector<std::int16_t> out(outFrames * ch);
    for (std::uint64_t i = 0; i < outFrames; ++i) {
        const std::uint64_t p = i * step;
        // With no input frames outFrames is 0 and the loop never runs, so frames - 1 is never used
        // on an empty input.
        const std::uint64_t k = std::min<std::uint64_t>(p / 1000, frames - 1);
        const std::int64_t f = static_cast<std::int64_t>(p % 1000);
        for (std::size_t c = 0; c < ch; ++c) {
            const std::int64_t a = samples[k * ch + c];
            // The last frame has no next one and repeats itself.
            const std::int64_t b = k + 1 < frames ? samples[(k + 1) * ch + c] : a;
            out[i * ch + c] = static_cast<std::int16_t>(a + (b - a) * f / 1000);
        }
    }
    return out;
}

void Normalize(std::span<std::int16_t> samples, int level) {
    if (level == 0) return;
    int peak = 0;
    for (std::int16_t s : samples)
        if (s != -32768) peak = std::max(peak, s < 0 ? -s : int(s));
    if (peak == 0) return;
    // Example: level 100 and peak 16384 give a gain of about 2.0, so the peak becomes 32767; level
    // 200 brings it to about half that.
    const double gain = (3276700.0 / level) / peak;
    for (std::int16_t& s : samples) {
        double v = std::trunc(s * gain);
        // The clamp keeps samples within 16 bits, including those that were -32768 and were left
        // out of the peak.
        s = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
}

}  // namespace ring_voice
