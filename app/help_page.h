// Help: the help pages shown in a window of the program's own, which needs no
// browser; a missing page is named in one box.
#pragma once

#include <string>
#include <vector>

#include "app/zaw_dialog.h"

// The box for a missing page; the page's path goes between the two parts.
inline constexpr const char* kHelpNotOpenedText = "The help page ";
inline constexpr const char* kHelpMissingText = " could not be opened: the file does not exist.";

inline constexpr const char* kHelpTitle = "Help";
// The contents page, in the folder of the page Help opens with.
inline constexpr const char* kHelpContentsPage = "top.htm";
constexpr int kHelpPageView = 2201;
constexpr int kHelpContentsButton = 2202;
constexpr int kHelpBackButton = 2203;
constexpr int kHelpWidth = 640;
constexpr int kHelpHeight = 480;
// The pages Back goes through; older ones are forgotten.
constexpr std::size_t kHelpHistoryLimit = 100;

// The page in a view under a row of two buttons: Contents opens the contents
// page, Back the page shown before (a link followed, Contents or the first
// page). Esc and the close box leave it.
class HelpViewer : public ZAWDialog {
public:
    explicit HelpViewer(std::string page, platform::ui::Window* parent = nullptr);
    int DoModal();

    void OnControl(platform::ui::Window& window, platform::ui::Control& control,
                   platform::ui::ControlEvent event) override;

private:
    void Show(platform::ui::Window& window, const std::string& page);

    std::string page_;
    platform::ui::Window* parent_;
    std::string shown_;
    std::vector<std::string> history_;
};

// Shows the page over the owner until the user closes it, or names the
// missing page in one box.
void ShowHelpPage(const std::string& page, platform::ui::Window* owner = nullptr);
