// Composing whole tunes: every built-in style at a fixed seed, read back by
// the project's loader; the branches of the accept loop; the three ways a
// tune leaves the composer; stops and failures that must leave no file
// passed off as new.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "accomp/backing_generators.h"
#include "compose/compose_control.h"
#include "compose/compose_info.h"
#include "compose/compose_track.h"
#include "compose/compose_tune.h"
#include "compose/composer_state.h"
#include "compose/composition.h"
#include "core/conversion_services.h"
#include "core/output_formats.h"
#include "core/settings.h"
#include "core/shell_services.h"
#include "core/utilities.h"
#include "midi/f1_data.h"
#include "platform/paths.h"
#include "style/key_setup.h"
#include "style/presets.h"
#include "style/random_style.h"
#include "style/style_table.h"
#include "tests/support/smf_file.h"
#include "tests/support/test_support.h"

namespace {

// Reads the whole file as bytes. A path that cannot be opened reads as an empty vector, so
// comparisons against a missing file fail rather than throw.
std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// True only when the file can be opened for reading; the tests use it to check that no numbered
// output was left.
bool Exists(const std::string& path) {
    return std::ifstream(path).good();
}

// Each test composes into a scratch folder with the global style, settings, output type and panel
// mode saved first and put back in TearDown. The tests therefore share no state through these
// globals. ComposeStopRequest and composingActive are also reset on both sides of each test.
class ComposeTune : public ::testing::Test {
protected:
    void SetUp() override {
        // A copy of the working style is kept so that TearDown can restore it after tests that
        // replace it through SetWorkingStyle or BuildPresetStyle.
        savedStyle_ = std::make_unique<MusicStyle>(WorkingStyle);
        savedSettings_ = AppSettings;
        savedOutputType_ = TheComposition.composer.outputType;
        savedPanel_ = PanelMode.load();
        InstallBackingGenerators();
        folder_ = testing_support::ScratchDir() + "/";
        // The folder is copied into the fixed-size char field with snprintf, which truncates at
        // the field's size. Both the work folder (temp.mid) and the output folder (the numbered
        // file) point at the same scratch directory.
        std::snprintf(AppSettings.WorkFolder, sizeof AppSettings.WorkFolder, "%s", folder_.c_str());
        std::snprintf(AppSettings.OutputFolder, sizeof AppSettings.OutputFolder, "%s",
                      folder_.c_str());
        AppSettings.ComposeOutputType = 2;
        // The composition's own output type is set as well as the setting. Type 2 is the one whose
        // numbered MYMIDI file equals temp.mid byte for byte (checked below); type 3 goes through
        // the converter instead.
        TheComposition.composer.outputType = 2;
        PanelMode = kPanelModeCompose;
        ComposeStopRequest = 0;
        // The composer runs as if inside a compose run. The stop tests check that a stopped tune
        // clears this back to 0.
        TheComposeWorker.composingActive = 1;
        // Number 7 makes the numbered output MYMIDI07.MID and the window title start with "[07]".
        SetOutputFileNumber(7);
        buffer_.assign(WorkBufferSize, 0);
    }
    void TearDown() override {
        SetConversionServices(nullptr);
        WorkingStyle = *savedStyle_;
        AppSettings = savedSettings_;
        TheComposition.composer.outputType = savedOutputType_;
        PanelMode = savedPanel_;
        ComposeStopRequest = 0;
        TheComposeWorker.composingActive = 0;
        TheComposition.info.Reset();
        TheComposition.info.ClearChords();
    }

    // Installs the style as the working style, then composes it at the given seed.
    int Compose(const MusicStyle& style, int seed) {
        SetWorkingStyle(style);
        return ComposeSeeded(seed);
    }
    // Seeds the generator, then resets the composer state, so the same seed and style give the
    // same bytes (see the repeat check below). length_ is zeroed first, so a failed compose that
    // writes nothing shows as 0.
    int ComposeSeeded(int seed) {
        TheComposition.random.SeedWith(seed);
        ResetComposerState(TheComposition);
        length_ = 0;
        return ComposeOneTune(TheComposition, buffer_.data(), &length_);
    }
    std::string Temp() const { return folder_ + "temp.mid"; }
    std::string Numbered() const { return folder_ + "MYMIDI07.MID"; }

