#include "convert/ringtone_drivers.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "convert/conversion_dialogs.h"
#include "convert/mobile_data.h"
#include "convert/multi_mobile_track_data.h"
#include "convert/ringtone/ma1_data.h"
#include "convert/ringtone/mfi_data.h"
#include "convert/ringtone/mfi_kinds.h"
#include "convert/ringtone/mfm_data.h"
#include "convert/ringtone/multi_mfi_data.h"
#include "convert/ringtone/smaf_data.h"
#include "core/app_utilities.h"
#include "core/conversion_services.h"
#include "core/output_formats.h"
#include "core/reporters.h"
#include "core/settings.h"
#include "core/utilities.h"
#include "midi/file_loader.h"
#include "midi/midi_event.h"

const char* const kRingtoneTooLarge = "File size is too large for cell phone!";

namespace {

// A song without a tempo of its own plays at the Standard MIDI File's
// default, 120 beats a minute.
constexpr int kInitialTempo = kDefaultTempo;
constexpr int kFirstSlotsEnabled = 16;
constexpr int kDefaultVolume = 100;
constexpr int kDrumSlotNumber = 9;

MelodyChannelFinder TheMelodyChannelFinder = nullptr;

// How one driver cleans the song before the model is built.
struct SongPreparation {
    bool foldFineTune;      // fine tune folded into pitch bends
    bool trimDrumOverlaps;  // drum overlaps trimmed, one track name kept
    bool simplifyDrums;     // drum notes simplified when "Pack Drum" is on
    bool removeLeadTempos;  // tempos before the first notes removed
    int division;           // ticks per quarter
    int lengthPercent;      // note lengths scaled
    bool foldExpression;    // expression folded into volume
    int longestGate;        // the longest note written whole, in ticks at division; 0 none
};

enum class Driver { Mfi, MultiMfi, Ma1, Smaf, SmafMa3, Mfm, Count };

// One row per driver, in the order of Driver.
constexpr SongPreparation kPreparations[static_cast<int>(Driver::Count)] = {
    {false, true, true, true, 96, 80, false, 0},     // MFi
    {false, true, false, true, 96, 80, false, 0},    // multi-track MFi (see PrepareMultiTrackSong)
    {false, false, false, false, 96, 80, false, 0},  // MA-1
    {false, false, true, false, 96, 80, false, 0},   // SMAF
    {true, true, false, true, 96, 80, false, 0},     // SMAF MA-3
    {false, true, false, true, 48, 80, true, 255},   // MFM: a longer gate is struck again
};

const SongPreparation& PreparationOf(Driver driver) {
    return kPreparations[static_cast<int>(driver)];
}

// The warning of a large input waits for the result: a ringtone over the
// size limit says so itself, and one fact gets one box. It is shown when the
// driver ends without that message.
class InputSizeNotice {
public:
    InputSizeNotice() = default;
    InputSizeNotice(const InputSizeNotice&) = delete;
    InputSizeNotice& operator=(const InputSizeNotice&) = delete;
    ~InputSizeNotice() {
        if (due_) ShowErrorMessage(driver_code::kFileTooBig);
    }
    void Expect(bool due) { due_ = due; }
    // The result's own size message was shown.
    void Told() { due_ = false; }

private:
    bool due_ = false;
};

// The parts a conversion leaves out: the channels that lose notes to the
// choice of voices, named in one box once the file is written. A choice
// that leaves no note writes no file, and says so in that box.
class LeftOutNotice {
public:
    using ChannelNotes = std::array<int, MobileData::kTuneChannels>;
    // The notes of the prepared song, before any is left out.
    explicit LeftOutNotice(const MidiF1Data& song) : sent_{} {
        for (int t = 0; t < song.TrackCount(); ++t)
            for (const MidiEvent* e : song.Track(t)->Events())
                if (e->IsNoteWithLength() && e->length > 0 && e->channel >= 0 &&
                    e->channel < MobileData::kTuneChannels)
                    ++sent_[static_cast<std::size_t>(e->channel)];
    }
    // The enabled slots of the part to be written; tell: the losses are
    // named once it is written.
    void Keep(const MobileData& part, bool tell) {
        const ChannelNotes kept = part.CountNotesByTuneChannel(true);
        detail_ = Detail(kept);
        tell_ = tell;
        int sent = 0, left = 0;
        for (std::size_t c = 0; c < sent_.size(); ++c) {
            sent += sent_[c];
            left += kept[c];
        }
        empty_ = sent > 0 && left == 0;
    }
    // "[Channels 5, 9 and 12: 412 notes are left out.]", empty when none.
    std::string Detail(const ChannelNotes& kept) const {
        std::string list;
        int named = 0;
        int lost = 0;
        for (std::size_t c = 0; c < sent_.size(); ++c) {
            if (kept[c] >= sent_[c]) continue;
            list += (named == 0 ? "" : ", ") + std::to_string(c + 1);
            ++named;
            lost += sent_[c] - kept[c];
        }
        if (named == 0) return {};
        if (named > 1) list.replace(list.rfind(", "), 2, " and ");
        return std::string("[") + (named == 1 ? "Channel " : "Channels ") + list + ": " +
               std::to_string(lost) + (lost == 1 ? " note is" : " notes are") + " left out.]";
    }
    // A part without a note is no ringtone: told, and nothing is written.
    bool RefusedAsEmpty() const {
        if (empty_) ShowErrorMessage(driver_code::kPartsLeftOut, detail_ + kNothingLeft);
        return empty_;
    }
    int TellIfWritten(int written) const {
        if (written == 1 && tell_ && !detail_.empty())
            ShowErrorMessage(driver_code::kPartsLeftOut, detail_);
        return written;
    }

private:
    static constexpr const char* kNothingLeft = " No note is left for this type: no file is written.";
    ChannelNotes sent_;
    std::string detail_;
    bool tell_ = false;
    bool empty_ = false;
};

// What the preparation found is told once a file is written: a song that
// gives no file is told only why.
int TellIfWritten(ReadLog& held, int written) {
    if (written == 1) held.ShowAll();
    return written;
}

// Takes the song read (from song when the caller read it, else from the
// file) and notes a large input; false when nothing loaded.
bool LoadSong(MidiFileLoader& loader, const std::string& path, MidiFileLoader* song,
              InputSizeNotice& notice) {
    if (song && song->Tune1()) {
        loader.Take(*song);
    } else {
        loader.Load(path);
    }
    if (!loader.Tune1() || loader.FileLength() <= 0) return false;
    notice.Expect(loader.FileLength() > kDriverInputWarnBytes);
    return true;
}

// The start and stop markers, the lead-in without them, and the tempo.
void ApplyMarkers(MidiF0Data& song) {
    const bool loop = AppSettings.UseLoopMarker == 1;
    if (!song.ApplyStartMarker()) {
        if (loop) ShowErrorMessage(driver_code::kNoLoopMarker);
        song.RemoveLeadingEmptyMeasures();
    }
    if (!song.ApplyStopMarker() && loop) ShowErrorMessage(driver_code::kNoLoopMarker);
    song.EnsureInitialTempo(kInitialTempo);
}

// The notes the type sounds at once, which the sustain pedal may not take
// past: its voices, else its ceiling, else its rows; 0 for no limit.
int PedalVoices(const OutputFormat& format) {
    if (format.voices > 0) return format.voices;
    return format.voiceCeiling > 0 ? format.voiceCeiling : format.channelRows;
}

// Runs the preparation on the loaded song for a type of the given voices;
// the loader then holds it as a format-1 song. false when a step found no
// song. What limiting the drum keys finds waits in held: it is told only
// with a file written.
bool PrepareSong(MidiFileLoader& loader, const SongPreparation& p, int voices, ReadLog& held) {
    MidiF1Data* tracks = loader.Tune1();
    if (!tracks) return false;
    if (p.foldFineTune) tracks->FoldFineTuneIntoPitchBend();
    if (p.trimDrumOverlaps) {
        tracks->TrimDrumNoteOverlaps();
        tracks->KeepSingleTrackName();
    }
    if (!loader.ToFormat0() || !loader.Tune0()) return false;
    MidiF0Data& song = *loader.Tune0();
    // The pedal makes no note longer than the format writes whole, after the
    // lengths are scaled and the resolution set (a tick or two spare).
    const long long longest =
        p.longestGate > 0 ? static_cast<long long>(p.longestGate - 2) * 100 * song.division /
                                (static_cast<long long>(p.lengthPercent) * p.division)
                          : 0;
    song.ApplySustainPedal(voices, longest);
    if (p.simplifyDrums && AppSettings.PackDrum == 1) song.SimplifyDrumNotes();
    if (p.removeLeadTempos) song.RemoveLeadingTempos();
    song.SetResolution(p.division);
    ApplyMarkers(song);
    if (!loader.ConvertToFormat1() || !loader.Tune1()) return false;
    MidiF1Data& result = *loader.Tune1();
    // More tempos than the model holds: the song's timing is kept by one
    // tempo and ticks moved to time, not lost with the tempos past the limit.
    result.FlattenTempos();
    result.ScaleNoteLengths(p.lengthPercent);
    result.LimitDrumRange(held);
    if (p.foldExpression) result.FoldExpressionIntoVolume();
    return true;
}

void EnableFirstSlots(MobileData& model) {
    for (int i = 0; i < model.Count(); ++i)
        model.Slot(i)->enabled = i < kFirstSlotsEnabled ? 1 : 0;
}

// A control with delta 0 just before the slot's first note (at the start
// when it has none), unless the slot has one of the subtype.
void InsertMissingControl(MobileChanelData& slot, int subtype, int value) {
    if (slot.GetControlValue(subtype) >= 0) return;
    const int first = slot.FindFirstNote();
    slot.InsertControl(first < 0 ? 0 : first, 0, subtype, value);
}

void InsertDefaultControls(MobileData& model, bool programInDrumSlot) {
    for (int i = 0; i < model.Count(); ++i) {
        MobileChanelData& slot = *model.Slot(i);
        if (programInDrumSlot || slot.number != kDrumSlotNumber)
            InsertMissingControl(slot, mobile_code::kProgram, 0);
        InsertMissingControl(slot, mobile_code::kVolume, kDefaultVolume);
    }
}

long long WholeSongEnd(const MobileData& model) {
    return static_cast<long long>(model.GetLengthInMeasures()) * model.GetMeasureTicks();
}

// The answer of the installed channel dialog; the panel is redrawn after it.
ChannelRange AskChannels(const ChannelChoice& choice) {
    ChannelRange range = GetConversionDialogs()->ChooseChannels(choice);
    GetShellServices()->RedrawPanel();
    GetShellServices()->SetWaitCursor(true);
    return range;
}

// false when the copyright was asked for and refused.
bool AskCopyrightIfSet(MobileData& model) {
    if (AppSettings.ShowCopyright != 1) return true;
    return GetConversionDialogs()->AskCopyright(model);
}

// Saves the image at the target, after the size check when asked; 1 when
// written.
int SaveImage(MusicData& image, const std::string& target, bool checkSize,
              InputSizeNotice& notice) {
    if (image.Length() <= 0) return 0;
    if (checkSize && image.CheckSizeLimit(AppSettings.RingtoneSizeLimit, kRingtoneTooLarge) == 0)
        notice.Told();
    return image.SaveFile(target) ? 1 : 0;
}

// ---- Single-model drivers (MFi, MA-1, SMAF) ----

struct SingleJob {
    Driver driver;
    const OutputFormat& format;  // its argument is the MFi voice type or SMAF voices
    int adjustVoice;
    const std::string& target;
    bool tellLeftOut;  // the channels the choice of voices leaves out are named
    int Type() const { return format.converterArgument; }
};

// The channel dialog's settings of a single-model driver; the model may
// lose slots first (the four-voice kinds keep four melodic ones).
ChannelChoice SingleChoice(const SingleJob& job, MobileData& model) {
    ChannelChoice fourVoices{&model, nullptr, 1, 0, 4};
    ChannelChoice sixteen{&model, nullptr, 0, 0, 16};
    const bool four = job.format.channelRows == 4;
    const int type = job.Type();
    if (!four && job.driver == Driver::Mfi && MfiKindOf(type).singleRows != 16)
        ShowErrorMessage(driver_code::kInvalidFile);
    if (!four) return sixteen;
    model.KeepFirstEnabledSlots(4, 1);
    return fourVoices;
}

int WriteSingle(const SingleJob& job, MobileData& part, InputSizeNotice& notice) {
    if (job.driver == Driver::Ma1) {
        if (part.CountEnabledSlots() > 4) {
            ShowErrorMessage(driver_code::kMa1Channels);
            return 0;
        }
        MA1 ma1(part);
        return SaveImage(ma1, job.target, false, notice);
    }
    if (job.driver == Driver::Smaf) {
        SmafData smaf(part, job.Type());
        smaf.Write(job.Type());
        if (smaf.TooLarge()) notice.Told();
        return SaveImage(smaf, job.target, true, notice);
    }
    MFiData mfi(part, job.Type());
    mfi.EnsureMasterVolume();
    mfi.SplitLongDeltas();
    // The handset's own arrangement is the multi-track writer's.
    mfi.Serialise(0);
    if (mfi.TooLarge()) notice.Told();
    return SaveImage(mfi, job.target, true, notice);
}

int RunSingle(const SingleJob& job, const std::string& path, MidiFileLoader* song) {
    MidiFileLoader loader;
    InputSizeNotice notice;
    if (!LoadSong(loader, path, song, notice)) return 0;
    // The melody is found on the song's own note lengths, before the
    // preparation shortens them, as the channel-role dialog finds it: the
    // two never name different channels.
    const bool findMelody = job.adjustVoice == 1 && job.format.drumless && TheMelodyChannelFinder;
    const int melody = findMelody && loader.Tune1() ? TheMelodyChannelFinder(*loader.Tune1()) : -1;
    // Sixteen voices are fifteen melodic parts and the drums' channel (see
    // KeepFirstSlots): the pedal holds notes within the fifteen.
    const int voices = std::min(PedalVoices(job.format), MobileData::kTuneChannels - 1);
    ReadLog held;
    if (!PrepareSong(loader, PreparationOf(job.driver), voices, held)) return 0;
    LeftOutNotice leftOut(*loader.Tune1());
    MobileData model(*loader.Tune1(), kMobileModelCapacity);
    const bool mfiFamily = job.driver != Driver::Ma1;  // MFi and SMAF
    if (job.driver != Driver::Smaf) model.RemovePitchBends();
    model.SortSlotsByEventCount();
    if (mfiFamily && AppSettings.EnhanceRhythm == 1) model.MoveRhythmSlotsFirst();
    if (mfiFamily && AppSettings.OmitSameTone == 1) model.MoveRepeatedProgramsLast();
    EnableFirstSlots(model);
    InsertDefaultControls(model, true);
    ChannelRange range{true, 0, WholeSongEnd(model)};
    if (job.adjustVoice == 1 && mfiFamily) {
        // The melody comes first, then the busiest of the rest. The drums
        // are left out first, as the channel dialog's road does: kept, they
        // would take a voice from the melodic parts and then be refused by
        // the writer.
        if (job.format.drumless) {
            if (findMelody) model.MoveChannelSlotFirst(melody);
            model.KeepFirstEnabledSlots(4, 1);
        }
        KeepFirstSlots(model, job.format);
    } else {
        range = AskChannels(SingleChoice(job, model));
        if (!range.accepted) return 0;
    }
    MobileData part(model, range.startTick, range.endTick, kMobileModelCapacity);
    part.MoveDrumSlotsFirst();
    part.KeepTempoInFirstSlot();
    part.MakeSlotsMonophonic();
    leftOut.Keep(part, job.tellLeftOut && mfiFamily);
    if (leftOut.RefusedAsEmpty()) {
        notice.Told();  // one box, the cause
        return 0;
    }
    if (mfiFamily && !AskCopyrightIfSet(part)) return 0;
    return leftOut.TellIfWritten(TellIfWritten(held, WriteSingle(job, part, notice)));
}

// ---- Multi-track drivers (multi-track MFi, SMAF MA-3, MFM) ----

struct MultiJob {
    Driver driver;
    const OutputFormat& format;  // its argument is the multi-track MFi type or MA-3 variant
    int adjustVoice;
    int terminalId;
    const std::string& target;
    bool tellLeftOut;  // the channels the choice of voices leaves out are named
    int Type() const { return format.converterArgument; }
};

int WriteMulti(const MultiJob& job, MultiMobileTrackData& part, InputSizeNotice& notice) {
    if (job.driver == Driver::Mfm) {
        MFMData mfm(part);
        mfm.SplitLongWaits();
        mfm.Serialise();
        return SaveImage(mfm, job.target, false, notice);
    }
    if (job.driver == Driver::SmafMa3) {
        SmafMa3Data smaf(part, job.Type());
        smaf.Write(job.Type());
        if (smaf.TooLarge()) notice.Told();
        return SaveImage(smaf, job.target, true, notice);
    }
    MultiMFiData mfi(part, job.Type());
    mfi.ArrangeForTerminal(job.terminalId);
    mfi.SplitLongDeltas();
    mfi.Serialise(job.terminalId);
    if (mfi.TooLarge()) notice.Told();
    return SaveImage(mfi, job.target, true, notice);
}

int RunMulti(const MultiJob& job, const std::string& path, MidiFileLoader* song) {
    MidiFileLoader loader;
    InputSizeNotice notice;
    if (!LoadSong(loader, path, song, notice)) return 0;
    const int voices = PedalVoices(job.format);
    ReadLog held;
    const bool prepared =
        job.driver == Driver::MultiMfi
            ? PrepareMultiTrackSong(loader, job.Type(), job.terminalId, held, voices)
            : PrepareSong(loader, PreparationOf(job.driver), voices, held);
    if (!prepared) return 0;
    LeftOutNotice leftOut(*loader.Tune1());
    // The sixteen-voice type plays no more notes at once: the later
    // channels' notes are ended or left out.
    if (job.driver == Driver::MultiMfi && job.Type() == mfi_voice::kMulti9)
        loader.Tune1()->ThinVoices(16);
    MultiMobileTrackData model(*loader.Tune1());
    EnableFirstSlots(model);
    InsertDefaultControls(model, job.driver == Driver::Mfm);
    ChannelRange range{true, 0, WholeSongEnd(model)};
    if (job.adjustVoice == 1) {
        if (job.driver == Driver::Mfm)
            KeepFirstSlots(model, job.format);
        else
            LimitSlotsByPolyphony(model, job.format);
    } else {
        range = AskChannels({&model, &model, 0, 1, job.format.channelRows});
        if (!range.accepted) return 0;
    }
    MultiMobileTrackData part(model, range.startTick, range.endTick);
    if (part.GetVoiceCount() > job.format.voiceCeiling) {
        ShowErrorMessage(driver_code::kVoiceOver);
        if (job.format.refuseOverCeiling) return 0;
    }
    part.KeepTempoInFirstSlot();
    leftOut.Keep(part, job.tellLeftOut);
    if (leftOut.RefusedAsEmpty()) {
        notice.Told();  // one box, the cause
        return 0;
    }
    if (!AskCopyrightIfSet(part)) return 0;
    return leftOut.TellIfWritten(TellIfWritten(held, WriteMulti(job, part, notice)));
}

// MFM files and melody mails carry no voice count: their writers take the
// slots as chosen (the melody mail's MFi type has its own four or sixteen),
// so they keep them quietly. Any other type without one is wrong.
void ReportMissingVoiceCount(const OutputFormat& format) {
    if (format.converter == Converter::Mfm || format.family == FormatFamily::MelodyMail) return;
    ShowErrorMessage(driver_code::kChannelCount);
}

}  // namespace

