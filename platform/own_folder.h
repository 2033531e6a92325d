// Folders of this user's own: where the files go that no other user of the
// machine may make first, replace or hold (the one-copy lock, the working
// files of composing). In a folder every user may write to, such as /tmp,
// anyone can take a name before us; in a folder of our own, made with mode
// 0700, no one can.
#pragma once

#include <string>

namespace platform {

// The user whose files count as this user's own: the real user id.
unsigned OwnUser();

// Not an errno: the name is another user's, a link, or a folder others may
// write to.
constexpr int kNotOwn = -1;

// 0 when this user may create files in folder; else why not (ENOENT,
// ENOTDIR, EACCES, EROFS, ...).
int FolderUsable(const std::string& folder);

// True when another user may create or remove names in folder: it belongs
// to someone else, or its group or everyone may write to it.
bool IsSharedFolder(const std::string& folder);

// 0 when folder is a folder of this user's own: a real folder, not a link,
// owned by this user, which no one else may write to. Else kNotOwn or
// the system's reason.
int CheckOwnFolder(const std::string& folder);
// Makes folder with mode 0700 when it is missing (with parents, its missing
// parents too, also 0700), then checks it as CheckOwnFolder does.
int MakeOwnFolder(const std::string& folder, bool parents = false);

// The program's folder in the user's cache: $XDG_CACHE_HOME/zaw, else
// $HOME/.cache/zaw; empty when neither names a full path.
std::string UserCacheFolder();
// The folder of this user's own inside a shared one: "<shared>/zaw-<uid>".
std::string OwnFolderIn(const std::string& shared);

// "path: why", for a message that names the folder and the reason it could
// not be used.
std::string FolderProblemText(const std::string& path, int error);

}  // namespace platform
