// Composes tunes from ten built-in styles, opens each as the edited tune (as
// composed, and with its markers replaced by the chord analysis), makes
// seeded random edits (beats split into sections, chord changes, harmony
// regenerated) and keeps each result as "edit_<n>.mid" in the folder given.
// Fails when a check of the tune reports a fault or a step keeps no chord.
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "accomp/backing_generators.h"
#include "compose/chord_analyzer.h"
#include "compose/chord_buffer.h"
#include "compose/compose_tune.h"
#include "compose/composer_state.h"
#include "compose/composition.h"
#include "core/conversion_services.h"
#include "core/settings.h"
#include "core/shell_services.h"
#include "style/presets.h"
#include "style/style_table.h"
#include "tests/support/compose_folder.h"
#include "tuneedit/chord_lists.h"
#include "tuneedit/edit_object.h"
#include "tuneedit/harmony_section.h"

namespace {

std::vector<std::string> BeatCodes() {
    std::vector<std::string> codes;
    for (const NoteEvent& c : ChordProgression(TheComposition))
        for (int b = 0; b < c.length / kStepTicks; ++b)
            codes.emplace_back(c.chordCode, 4);
    return codes;
}

// Random edits on the current tune; false when a check failed.
bool EditAtRandom(std::mt19937& random, const std::string& path) {
    // The pointer is fetched again after each chord change, because ApplyChordChange may leave a
    // different tune in the current edit object.
    EditedTune* tune = &CurrentEditObject()->Tune();
    for (int round = 0; round < 6; ++round) {
        // A tune without sections has nothing to edit and counts as a pass.
        if (tune->SectionCount() == 0) return true;
        BuildChordListsFromEditTune(TheComposition, *tune);
        const std::vector<std::string> before = BeatCodes();
        // The step runs from 0 through before.size(), one past the last beat. With an empty list
        // the modulus is 1, so the step is 0.
        const int step = static_cast<int>(random() % static_cast<unsigned>(before.size() + 1));
        // Locating the step may split the section that holds it, and a negative result means no
        // section was found there.
        const int section = LocateStep(TheComposition, step, 0);
        // The split is written back as markers and the section table rebuilt from them. Reading
        // the chords again then shows whether the split survived the round trip with every beat's
        // chord unchanged.
        WriteMarkersFromChordLists(TheComposition, *tune);
        tune->BuildSectionTable();
        BuildChordListsFromEditTune(TheComposition, *tune);
        std::vector<std::string> after = BeatCodes();
        // Beats added past the old end are ignored. A shorter list is padded with empty codes, so
        // a lost beat still fails the comparison.
        after.resize(before.size());
        if (after != before) {
            std::fprintf(stderr, "%s: a split changed the chords\n", path.c_str());
            return false;
        }
        if (section >= 0 && section < tune->SectionCount()) {
            ChordEditExchange change;
            change.section = section;
            // The old code is copied from the tune before the change replaces it.
            const std::string_view old = tune->SectionCode(section);
            std::copy(old.begin(), old.end(), change.oldCode.begin());
            // Four pairs, each a four-character code and the marker text written with it.
            static const char* const kCodes[][2] = {
                {"DmPs", "Dm 7"}, {"bMPS", "Bb M7"}, {"gmdd", "Gbdim"}, {"AMPd", "A"}};
            const auto& pick = kCodes[random() % 4];
            std::copy_n(pick[0], 4, change.newCode.begin());
            // Only the text's characters are copied, without a terminating null.
            std::copy_n(pick[1], std::char_traits<char>::length(pick[1]), change.markerText.begin());
            if (!ApplyChordChange(change)) return false;
            tune = &CurrentEditObject()->Tune();
            // Every other draw on average regenerates the harmony of the changed section.
            if (random() % 2) RegenerateHarmonySection(TheComposition, *tune, section);
        }
        // Both checks return counts of faults, so any nonzero sum fails the run.
        if (tune->CheckNoteKeys() + tune->CheckTracks() != 0) {
            std::fprintf(stderr, "%s: the checks report faults\n", path.c_str());
            return false;
        }
        // Each round is saved to the same file and read back, so the next round edits what was
        // written.
        if (!tune->SaveAndReload(path)) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // An empty folder ends the run with 2, kept apart from the 1 that marks a failed tune.
    const std::string folder = testing_support::ComposeFolderFromArguments(argc, argv, kPanelModeCompose);
    if (folder.empty()) return 2;
    std::vector<std::uint8_t> buffer(WorkBufferSize);
    int written = 0;
    // Only every third slot of each category is tried, and both loops stop once 20 files are
    // written.
    for (int category = 0; category < kStyleCategories && written < 20; ++category) {
        for (int slot = 0; slot < kStyleSlots && written < 20; slot += 3) {
            auto style = std::make_unique<MusicStyle>();
            if (!BuildPresetStyle(category, slot, *style)) continue;
            SetWorkingStyle(*style);
            // The seed is fixed per style, so runs repeat: category 2, slot 6 gives 207.
            const int seed = category * 100 + slot + 1;
            TheComposition.random.SeedWith(seed);
            ResetComposerState(TheComposition);
            std::size_t length = 0;
            // The composer's output is expected in the folder as "temp.mid", which the first pass
            // renames.
            if (ComposeOneTune(TheComposition, buffer.data(), &length) != 1) return 1;
            // Each composed tune yields two files, the plain pass then the analysed one, so ten
            // styles fill the 20.
            for (int analysed = 0; analysed < 2; ++analysed) {
                // The folder is joined without a separator, so it must already end in one; with 3
                // files written the name is "edit_3.mid".
                const std::string path = folder + "edit_" + std::to_string(written) + ".mid";
                if (!analysed && std::rename((folder + "temp.mid").c_str(), path.c_str()) != 0)
                    return 1;
                // The analysed pass starts from "plain.mid", the copy saved before the plain pass
                // made its random edits.
                EditObject* edit = OpenCurrentEditObject(analysed ? folder + "plain.mid" : path);
                if (analysed) {
                    EditedTune& tune = edit->Tune();
                    // The composed tune again, its markers from the analysis.
                    tune.DeleteMetaEvents(meta_type::kMarker, 1);
                    int cell = 0;
                    AnalyzeChords(tune, nullptr, nullptr, cell);
                    // The analysed tune overwrites this pass's file and is reopened from it, so
                    // the edits start from what is on disk.
                    if (!tune.SaveAndReload(path)) return 1;
                    edit = OpenCurrentEditObject(path);
                } else {
                    // The plain copy is saved before any edit; its result is not checked.
                    edit->Tune().SaveAndReload(folder + "plain.mid");
                }
                // Each pass draws its own stream: seed 207 gives 414 for the plain pass and 415
                // for the analysed one.
                std::mt19937 random(static_cast<unsigned>(seed * 2 + analysed));
                if (!EditAtRandom(random, path)) return 1;
                // The edit object is released before the next tune opens its own.
                SetCurrentEditObject(nullptr);
                ++written;
            }
        }
    }
    std::printf("%d tunes edited\n", written);
    // Any skipped preset leaves fewer than 20 files, which also counts as a failure.
    return written == 20 ? 0 : 1;
}
