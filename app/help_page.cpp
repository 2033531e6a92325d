#include "app/help_page.h"

#include "core/reporters.h"

using platform::ui::OpenDocumentResult;

std::string HelpNotOpenedText(const std::string& page, OpenDocumentResult result) {
    const std::string start = kHelpNotOpenedText + page;
    switch (result) {
        case OpenDocumentResult::Opened:
            return {};
        case OpenDocumentResult::MissingFile:
            return start + kHelpMissingText;
        case OpenDocumentResult::NoOpener:
            return start + kHelpNoOpenerText + platform::ui::kDocumentOpener + ").";
        case OpenDocumentResult::NoProcess:
            return start + kHelpNoProcessText;
    }
    return {};
}

void OpenHelpPage(const std::string& page) {
    const std::string failure = HelpNotOpenedText(page, platform::ui::OpenDocument(page));
    if (!failure.empty()) ShowErrorBox(failure);
}
