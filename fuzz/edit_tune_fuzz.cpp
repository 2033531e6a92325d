// Arbitrary bytes as the edited tune: opened from a work file, its chord
// lists built, beats turned into sections, a chord change applied and the
// tune saved and read again; every note key stays in 0..127 and the lists
// never pass their tables.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "compose/chord_buffer.h"
#include "compose/composition.h"
#include "fuzz/quiet_platform.h"
#include "tuneedit/chord_lists.h"
#include "tuneedit/edit_object.h"

namespace {

// Makes a temp folder for this process once, on the first call only, since the static local is
// initialized just once; later calls return the same path.
const std::string& WorkFolder() {
    static const std::string folder = [] {
        const auto dir =
            std::filesystem::temp_directory_path() / ("zaw_edit_fuzz_" + fuzz_support::PaddedPid());
        std::filesystem::create_directories(dir);
        return dir.string();
    }();
    return folder;
}

// Walks every event of every track and aborts on a note with length whose key lies outside 0..127.
void CheckKeys(const EditedTune& tune) {
    for (int t = 0; t < tune.TrackCount(); ++t)
        for (const MidiEvent* e : tune.Track(t)->Events())
            if (e->IsNoteWithLength() && (e->note < 0 || e->note > 127)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::StartInput();
    const std::string path = WorkFolder() + "/edit_temp.mid";
    // Truncates the file before writing, so a short input leaves no bytes from the previous run in
    // the file that OpenCurrentEditObject reads.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    EditObject* edit = OpenCurrentEditObject(path);
    EditedTune& tune = edit->Tune();
    if (tune.SectionCount() > EditedTune::kMaxSections) std::abort();
    const int sections = BuildChordListsFromEditTune(TheComposition, tune);
    if (sections > EditedTune::kMaxSections) std::abort();
    // The last byte drives every choice below, and an empty input gives 0. For example, pick 200
    // locates cell 8 with mode 2, and picks code "DmPs" (200 % 4 = 0).
    const std::uint8_t pick = size > 0 ? data[size - 1] : 0;
    const int step = LocateStep(TheComposition, pick % 64, pick % 3);
    if (step > tune.SectionCount()) std::abort();
    if (static_cast<int>(ChordProgression(TheComposition).size()) > kMaxChordEntries) std::abort();
    // The section table is rebuilt after the markers are written, so the section count read next
    // comes from that table.
    if (tune.TrackCount() > 0) {
        WriteMarkersFromChordLists(TheComposition, tune);
        tune.BuildSectionTable();
    }
    if (tune.SectionCount() > 0) {
        ChordEditExchange change;
        // The enclosing check keeps the modulo off zero.
        change.section = pick % tune.SectionCount();
        const std::string_view old = tune.SectionCode(change.section);
        std::copy(old.begin(), old.end(), change.oldCode.begin());
        const char* codes[] = {"DmPs", "bMPS", "NoCd", "gmdd"};
        std::copy_n(codes[pick % 4], 4, change.newCode.begin());
        std::copy_n("Dm 7", 4, change.markerText.begin());
        ApplyChordChange(change);
        CheckKeys(CurrentEditObject()->Tune());
    }
    SetCurrentEditObject(nullptr);

    // The same bytes as the chord file.
    std::ofstream(WorkFolder() + "/chord.dat", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data),
               static_cast<std::streamsize>(std::min<std::size_t>(size, kHarmonyStructureBytes)));
    // The chord file holds at most kHarmonyStructureBytes of the input. The step count is checked
    // only when the load reports success.
    if (LoadChordFile(TheComposition, WorkFolder()) && TheComposition.chordBuffer.stepCount < 0)
        std::abort();
    return 0;
}
