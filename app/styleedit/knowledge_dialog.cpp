/*
 * Edits two knowledge files of the working style, one of chord transitions and one of chord
 * patterns. Each side has a file button, Add and Delete buttons and a list. OnInitDialog opens
 * both files into editor_ from a copy of WorkingStyle and fills the lists; adding, deleting and
 * choosing a file change editor_, and the lists then follow it. On OK, SaveFiles prepares both
 * files, asks before writing any side whose check found faults, and writes the rest. The dialog
 * closes only when SaveFiles returns true.
 */
#include "app/styleedit/knowledge_dialog.h"

#include <cstring>
#include <mutex>

#include "app/number_box.h"
#include "app/styleedit/knowledge_entry_dialogs.h"
#include "core/reporters.h"
#include "core/settings.h"
#include "core/shell_services.h"
#include "platform/file_chooser.h"
#include "platform/paths.h"
#include "platform/ui/ui.h"
#include "style/style_table.h"

using namespace platform::ui;

namespace {

constexpr char kKnowledgeFilter[] = "knowledge files|*.db*|";

// Places of one side's controls; the pattern side lies 150 px lower. The
// button row ends where the list below it ends, inside the skin's frame.
constexpr int kSideOffset = 150;
// Example: the pattern side, at offset 150, has its file button at y 220..250 and its list at y
// 260..360.
Rect FileButtonPlace(int offset) {
    return Rect::FromSize(10, 70 + offset, 440, 30);
}
Rect AddPlace(int offset) {
    return Rect::FromSize(460, 70 + offset, 80, 30);
}
Rect DeletePlace(int offset) {
    return Rect::FromSize(550, 70 + offset, 80, 30);
}
Rect ListPlace(int offset) {
    return Rect::FromSize(10, 110 + offset, 620, 100);
}

// The file-open dialog of both buttons; a failure of the dialog itself is
// reported with its extended code. Empty when nothing was chosen.
std::string AskKnowledgeFile() {
    platform::FileChooserRequest request;
    request.defaultExtension = "db";
    request.filter = kKnowledgeFilter;
    const platform::FileChooserAnswer answer = platform::GetFileChooser()->ChooseFile(request);
    if (!answer.chosen) {
        if (answer.errorCode != 0) ReportCommonDialogError(static_cast<std::uint32_t>(answer.errorCode));
        return {};
    }
    return answer.path;
}

// Item values are the entry indices 0, 1, 2 and so on. The selection is cleared, so Delete needs a
// fresh pick after every refill.
void FillList(Control& list, const std::vector<std::string>& lines) {
    list.ClearItems();
    int value = 0;
    for (const std::string& line : lines) list.AddItem(line, value++, kKnowledgeListText);
    list.SetSelection(-1);
}

}  // namespace

// Puts the path, the fault's description and the question on three lines, for an OK/Cancel box.
std::string KnowledgeLeaveQuestion(const std::string& path, const KnowledgeFault& fault) {
    return path + "\n" + DescribeKnowledgeFault(fault) +
           "\nThe chord generator may stall on this file. Leave without saving it?";
}

ZaKnowledge::ZaKnowledge(Window* parent) : parent_(parent) {}

int ZaKnowledge::DoModal() {
    OnInitDialog();
    CentreOverOwner(GetWindow(), parent_);
    return RunModal(parent_);
}

// The built_ guard stops a second call from adding the controls again.
void ZaKnowledge::OnInitDialog() {
    if (built_) return;
    built_ = true;
    InitSkin(kKnowledgeRegionCount);
    Window& window = GetWindow();
    window.SetTitle("Knowledge Base");
    SetBackground(SkinImage(SkinId::LargeBackground), kLargeDialogWidth, kLargeDialogHeight);
    SetOkSkinButton(Button(kKnowledgeOk), "OK", AddButtonHolder());
    const int captions[kKnowledgeRegionCount] = {kKnowledgeOk};
    SetCaptionButtons(kKnowledgeRegionCount, captions);
    SetCaptionStyle(CaptionStyle::Shadow2);
    largeFont_ = AppSettings.LargeFont == 1;
    PlaceSkinButtons(kKnowledgeRegionCount, &Button(0));
    Control** files[2] = {&transitionFile_, &patternFile_};
    Control** lists[2] = {&transitionList_, &patternList_};
    const int firstIds[2] = {kKnowledgeTransitionFile, kKnowledgePatternFile};
    for (int side = 0; side < 2; ++side) {
        const int offset = side * kSideOffset;
        const int id = firstIds[side];
        *files[side] = &window.AddControl(ControlKind::PushButton, FileButtonPlace(offset), id);
        // Add and Delete take id + 1 and id + 2, and the list takes id + 3. OnControl matches the
        // named Add and Delete ids, so those constants must keep that sequence.
        window.AddControl(ControlKind::PushButton, AddPlace(offset), id + 1).SetText("Add");
        window.AddControl(ControlKind::PushButton, DeletePlace(offset), id + 2).SetText("Delete");
        *lists[side] = &window.AddControl(ControlKind::ListBox, ListPlace(offset), id + 3);
        (*lists[side])->SetFillColour(kKnowledgeListFace);
    }
    MusicStyle style;
    GetWorkingStyle(style);
    // Every error from opening the files is shown, and building continues.
    for (ErrorCode code : OpenKnowledgeFiles(editor_, style)) ShowErrorMessage(code);
    FillLists();
    PaintSkin();
}

