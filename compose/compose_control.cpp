#include "compose/compose_control.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "compose/compose_tune.h"
#include "compose/composer_state.h"
#include "compose/composition.h"
#include "compose/knowledge_base.h"
#include "core/conversion_services.h"
#include "core/output_formats.h"
#include "core/random_source.h"
#include "core/reporters.h"
#include "core/service_slot.h"
#include "platform/quit_signals.h"
#include "core/settings.h"
#include "core/shell_services.h"
#include "midi/f0_data.h"
#include "platform/clock.h"
#include "play/music_player.h"
#include "style/key_setup.h"
#include "style/random_style.h"
#include "style/style_table.h"

ComposeWorker TheComposeWorker;

namespace {

using namespace std::chrono_literals;

// The play of a composed tune tests for a stop this often, so that sound
// ends well within 100 ms of the request.
constexpr auto kPlayPollStep = 10ms;
constexpr auto kPollStep = 100ms;
// A stopped play waits this many poll steps for its chain to end.
constexpr int kStopPollSteps = 10;
// Progress dots collected during the second-press wait are emptied past this.
constexpr std::size_t kProgressDotLimit = 20;
// Draws of ChooseTuneStyle before it gives up. With one entry of 216 selected
// the chance of reaching it is below 1 in 10^600.
constexpr long kMaxStyleDraws = 1'000'000;

void Pause(int milliseconds) {
    GetShellServices()->Pause(milliseconds);
}

// A stop of the run or a quit asked for: the worker's waits end at once,
// so a quit during a play ends the program without waiting them out.
bool StopOrQuitAsked() {
    return ComposeStopRequest.load() != 0 || platform::QuitRequested();
}

// The worker's pauses after a play and between tunes.
void WorkerPause(int milliseconds) {
    GetShellServices()->PauseUntil(milliseconds, StopOrQuitAsked);
}

std::atomic_ref<std::int32_t> TuneNumberRef() {
    return std::atomic_ref<std::int32_t>(AppSettings.TuneNumber);
}

int SettingsValue(std::int32_t& field) {
    return std::atomic_ref<std::int32_t>(field).load();
}

const std::int32_t* SelectionOfMode(int mode) {
    if (mode == kPanelModeCompose) return ComposeStyleSelection;
    if (mode == kPanelModeConvert) return ConvertStyleSelection;
    return nullptr;
}

bool IsSelected(const std::int32_t* table, int index) {
    return std::atomic_ref<const std::int32_t>(table[index]).load() == 1;
}

int CountSelected(const std::int32_t* table) {
    int n = 0;
    for (int i = 0; i < kStyleSelectionCount; ++i)
        n += IsSelected(table, i);
    return n;
}

// Selected entries that hold a style: an empty slot is never composed.
int CountComposable(const std::int32_t* table) {
    int n = 0;
    for (int i = 0; i < kStyleSelectionCount; ++i)
        n += IsSelected(table, i) && !StyleEntryIsBlank(i / kStyleSlots, i % kStyleSlots);
    return n;
}

// Seeds the engine for one tune: afresh one tune in ten, else with a seed
// drawn from the running engine, so the seed the header names is the one
// the tune's draws start from. A seed used before in this run would make
// its tune (and every one after it) again, so it is drawn anew.
void SeedTune(std::unordered_set<std::int32_t>& used) {
    if (RandomInRange(1, 10) == 1) {
        SeedRandom();
    } else {
        SeedRandomWith(RandomInRange(0, std::numeric_limits<std::int32_t>::max()));
    }
    for (int redraws = 0; used.count(RandomSeedValue()) != 0 && redraws < 16; ++redraws)
        SeedRandom();
    used.insert(RandomSeedValue());
}

// Ends a run: every flag of the run cleared and the windows repainted.
void FinishRun() {
    TheComposeWorker.tuneInProgress = 0;
    ComposeStopRequest = 0;
    StopPending = 0;
    // Counted first: whoever sees the flag down also sees the run counted.
    TheComposeWorker.CountRunEnded();
    TheComposeWorker.composingActive = 0;
    GetShellServices()->BroadcastPaint();
}

bool StopWanted() {
    return TheComposeWorker.composingActive.load() != 1 || ComposeStopRequest.load() != 0 ||
           platform::QuitRequested();
}

// Pauses up to the given time while the run goes on: a run that ends by
// itself or is stopped meanwhile ends the pause, so the panel hears the next
// click.
void PauseWhileComposing(int milliseconds) {
    constexpr int kStep = 100;
    TheComposeWorker.SetStartWaiting(true);
    for (int left = milliseconds; left > 0 && TheComposeWorker.composingActive.load() == 1;
         left -= kStep)
        Pause(std::min(left, kStep));
    TheComposeWorker.SetStartWaiting(false);
}

}  // namespace