bool PrepareMultiTrackSong(MidiFileLoader& loader, int multiType, int terminalId, ReadLog& held,
                           int voices) {
    SongPreparation p = PreparationOf(Driver::MultiMfi);
    const MfiKind& kind = MfiKindOf(multiType);
    p.foldFineTune = kind.foldFineTune;
    const bool coarse =
        terminalId == 2 || terminalId == 13 || (terminalId >= 21 && terminalId <= 24);
    p.division = coarse ? 48 : 96;
    p.lengthPercent = kind.lengthPercent;
    return PrepareSong(loader, p, voices, held);
}

void SetMelodyChannelFinder(MelodyChannelFinder finder) {
    TheMelodyChannelFinder = finder;
}

void KeepFirstSlots(MobileData& model, const OutputFormat& format) {
    int n = format.voices;
    if (n == 0) {
        // A type without a voice count keeps its slots: disabling all of
        // them would write an empty ringtone. A melody mail's MFi file
        // holds the voices of its rows.
        ReportMissingVoiceCount(format);
        if (format.family != FormatFamily::MelodyMail) return;
        n = format.channelRows;
    }
    // Sixteen voices are sixteen channels, and channel 10 is the first drum
    // part's alone: the other parts have fifteen, and a sixteenth would be
    // refused by the writer as a channel too many.
    const int othersMost = n >= MobileData::kTuneChannels ? MobileData::kTuneChannels - 1 : n;
    int kept = 0;
    int others = 0;
    bool drumKept = false;
    for (int i = 0; i < model.Count(); ++i) {
        MobileChanelData& slot = *model.Slot(i);
        const bool firstDrum = slot.kind == MobileChanelData::kKindDrum && !drumKept;
        if (slot.enabled && kept < n && (firstDrum || others < othersMost)) {
            ++kept;
            drumKept = drumKept || firstDrum;
            others += firstDrum ? 0 : 1;
        } else {
            slot.enabled = 0;
        }
    }
}

