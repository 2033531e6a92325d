// What the engine needs of the ringtone and audio conversion: the shared
// output type, the dispatcher that turns a composed tune into the current
// output format, and a read-only view of the ringtone model for the tune
// analysis. The converters install their own ConversionServices; without one
// a headless instance refuses every conversion, and tests install a
// RecordingConversionServices.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/output_formats.h"
#include "core/shell_services.h"
#include "core/user_file.h"

// The output type of the panel's last result, from 0 to kOutputTypeCount - 1
// (core/output_formats.h says what each is): the Standard MIDI Files are
// copied, every other type goes through ConvertToOutputFormat. Copied from
// the settings when composing starts, told by the Convert action once its
// conversion is over; the panel's Play reads it to know what it plays.
extern std::atomic<int> OutputType;

// The file the panel's Play plays: the last conversion's result, told by the
// caller once the conversion is over, or the tune in hand.
extern SharedText LastOutputPath;

// One conversion, built once where it starts (the Convert action, a
// composed tune's delivery) and handed whole to the converter, which writes
// its target.
struct ConversionRequest {
    OutputFormat format;     // the output type's row
    std::string source;      // the Standard MIDI File converted
    // The source's bytes as the action read them, when the source is the
    // user's file: the converter reads and copies these instead of opening
    // it again. Null: the source is read from its path.
    std::shared_ptr<const UserFile> input;
    std::string target;      // the file written
    std::string textTarget;  // melody mail's text; its MFi file is the target
    int adjustVoice = 0;     // 1: the type's voice count keeps the channels, else the user chooses
    int terminalId = 0;      // the handset a multi-track MFi file is arranged for
    bool ownTune =
        false;  // the composer's own tune, whose parts past the type's voices go by design
};

// The request of a conversion of source into the type, written to target;
// Adjust Voice and the handset come from the settings.
ConversionRequest MakeConversionRequest(int outputType, const std::string& source,
                                        const std::string& target);

// What a conversion left behind: whether its result was written, and the
// file the panel's Play plays afterwards, the target but for melody mail,
// whose MFi file it is once that conversion has begun.
struct ConversionOutcome {
    int written = 0;
    std::string resultFile;
};

class ConversionServices {
public:
    virtual ~ConversionServices() = default;
    // Converts the request's source into its format. The pre-passes may
    // convert a file they wrote in its place.
    virtual ConversionOutcome ConvertToOutputFormat(const ConversionRequest& request) = 0;
};

// No converter is present: every conversion fails.
class HeadlessConversionServices : public ConversionServices {
public:
    ConversionOutcome ConvertToOutputFormat(const ConversionRequest& request) override {
        return {0, request.target};
    }
};

// Keeps every conversion asked for and answers with a set result (0 unless
// told otherwise).
class RecordingConversionServices : public ConversionServices {
public:
    ConversionOutcome ConvertToOutputFormat(const ConversionRequest& request) override;

    void SetResult(int result);
    std::vector<ConversionRequest> Calls() const;

private:
    mutable std::mutex mutex_;
    std::vector<ConversionRequest> calls_;
    int result_ = 0;
};

// Installs the converters; nullptr restores the headless one. Returns the one
// replaced.
std::shared_ptr<ConversionServices> SetConversionServices(
    std::shared_ptr<ConversionServices> services);
std::shared_ptr<ConversionServices> GetConversionServices();

// Converts through the installed services.
ConversionOutcome ConvertToOutputFormat(const ConversionRequest& request);

// ---- The ringtone model, as the tune analysis reads it ----

// One event of a channel slot of the ringtone model.
struct MobileEventInfo {
    enum class Kind { Note, Meta, Other };
    Kind kind;
    int delta;     // ticks since the previous event of the slot
    int note;      // pitch, for notes
    int length;    // ticks, for notes
    int metaType;  // for meta events
};

// The ringtone model (MobileData with its MobileChanelData slots) exposes
// what the analysis needs through this view.
class MobileDataView {
public:
    virtual ~MobileDataView() = default;
    virtual int SlotCount() const = 0;
    // The MIDI channel of the slot; 256 or more is not a channel.
    virtual int SlotNumber(int slot) const = 0;
    // 1 = drum slot.
    virtual int SlotKind(int slot) const = 0;
    virtual int EventCount(int slot) const = 0;
    virtual MobileEventInfo Event(int slot, int index) const = 0;
    // The longest slot's length in whole measures, rounded up.
    virtual int GetLengthInMeasures() const = 0;
};
