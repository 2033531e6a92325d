/*
 * Simulates a PCM output device: Write counts whole frames and appends their bytes to a shared
 * Record, and before that, like FramesPlayed, lets the device consume frames at the configured
 * rate by the global clock. Open must come first; while closed, the other calls fail or do
 * nothing.
 */
#include <algorithm>

#include "platform/pcm_out.h"

namespace platform {

namespace {

// The factory MakePcmOut uses; the ALSA default device when none is set.
struct PcmOutMaker {
    std::mutex mutex;
    PcmOutFactory factory;
};

PcmOutMaker g_pcmOutMaker;

}  // namespace

std::unique_ptr<PcmOut> MakePcmOut() {
    PcmOutFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_pcmOutMaker.mutex);
        factory = g_pcmOutMaker.factory;
    }
    // The factory is copied under the lock and run after it, so a factory that itself calls
    // SetPcmOutFactory cannot deadlock.
    return factory ? factory() : MakeAlsaPcmOut("default");
}

void SetPcmOutFactory(PcmOutFactory factory) {
    std::lock_guard<std::mutex> lock(g_pcmOutMaker.mutex);
    g_pcmOutMaker.factory = std::move(factory);
}

FakePcmOut::FakePcmOut(std::shared_ptr<Record> record, bool refuseOpen)
    : record_(std::move(record)), refuseOpen_(refuseOpen) {}

PcmOpenResult FakePcmOut::Open(const PcmConfig& config) {
    if (open_) return PcmOpenResult::kAlreadyOpen;
    // Zero rate or channels is refused, which also keeps Consume from dividing by zero and Write
    // from taking a remainder by zero.
    if (refuseOpen_ || config.rate == 0 || config.channels == 0) return PcmOpenResult::kNoDevice;
    open_ = true;
    blockAlign_ = config.channels * 2;
    written_ = played_ = 0;
    last_ = GetClock()->Now();
    std::lock_guard<std::mutex> lock(record_->mutex);
    record_->config = config;
    ++record_->opens;
    return PcmOpenResult::kOpened;
}

// The device plays what it holds at its rate; a starved device waits.
void FakePcmOut::Consume() {
    const Nanoseconds now = GetClock()->Now();
    const std::int64_t due = (now - last_).count() * record_->config.rate / 1'000'000'000;
    if (due <= 0) return;
    // last_ moves by the exact time of the due frames, carrying the remainder: at 48000 Hz,
    // 1,030,000 ns gives 49 frames and advances 1,020,833 ns.
    last_ += Nanoseconds(due * 1'000'000'000 / record_->config.rate);
    played_ = std::min(written_, played_ + due);
}

std::int64_t FakePcmOut::FramesPlayed() {
    if (!open_) return 0;
    Consume();
    return played_;
}

bool FakePcmOut::Write(std::span<const std::uint8_t> frames) {
    // An empty span passes and writes nothing; a partial frame fails.
    if (!open_ || frames.size() % blockAlign_ != 0) return false;
    Consume();
    written_ += static_cast<std::int64_t>(frames.size() / blockAlign_);
    std::lock_guard<std::mutex> lock(record_->mutex);
    record_->bytes.insert(record_->bytes.end(), frames.begin(), frames.end());
    record_->maxAhead = std::max(record_->maxAhead, written_ - played_);
    return true;
}

void FakePcmOut::Reset() {
    if (!open_) return;
    played_ = written_;
    std::lock_guard<std::mutex> lock(record_->mutex);
    ++record_->resets;
}

bool FakePcmOut::Close() {
    if (!open_) return false;
    open_ = false;
    std::lock_guard<std::mutex> lock(record_->mutex);
    ++record_->closes;
    return true;
}

}  // namespace platform
