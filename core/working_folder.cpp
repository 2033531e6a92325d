#include "core/working_folder.h"

#include <mutex>

#include "core/reporters.h"
#include "core/settings.h"
#include "platform/own_folder.h"
#include "platform/paths.h"

namespace {

// The folder chosen, and the work folder setting it was chosen for: a
// setting changed since (by the user or a test) has not been settled yet.
struct SettledFolder {
    std::mutex mutex;
    std::string setting;
    std::string folder;
};

SettledFolder& Settled() {
    static SettledFolder settled;
    return settled;
}

std::string WithSeparator(std::string folder) {
    if (folder.empty() || folder.back() != platform::kPathSeparator)
        folder += platform::kPathSeparator;
    return folder;
}

// The first folder of the user's own that can be had in place of an
// unusable work folder.
std::string FallbackFolder() {
    const std::string cache = platform::UserCacheFolder();
    for (const std::string& folder :
         {cache, platform::OwnFolderIn(platform::TemporaryDirectory())}) {
        if (!folder.empty() && platform::MakeOwnFolder(folder, folder == cache) == 0)
            return WithSeparator(folder);
    }
    return WithSeparator(platform::ProgramDirectory());
}

}  // namespace

std::string WorkingFolder() {
    std::string work = FolderSetting(FolderKind::Work);
    SettledFolder& settled = Settled();
    std::lock_guard<std::mutex> lock(settled.mutex);
    return settled.setting == work ? settled.folder : work;
}

void SettleWorkingFolder() {
    const std::string work = FolderSetting(FolderKind::Work);
    std::string folder = work;
    std::string problem;
    if (const int usable = platform::FolderUsable(work); usable != 0) {
        problem = platform::FolderProblemText(work, usable);
    } else if (platform::IsSharedFolder(work)) {
        const std::string own = platform::OwnFolderIn(work);
        const int made = platform::MakeOwnFolder(own);
        folder = WithSeparator(own);
        if (made != 0) problem = platform::FolderProblemText(own, made);
    }
    if (!problem.empty()) {
        folder = FallbackFolder();
        ShowInfoBox(problem + "\nWorking files go to " + folder + " instead.");
    }
    SettledFolder& settled = Settled();
    std::lock_guard<std::mutex> lock(settled.mutex);
    settled.setting = work;
    settled.folder = folder;
}
