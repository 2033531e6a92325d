// Exports a tune to a WAV through folder's "temp.aiff"; exit 0 when written.
// Given a work folder, the tool keeps its ledger of temporary files there as
// the program does, and removes what a killed run left in it as it starts.
#include <cstdio>

#include "convert/audio/tune_export.h"
#include "platform/temp_files.h"

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s tune.mid folder out.wav [work folder]\n", argv[0]);
        return 2;
    }
    if (argc == 5) platform::OpenTempFileLedger(argv[4]);
    const bool written = ExportToWavViaAiff(argv[1], argv[2], argv[3]) == 1;
    platform::CloseTempFileLedger();
    return written ? 0 : 1;
}
