/*
 * Whole-style editor commands that work on copies of WorkingStyle. Copy, paste and mix pass a
 * MusicStyle through StyleClipboard, and every touch of the clipboard, and every naming of
 * WorkingStyle's fields, holds StyleRecordMutex. Extraction asks for a MIDI file through the
 * platform chooser and names the result only when ExtractStyleFromMidi returns 1. The chooser's
 * last folder and file live in a function-local static until ResetMidiChoice clears them. Saving
 * and loading also go through the chooser and pause after the file step.
 */
#include "styleedit/style_operations.h"

#include <algorithm>

#include "core/reporters.h"
#include "core/settings.h"
#include "core/shell_services.h"
#include "core/utilities.h"
#include "platform/file_chooser.h"
#include "style/style_file.h"
#include "style/style_mix.h"
#include "style/style_table.h"
#include "styleedit/style_extract.h"
#include "styleedit/style_selection.h"

namespace {

constexpr int kPauseAfterFileMs = 1000;

bool IsLeadByte(unsigned char c) {
    // 0x81..0x9F and 0xE0..0xFC are the lead bytes of two-byte characters in the code page that
    // StyleTextToUtf8 converts from.
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The MIDI chooser of the run starts where the last one ended.
struct MidiChoice {
    std::string folder;
    std::string file;
};
MidiChoice& LastMidiChoice() {
    // The static is created on first use and shared by every later call within the run.
    static MidiChoice choice;
    return choice;
}

platform::FileChooserAnswer AskSaveName(const std::string& proposal, const char* filter) {
    platform::FileChooserRequest request;
    request.defaultExtension = "dat";
    request.filter = filter;
    request.proposedName = proposal;
    request.initialFolder = FolderSetting(FolderKind::Style);
    request.save = true;
    return platform::GetFileChooser()->ChooseFile(request);
}

}  // namespace

void CopyWorkingStyle() {
    MusicStyle copy;
    GetWorkingStyle(copy);
    // The copy is made before the lock is taken; the lock guards only the clipboard assignment.
    std::lock_guard lock(StyleRecordMutex());
    StyleClipboard = copy;
}

void PasteStyleClipboard() {
    MusicStyle copy;
    {
        std::lock_guard lock(StyleRecordMutex());
        copy = StyleClipboard;
    }
    SetWorkingStyle(copy);
}

void MixWithStyleClipboard() {
    MusicStyle copy;
    {
        std::lock_guard lock(StyleRecordMutex());
        copy = StyleClipboard;
    }
    MixStyles(copy);
}

bool ExtractWorkingStyle(Composition& composition, platform::ui::Window* owner) {
    platform::FileChooserRequest request;
    request.defaultExtension = "mid";
    request.filter = kMidiFileFilter;
    request.initialFolder = LastMidiChoice().folder;
    request.proposedName = LastMidiChoice().file;
    const platform::FileChooserAnswer answer = platform::GetFileChooser()->ChooseFile(request);
    if (!answer.chosen) {
        // An error code of 0 is a plain cancel and is left silent.
        if (answer.errorCode != 0) ReportCommonDialogError(static_cast<std::uint32_t>(answer.errorCode));
        return false;
    }
    // The choice is remembered before extracting, so after a failed extraction the next chooser
    // still starts at this file.
    GetDirectoryPart(LastMidiChoice().folder, answer.path);
    LastMidiChoice().file = answer.path;
    // The names go on only after a style came out of the file: a cancelled
    // or failed extraction leaves the style as it was, names and all.
    if (ExtractStyleFromMidi(composition, answer.path, owner) != 1) return false;
    std::lock_guard lock(StyleRecordMutex());
    SetStyleTitle(WorkingStyle, "Extracted Style");
    SetFieldText(WorkingStyle.description, "Extracted style from external midi file is defined.");
    return true;
}

void ResetMidiChoice() {
    LastMidiChoice() = MidiChoice{};
}

void NameWizardStyle() {
    std::lock_guard lock(StyleRecordMutex());
    SetStyleTitle(WorkingStyle, "Original Style");
    SetFieldText(WorkingStyle.description, "Orizinal style by wizard is defined.");
}

std::string ProposedStyleFileName(const MusicStyle& style) {
    std::string name = DisplayTitle(style);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // The byte after a lead byte is never replaced. A lead byte that is the last byte is
        // treated as a plain byte.
        if (IsLeadByte(c) && i + 1 < name.size()) {
            ++i;  // the trail byte stays with its lead
        } else if (c == ' ' || c == '/') {
            name[i] = '_';
        }
    }
    // A name of dots alone or of nothing would name a folder, not a file.
    if (name.empty() || name == "." || name == "..") return kNoNameProposal;
    return StyleTextToUtf8(name);
}

std::string StyleSavePath(const std::string& chosen) {
    std::string extension;
    GetLowerExtension(chosen, extension);
    // "song.MID" becomes "song.MID.dat", while "song.dat" is kept as it is.
    return extension == "mid" ? chosen + ".dat" : chosen;
}

bool SaveWorkingStyle() {
    MusicStyle copy;
    GetWorkingStyle(copy);
    platform::FileChooserAnswer answer = AskSaveName(ProposedStyleFileName(copy), kStyleSaveFilter);
    // A proposal refused as an invalid file name is asked once more, with "no_name" and the filter
    // that offers only style files.
    if (!answer.chosen && answer.errorCode == kInvalidFileNameError) {
        answer = AskSaveName(kNoNameProposal, kStyleSaveRetryFilter);
    }
    if (!answer.chosen) {
        if (answer.errorCode != 0) ShowCommonDialogError(static_cast<std::uint32_t>(answer.errorCode));
        return false;
    }
    const int failed = SaveStyleFile(copy, StyleSavePath(answer.path));
    // The pause also happens when writing failed.
    GetShellServices()->Pause(kPauseAfterFileMs);
    return failed == 0;
}

bool LoadWorkingStyle() {
    MusicStyle loaded;
    // The dialog fills a copy of the current style, and WorkingStyle is replaced only when it
    // reports success.
    GetWorkingStyle(loaded);
    if (!OpenStyleFileDialog(loaded)) return false;
    SetWorkingStyle(loaded);
    GetShellServices()->Pause(kPauseAfterFileMs);
    return true;
}