void LimitSlotsByPolyphony(MultiMobileTrackData& model, const OutputFormat& format) {
    const int n = format.voices;
    if (n == 0) {
        ReportMissingVoiceCount(format);
        return;
    }
    if (n >= model.GetVoiceCount()) return;
    int sum = 0;
    for (int i = 0; i < model.Count(); ++i) {
        MobileChanelData& slot = *model.Slot(i);
        if (!slot.enabled) continue;
        const bool drum = slot.number == kDrumSlotNumber;
        const int need = drum ? slot.CountDistinctNotes() : slot.GetMaxPolyphony();
        if (sum + need <= n) {
            sum += need;
        } else if (!drum && need > n && sum < n) {
            // A part that plays more notes at once than the type has voices
            // would never fit: it keeps the notes the voices left can play
            // rather than being left out whole.
            slot.LeaveOutNotesBeyond(n - sum);
            sum = n;
        } else {
            slot.enabled = 0;
        }
    }
}

namespace {

// The channels left out are named when the program chose the voices for a
// user's song; the user's own choice in the dialog, and the parts of the
// composer's own tune a smaller type has no voice for, go unsaid.
bool TellsLeftOut(const ConversionRequest& r) {
    return r.adjustVoice == 1 && !r.ownTune;
}

}  // namespace

