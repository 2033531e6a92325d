// The folder the run's working files go to: "temp.mid" of composing, the
// conversion passes' files, a ringtone read back, a rendered tune's
// intermediate and the ledger of temporary files. It is the work folder
// when that is a folder of this user's or one no one else writes to; in a
// shared folder (the system's temporary folder, the default) it is a folder
// of the user's own inside it, so that no other user's file of the same
// name can stop a tune.
#pragma once

#include <string>

// The working folder, ending in "/": the one SettleWorkingFolder chose for
// the work folder as it is set now, else the work folder itself.
std::string WorkingFolder();

// Chooses the working folder for the work folder setting. A shared work
// folder gives "<folder>/zaw-<uid>/", made with mode 0700. A work folder
// that cannot be used (missing, no folder, read-only), or a shared one
// whose folder of the user's own another user has taken, is told in one
// box with its path and the reason, and the working files go to the
// program's folder in the user's cache, else to a folder of the user's own
// in the temporary folder, else to the program folder.
void SettleWorkingFolder();
