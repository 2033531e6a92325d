/*
 * Shared helpers: the name part of a path, a MIDI extension check, eighths per bar of a time
 * signature code, the selected handset's id through a lookup the program installs, and a file
 * dialog for a Standard MIDI File. The lookup is held in an atomic, so installing and reading it
 * need no lock; with none installed the id is 0.
 */
#include "core/app_utilities.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/reporters.h"
#include "core/settings.h"
#include "core/shell_services.h"
#include "core/utilities.h"
#include "platform/file_chooser.h"

namespace {

std::atomic<TerminalIdLookup> g_terminalIdLookup{nullptr};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// ---- File names ----

std::string FileNameOfPath(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

int IsMidiFileName(std::string_view name) {
    // A name needs something in front of its extension.
    if (name.size() <= 4) return 0;
    const std::string_view ext = name.substr(name.size() - 4);
    if (ext[0] != '.') return 0;
    for (std::size_t i = 1; i < 4; ++i) {
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(ext[i])));
        // Index 0 of the pattern is never compared, since ext[0] was already checked as the dot;
        // "tune.Mid" passes, while ".mid" alone does not.
        if (upper != "xMID"[i]) return 0;
    }
    return 1;
}

// ---- Metre ----

int EighthsPerBar(int timeSignatureCode) {
    if (timeSignatureCode == 1) return 6;
    if (timeSignatureCode == 2) return 7;
    return 8;
}

// ---- Selected handset ----

void SetTerminalIdLookup(TerminalIdLookup lookup) {
    g_terminalIdLookup.store(lookup);
}

int GetSelectedTerminalId() {
    const TerminalIdLookup lookup = g_terminalIdLookup.load();
    return lookup ? lookup(AppSettings.TerminalIndex) : 0;
}

// ---- Standard MIDI Files ----

int ChooseMidiFile(std::string& path) {
    platform::FileChooserRequest request;
    request.defaultExtension = "mid";
    request.filter = "midi files|*.mid|";
    const platform::FileChooserAnswer answer = platform::GetFileChooser()->ChooseFile(request);
    if (!answer.chosen) {
        // A cancelled dialog reports nothing when its error code is 0, and path is changed only
        // when a file was chosen.
        if (answer.errorCode != 0)
            ReportCommonDialogError(static_cast<std::uint32_t>(answer.errorCode));
        return 0;
    }
    path = answer.path;
    return 1;
}