int ConvertToMfi(const ConversionRequest& r, MidiFileLoader* song) {
    return RunSingle({Driver::Mfi, r.format, r.adjustVoice, r.target, TellsLeftOut(r)}, r.source,
                     song);
}

int ConvertToMa1(const ConversionRequest& r, MidiFileLoader* song) {
    // MA-1 never fits the channels by voice count: the user chooses them.
    return RunSingle({Driver::Ma1, r.format, 0, r.target, false}, r.source, song);
}

int ConvertToSmaf(const ConversionRequest& r, MidiFileLoader* song) {
    return RunSingle({Driver::Smaf, r.format, r.adjustVoice, r.target, TellsLeftOut(r)}, r.source,
                     song);
}

int ConvertToMultiMfi(const ConversionRequest& r, MidiFileLoader* song) {
    return RunMulti(
        {Driver::MultiMfi, r.format, r.adjustVoice, r.terminalId, r.target, TellsLeftOut(r)},
        r.source, song);
}

int ConvertToSmafMa3(const ConversionRequest& r, MidiFileLoader* song) {
    return RunMulti({Driver::SmafMa3, r.format, r.adjustVoice, 0, r.target, TellsLeftOut(r)},
                    r.source, song);
}

int ConvertToMfm(const ConversionRequest& r, MidiFileLoader* song) {
    return RunMulti({Driver::Mfm, r.format, r.adjustVoice, 0, r.target, TellsLeftOut(r)}, r.source,
                    song);
}
