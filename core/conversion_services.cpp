/*
 * Holds the shared output type and last result path, builds conversion requests from the settings,
 * and sends each conversion to whichever ConversionServices are installed in g_services.
 * RecordingConversionServices guards its call list and result with one mutex, so tests may convert
 * and read from different threads.
 */
#include "core/conversion_services.h"

#include "core/app_utilities.h"
#include "core/service_slot.h"
#include "core/settings.h"

std::atomic<int> OutputType{0};
SharedText LastOutputPath;

namespace {
ServiceSlot<ConversionServices, HeadlessConversionServices> g_services;
std::shared_ptr<ConversionServices> Services() {
    return g_services.Get();
}
}  // namespace

ConversionRequest MakeConversionRequest(int outputType, const std::string& source,
                                        const std::string& target) {
    // The request is value-initialized, so input stays null and the converter reads the source
    // from its path; an unknown type gets FormatOf's unknown row.
    ConversionRequest request{};
    request.format = FormatOf(outputType);
    request.source = source;
    request.target = target;
    request.adjustVoice = AppSettings.AdjustVoice;
    request.terminalId = GetSelectedTerminalId();
    return request;
}

ConversionOutcome RecordingConversionServices::ConvertToOutputFormat(
    const ConversionRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(request);
    return {result_, request.target};
}

void RecordingConversionServices::SetResult(int result) {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = result;
}

std::vector<ConversionRequest> RecordingConversionServices::Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::shared_ptr<ConversionServices> SetConversionServices(
    std::shared_ptr<ConversionServices> services) {
    return g_services.Set(std::move(services));
}

std::shared_ptr<ConversionServices> GetConversionServices() {
    return Services();
}

ConversionOutcome ConvertToOutputFormat(const ConversionRequest& request) {
    // The shared pointer returned lives until the call ends, so services replaced meanwhile stay
    // alive for this conversion.
    return Services()->ConvertToOutputFormat(request);
}
