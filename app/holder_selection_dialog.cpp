/*
 * Lets the user browse for the style, output or work folder and stores the choice as a setting. A
 * failed store is reported in an info box that starts with the current setting. The work folder is
 * settled again whether or not the store succeeded.
 */
#include "app/holder_selection_dialog.h"

#include "core/reporters.h"
#include "core/utilities.h"
#include "core/working_folder.h"

bool StoreFolderSetting(FolderKind kind, const std::string& folder) {
    const bool stored = SetFolderSetting(kind, folder);
    if (!stored) {
        std::string text = FolderSetting(kind);
        text += kFolderNotStoredNotice;
        ShowInfoBox(text);
    }
    if (kind == FolderKind::Work) SettleWorkingFolder();
    return stored;
}

HolderSelection::HolderSelection(platform::ui::Window* parent)
    : SkinPage(parent, "Folder Setting", {"Style Folder", "Output Folder", "Work Folder"}, false) {}

void HolderSelection::OnButton(int index) {
    constexpr FolderKind kKinds[] = {FolderKind::Style, FolderKind::Output, FolderKind::Work};
    // Buttons are numbered 1 to 3 and map to kKinds at index minus one; any other index is
    // ignored.
    if (index < 1 || index > 3) return;
    const FolderKind kind = kKinds[index - 1];
    // The browser's limit is generous; a folder longer than the settings
    // file holds is still used for this run.
    std::string chosen;
    if (BrowseForFolder(FolderSetting(kind), chosen, 4096, "Select a Folder!") != 1 ||
        chosen.empty())
        return;
    StoreFolderSetting(kind, chosen);
}
