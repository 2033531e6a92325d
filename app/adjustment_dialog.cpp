/*
 * A modal "Adjustment" panel over the steps firstStep..lastStep with two buttons; each button runs
 * its operation on the composition and the panel's current Sections() under a wait cursor, with
 * its own pause value.
 */
#include "app/adjustment_dialog.h"

#include "app/edit_panel_seams.h"

namespace {

constexpr int kConnectPause = 500;
constexpr int kDissonantPause = 200;

}  // namespace

Adjustment::Adjustment(platform::ui::Window* parent, Composition& composition, int firstStep,
                       int lastStep)
    : EditPanel(parent, composition, "Adjustment",
                {kAdjustmentConnectStatic, kAdjustmentDissonantStatic},
                {"Connect", "Delete Dissonant"}, firstStep, lastStep) {}

void Adjustment::OnPanelButton(int index) {
    // An index that matches neither button constant does nothing.
    if (index == kAdjustmentConnectButton)
        RunUnderWaitCursor([&] { ConnectSections(GetComposition(), Sections()); }, kConnectPause);
    if (index == kAdjustmentDissonantButton)
        RunUnderWaitCursor([&] { DeleteDissonantNotes(GetComposition(), Sections()); },
                           kDissonantPause);
}

void RunAdjustmentPanel(platform::ui::Window* parent, Composition& composition, int firstStep,
                        int lastStep) {
    Adjustment panel(parent, composition, firstStep, lastStep);
    panel.DoModal();
}
