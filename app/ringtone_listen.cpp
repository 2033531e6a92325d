/*
 * Starts and ends listens of converted ringtone files and of Standard MIDI Files. A Play function
 * reads its file, and if the read gives nothing it shows the convert-first line or clears the
 * dots. Otherwise MakeRoom reports a same-kind listen that is still playing and stops every held
 * listen. The file's model is then built into the matching member of TheRingtoneListen, and play
 * starts with the end callback for that kind. When play ends, ListenEnded clears the flags on the
 * play thread and posts ReleaseEndedListen. That release frees the object only if no listen has
 * been freed since the generation was read.
 */
#include "app/ringtone_listen.h"

#include <atomic>
#include <vector>

#include "compose/compose_control.h"
#include "convert/mobile_data.h"
#include "convert/multi_mobile_track_data.h"
#include "convert/ringtone/mfi_data.h"
#include "convert/ringtone/mfm_data.h"
#include "convert/ringtone/multi_mfi_data.h"
#include "convert/ringtone/smaf_data.h"
#include "core/reporters.h"
#include "core/shell_services.h"
#include "core/utilities.h"
#include "midi/f0_data.h"
#include "midi/f1_data.h"
#include "midi/smf_reader.h"
#include "platform/ui/ui.h"

RingtoneListening TheRingtoneListen;

namespace {

// How long the wait cursor shows after an ended listen's object is freed.
constexpr int kEndedWaitCursorMs = 1000;

enum class ListenKind { Mobile, MultiTrack, Midi };

// Stops the object's play (the play thread may still be finishing) and
// frees it.
void FreeListen(ListenKind kind) {
    switch (kind) {
        case ListenKind::Mobile:
            // Play is stopped before reset, so the model is not destroyed while it is still being
            // played.
            if (TheRingtoneListen.mobile) TheRingtoneListen.mobile->StopPlaying();
            TheRingtoneListen.mobile.reset();
            break;
        case ListenKind::MultiTrack:
            if (TheRingtoneListen.multiTrack) TheRingtoneListen.multiTrack->StopPlaying();
            TheRingtoneListen.multiTrack.reset();
            break;
        case ListenKind::Midi:
            // The play copy's slot stops the copy before it is deleted.
            TheRingtoneListen.midi.reset();
            break;
    }
}

void ReleaseEndedListen(ListenKind kind, unsigned generation) {
    // A mismatch means StopRingtoneListen has run since the callback read the count, so the object
    // now held may belong to a newer listen. For example, a release carrying 3 does nothing once a
    // new listen's MakeRoom has raised the count to 4.
    if (generation != TheRingtoneListen.generation.load()) return;
    FreeListen(kind);
    GetShellServices()->SetWaitCursor(true);
    GetShellServices()->Pause(kEndedWaitCursorMs);
    GetShellServices()->SetWaitCursor(false);
}

int ListenEnded(ListenKind kind) {
    // On the play thread: flags, a posted release and a posted repaint.
    TheComposeWorker.playingActive = 0;
    ProgressDotsText.Clear();
    // The count is read before posting, which ties the release to the listens freed so far.
    const unsigned generation = TheRingtoneListen.generation.load();
    platform::ui::PostToUi([kind, generation] { ReleaseEndedListen(kind, generation); });
    GetShellServices()->BroadcastPaint();
    return 0;
}

// Before a new listen: an object of the same kind still playing is
// reported (one whose play has ended only waits for its release), then
// every listen stops and goes.
void MakeRoom(bool sameKindHeld, std::uint32_t code) {
    // playingActive of 1 separates a listen still playing from one whose play has ended, because
    // ListenEnded sets it to 0.
    if (sameKindHeld && TheComposeWorker.playingActive.load() == 1) ShowErrorMessage(code);
    // All three kinds are stopped, not only the same kind, so one listen runs at a time.
    StopRingtoneListen();
}

void ShowNothingToPlay() {
    ResultText.Set(kConvertFileFirst);
    ProgressDotsText.Clear();
    GetShellServices()->RedrawPanel();
}

template <typename Model>
int StartModel(Model& model, PlayEndCallback ended) {
    // The flag is raised before Play, so an end callback that fires during Play clears it and is
    // not overwritten afterwards.
    TheComposeWorker.playingActive = 1;
    const int started = model.Play(ended);
    // Any result other than 1 counts as not started; for example, Play returning 2 drops the flag
    // and gives 0.
    if (started != 1) TheComposeWorker.playingActive = 0;
    return started == 1 ? 1 : 0;
}

// The model read from a file's image into the mobile listen and played.
template <typename Image>
int ListenMobileImage(const Image& image) {
    if (image.Length() <= 0) {
        ShowNothingToPlay();
        return 0;
    }
    MakeRoom(TheRingtoneListen.mobile != nullptr, listen_code::kMobileDataWrong);
    // The new model is made only after MakeRoom has freed the old mobile object.
    TheRingtoneListen.mobile = std::make_unique<MobileData>(kMobileModelCapacity);
    image.ToMobileData(*TheRingtoneListen.mobile);
    return StartModel(*TheRingtoneListen.mobile, MobileListenEnded);
}

}  // namespace

int MobileListenEnded() {
    return ListenEnded(ListenKind::Mobile);
}