// ---- The worker's state ----

std::shared_ptr<ComposeSteps> ComposeWorker::SetSteps(std::shared_ptr<ComposeSteps> steps) {
    return steps_.Set(std::move(steps));
}

std::shared_ptr<ComposeSteps> ComposeWorker::Steps() {
    return steps_.Get();
}

bool ComposeWorker::IsPreviousPick(int category, int slot) const {
    return slot == previousSlot_.load() && category == previousCategory_.load();
}

void ComposeWorker::RememberPick(int category, int slot) {
    previousCategory_ = category;
    previousSlot_ = slot;
}

void ComposeWorker::AttachPlayer(MidiPlayer* player) {
    std::lock_guard<std::mutex> lock(playerMutex_);
    player_ = player;
}

void ComposeWorker::SilencePlayer(bool detach) {
    std::lock_guard<std::mutex> lock(playerMutex_);
    // The play ends now: the chain cut and every channel silenced.
    if (player_ && TheMusicPlayer.state.playing.load() != 0) {
        TheMusicPlayer.state.stopRequest = 1;
        player_->Kill();
        player_->AllNotesOff();
    }
    if (detach) player_ = nullptr;
}

void ComposeWorker::CountRunEnded() {
    ++runsEnded_;
}

unsigned ComposeWorker::RunsEnded() const {
    return runsEnded_.load();
}

void ComposeWorker::SetStartWaiting(bool waiting) {
    startWaiting_ = waiting;
}

bool ComposeWorker::StartWaiting() const {
    return startWaiting_.load();
}

// ---- Steps ----

int ComposeSteps::ComposeTune(Composition& composition, std::uint8_t* buffer, std::size_t* length) {
    return ComposeOneTune(composition, buffer, length);
}

MemoryBlock ComposeSteps::AllocWorkBuffer() {
    return AllocZeroed(WorkBufferSize);
}

std::shared_ptr<ComposeSteps> SetComposeSteps(std::shared_ptr<ComposeSteps> steps) {
    return TheComposeWorker.SetSteps(std::move(steps));
}

std::shared_ptr<ComposeSteps> GetComposeSteps() {
    return TheComposeWorker.Steps();
}

// ---- Panel actions ----

void ClearComposingFlag() {
    TheComposeWorker.composingActive = 0;
}

void OnPlayCompose(int seconds) {
    std::shared_ptr<ShellServices> shell = GetShellServices();
    if (seconds <= 2) {
        // A second press within two seconds of the first lands here; the
        // wait gives the worker time to see the first.
        shell->SetWaitCursor(true);
        ComposeProgressText.Clear();
        for (int i = 0; i < 10; ++i) {
            Pause(100);
            if (ComposeProgressText.Length() > kProgressDotLimit) ComposeProgressText.Clear();
        }
        shell->SetWaitCursor(false);
    }
    const int mode = PanelMode.load();
    if (mode == kPanelModeConvert) {
        // The conversion code of the panel reads the flag.
        int expected = 0;
        if (TheComposeWorker.composingActive.compare_exchange_strong(expected, 1)) return;
        if (TheComposeWorker.tuneInProgress.load() == 1 ||
            TheComposeWorker.playingActive.load() == 1) {
            RequestStop();
            return;
        }
        shell->SetWaitCursor(true);
        ClearComposingFlag();
        Pause(500);
        shell->SetWaitCursor(false);
    } else {
        ToggleComposing();
    }
    if (TheComposeWorker.composingActive.load() != 1) {
        ResultText.Clear();
        if (PanelMode.load() == kPanelModeCompose) {
            StatusText.Set("To play the file again, switch to edit mode!");
        } else {
            StatusText.Clear();
        }
    }
}

