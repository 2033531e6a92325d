// Help: the help page shown in a window of the program's own, which needs no
// browser; a missing page is named in one box.
#pragma once

#include <string>

#include "app/zaw_dialog.h"

// The box for a missing page; the page's path goes between the two parts.
inline constexpr const char* kHelpNotOpenedText = "The help page ";
inline constexpr const char* kHelpMissingText = " could not be opened: the file does not exist.";

inline constexpr const char* kHelpTitle = "Help";
constexpr int kHelpPageView = 2201;
constexpr int kHelpWidth = 640;
constexpr int kHelpHeight = 480;

// The page in a view filling the window. Esc and the close box leave it.
class HelpViewer : public ZAWDialog {
public:
    explicit HelpViewer(std::string page, platform::ui::Window* parent = nullptr);
    int DoModal();

private:
    std::string page_;
    platform::ui::Window* parent_;
};

// Shows the page over the owner until the user closes it, or names the
// missing page in one box.
void ShowHelpPage(const std::string& page, platform::ui::Window* owner = nullptr);
