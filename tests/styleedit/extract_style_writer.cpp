// Extracts a style from one MIDI file with the channel-role dialog answered
// OK as analysed over the whole tune, prints the fields an outside check
// compares ("name value ..." lines), then composes one tune in the style:
//   extract_style_writer <in.mid> <folder>
// The tune is "<folder>/tune_extract.mid" beside a text of its seed and the
// channels of its unused parts, as compose_tunes_mido.py reads them.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "accomp/backing_generators.h"
#include "compose/compose_tune.h"
#include "compose/composer_state.h"
#include "compose/composition.h"
#include "compose/conversion_material.h"
#include "core/conversion_services.h"
#include "core/settings.h"
#include "core/shell_services.h"
#include "core/utilities.h"
#include "style/style_table.h"
#include "styleedit/style_extract.h"
#include "tests/support/compose_folder.h"

namespace {

struct AcceptRoles : ChannelRoleDialogService {
    int Run(MidiF0Data&, TuneStructure& s, MaterialRange& range) override {
        // The range runs from bar 1 to the tune's bar count, so extraction analyses every bar;
        // returning 1 is the answer the extractor takes as OK.
        range = RangeFromFields(1, s.barCount, s.barCount);
        return 1;
    }
};

// Writes one line per grid row: the name, the row index, that row's pnInterval, then the index of
// each step whose cell is set. For example, row 2 with interval 4 and cells at steps 0 and 8
// prints "harmony 2 4 0 8".
void PrintGrid(const char* name, const GridPart& grid) {
    for (int row = 0; row < kGridRows; ++row) {
        std::printf("%s %d %d", name, row, grid.pnInterval[row]);
        for (int step = 0; step < kGridSteps; ++step)
            if (grid.Cell(row, step)) std::printf(" %d", step);
        std::printf("\n");
    }
}

// The voices print in the fixed order harmony, sub harmony, bass, melody, drum, obbligato, sub
// drum; only the harmony mix block and only grid set 0 are printed.
void PrintStyle(const MusicStyle& s) {
    std::printf("voices %d %d %d %d %d %d %d\n", s.voice[kPartHarmony], s.voice[kPartSubHarmony],
                s.voice[kPartBass], s.voice[kPartMelody], s.voice[kPartDrum],
                s.voice[kPartObbligato], s.voice[kPartSubDrum]);
    std::printf("patterns %d %d %d %d\n", s.harmonyPattern, s.subHarmonyPattern, s.bassPattern,
                s.rhythmPattern);
    std::printf("tempo %d\nkey %d\nprogression %d\nbeat %d\nscale %d\n", s.tempo, s.key,
                s.chordProgression, s.basicBeat, s.scale);
    const MixBlock& h = s.mix[kPartHarmony];
    std::printf("harmony_mix %d %d %d %d %d %d %d %d\n", h.volume, h.chorus, h.reverb,
                h.brightness, h.attack, h.decay, h.release, h.resonance);
    PrintGrid("harmony", s.customHarmony.grid[0][kGridHarmony]);
    PrintGrid("bass", s.customHarmony.grid[0][kGridBass]);
    PrintGrid("drum", s.customHarmony.grid[0][kGridDrum]);
}

}  // namespace

int main(int argc, char** argv) {
    // Each failing step exits with its own code (2 to 7), so the outside check can tell where the
    // run stopped.
    if (argc != 3) return 2;
    const std::string folder = std::string(argv[2]) + "/";
    testing_support::SetUpComposeFolder(folder, kPanelModeCompose);
    // The table must be built before GetStyleEntry reads entry (0, 1), which then becomes the
    // working style that extraction starts from.
    BuildStyleTable();
    MusicStyle start;
    if (!GetStyleEntry(0, 1, start)) return 3;
    SetWorkingStyle(start);
    // The dialog is installed before extraction, which consults it for the channel roles.
    SetChannelRoleDialog(std::make_shared<AcceptRoles>());
    // Only a result of 1 counts as success; any other result prints "refused" for the outside
    // check.
    if (ExtractStyleFromMidi(TheComposition, argv[1]) != 1) {
        std::printf("refused\n");
        return 4;
    }
    auto style = std::make_unique<MusicStyle>();
    GetWorkingStyle(*style);
    // The style is printed before FinishMusicStyle, so the lines show the fields exactly as
    // extraction left them.
    PrintStyle(*style);
    FinishMusicStyle(*style);
    SetWorkingStyle(*style);
    const int seed = 4711;
    // The seed is set before the composer state is reset, and the same seed goes into the text
    // file so the reader can match the tune.
    TheComposition.random.SeedWith(seed);
    ResetComposerState(TheComposition);
    std::vector<std::uint8_t> buffer(WorkBufferSize);
    std::size_t length = 0;
    if (ComposeOneTune(TheComposition, buffer.data(), &length) != 1) return 5;
    const std::string name = folder + "tune_extract.mid";
    // ComposeOneTune leaves its output as "temp.mid" in the folder; renaming it keeps it from
    // being taken by a later tune.
    if (std::rename((folder + "temp.mid").c_str(), name.c_str()) != 0) return 6;
    std::FILE* facts = std::fopen((folder + "tune_extract.txt").c_str(), "w");
    if (!facts) return 7;
    std::fprintf(facts, "%d\n", seed);
    // Channels 1 to 8 whose voice is unused are written space-separated with a trailing space, for
    // example "3 7 ", and followed by a newline.
    for (int channel = 1; channel <= 8; ++channel)
        if (style->voice[channel] == kVoiceNotUsed) std::fprintf(facts, "%d ", channel);
    std::fprintf(facts, "\n");
    std::fclose(facts);
    return 0;
}