void ToggleComposing() {
    std::shared_ptr<ShellServices> shell = GetShellServices();
    ComposeStopRequest = 0;
    shell->SetWaitCursor(true);
    if (TheComposeWorker.composingActive.load() != 0) {
        // The tune in hand is the one Play in edit mode plays again.
        LastOutputPath.Set(FolderSetting(FolderKind::Output) + OutputFileName.Get());
        if (TheComposeWorker.tuneInProgress.load() == 1 ||
            TheComposeWorker.playingActive.load() == 1) {
            RequestStop();
        } else {
            ClearComposingFlag();
            TheComposeWorker.tuneCount = 0;
            TheMusicPlayer.state.WakeWaiters();
            Pause(1100);
            Pause(1000);
        }
    } else if (StartComposeRun(100, false)) {
        shell->RedrawPanel();
        PauseWhileComposing(2000);
    }
    shell->SetWaitCursor(false);
}

bool StopRunWhileStarting() {
    if (!TheComposeWorker.StartWaiting()) return false;
    StopComposeRun(false);
    return true;
}

// ---- Starting and stopping ----

ComposeController::~ComposeController() {
    Stop(true);
}

bool ComposeController::Start(int count, bool resetTuneNumber) {
    // After a quit was asked for, a press still on its way starts nothing.
    if (TheComposeWorker.composingActive.load() != 0 || platform::QuitRequested()) return false;
    const int outputType = SettingsValue(AppSettings.ComposeOutputType);
    // Recorded for the panel's Play, which plays the run's results by it.
    OutputType = outputType;
    if (!FormatOf(outputType).composable) {
        ShowErrorMessage(kCantAutoComposeMail);
        return false;
    }
    if (CountSelectedStyles() == 0) {
        ShowErrorMessage(kNoStylesSelected);
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A worker told to stop may still be on its way out, and it clears the
    // flag as it ends: it is joined before the flag is raised for the next.
    if (worker_.joinable() && TheComposeWorker.composingActive.load() == 0) worker_.join();
    int expected = 0;
    if (!TheComposeWorker.composingActive.compare_exchange_strong(expected, 1)) return false;
    if (worker_.joinable()) {
        // It ended between the test and the raise; its end cleared the flag.
        worker_.join();
        TheComposeWorker.composingActive = 1;
    }
    ComposeStopRequest = 0;
    StopPending = 0;
    TheComposeWorker.tuneCount = count;
    if (resetTuneNumber) TuneNumberRef().store(0);
    // The run composes for the type chosen now, whatever is chosen later;
    // the previous worker has been joined, so nobody reads it meanwhile.
    TheComposition.composer.outputType = outputType;
    // A faulty knowledge-base file is told once in each run.
    ForgetKnowledgeFileReports();
    finished_ = false;
    worker_ = std::thread([this] {
        ComposeThread(TheComposition);
        finished_ = true;
    });
    return true;
}

void ComposeController::Stop(bool wait) {
    ClearComposingFlag();
    TheComposeWorker.tuneCount = 0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!worker_.joinable()) return;
    if (finished_.load()) {
        if (wait) worker_.join();
        return;
    }
    // Also ends a tune in the middle and a play in hand.
    ComposeStopRequest = 1;
    TheComposeWorker.SilencePlayer(false);
    TheMusicPlayer.state.WakeWaiters();
    WakePauses();
    if (wait && worker_.get_id() != std::this_thread::get_id()) {
        worker_.join();
        // A request set as the worker was finishing must not outlive it.
        ComposeStopRequest = 0;
        StopPending = 0;
    }
}

bool ComposeController::Busy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return worker_.joinable() && !finished_.load();
}

bool ComposeController::Running() {
    std::lock_guard<std::mutex> lock(mutex_);
    return worker_.joinable();
}

ComposeController& TheComposeController() {
    static ComposeController controller;
    return controller;
}

bool StartComposeRun(int count, bool resetTuneNumber) {
    return TheComposeController().Start(count, resetTuneNumber);
}

void StopComposeRun(bool wait) {
    TheComposeController().Stop(wait);
}

bool ComposeWorkerRunning() {
    return TheComposeController().Running();
}

bool ComposeWorkerBusy() {
    return TheComposeController().Busy();
}

unsigned ComposeRunsEnded() {
    return TheComposeWorker.RunsEnded();
}

// ---- The worker ----

