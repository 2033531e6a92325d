/*
 * Shows a help page in a modal window: an HTML view sits under Contents and Back buttons.
 * ShowHelpPage checks that the file exists before it builds the viewer, and DoModal creates the
 * controls and runs the loop. OnControl sends followed links, Contents and Back through Show,
 * which pushes the current page onto a capped history before replacing it. Back pops that history
 * directly, without pushing.
 */
#include "app/help_page.h"

#include <filesystem>
#include <utility>

#include "app/number_box.h"
#include "core/reporters.h"

using namespace platform::ui;

namespace {

constexpr int kRowHeight = 30;
constexpr Rect kContentsPlace{4, 3, 96, 27};
constexpr Rect kBackPlace{100, 3, 192, 27};

}  // namespace

HelpViewer::HelpViewer(std::string page, Window* parent)
    : page_(std::move(page)), parent_(parent) {}

int HelpViewer::DoModal() {
    Window& window = GetWindow();
    window.SetTitle(kHelpTitle);
    ResizeToClient(window, kHelpWidth, kHelpHeight);
    window.AddControl(ControlKind::PushButton, kContentsPlace, kHelpContentsButton)
        .SetText("Contents");
    window.AddControl(ControlKind::PushButton, kBackPlace, kHelpBackButton).SetText("Back");
    // Back starts disabled because the history stays empty until Show pushes a page.
    window.FindControl(kHelpBackButton)->Enable(false);
    const Rect view{0, kRowHeight, kHelpWidth, kHelpHeight};
    window.AddControl(ControlKind::HtmlView, view, kHelpPageView).SetText(page_);
    shown_ = page_;
    CentreOverOwner(window, parent_);
    return RunModal(parent_);
}

// The page shown goes on the history before another replaces it.
void HelpViewer::Show(Window& window, const std::string& page) {
    // Showing the page already shown adds no duplicate history entry.
    if (page == shown_) return;
    // At the limit the oldest entry is dropped first, so the history never grows past
    // kHelpHistoryLimit.
    if (history_.size() == kHelpHistoryLimit) history_.erase(history_.begin());
    history_.push_back(shown_);
    shown_ = page;
    window.FindControl(kHelpBackButton)->Enable(true);
}

void HelpViewer::OnControl(Window& window, Control& control, ControlEvent event) {
    Control& view = *window.FindControl(kHelpPageView);
    if (control.Id() == kHelpPageView && event == ControlEvent::TextChanged) {
        Show(window, view.Text());  // a link followed: the view shows it already
    } else if (control.Id() == kHelpContentsButton && event == ControlEvent::Clicked) {
        // Contents is resolved beside the first page rather than the current one. For example,
        // help/a.htm gives help/top.htm.
        const std::string contents =
            (std::filesystem::path(page_).parent_path() / kHelpContentsPage).string();
        Show(window, contents);
        view.SetText(contents);
    } else if (control.Id() == kHelpBackButton && event == ControlEvent::Clicked &&
               !history_.empty()) {
        shown_ = history_.back();
        history_.pop_back();
        view.SetText(shown_);
        control.Enable(!history_.empty());
    }
}

void ShowHelpPage(const std::string& page, Window* owner) {
    std::error_code missing;
    if (!std::filesystem::is_regular_file(page, missing)) {
        ShowErrorBox(kHelpNotOpenedText + page + kHelpMissingText);
        return;
    }
    HelpViewer(page, owner).DoModal();
}
