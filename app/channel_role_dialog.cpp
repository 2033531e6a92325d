/*
 * Shows the channel-role dialog and turns its answers into the tune structure's roles and a bar
 * range. OnInitDialog builds the controls once: each channel's combo comes from the tune
 * structure, and the start and end fields get a proposed bar window. OnControl routes the Play and
 * per-channel Listen buttons, and OnLeftUp routes the skinned OK to OnOk. The constructor sets the
 * shared g_openDialog pointer and the destructor clears it, so a play-end callback posted from the
 * play thread reaches only a dialog that is still alive. RunOver copies the chosen range out only
 * when the dialog ends with OK.
 */
#include "app/channel_role_dialog.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "app/number_box.h"
#include "compose/compose_control.h"
#include "compose/composer_state.h"
#include "compose/tune_structure.h"
#include "core/output_formats.h"
#include "core/shell_services.h"
#include "midi/f0_data.h"
#include "platform/message_sink.h"
#include "platform/ui/ui.h"

using namespace platform::ui;

namespace {

constexpr int kOkHolder = 3400;
// The pause after a preview is stopped and before the next sound starts. Pause waits through
// PumpWhile, whose condition never turns false, so only the time limit ends the wait.
constexpr int kListenPauseMs = 600;
// The pause taken once while the dialog is built, before the channel rows are added.
constexpr int kOpenPauseMs = 1000;

// The dialog open now; the play thread's end callbacks post to it, and a
// post that arrives after it closed finds none.
ZaChanelRole* g_openDialog = nullptr;

// Runs as the range play's end callback. It only posts, so the dialog is touched on the UI thread
// alone, and the posted check finds no dialog once the destructor has run.
int OnRangePlayEnd() {
    PostToUi([] {
        if (g_openDialog) g_openDialog->OnPlayEnded();
    });
    return 0;
}

// What the range box adds: the bars of the tune.
std::string RoleRangeDetail(int bars) {
    return "[Start and End must lie within bars 1 to " + std::to_string(bars) +
           ", and End may not come before Start]";
}

}  // namespace

// c / 8 picks the column, 300 px apart, and c % 8 the row, 35 px apart. For example, c = 9 gives x
// = 300 + 25 = 325 and y = 35 + 105 = 140.
Rect RoleLabelRect(int c) {
    return Rect::FromSize(c / 8 * 300 + 25, c % 8 * 35 + 105, 100, 30);
}
// A combo is laid out 130 x 90 with its list dropped; closed it is as high
// as its row's other controls, so the rows below stay visible.
Rect RoleComboRect(int c) {
    return Rect::FromSize(c / 8 * 300 + 135, c % 8 * 35 + 105, 130, 30);
}
// The listen button sits right of the combo in the same row, so channel c's three controls share
// one y.
Rect RoleListenRect(int c) {
    return Rect::FromSize(c / 8 * 300 + 270, c % 8 * 35 + 105, 50, 30);
}

ZaChanelRole::ZaChanelRole(MidiF0Data& song, TuneStructure& structure, int outputType,
                           Window* parent)
    : song_(song), structure_(structure), outputType_(outputType), parent_(parent) {
    // Registers this dialog as the target of the posted end callbacks.
    g_openDialog = this;
}

// The listen handler is cleared before the preview stops, and g_openDialog is cleared last, so a
// post that was queued earlier finds no dialog once this one is gone.
ZaChanelRole::~ZaChanelRole() {
    // Closing stops what plays: the range copy is released by its song, once.
    SetChannelListenEndHandler(nullptr);
    if (listening_ >= 0) StopChannelListen();
    StopRange();
    g_openDialog = nullptr;
}

int ZaChanelRole::DoModal() {
    OnInitDialog();
    // Centring comes after OnInitDialog because that call resizes the window to the large dialog
    // size.
    CentreOverOwner(GetWindow(), parent_);
    return RunModal(parent_);
}

// Assumes a control with this id exists; the pointer is dereferenced without a check.
Control& ZaChanelRole::Find(int id) {
    return *GetWindow().FindControl(id);
}

void ZaChanelRole::Pause(int milliseconds) {
    PumpWhile([] { return true; }, std::chrono::milliseconds(milliseconds));
}