int MultiTrackListenEnded() {
    return ListenEnded(ListenKind::MultiTrack);
}

int MidiListenEnded() {
    return ListenEnded(ListenKind::Midi);
}

void StopRingtoneListen() {
    FreeListen(ListenKind::Mobile);
    FreeListen(ListenKind::MultiTrack);
    FreeListen(ListenKind::Midi);
    // No play of the freed objects runs now, so no end callback of theirs
    // can read the new count.
    ++TheRingtoneListen.generation;
    TheComposeWorker.playingActive = 0;
}

int RingtoneListenHeld() {
    return TheRingtoneListen.mobile || TheRingtoneListen.multiTrack || TheRingtoneListen.midi ? 1
                                                                                              : 0;
}

int PlayMfiFile(const std::string& path, int mfiType) {
    ReadLog log;
    const MFiData mfi(path, mfiType, log);
    // The log is shown whether or not the read succeeded; ListenMobileImage then checks the
    // length.
    log.ShowAll();
    return ListenMobileImage(mfi);
}

int PlayMfmFile(const std::string& path) {
    ReadLog log;
    const std::unique_ptr<MFMData> mfm = MFMData::ReadFile(path, log);
    log.ShowAll();
    // A failed read here gives no object at all, while MFiData always exists and only its length
    // tells whether it is empty.
    if (!mfm) {
        ShowNothingToPlay();
        return 0;
    }
    return ListenMobileImage(*mfm);
}

int PlayMultiMfiFile(const std::string& path, int mfiType) {
    ReadLog log;
    const MultiMFiData mfi(path, mfiType, log);
    log.ShowAll();
    if (mfi.Length() <= 0) {
        ShowNothingToPlay();
        return 0;
    }
    MakeRoom(TheRingtoneListen.multiTrack != nullptr, listen_code::kMobileDataWrong);
    TheRingtoneListen.multiTrack = std::make_unique<MultiMobileTrackData>();
    mfi.ToMultiMobileTrackData(*TheRingtoneListen.multiTrack);
    return StartModel(*TheRingtoneListen.multiTrack, MultiTrackListenEnded);
}

int ListenSmafData(const SmafData& smaf) {
    std::unique_ptr<MobileData> model = smaf.ToMobileData();
    // A conversion that gives nothing returns 0 before MakeRoom, so a held listen keeps playing.
    if (!model) return 0;
    MakeRoom(TheRingtoneListen.mobile != nullptr, listen_code::kMobileDataWrong);
    TheRingtoneListen.mobile = std::move(model);
    return StartModel(*TheRingtoneListen.mobile, MobileListenEnded);
}

int ListenSmafMa3Data(const SmafMa3Data& smaf) {
    std::unique_ptr<MultiMobileTrackData> model = smaf.ToMultiMobileTrackData();
    if (!model) return 0;
    MakeRoom(TheRingtoneListen.multiTrack != nullptr, listen_code::kMobileDataWrong);
    TheRingtoneListen.multiTrack = std::move(model);
    return StartModel(*TheRingtoneListen.multiTrack, MultiTrackListenEnded);
}

int PlaySmafFile(const std::string& path) {
    // An empty file only clears the dots; the convert-first line is not shown.
    if (GetFileLength(path) == 0) {
        ProgressDotsText.Clear();
        return 0;
    }
    SmafFileLoader loader(path);
    loader.Log().ShowAll();
    // The loader holds one of the two kinds; the plain SMAF data is tried before the MA-3 data.
    if (loader.Data()) return ListenSmafData(*loader.Data());
    if (loader.Ma3Data()) return ListenSmafMa3Data(*loader.Ma3Data());
    ShowErrorMessage(listen_code::kSmafFailed);
    return 0;
}

int PlaySmfFile(const std::string& path) {
    // The reading's capacity and its byte limit both come from WorkBufferSize.
    const int capacity = static_cast<int>(WorkBufferSize);
    SmfReadOptions options;
    options.capacity = capacity;
    options.maxBytes = WorkBufferSize;
    SmfReading reading = ReadSmfFile(path, options);
    // The result played is the program's own file.
    ForgetSongFindings(reading);
    // A false result ends here, before any held listen is stopped.
    if (!TellSmfReading(path, reading)) {
        ProgressDotsText.Clear();
        return 0;
    }
    const std::unique_ptr<MidiF1Data> tune = MidiF1Data::FromReading(reading, capacity);
    // A reading with no tracks returns 0 without a message and leaves the held listen alone.
    if (!tune || tune->TrackCount() == 0) return 0;
    const MidiF1Data& song = *tune;
    MakeRoom(TheRingtoneListen.midi != nullptr, listen_code::kMidiDataError);
    // Every track is merged into one MidiF0Data with the song's division, and play runs through
    // its copy.
    TheRingtoneListen.midi = std::make_unique<MidiF0Data>(note_mode::kLength, song.division);
    song.MergeTracksInto(*TheRingtoneListen.midi);
    // As in StartModel, the flag goes up before play starts and drops again if play did not start.
    TheComposeWorker.playingActive = 1;
    const int started = TheRingtoneListen.midi->PlayCopy(MidiListenEnded);
    if (started != 1) TheComposeWorker.playingActive = 0;
    return started == 1 ? 1 : 0;
}
