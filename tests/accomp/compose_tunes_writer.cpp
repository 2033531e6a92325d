// Composes every built-in style once, at a seed of its own, into the folder
// given, each tune kept under the style's catalogue position as
// "tune_<category>_<slot>.mid" beside a text of its seed and the channels
// of its unused parts (voice 256).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "accomp/backing_generators.h"
#include "compose/compose_tune.h"
#include "compose/composer_state.h"
#include "compose/composition.h"
#include "core/conversion_services.h"
#include "core/settings.h"
#include "core/shell_services.h"
#include "core/utilities.h"
#include "style/presets.h"
#include "style/style_table.h"
#include "tests/support/compose_folder.h"

// Returns 2 when no folder comes back from the arguments, 1 at the first tune that fails to
// compose, rename or get its text file, and 0 only when exactly 158 tunes were written.
int main(int argc, char** argv) {
    const std::string folder = testing_support::ComposeFolderFromArguments(argc, argv, kPanelModeCompose);
    if (folder.empty()) return 2;
    // One work buffer is reused by every tune; each composition writes into it from the start.
    std::vector<std::uint8_t> buffer(WorkBufferSize);
    int written = 0;
    for (int category = 0; category < kStyleCategories; ++category) {
        for (int slot = 0; slot < kStyleSlots; ++slot) {
            auto style = std::make_unique<MusicStyle>();
            // A catalogue position with no preset is skipped and not counted in written.
            if (!BuildPresetStyle(category, slot, *style)) continue;
            SetWorkingStyle(*style);
            // Each position gets its own seed, e.g. category 2, slot 5 gives 2 * 100 + 5 + 1 =
            // 206, so a rerun composes the same tune again.
            const int seed = category * 100 + slot + 1;
            TheComposition.random.SeedWith(seed);
            ResetComposerState(TheComposition);
            std::size_t length = 0;
            if (ComposeOneTune(TheComposition, buffer.data(), &length) != 1) {
                std::fprintf(stderr, "style %d/%d did not compose\n", category, slot);
                return 1;
            }
            const std::string name =
                folder + "tune_" + std::to_string(category) + "_" + std::to_string(slot) + ".mid";
            // Every tune is composed to folder + "temp.mid"; moving it to its catalogue name keeps
            // it from being overwritten by the next tune.
            if (std::rename((folder + "temp.mid").c_str(), name.c_str()) != 0) return 1;
            // Dropping the last four characters swaps ".mid" for ".txt", e.g. tune_2_5.mid gives
            // tune_2_5.txt.
            std::FILE* facts = std::fopen((name.substr(0, name.size() - 4) + ".txt").c_str(), "w");
            if (!facts) return 1;
            std::fprintf(facts, "%d\n", seed);
            // The second line lists, space-separated, each of channels 1 to 8 whose voice is 256.
            for (int channel = 1; channel <= 8; ++channel)
                if (style->voice[channel] == 256) std::fprintf(facts, "%d ", channel);
            std::fprintf(facts, "\n");
            std::fclose(facts);
            ++written;
        }
    }
    std::printf("%d tunes\n", written);
    return written == 158 ? 0 : 1;
}
