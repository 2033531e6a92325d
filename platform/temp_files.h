// The ledger of the temporary files a run has on the disk. Every file the
// program writes under a temporary name (a file written as one step, a
// rendered tune's partial file, the WAV road's intermediate AIFF) is noted
// in a small file in the work folder while it exists, with its device,
// inode, change time and size as the run last wrote it. A run killed on the
// way leaves its ledger behind; the next start removes every file that
// ledger still lists and that is still that very file, unchanged, wherever
// it was written, and never a file made or replaced since.
#pragma once

#include <string>

namespace platform {

// Removes what ledgers of runs that are no longer alive still list in
// folder, then keeps this run's ledger there. Until it is called (tests,
// tools) files are not noted. The files removed.
int OpenTempFileLedger(const std::string& folder);
// Removes the files this run's ledger still lists (an intermediate kept for
// the run) and the ledger itself.
void CloseTempFileLedger();

// Notes that the program is about to create a file under a temporary name,
// or to write to one, so that a kill before the next NoteTempFile still
// leaves the ledger naming it. Only a file of this user changed around
// this moment (the very file, when it existed) is taken for that change.
void NoteTempFileChange(const std::string& path);
// Notes a file the program has just created under a temporary name, or
// notes it again after writing to it: only the file as last noted (or as a
// change noted since left it) is ever removed.
void NoteTempFile(const std::string& path);
// The file is gone or has its final name.
void ForgetTempFile(const std::string& path);

// Called by the start's sweep between its look at a ledger of a run that
// is gone and its opening of it, with the ledger's path: the moment another
// program may put something else in its place. For tests; nullptr for none.
using LedgerCheckedHook = void (*)(const std::string& ledger);
void SetLedgerCheckedHook(LedgerCheckedHook hook);

}  // namespace platform
