/*
 * The shared edit panel's construction and button routing, plus the wait-cursor helper that the
 * panels wrap long edits in.
 */
#include "app/edit_panel.h"

#include "core/shell_services.h"

namespace {

std::vector<int> HolderIds(std::vector<int> ids) {
    // The OK holder goes first, so ids[i] becomes the holder of button i + 1 and OK keeps button
    // 0.
    ids.insert(ids.begin(), kEditPanelOkStatic);
    return ids;
}

}  // namespace

EditPanel::EditPanel(platform::ui::Window* parent, Composition& composition, std::string title,
                     std::vector<int> ids, std::vector<std::string> captions, int firstStep,
                     int lastStep)
    : SkinPage(parent, std::move(title), std::move(captions), false),
      composition_(composition),
      firstStep_(firstStep),
      lastStep_(lastStep) {
    SetHolderIds(HolderIds(std::move(ids)));
}

void EditPanel::OnButton(int index) {
    // Locating first means OnPanelButton always sees sections that match the current steps.
    Locate();
    OnPanelButton(index);
}

void RunUnderWaitCursor(const std::function<void()>& work, int pauseMilliseconds) {
    GetShellServices()->SetWaitCursor(true);
    work();
    GetShellServices()->SetWaitCursor(false);
    // The pause comes only after the cursor is reset, and only for a positive value.
    if (pauseMilliseconds > 0) GetShellServices()->Pause(pauseMilliseconds);
}