int ComposeThread(Composition& composition) {
    // Every draw of the run, from the style choice and the seeds to the tunes
    // themselves, comes from the composition's own source.
    ScopedRandomSource draws(composition.random);
    std::shared_ptr<ComposeSteps> steps = GetComposeSteps();
    std::shared_ptr<ShellServices> shell = GetShellServices();
    MemoryBlock buffer = steps->AllocWorkBuffer();
    if (!buffer || buffer.capacity() < WorkBufferSize) {
        ShowErrorMessage(kComposeMemoryError);
        FinishRun();
        return 1;
    }
    SeedRandom();
    std::unordered_set<std::int32_t> seedsUsed;
    for (int done = 0; done < TheComposeWorker.tuneCount.load();) {
        SavedStyleTuneNumber = -1;
        const int picked = ChooseTuneStyle(composition);
        if (picked != kStylePicked) {
            if (picked == kNoStyleSelected) ShowErrorMessage(kNoStylesSelected);
            break;
        }
        AdjustStyleMix(composition.style);
        if (PanelMode.load() == kPanelModeConvert) {
            {
                std::lock_guard lock(StyleRecordMutex());
                composition.style.chordGenerationMethod = 8;
                composition.style.transpose = 0;
                composition.style.melody[1].voicing = 0;
            }
            if (!steps->PickConversionInput(composition)) break;
        }
        const int number = TuneNumberRef().load();
        char title[5] = {'[', static_cast<char>('0' + number / 10 % 10),
                         static_cast<char>('0' + number % 10), ']', '\0'};
        SetOutputFileNumber(number);
        shell->SetMainWindowTitle(title);
        SeedTune(seedsUsed);

        TheComposeWorker.tuneInProgress = 1;
        std::size_t length = 0;
        const int ok = steps->ComposeTune(composition, buffer.data(), &length);
        const int mode = PanelMode.load();
        // Only a saved tune takes its number: a tune that failed or was
        // stopped left no file, so the next tune is written under its number.
        if (mode == kPanelModeCompose && ok == 1) TuneNumberRef().store((number + 1) % 100);
        TheComposeWorker.tuneInProgress = 0;
        ++done;
        if (!ok) break;

        // With automatic play off the next tune follows at once.
        bool pause = true;
        if (mode == kPanelModeCompose) {
            ShowSavedTuneStatus();
            if (PanelMode.load() == kPanelModeCompose) {
                if (SettingsValue(AppSettings.DontPlay) == 1) {
                    pause = false;
                } else {
                    PlayComposedTune(buffer.data(), length);
                }
            }
        }
        if (pause) {
            WorkerPause(500);
            DisablePowerSaving();
        }
        if (TheComposeWorker.composingActive.load() == 0 || PanelMode.load() == kPanelModeEdit)
            break;
    }
    FinishRun();
    FreeBlock(buffer);
    return 1;
}

int ChooseTuneStyle(Composition& composition) {
    const int mode = PanelMode.load();
    const std::int32_t* table = SelectionOfMode(mode);
    if (!table) return kNoStyleInMode;
    if (CountComposable(table) == 0) return kNoStyleSelected;
    int slot = 0;
    int category = 0;
    for (long draws = 0;; ++draws) {
        // The table and the mode may change on the UI thread while drawing.
        if (draws == kMaxStyleDraws || CountSelected(table) == 0) return kNoStyleSelected;
        if (PanelMode.load() != mode) return kNoStyleInMode;
        slot = RandomInRange(0, kStyleSlots - 1);
        category = RandomInRange(0, kStyleCategories - 1);
        const int r = RandomInRange(1, 3);
        if (r != 1 && TheComposeWorker.IsPreviousPick(category, slot)) continue;
        if (IsSelected(table, category * kStyleSlots + slot) && !StyleEntryIsBlank(category, slot))
            break;
    }
    ChosenStyleSlot = slot + 1;
    auto entry = std::make_unique<MusicStyle>();
    GetStyleEntry(category, slot, *entry);
    // The panel shows the style's name while its tune is composed.
    NameUntitledStyle(*entry, category, slot);
    MusicStyle& style = composition.style;
    {
        std::lock_guard lock(StyleRecordMutex());
        style = *entry;
        SetupKeyOf(style, style.key != 1);
    }
    if (mode == kPanelModeCompose && entry->randomGeneratorCode != 0) {
        GenerateRandomStyle(category, slot, style);
        std::lock_guard lock(StyleRecordMutex());
        SetupKeyOf(style, style.key != 1);
    }
    TheComposeWorker.RememberPick(category, slot);
    return kStylePicked;
}