void ZaChanelRole::OnInitDialog() {
    // built_ keeps a second call from adding the controls twice.
    if (built_) return;
    built_ = true;
    InitSkin(1);
    Window& w = GetWindow();
    w.SetTitle("Chanel Roles");
    // OK is the only caption button.
    const int captions[1] = {kRoleOkButton};
    SetCaptionButtons(1, captions);
    SetCaptionStyle(CaptionStyle::Shadow2);
    SetBackground(SkinImage(SkinId::LargeBackground), kLargeDialogWidth, kLargeDialogHeight);
    SetOkSkinButton(Button(kRoleOkButton), "OK", AddButtonHolder(kOkHolder));
    PlaceSkinButtons(1, &Button(0));

    w.AddControl(ControlKind::TextView, Rect::FromSize(250, 30, 100, 25), kRoleStartLabel)
        .SetText("Start");
    Control& start = w.AddControl(ControlKind::Edit, Rect::FromSize(350, 30, 50, 25), kRoleStartEdit);
    w.AddControl(ControlKind::UpDown, Rect::FromSize(400, 30, 20, 25), kRoleStartUpDown)
        .BindBuddy(&start);
    w.AddControl(ControlKind::TextView, Rect::FromSize(440, 30, 100, 25), kRoleEndLabel)
        .SetText("End");
    Control& end = w.AddControl(ControlKind::Edit, Rect::FromSize(540, 30, 50, 25), kRoleEndEdit);
    w.AddControl(ControlKind::UpDown, Rect::FromSize(590, 30, 20, 25), kRoleEndUpDown)
        .BindBuddy(&end);
    w.AddControl(ControlKind::TextView, Rect::FromSize(25, 70, 600, 30), kRolePrompt)
        .SetText("Please, specify the role of chanel!");
    w.AddControl(ControlKind::PushButton, kRolePlayRect, kRolePlayButton).SetText("Play");
    // No channel is previewed when the dialog opens.
    listening_ = -1;
    Pause(kOpenPauseMs);

    usedChannels_ = 0;
    for (int c = 0; c < kRoleChannels; ++c) {
        const auto i = static_cast<std::size_t>(c);
        w.AddControl(ControlKind::TextView, RoleLabelRect(c), kRoleChannelLabel + c)
            .SetText("Channel " + std::to_string(c + 1));
        Control& combo = w.AddControl(ControlKind::ComboBox, RoleComboRect(c), kRoleCombo + c);
        Control& listen =
            w.AddControl(ControlKind::PushButton, RoleListenRect(c), kRoleListenButton + c);
        listen.SetText("Listen");
        for (int e = 0; e < kRoleComboEntries; ++e)
            combo.AddItem(kRoleComboTexts[e], e);
        // A used channel is counted for the role check in OnOk. The drum channel always shows
        // entry 5, whatever role the structure holds. An unused channel shows entry 0, and its
        // combo and Listen button are disabled.
        if (structure_.used[i] != 0) {
            ++usedChannels_;
            combo.SetSelection(c == TuneStructure::kDrumChannel ? 5
                                                                : RoleToComboEntry(structure_.role[i]));
        } else {
            combo.SetSelection(0);
            combo.Enable(false);
            listen.Enable(false);
        }
    }
    // At least 1, so an empty structure still gets the range 1 to 1.
    const int bars = std::max(structure_.barCount, 1);
    Find(kRoleStartUpDown).SetRange(1, bars);
    Find(kRoleEndUpDown).SetRange(1, bars);
    // InitialBarWindow is given the ringtone flag, the ticks before the first note, the division
    // and the bar count, and returns the proposed start and end bars. Both the edits and their
    // up-down controls are set from it.
    const std::array<int, 2> window =
        InitialBarWindow(FormatOf(outputType_).family == FormatFamily::Ringtone,
                         song_.GetTicksBeforeFirstNote(), song_.division, bars);
    start.SetText(std::to_string(window[0]));
    end.SetText(std::to_string(window[1]));
    Find(kRoleStartUpDown).SetValue(window[0]);
    Find(kRoleEndUpDown).SetValue(window[1]);
    ResizeToClient(w, kLargeDialogWidth, kLargeDialogHeight);
    // A preview that ends by itself posts here, and OnListenEnded resets its button.
    SetChannelListenEndHandler([] {
        PostToUi([] {
            if (g_openDialog) g_openDialog->OnListenEnded();
        });
    });
    PaintSkin();
}

void ZaChanelRole::OnLeftUp(Window& window, Point) {
    if (!PressedControl()) return;
    OnSkinButtonUp();
    if (PressedIndex() == kRoleOkButton) OnOk(window);
}

void ZaChanelRole::OnControl(Window&, Control& control, ControlEvent event) {
    if (event != ControlEvent::Clicked) return;
    const int id = control.Id();
    if (id == kRolePlayButton) OnPlay();
    // A click on a listen button maps to its channel; for example, id 3305 is channel 5.
    if (id >= kRoleListenButton && id < kRoleListenButton + kRoleChannels)
        OnListen(id - kRoleListenButton);
}