    std::string folder_;
    std::vector<std::uint8_t> buffer_;
    std::size_t length_ = 0;

private:
    std::unique_ptr<MusicStyle> savedStyle_;
    AppSettingsRecord savedSettings_{};
    int savedOutputType_ = 0;
    int savedPanel_ = 0;
};

// Notes per channel as the project's loader reads the file.
std::array<int, 16> NotesPerChannel(const std::string& file) {
    // Counts note starts with a velocity above 0 on each of the 16 channels, as the project's
    // loader decodes them. Events reporting a channel of 16 or more are skipped rather than
    // written out of range.
    std::array<int, 16> notes{};
    const auto tuneRead = testing_support::ReadTuneFile(file, static_cast<int>(WorkBufferSize));
    MidiF1Data& tune = *tuneRead;
    for (int t = 0; t < tune.TrackCount(); ++t)
        for (int i = 0; i < tune.Track(t)->EventCount(); ++i) {
            const MidiEvent* e = tune.Track(t)->Event(i);
            if (e->IsNoteStart() && e->velocity > 0 && e->channel < 16) ++notes[e->channel];
        }
    return notes;
}

// What every composed tune keeps whatever its style; the mido check reads
// the same files apart from the project's code.
void CheckTune(const std::string& file, const MusicStyle& style, const std::string& at) {
    // Byte 9 is the low byte of the SMF header's format field (bytes 8–9) and bytes 12–13 are the
    // division. A file must therefore be format 1 at 96 ticks per quarter note; the size check
    // makes sure those header bytes exist.
    const std::vector<std::uint8_t> bytes = FileBytes(file);
    ASSERT_GE(bytes.size(), 14u) << at;
    EXPECT_EQ(bytes[9], 1) << at << ": format";
    EXPECT_EQ((bytes[12] << 8) | bytes[13], 96) << at << ": division";
    const std::array<int, 16> notes = NotesPerChannel(file);
    for (int channel : {0, 12, 13, 14, 15})
        EXPECT_EQ(notes[channel], 0) << at << " channel " << channel;
    // Channels 1..8 carry the parts of the same number; an unused part is
    // silent.
    for (int channel = 1; channel <= 8; ++channel) {
        // A voice of 256 marks a part the style does not use.
        if (style.voice[channel] == 256) {
            EXPECT_EQ(notes[channel], 0) << at << " unused part " << channel;
        }
    }
}

// Walks every category and slot; BuildPresetStyle returns false for an empty slot, which is
// skipped. Each preset gets its own seed, 1000 plus its count, so the run is repeatable.
TEST_F(ComposeTune, EveryPresetComposesAValidTuneSavedUnderItsNumber) {
    int presets = 0;
    int lengthChecked = 0;
    for (int category = 0; category < kStyleCategories; ++category) {
        for (int slot = 0; slot < kStyleSlots; ++slot) {
            auto style = std::make_unique<MusicStyle>();
            if (!BuildPresetStyle(category, slot, *style)) continue;
            ++presets;
            const std::string at = std::to_string(category) + "/" + std::to_string(slot);
            const int seed = 1000 + presets;
            ASSERT_EQ(Compose(*style, seed), 1) << at;
            ASSERT_EQ(FileBytes(Numbered()), FileBytes(Temp())) << at;
            ASSERT_GT(length_, 14u) << at;
            // The in-memory image is format 0, while the file written from it is format 1 (byte 9,
            // checked in CheckTune).
            EXPECT_EQ(MidiData::GetSmfFormat(buffer_.data(), static_cast<int>(length_)), 0) << at;
            ASSERT_NO_FATAL_FAILURE(CheckTune(Temp(), *style, at));
            // The length check reads the working style as the composer left it, not the preset
            // passed in.
            const MusicStyle& s = WorkingStyle;
            // Only plain 4/4 tunes are length-checked: method 8 (custom chords, as in the test
            // below) and the two block settings named here are left out.
            if (s.timeSignature == kMetre44 && s.chordGenerationMethod != 8 &&
                s.chordsInBlock != 1 && s.blockLength != 4) {
                // One 4/4 bar is 4 × 96 = 384 ticks. For example, tuneLength 24 gives upper 28, so
                // 20 to 30 bars pass; a total of 9216 ticks is 24 bars.
                const int bars = TheComposition.info.TotalChordLength() / 384;
                const int upper = s.tuneLength + 2 + 2;  // the closing tonic counts twice
                EXPECT_LE(bars, upper + 2) << at;
                EXPECT_GE(bars + 2, std::max(s.tuneLength - 2, 5)) << at;
                ++lengthChecked;
            }
            // Every tenth style also repeats itself and differs at another seed.
            if (presets % 10 == 0) {
                // For every tenth preset, the same seed must remake the same bytes and the next
                // seed must give different ones.
                const std::vector<std::uint8_t> first = FileBytes(Temp());
                ASSERT_EQ(Compose(*style, seed), 1) << at;
                EXPECT_EQ(FileBytes(Temp()), first) << at;
                ASSERT_EQ(Compose(*style, seed + 1), 1) << at;
                EXPECT_NE(FileBytes(Temp()), first) << at;
                // A composition of its own composes the same tune from its
                // own style while the working style holds another one (the
                // key set-up, still the program's, stays the tune's).
                auto own = std::make_unique<MusicStyle>(*style);
                SetupKeyOf(*own, own->key != 1);
                // Slot 1 of the category four further on (wrapping around) replaces the working
                // style, so the composition below cannot borrow its style from the global one.
                ASSERT_TRUE(BuildPresetStyle((category + 4) % kStyleCategories, 1, WorkingStyle));
                // This composition has its own style, output type and seed. Matching `first` shows
                // it composed from its own style and not from WorkingStyle.
                auto composition = std::make_unique<Composition>(*own);
                composition->composer.outputType = 2;
                composition->random.SeedWith(seed);
                ASSERT_EQ(ComposeOneTune(*composition, buffer_.data(), &length_), 1) << at;
                EXPECT_EQ(FileBytes(Temp()), first) << at;
            }
        }
    }
    // The preset count is exact. More than 50 of them must have passed the bar-length check.
    EXPECT_EQ(presets, 158);
    EXPECT_GT(lengthChecked, 50);
}

// Per category, slot 1 of that category (or of category 0 when it is empty) is used as the base.
// The random generator then rewrites WorkingStyle in place. The copy is taken afterwards, so
// CheckTune judges against the style actually composed.
TEST_F(ComposeTune, RandomEntriesComposeFromTheStyleTheirGeneratorLeaves) {
    for (int category = 0; category < kStyleCategories; ++category) {
        auto base = std::make_unique<MusicStyle>();
        ASSERT_TRUE(BuildPresetStyle(category, 1, *base) || BuildPresetStyle(0, 1, *base));
        SetWorkingStyle(*base);
        GenerateRandomStyle(category, 0, WorkingStyle);
        const auto style = std::make_unique<MusicStyle>(WorkingStyle);
        const int seed = 500 + category;
        ASSERT_EQ(ComposeSeeded(seed), 1) << category;
        ASSERT_NO_FATAL_FAILURE(CheckTune(Temp(), *style, "random " + std::to_string(category)));
    }
}

// EXPECT rather than ASSERT, since a fatal assertion cannot return from a function that yields a
// value.
MusicStyle Acoustic() {
    MusicStyle s{};
    EXPECT_TRUE(BuildPresetStyle(0, 1, s));
    return s;
}

// Each custom chord is a 6-byte entry: a 2-byte big-endian length, then a 4-character code. 384 is
// stored as 0x01, 0x80, which is one 4/4 bar. Six chords then total 2304 ticks, even though
// tuneLength asks for 40.
TEST_F(ComposeTune, CustomChordsAreTakenAsTheyStandWhateverTheTuneLength) {
    MusicStyle style = Acoustic();
    style.chordGenerationMethod = 8;
    style.tuneLength = 40;
    // The rest of the structure is zeroed, so nothing follows the sixth entry.
    std::memset(style.harmonyStructure, 0, sizeof style.harmonyStructure);
    const char* codes[] = {"CMPS", "AmPs", "FMPS", "GMPs", "CMPS", "FMPS"};
    for (int i = 0; i < 6; ++i) {
        style.harmonyStructure[i * 6] = 384 >> 8;
        style.harmonyStructure[i * 6 + 1] = 384 & 0xFF;
        std::memcpy(style.harmonyStructure + i * 6 + 2, codes[i], 4);
    }
    ASSERT_EQ(Compose(style, 77), 1);
    EXPECT_EQ(TheComposition.info.chordCount, 6);
    EXPECT_EQ(TheComposition.info.TotalChordLength(), 6 * 384);
    EXPECT_EQ(TheComposition.info.blockSequenceLength, 2);
    ASSERT_NO_FATAL_FAILURE(CheckTune(Temp(), WorkingStyle, "custom"));
}

// A 7/8 tune at tuneLength 8 must still be accepted with at least 3 bars (barCount + 2 ≥ 5).
TEST_F(ComposeTune, SevenEightIsNeverFittedAndAcceptedOnceLongEnough) {
    MusicStyle style = Acoustic();
    style.timeSignature = kMetre78;
    style.tuneLength = 8;
    ASSERT_EQ(Compose(style, 78), 1);
    EXPECT_GE(TheComposition.info.barCount + 2, 5);
    ASSERT_NO_FATAL_FAILURE(CheckTune(Temp(), WorkingStyle, "7/8"));
}

// INT_MAX and INT_MIN must give exactly the bytes of +10 and −10 octaves respectively.
TEST_F(ComposeTune, AnyOctaveShiftOfAStyleFileComposesLikeTenOctaves) {
    // A style file may hold any int as a part's octave: past ten octaves
    // every part folds to the same pitches, and nothing overflows.
    auto tuneWith = [&](int octave) {
        MusicStyle style = Acoustic();
        for (int& o : style.octave)
            o = octave;
        EXPECT_EQ(Compose(style, 5), 1) << octave;
        return FileBytes(Temp());
    };
    for (int sign : {1, -1}) {
        const std::vector<std::uint8_t> ten = tuneWith(10 * sign);
        EXPECT_EQ(tuneWith(sign > 0 ? INT_MAX : INT_MIN), ten) << sign;
    }
}

// With both block settings at 0 and a length of 900, no try reaches the length. The composer still
// returns 1 with a shorter tune, and the file still passes the common checks.
TEST_F(ComposeTune, AProgressionThatNeverFitsEndsWithTheLastCompositionTaken) {
    MusicStyle style = Acoustic();
    style.tuneLength = 900;
    style.chordsInBlock = 0;
    style.blockLength = 0;
    ASSERT_EQ(Compose(style, 79), 1);
    EXPECT_LT(TheComposition.info.barCount + 2, 900 - 2);
    ASSERT_NO_FATAL_FAILURE(CheckTune(Temp(), WorkingStyle, "too long"));
}

// Output type 3 makes the composer call the converter once, from temp.mid to the numbered name
// with that format's extension, and leaves no numbered .MID. When the converter reports 0, the
// tune fails: the length is 0 and the status never says "Now playing".
TEST_F(ComposeTune, OtherOutputTypesGoThroughTheConverterAndItsFailureIsAFailure) {
    auto converter = std::make_shared<RecordingConversionServices>();
    SetConversionServices(converter);
    TheComposition.composer.outputType = 3;
    converter->SetResult(1);
    ASSERT_EQ(Compose(Acoustic(), 5), 1);
    ASSERT_EQ(converter->Calls().size(), 1u);
    EXPECT_EQ(converter->Calls()[0].source, Temp());
    EXPECT_EQ(converter->Calls()[0].target, folder_ + "MYMIDI07." + FormatOf(3).extension);
    EXPECT_EQ(LastOutputPath.Get(), folder_ + "MYMIDI07." + FormatOf(3).extension);
    EXPECT_FALSE(Exists(Numbered()));

    converter->SetResult(0);
    StatusText.Clear();
    EXPECT_EQ(Compose(Acoustic(), 5), 0);
    EXPECT_EQ(length_, 0u);
    EXPECT_EQ(StatusText.Get().rfind("Now playing", 0), std::string::npos);
}

// In convert mode, temp.mid is copied to the prepared path instead of a numbered file, and the
// status starts with "Converted to ".
TEST_F(ComposeTune, ConvertModeCopiesToThePreparedPath) {
    PanelMode = kPanelModeConvert;
    AppSettings.UseOriginalMelody = 0;
    ConversionOutputPath.Set(folder_ + "converted.mid");
    ASSERT_EQ(Compose(Acoustic(), 6), 1);
    EXPECT_EQ(FileBytes(folder_ + "converted.mid"), FileBytes(Temp()));
    EXPECT_FALSE(Exists(Numbered()));
    EXPECT_EQ(StatusText.Get().rfind("Converted to ", 0), 0u);
}

// A missing work folder fails before any numbered file appears. With the work folder restored, a
// missing output folder fails too.
TEST_F(ComposeTune, AnUnwritableWorkFolderOrOutputIsReportedAsAFailure) {
    std::snprintf(AppSettings.WorkFolder, sizeof AppSettings.WorkFolder, "%s",
                  (folder_ + "missing/").c_str());
    EXPECT_EQ(Compose(Acoustic(), 8), 0);
    EXPECT_FALSE(Exists(Numbered()));

    std::snprintf(AppSettings.WorkFolder, sizeof AppSettings.WorkFolder, "%s", folder_.c_str());
    std::snprintf(AppSettings.OutputFolder, sizeof AppSettings.OutputFolder, "%s",
                  (folder_ + "missing/").c_str());
    EXPECT_EQ(Compose(Acoustic(), 8), 0);
}

// The parts rendered since the test below set it to 0; the fifth asks for
// a stop.
int g_partsRendered = 0;

// Called once per rendered part. The fifth call raises ComposeStopRequest while rendering is still
// under way.
void StopAfterSomeParts() {
    if (++g_partsRendered == 5) ComposeStopRequest = 1;
}

// A stop already raised before composing fails the tune, clears composingActive and leaves neither
// temp.mid nor the numbered file.
TEST_F(ComposeTune, AStopBeforeTheFileIsWrittenLeavesNothingBehind) {
    ComposeStopRequest = 1;
    EXPECT_EQ(Compose(Acoustic(), 9), 0);
    EXPECT_EQ(TheComposeWorker.composingActive.load(), 0);
    EXPECT_FALSE(Exists(Temp()));
    EXPECT_FALSE(Exists(Numbered()));

    // A stop that comes while the parts are being rendered.
    ComposeStopRequest = 0;
    // A first full compose fills TheComposition. Its temp.mid is removed, and the tune is then
    // rendered again directly, with the part callback as the last argument.
    ASSERT_EQ(Compose(Acoustic(), 9), 1);
    std::remove(Temp().c_str());
    ComposeStopRequest = 0;
    g_partsRendered = 0;
    std::size_t length = 0;
    EXPECT_EQ(RenderComposedTune(TheComposition, buffer_.data(), &length, Temp(), nullptr, nullptr,
                                 nullptr, StopAfterSomeParts),
              0);
    EXPECT_FALSE(Exists(Temp()));
    EXPECT_EQ(length, 0u);
}

// Asks for a stop once "temp.mid" is complete, just before it takes its name.
bool StopAsTempMidIsRenamed(const std::string& path) {
    // Matches only paths ending in "temp.mid" (8 characters), so the stop is raised just as the
    // finished work file is about to take its name.
    if (path.size() >= 8 && path.compare(path.size() - 8, 8, "temp.mid") == 0)
        ComposeStopRequest = 1;
    return true;
}

TEST_F(ComposeTune, AStopWhileTheFileIsWrittenLeavesNoFileOfTheTune) {
    // The hook stays installed for this one compose. It is cleared straight after, so later tests
    // are not stopped.
    platform::SetBeforeReplaceHook(StopAsTempMidIsRenamed);
    EXPECT_EQ(Compose(Acoustic(), 9), 0);
    platform::SetBeforeReplaceHook(nullptr);
    EXPECT_EQ(TheComposeWorker.composingActive.load(), 0);
    EXPECT_EQ(length_, 0u);
    // The folder is empty: neither temp.mid nor MYMIDI07.MID remains.
    EXPECT_EQ(testing_support::FolderNames(folder_), std::vector<std::string>{});
}

// The worked example: "Acoustic" at seed 12345 with the default settings.
// Its melody, second voice, bass, harmony and drums sound on their own
// channels, the melody's delayed copy on channel 10; the chord names run
// one marker per chord after the "N/C" of the lead-in bar.
TEST_F(ComposeTune, AcousticAtSeed12345) {
    const std::string work = folder_;
    // InitDefaultSettings resets the settings, including both folders, so they are set again
    // afterwards.
    InitDefaultSettings();
    std::snprintf(AppSettings.WorkFolder, sizeof AppSettings.WorkFolder, "%s", work.c_str());
    std::snprintf(AppSettings.OutputFolder, sizeof AppSettings.OutputFolder, "%s", work.c_str());
    auto shell = std::make_shared<RecordingShellServices>();
    SetShellServices(shell);
    ASSERT_EQ(Compose(Acoustic(), 12345), 1);
    SetShellServices(nullptr);
    EXPECT_EQ(shell->LastTitle(), "[07] Acoustic");
    EXPECT_EQ(StatusText.Get(), "Now playing Acoustic");
    const std::array<int, 16> notes = NotesPerChannel(Temp());
    const auto tuneRead = testing_support::ReadTuneFile(Temp(), static_cast<int>(WorkBufferSize));
    MidiF1Data& tune = *tuneRead;
    std::vector<std::string> markers;
    // Meta event 6 is the SMF Marker; track 0 carries one marker per chord after the leading
    // "N/C".
    for (int i = 0; i < tune.Track(0)->EventCount(); ++i)
        if (tune.Track(0)->Event(i)->IsMeta(6))
            markers.emplace_back(tune.Track(0)->Event(i)->DataText());
    std::printf("tracks %d, bars %d, chords %d, image %zu bytes\n", tune.TrackCount(),
                TheComposition.info.barCount, TheComposition.info.chordCount, length_);
    for (int c = 0; c < 16; ++c)
        if (notes[c]) std::printf("channel %d: %d notes\n", c, notes[c]);
    for (std::size_t i = 0; i < markers.size() && i < 8; ++i)
        std::printf("marker %zu: %s\n", i, markers[i].c_str());
    for (int channel : {1, 2, 3, 9})
        EXPECT_GT(notes[channel], 0) << channel;
    // The second voice follows the melody note for note, as does its copy.
    EXPECT_EQ(notes[10], notes[1]);
    // The part on channel 6 never sounds more notes than the melody.
    EXPECT_LE(notes[6], notes[1]);
    EXPECT_GE(TheComposition.info.barCount, 23);
    EXPECT_LE(TheComposition.info.barCount, 27);
    ASSERT_EQ(markers.size(), static_cast<std::size_t>(TheComposition.info.chordCount) + 1);
    EXPECT_EQ(markers[0], "N/C");
}

// A generator that leaves a note the data check has to mend.
void FaultyEnvironment(const Composition&, int& count, BackingTracks& tracks) {
    // A single note whose pitch is then set to 140, outside the MIDI range 0–127, so the data
    // check has something to report.
    auto* track = new ComposeTrackData(2, static_cast<int>(WorkBufferSize));
    track->AddNoteEvent(8, 0, 60, 100, 96)->note = 140;
    track->AppendEndOfTrack();
    tracks.push_back(track);
    ++count;
}

// A normal compose first leaves a composed tune in TheComposition. Rendering it again with the
// faulty environment generator must still return 1 and write the file. The error is shown through
// the message sink, and the mended note is counted once on channel 8.
TEST_F(ComposeTune, AFailedDataCheckIsShownAndTheTuneStillWritten) {
    ASSERT_EQ(Compose(Acoustic(), 11), 1);
    std::remove(Temp().c_str());
    BackingGenerators generators = GetBackingGenerators();
    generators.environment = FaultyEnvironment;
    SetBackingGenerators(generators);
    testing_support::Sink().Clear();
    std::size_t length = 0;
    EXPECT_EQ(RenderComposedTune(TheComposition, buffer_.data(), &length, Temp(), nullptr, nullptr,
                                 nullptr, nullptr),
              1);
    bool shown = false;
    for (const std::string& text : testing_support::Sink().Texts())
        shown |= text.find("Error is detected with data check!") != std::string::npos;
    EXPECT_TRUE(shown);
    EXPECT_EQ(NotesPerChannel(Temp())[8], 1);
    EXPECT_GT(length, 0u);
}

}  // namespace