void ResetPreviousStylePick() {
    TheComposeWorker.RememberPick(-1, -1);
}

void PlayComposedTune(const std::uint8_t* image, std::size_t length) {
    if (!image || length == 0 || length > static_cast<std::size_t>(kMusicDataCapacity)) return;
    auto song = std::make_unique<MidiF0Data>(image, static_cast<int>(length));
    if (song->noteMode != note_mode::kLength || !song->ConvertToNoteOnOff()) return;
    std::shared_ptr<platform::Clock> clock = platform::GetClock();
    {
        // Declared after the song, so the player goes first.
        MidiPlayer player(TheMusicPlayer.state, song.get(), TheComposeWorker.midiOutDeviceId.load());
        TheComposeWorker.AttachPlayer(&player);
        while (TheMusicPlayer.state.playing.load() != 0 && !StopWanted())
            TheMusicPlayer.state.WaitForEnd(clock->Now() + kPlayPollStep);
        {
            // The chain may sleep up to a long note ahead: it is cut and
            // every channel silenced now rather than at its next event.
            TheComposeWorker.SilencePlayer(true);
        }
        for (int i = 0; i < kStopPollSteps && TheMusicPlayer.state.playing.load() != 0; ++i)
            TheMusicPlayer.state.WaitForEnd(clock->Now() + kPollStep);
        WorkerPause(1000);
    }
    song.reset();
}

// ---- Listen preview ----

namespace {

// The preview of one channel: the song it plays and who is told of its end.
class ChannelListen {
public:
    void SetEndHandler(std::function<void()> handler) {
        std::lock_guard<std::mutex> lock(handlerMutex_);
        endHandler_ = std::move(handler);
    }

    int Start(int channel, const MidiF0Data& song) {
        std::lock_guard<std::mutex> lock(songMutex_);
        if (song_) {
            if (playing_.load() != 0) ShowErrorMessage(kListenMidiDataError);
            ReleaseSong();
        }
        // Set after the old preview is released, whose end may clear it.
        TheComposeWorker.playingActive = 1;
        auto copy = std::make_unique<MidiF0Data>(song);
        for (int ch = 0; ch < 16; ++ch)
            if (ch != channel) copy->DeleteChannelEvents(ch);
        copy->RemoveLeadingEmptyMeasures();
        song_ = std::move(copy);
        playing_ = 1;
        const int started = song_->PlayCopy(OnChannelListenEnd);
        if (!started) {
            playing_ = 0;
            TheComposeWorker.playingActive = 0;
        }
        return started;
    }

    void Stop() {
        std::lock_guard<std::mutex> lock(songMutex_);
        ReleaseSong();
        TheComposeWorker.playingActive = 0;
    }

    int OnEnd() {
        // On the play thread: nothing is released here, the owner does that.
        if (playing_.exchange(0) == 0) return 0;
        TheComposeWorker.playingActive = 0;
        std::function<void()> handler;
        {
            std::lock_guard<std::mutex> lock(handlerMutex_);
            handler = endHandler_;
        }
        if (handler) handler();
        return 0;
    }

    const MidiF0Data* Song() {
        std::lock_guard<std::mutex> lock(songMutex_);
        return song_.get();
    }

private:
    // Releases the held preview; under the lock. Deleting the song stops its
    // play copy first (silenced) and deletes the copy only once play has
    // ended.
    void ReleaseSong() {
        playing_ = 0;
        song_.reset();
    }

    // Held by the UI thread's start and stop; never by the end callback,
    // which runs on the play thread that a stop waits for.
    std::mutex songMutex_;
    std::unique_ptr<MidiF0Data> song_;
    std::mutex handlerMutex_;
    std::function<void()> endHandler_;
    // 1 while the preview's play has not ended by itself.
    std::atomic<int> playing_{0};
};

ChannelListen TheChannelListen;

}  // namespace

void SetChannelListenEndHandler(std::function<void()> handler) {
    TheChannelListen.SetEndHandler(std::move(handler));
}

int StartChannelListen(int channel, const MidiF0Data& song) {
    return TheChannelListen.Start(channel, song);
}

void StopChannelListen() {
    TheChannelListen.Stop();
}

int OnChannelListenEnd() {
    return TheChannelListen.OnEnd();
}

const MidiF0Data* ChannelListenSong() {
    return TheChannelListen.Song();
}
