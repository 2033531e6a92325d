#include "app/help_page.h"

#include <filesystem>
#include <utility>

#include "app/number_box.h"
#include "core/reporters.h"

using namespace platform::ui;

HelpViewer::HelpViewer(std::string page, Window* parent)
    : page_(std::move(page)), parent_(parent) {}

int HelpViewer::DoModal() {
    Window& window = GetWindow();
    window.SetTitle(kHelpTitle);
    ResizeToClient(window, kHelpWidth, kHelpHeight);
    const Rect whole = Rect::FromSize(0, 0, kHelpWidth, kHelpHeight);
    window.AddControl(ControlKind::HtmlView, whole, kHelpPageView).SetText(page_);
    CentreOverOwner(window, parent_);
    return RunModal(parent_);
}

void ShowHelpPage(const std::string& page, Window* owner) {
    std::error_code missing;
    if (!std::filesystem::is_regular_file(page, missing)) {
        ShowErrorBox(kHelpNotOpenedText + page + kHelpMissingText);
        return;
    }
    HelpViewer(page, owner).DoModal();
}
