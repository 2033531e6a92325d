// Help: the help page opened with the desktop's opener, or one box that
// names the page and why it could not be shown.
#pragma once

#include <string>

#include "platform/ui/ui.h"

// The box shown when the page could not be opened, for each reason but
// Opened; the page's path follows the first part, the reason the second.
inline constexpr const char* kHelpNotOpenedText = "The help page ";
inline constexpr const char* kHelpMissingText = " could not be opened: the file does not exist.";
inline constexpr const char* kHelpNoOpenerText =
    " could not be opened: no program to open documents was found (";
inline constexpr const char* kHelpNoProcessText =
    " could not be opened: no process could be started to open it.";

// The box's text for the page and the reason; empty for Opened.
std::string HelpNotOpenedText(const std::string& page, platform::ui::OpenDocumentResult result);
// Opens the page; a page that could not be opened is told in one box.
void OpenHelpPage(const std::string& page);
