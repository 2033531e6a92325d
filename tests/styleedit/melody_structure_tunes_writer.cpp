// Composes one tune for each melody algorithm and each melody effect chosen
// through the melody structure rows (a heavy effect cutting the tune to 30
// bars), into the folder given, as "tune_<n>.mid" beside a text of its seed
// and the channels of its unused parts, for the mido reader of composed
// tunes.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "compose/compose_tune.h"
#include "compose/composer_state.h"
#include "compose/composition.h"
#include "core/utilities.h"
#include "style/presets.h"
#include "style/style_table.h"
#include "styleedit/melody_structure.h"
#include "tests/support/compose_folder.h"

namespace {

// Picks the named entry of the first list of each chooser; the rest are
// left as they opened.
class NamedAnswer : public MelodyStructureHost {
public:
    explicit NamedAnswer(std::string name) : name_(std::move(name)) {}
    // Keeps the current voice; the voicing, note-range and table hooks leave everything as it
    // opened.
    int ChooseInstrument(int voice) override { return voice; }
    void ChooseVoicing(ListChoice&, int&) override {}
    bool ChooseFromPicker(const std::string&, std::span<ListChoice> lists) override {
        Pick(lists);
        return true;
    }
    void ChooseFromListBoxes(const std::string&, std::span<ListChoice> lists) override {
        Pick(lists);
    }
    void ChooseNoteRange(int, int&, int&) override {}
    int ChooseStrength(int) override { return 1; }
    void EditMelodyTable() override {}

private:
    // Only the first list is searched; if the name is absent its selection stays unchanged, and if
    // it occurs twice the later match wins.
    void Pick(std::span<ListChoice> lists) {
        for (std::size_t i = 0; i < lists[0].texts.size(); ++i)
            if (lists[0].texts[i] == name_) lists[0].selection = static_cast<int>(i);
    }
    std::string name_;
};

// Seeds with n + 1, so the first tune uses seed 1, and writes tune_<n>.mid plus a text of that
// seed and the unused channels. It returns false at the first failing step, and a failing fclose
// counts as a failure too.
bool ComposeInto(const std::string& folder, int n, const MusicStyle& style) {
    std::vector<std::uint8_t> buffer(WorkBufferSize);
    SetWorkingStyle(style);
    TheComposition.random.SeedWith(n + 1);
    ResetComposerState(TheComposition);
    std::size_t length = 0;
    if (ComposeOneTune(TheComposition, buffer.data(), &length) != 1) return false;
    const std::string name = folder + "tune_" + std::to_string(n) + ".mid";
    if (std::rename((folder + "temp.mid").c_str(), name.c_str()) != 0) return false;
    std::FILE* facts = std::fopen((folder + "tune_" + std::to_string(n) + ".txt").c_str(), "w");
    if (!facts) return false;
    std::fprintf(facts, "%d\n", n + 1);
    for (int channel = 1; channel <= 8; ++channel)
        if (style.voice[channel] == kVoiceNotUsed) std::fprintf(facts, "%d ", channel);
    std::fprintf(facts, "\n");
    return std::fclose(facts) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = testing_support::ComposeFolderFromArguments(argc, argv, kPanelModeCompose);
    if (folder.empty()) return 2;
    // All algorithm names come first, then all effect names; n counts across both lists and
    // numbers the output files.
    std::vector<std::pair<int, std::string>> choices;  // row, name
    for (const std::string& name : ChoiceNames(melody_rows::kAlgorithm))
        choices.emplace_back(kRowAlgorithm, name);
    for (const std::string& name : ChoiceNames(melody_rows::kEffect))
        choices.emplace_back(kRowEffect, name);
    int n = 0;
    for (const auto& [row, name] : choices) {
        auto style = std::make_unique<MusicStyle>();
        // The preset slot cycles through 1 to 8 in category 1, so for example n = 9 uses slot 2.
        if (!BuildPresetStyle(1, 1 + n % 8, *style)) return 1;
        // Forty bars is above the 30-bar cut, so a heavy effect shows up as "30 bars" in the
        // printed line.
        style->tuneLength = 40;
        NamedAnswer host(name);
        MelodyStructure editor(*style, kPartMelody, host);
        editor.RefreshAll();
        // Pressing the region numbered by the row opens that row's chooser, which NamedAnswer
        // answers with the name.
        editor.Press(row);
        const MelodySettings& m = style->melody[kPartMelody];
        // Maps the stored field back to its name, confirming the chooser really stored the pick.
        const bool chosen = row == kRowAlgorithm
                                ? name == ChoiceName(melody_rows::kAlgorithm, m.algorithm)
                                : name == ChoiceName(melody_rows::kEffect, m.effect);
        if (!chosen) {
            std::fprintf(stderr, "\"%s\" was not stored\n", name.c_str());
            return 1;
        }
        if (!ComposeInto(folder, n, *style)) {
            std::fprintf(stderr, "\"%s\" did not compose\n", name.c_str());
            return 1;
        }
        std::printf("tune_%d: %s, %d bars\n", n, name.c_str(), style->tuneLength);
        ++n;
    }
    // Every iteration either increments n or returns early, so n reaches the number of choices
    // whenever the loop ends.
    return n == static_cast<int>(choices.size()) ? 0 : 1;
}