void ZaKnowledge::FillLists() {
    std::vector<std::string> lines;
    for (const Transition& entry : editor_.transitions) lines.push_back(TransitionListLine(entry));
    FillList(*transitionList_, lines);
    lines.clear();
    for (const ChordPattern& pattern : editor_.patterns) lines.push_back(PatternListLine(pattern));
    FillList(*patternList_, lines);
    // The file buttons show each side's path as their text.
    transitionFile_->SetText(editor_.transitionSide.path);
    patternFile_->SetText(editor_.patternSide.path);
}

void ZaKnowledge::OnControl(Window&, Control& control, ControlEvent event) {
    if (event != ControlEvent::Clicked) return;
    switch (control.Id()) {
        case kKnowledgeTransitionFile: ChooseFile(false); break;
        case kKnowledgeTransitionAdd: AddEntry(false); break;
        case kKnowledgeTransitionDelete: DeleteEntry(false); break;
        case kKnowledgePatternFile: ChooseFile(true); break;
        case kKnowledgePatternAdd: AddEntry(true); break;
        case kKnowledgePatternDelete: DeleteEntry(true); break;
        default: break;
    }
}

// Nothing happens when no file was chosen. On success, only the chosen side's name field, all
// kKnowledgeBaseNameSize bytes, is copied into WorkingStyle under the lock, from the local copy
// passed to the call.
void ZaKnowledge::ChooseFile(bool patterns) {
    const std::string path = AskKnowledgeFile();
    if (path.empty()) return;
    MusicStyle style;
    GetWorkingStyle(style);
    const ErrorCode code = patterns ? ChoosePatternFile(editor_, path, style)
                                    : ChooseTransitionFile(editor_, path, style);
    if (code) {
        ShowErrorMessage(code);
        return;
    }
    {
        std::lock_guard lock(StyleRecordMutex());
        char* to = patterns ? WorkingStyle.resolutionKnowledgeBase : WorkingStyle.knowledgeBase;
        const char* from = patterns ? style.resolutionKnowledgeBase : style.knowledgeBase;
        std::memcpy(to, from, kKnowledgeBaseNameSize);
    }
    FillLists();
}

void ZaKnowledge::AddEntry(bool patterns) {
    if (patterns) {
        // Only the new line is appended; its value, the last entry's index, matches FillList's
        // numbering.
        if (!AddPattern(editor_, RunResolutionPattern(&GetWindow()))) return;
        patternList_->AddItem(PatternListLine(editor_.patterns.back()),
                              static_cast<int>(editor_.patterns.size()) - 1, kKnowledgeListText);
        return;
    }
    std::string pair;
    // A transition is added only when the addition dialog returns true and AddTransition accepts
    // its pair.
    if (!RunChordAddition(&GetWindow(), pair) || !AddTransition(editor_, pair)) return;
    transitionList_->AddItem(TransitionListLine(editor_.transitions.back()),
                             static_cast<int>(editor_.transitions.size()) - 1, kKnowledgeListText);
}

void ZaKnowledge::DeleteEntry(bool patterns) {
    Control& list = patterns ? *patternList_ : *transitionList_;
    const int index = list.Selection();
    // With nothing selected, Delete does nothing. Otherwise the lists are refilled, so entries
    // after the deleted one are renumbered.
    if (index < 0) return;
    if (patterns) DeletePattern(editor_, index);
    else DeleteTransition(editor_, index);
    FillLists();
}

bool ZaKnowledge::SaveFiles() {
    MusicStyle style;
    GetWorkingStyle(style);
    const KnowledgeCheckContext context = KnowledgeContextFor(style);
    struct Pending {
        const KnowledgeSide& side;
        KnowledgeSave save;
        ErrorCode failure;
        bool write;
    };
    Pending pending[2] = {
        {editor_.transitionSide, PrepareTransitionSave(editor_, context), kKnowledgeTransitionSave,
         ShouldWrite(editor_.transitionSide)},
        {editor_.patternSide, PreparePatternSave(editor_, context), kKnowledgePatternSave,
         ShouldWrite(editor_.patternSide)},
    };
    for (Pending& p : pending) {
        // Sides that won't be written, or whose check found no faults, need no question; only the
        // first fault is shown.
        if (!p.write || p.save.faults.empty()) continue;
        if (ShowOkCancelBox(KnowledgeLeaveQuestion(p.side.path, p.save.faults.front())) != IDOK)
            return false;
        // Choosing to leave skips writing this side but keeps the other.
        p.write = false;
    }
    for (const Pending& p : pending) {
        if (!p.write) continue;
        int error = 0;
        // A write failure is shown, but the method still returns true, so the dialog closes.
        if (ErrorCode code = WriteKnowledgeBytes(p.side.path, p.save.bytes, p.failure, &error))
            ShowErrorMessage(code, platform::FileErrorText(p.side.path, error));
    }
    return true;
}

void ZaKnowledge::OnOk(Window& window) {
    if (SaveFiles()) window.EndModal(platform::kIdOk);
}

void ZaKnowledge::OnLeftUp(Window& window, Point) {
    // The index is read before OnSkinButtonUp runs; only the OK region acts on it.
    const int pressed = PressedControl() ? PressedIndex() : -1;
    OnSkinButtonUp();
    if (pressed == kKnowledgeOk) OnOk(window);
}

void ZaKnowledge::OnPaint(Window&, Canvas& canvas) {
    if (!PressedControl()) PaintSkin();
    DrawCaptions(canvas);
}

// The dialog's return code is not passed on.
void RunKnowledgeEditor(Window* parent) {
    ZaKnowledge dialog(parent);
    dialog.DoModal();
}