void ZaChanelRole::StopListen() {
    if (listening_ < 0) return;
    Find(kRoleListenButton + listening_).SetText("Listen");
    StopChannelListen();
    listening_ = -1;
}

// Toggles previews. Pressing the channel now playing only stops it, because previous equals
// channel. Pressing another channel stops the old preview, pauses, then starts the new one. Only a
// start that returns 1 marks the channel and shows "STOP".
void ZaChanelRole::OnListen(int channel) {
    std::shared_ptr<ShellServices> shell = GetShellServices();
    shell->SetWaitCursor(true);
    const int previous = listening_;
    if (previous >= 0) {
        StopListen();
        Pause(kListenPauseMs);
    }
    if (previous != channel && StartChannelListen(channel, song_) == 1) {
        listening_ = channel;
        Find(kRoleListenButton + channel).SetText("STOP");
    }
    shell->SetWaitCursor(false);
}

void ZaChanelRole::OnListenEnded() {
    // The preview may already have been stopped by hand, so a late end is ignored.
    if (listening_ < 0) return;
    Find(kRoleListenButton + listening_).SetText("Listen");
    listening_ = -1;
}

void ZaChanelRole::StopRange() {
    if (!playing_) return;
    playing_ = false;
    // Stops only while the song still holds a play copy.
    if (song_.PlayCopyData()) song_.StopPlay();
}

// Toggles the bar-range play. The caption changes to "Stop" before the start and goes back to
// "Play" if PlayRange does not return 1. A running preview is stopped first.
void ZaChanelRole::OnPlay() {
    Control& play = Find(kRolePlayButton);
    if (playing_) {
        play.SetText("Play");
        StopRange();
        return;
    }
    play.SetText("Stop");
    if (listening_ >= 0) {
        StopListen();
        Pause(kListenPauseMs);
    }
    // An empty field reads as bar 1 here. The play runs from the tick of r.startBar to that of
    // r.startBar + r.barCount.
    const MaterialRange r = RangeFromFields(Find(kRoleStartEdit).NumberOr(1),
                                            Find(kRoleEndEdit).NumberOr(1), structure_.barCount);
    const long long from = song_.MeasureToTicks(r.startBar);
    const long long to = song_.MeasureToTicks(r.startBar + r.barCount);
    playing_ = song_.PlayRange(OnRangePlayEnd, static_cast<int>(from), static_cast<int>(to)) == 1;
    if (!playing_) play.SetText("Play");
}

void ZaChanelRole::OnPlayEnded() {
    // The copy stays with the song until the next play or the close.
    playing_ = false;
    Find(kRolePlayButton).SetText("Play");
}

void ZaChanelRole::OnOk(Window& window) {
    // The roles are written into the structure before they are checked, so a refused choice still
    // leaves them there.
    std::array<int, kRoleChannels> roles{};
    for (int c = 0; c < kRoleChannels; ++c) {
        roles[static_cast<std::size_t>(c)] = ComboEntryToRole(Find(kRoleCombo + c).Selection());
        structure_.role[static_cast<std::size_t>(c)] = roles[static_cast<std::size_t>(c)];
    }
    if (const ErrorCode code = CheckChannelRoleChoice(roles, usedChannels_)) {
        ShowErrorMessage(code);
        return;
    }
    // A field that holds no number reads as 0, which no range holds.
    const int start = Find(kRoleStartEdit).NumberOr(0);
    const int end = Find(kRoleEndEdit).NumberOr(0);
    const int bars = std::max(structure_.barCount, 1);
    // For example, with 12 bars, start 3 and end 2 are refused, start 1 and end 12 pass, and an
    // empty field, read as 0, is refused.
    if (start < 1 || end < start || end > bars) {
        ShowErrorMessage(kRoleRangeError, RoleRangeDetail(bars));
        return;
    }
    // Only the preview is stopped here; a range play is stopped by the destructor.
    StopListen();
    range_ = RangeFromFields(start, end, structure_.barCount);
    window.EndModal(platform::kIdOk);
}

int AppChannelRoleDialog::Run(MidiF0Data& song, TuneStructure& structure, MaterialRange& range) {
    return RunOver(nullptr, song, structure, range, kGmSmfType);
}

int AppChannelRoleDialog::RunOver(platform::ui::Window* owner, MidiF0Data& song,
                                  TuneStructure& structure, MaterialRange& range, int outputType) {
    ZaChanelRole dialog(song, structure, outputType, owner);
    // On any answer but OK, range is left as the caller passed it, and 0 is returned.
    if (dialog.DoModal() != platform::kIdOk) return 0;
    range = dialog.Range();
    return 1;
}
