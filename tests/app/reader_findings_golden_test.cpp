// Every seed file of the readers' fuzz corpora read the way the program reads
// such a file, and the boxes that reading shows, compared with a recorded
// list: what a reader finds and how it is told must not change unnoticed.
// ZAW_WRITE_GOLDEN=1 writes the list anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>

#include "app/convert_actions.h"
#include "compose/conversion_material.h"
#include "convert/output_dispatcher.h"
#include "core/output_formats.h"
#include "tests/convert/accepting_dialogs.h"
#include "tests/convert/driver_rows.h"
#include "convert/audio/aiff.h"
#include "convert/audio/wav_to_mld.h"
#include "convert/audio/wave_file.h"
#include "convert/mobile_data.h"
#include "convert/mobile_track_data.h"
#include "convert/ringtone/ma1_data.h"
#include "convert/ringtone/mfi_data.h"
#include "convert/ringtone/mfm_data.h"
#include "convert/ringtone/multi_mfi_data.h"
#include "convert/ringtone/smaf_chunk.h"
#include "convert/ringtone/smaf_data.h"
#include "core/settings.h"
#include "app/text_input_dialog.h"
#include "compose/chord_buffer.h"
#include "compose/compose_info.h"
#include "compose/composition.h"
#include "compose/knowledge_base.h"
#include "convert/melody_mail.h"
#include "convert/watermark.h"
#include "core/utilities.h"
#include "midi/music_data.h"
#include "platform/paths.h"
#include "style/key_setup.h"
#include "style/style_file.h"
#include "style/style_table.h"
#include "tuneedit/edit_object.h"
#include "tests/support/scripted_role_dialog.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Sink;

const std::string kCorpus = std::string(ZAW_RES_DIR) + "/../fuzz/corpus/";

// The lines read against the recorded list of that name (ZAW_WRITE_GOLDEN=1
// records them anew).
void ExpectRecorded(const std::string& name, const std::string& lines) {
    const std::string golden = std::string(ZAW_TEST_DATA_DIR) + "/" + name;
    if (std::getenv("ZAW_WRITE_GOLDEN")) testing_support::WriteFileText(golden, lines);
    EXPECT_EQ(lines, testing_support::ReadFileText(golden));
}

std::vector<std::uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A box as one field: its kind, and its text with the scratch folder taken
// out; a long text by its length and hash.
std::string Field(const platform::RecordingMessageSink::Box& box, const std::string& folder) {
    std::string text = box.text;
    for (std::size_t at; (at = text.find(folder)) != std::string::npos;)
        text.replace(at, folder.size(), "<dir>/");
    if (text.size() > 120) {
        std::uint32_t hash = 2166136261u;
        for (unsigned char c : text)
            hash = (hash ^ c) * 16777619u;
        char head[40];
        std::snprintf(head, sizeof head, "#%zu:%08X ", text.size(), hash);
        text = head + text.substr(0, 60);
    }
    const char kind = box.kind == platform::BoxKind::Error  ? 'E'
                      : box.kind == platform::BoxKind::Info ? 'I'
                                                            : 'Q';
    return std::string(1, kind) + ":" + text;
}

class ReaderFindingsGolden : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = AppSettings;
        InitDefaultSettings();
        folder_ = testing_support::ScratchDir() + "/";
        std::snprintf(AppSettings.WorkFolder, sizeof AppSettings.WorkFolder, "%s", folder_.c_str());
    }
    void TearDown() override { AppSettings = saved_; }

    // A copy of the seed under the name the program would see, with the
    // extension of its kind when it has none.
    std::string Copy(const fs::path& seed, const char* extension) {
        fs::path name = seed.filename();
        if (!name.has_extension()) name += extension;
        const std::string path = folder_ + name.string();
        fs::copy_file(seed, path, fs::copy_options::overwrite_existing);
        return path;
    }

    // How the program reads a file of the corpus.
    void Read(const std::string& corpus, const fs::path& seed) {
        const std::vector<std::uint8_t> bytes = Bytes(seed.string());
        const std::span<const std::uint8_t> image(bytes);
        if (corpus == "mfi" || corpus == "multi_mfi" || corpus == "mfm" || corpus == "smaf") {
            const char* extension = corpus == "mfm" ? ".mfm" : corpus == "smaf" ? ".mmf" : ".mld";
            std::string path = Copy(seed, extension);
            const std::string listened = path;
            ReadRingtoneBack(path);
            ReadLog log;
            if (corpus == "mfi") {
                const MFiData mfi(listened, 4, log);
                log.ShowAll();
            } else if (corpus == "multi_mfi") {
                const MultiMFiData mfi(listened, 6, log);
                log.ShowAll();
            } else if (corpus == "mfm") {
                MFMData::ReadFile(listened, log);
                log.ShowAll();
            } else {
                SmafFileLoader loader(listened);
                loader.Log().ShowAll();
            }
        } else if (corpus == "ma1") {
            ReadMa1Track(image);
        } else if (corpus == "wave_file") {
            WaveFile wave(image);
            wave.Log().ShowAll();
        } else if (corpus == "aiff") {
            CAiffData aiff(image);
            aiff.Log().ShowAll();
        } else if (corpus == "ring_voice") {
            const WavToMldConverter converter(image, "in.wav");
        }
    }

    // The seeds of a corpus, in name order.
    static std::vector<fs::path> Seeds(const char* corpus) {
        std::vector<fs::path> seeds;
        for (const fs::directory_entry& e : fs::directory_iterator(kCorpus + corpus))
            seeds.push_back(e.path());
        std::sort(seeds.begin(), seeds.end());
        return seeds;
    }
    // Each file as the first of a run: the once-per-run warnings are told
    // anew, and the boxes are those of this file alone.
    static void StartAsARun() {
        MFiTrack::ResetWarnings();
        ResetSmafScoreTrackWarnings();
        ResetMa1RangeWarning();
        MobileTrackData::ResetVoiceWarning();
        MobileData::ResetDrumRangeWarning();
        Sink().Clear();
    }
    // The record's line: what was read, then the boxes shown.
    std::string Line(const std::string& what) const {
        std::string line = what;
        for (const auto& box : Sink().Boxes())
            line += " | " + Field(box, folder_);
        return line + '\n';
    }

    AppSettingsRecord saved_{};
    std::string folder_;
};

}  // namespace

TEST_F(ReaderFindingsGolden, EverySeedShowsTheRecordedBoxes) {
    std::string lines;
    for (const char* corpus :
         {"mfi", "multi_mfi", "mfm", "smaf", "ma1", "wave_file", "aiff", "ring_voice"}) {
        const std::vector<fs::path> seeds = Seeds(corpus);
        ASSERT_FALSE(seeds.empty()) << corpus;
        for (const fs::path& seed : seeds) {
            StartAsARun();
            Read(corpus, seed);
            lines += Line(std::string(corpus) + "/" + seed.filename().string());
        }
    }
    ExpectRecorded("reader_findings.txt", lines);
}

// What the model pass of a read finds is told with what reading found: a
// SMAF file without notes, whose tempo cannot be told, is refused in the one
// message that names it.
TEST_F(ReaderFindingsGolden, AModelPassFindingJoinsTheRefusal) {
    const auto chunk = [](const std::string& id, std::vector<std::uint8_t> body) {
        std::vector<std::uint8_t> out(id.begin(), id.end());
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(body.size() >> shift));
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    std::vector<std::uint8_t> track = {0, 0, 2, 2, 0, 0};
    const std::vector<std::uint8_t> sequence = chunk("Mtsq", {});
    track.insert(track.end(), sequence.begin(), sequence.end());
    std::vector<std::uint8_t> contents = chunk("CNTI", {0, 0, 0, 0, 0});
    const std::vector<std::uint8_t> score = chunk(std::string("MTR\x01", 4), track);
    contents.insert(contents.end(), score.begin(), score.end());
    contents.push_back(0);
    contents.push_back(0);
    std::string path = folder_ + "untimed.mmf";
    const std::vector<std::uint8_t> file = chunk("MMMD", contents);
    testing_support::WriteFileText(path, std::string(file.begin(), file.end()));
    Sink().Clear();
    EXPECT_FALSE(ReadRingtoneBack(path));
    EXPECT_EQ(
        Sink().Texts(),
        std::vector<std::string>{
            "\"untimed.mmf\" can not be read: SMDT19000002 There are no tempo in SMAF file!"});
}

// Every seed of the MIDI corpora through two roads that take a user's MIDI
// file: a conversion to a ringtone and the load of a song to re-compose.
TEST_F(ReaderFindingsGolden, EveryMidiSeedShowsTheRecordedBoxes) {
    const auto savedDialogs = SetConversionDialogs(std::make_shared<AcceptingDialogs>());
    const auto savedRoles = SetChannelRoleDialog(std::make_shared<testing_support::ScriptedRoleDialog>());
    // The material is loaded into a composition of the test's own: the
    // structure a load leaves is its caller's to free.
    const auto composition = std::make_unique<Composition>(WorkingStyle);
    std::string lines;
    for (const char* corpus : {"smf_loader", "conversion_material", "edit_tune", "style_extract"}) {
        for (const fs::path& seed : Seeds(corpus)) {
            const std::string path = Copy(seed, ".mid");
            for (const char* road : {"convert", "material"}) {
                StartAsARun();
                if (std::string(road) == "convert") {
                    OutputDispatcher dispatcher;
                    dispatcher.ConvertToOutputFormat(
                        driver_rows::Request(FormatOf(3), path, folder_ + "out.mld", 1));
                } else {
                    LoadMidiMaterial(*composition, path, 0, nullptr);
                }
                lines += Line(std::string(corpus) + "/" + seed.filename().string() + " " + road);
            }
        }
    }
    SetConversionDialogs(savedDialogs);
    SetChannelRoleDialog(savedRoles);
    ExpectRecorded("midi_findings.txt", lines);
}

// Every seed of the style corpora opened as the program opens a style file
// (chosen in the file dialog and loaded over a fresh style): a text under
// its ".txt" name, a binary record under its ".dat" one.
TEST_F(ReaderFindingsGolden, EveryStyleSeedShowsTheRecordedBoxes) {
    std::string lines;
    for (const char* corpus : {"style_text", "style_load"}) {
        const std::vector<fs::path> seeds = Seeds(corpus);
        ASSERT_FALSE(seeds.empty()) << corpus;
        for (const fs::path& seed : seeds) {
            const bool text = std::string(corpus) == "style_text";
            const std::string path = Copy(seed, text ? ".txt" : ".dat");
            auto style = std::make_unique<MusicStyle>();
            InitMusicStyle(*style);
            FinishMusicStyle(*style);
            StartAsARun();
            testing_support::Chooser().QueueFile(path);
            const bool opened = OpenStyleFileDialog(*style);
            lines += Line(std::string(corpus) + "/" + seed.filename().string() +
                          (opened ? " opened" : " not opened"));
        }
    }
    ExpectRecorded("style_findings.txt", lines);
}

// Every seed of the knowledge-base corpora as the four files the composer
// loads before every tune (then both time charts read), every seed of the
// tune editor's corpus as the chord file, and files that are missing or are
// folders on the roads that read a whole file.
TEST_F(ReaderFindingsGolden, EveryKnowledgeSeedShowsTheRecordedBoxes) {
    const MusicStyle savedStyle = WorkingStyle;
    const std::string savedCharts[2] = {FieldText(WorkingKeySetup.timeChart),
                                        FieldText(WorkingKeySetup.cadenceTimeChart)};
    const char* const kNames[4] = {"PATTERN.DB", "RESOLUT.DB", "TIMECHT.DB", "RESTIME.DB"};
    const std::string kSound[4] = {"CMPSFMPS120|\r\n", "1|\r\nDmPsGMPs|\r\n", "1|\r\n384384|\r\n",
                                   "1|\r\n768|\r\n"};
    platform::SetProgramDirectory(folder_);
    // The chord files are read into a composition of the test's own.
    const auto composition = std::make_unique<Composition>(WorkingStyle);
    SetFieldText(WorkingStyle.knowledgeBase, kNames[0]);
    SetFieldText(WorkingStyle.resolutionKnowledgeBase, kNames[1]);
    SetFieldText(WorkingKeySetup.timeChart, kNames[2]);
    SetFieldText(WorkingKeySetup.cadenceTimeChart, kNames[3]);
    std::string lines;
    // texts: the four files; a file whose text is "?missing" or "?folder" is that.
    // The single seeds are read in 3/4, so that the charts have lengths to refuse.
    const auto load = [&](const std::string (&texts)[4], int metre, const std::string& what) {
        for (int i = 0; i < 4; ++i) {
            fs::remove_all(folder_ + kNames[i]);
            if (texts[i] == "?folder") fs::create_directory(folder_ + kNames[i]);
            if (texts[i][0] != '?') testing_support::WriteFileText(folder_ + kNames[i], texts[i]);
        }
        StartAsARun();
        ForgetKnowledgeFileReports();
        SeedRandomWith(1);
        if (LoadKnowledgeBase(TheComposition.style) == 1) {
            int chart[kTimeChartSlots];
            ReadLog log;
            ReadTimeChart(chart, TheKnowledgeBase.timeChartText, metre, log);
            ReadTimeChart(chart, TheKnowledgeBase.cadenceTimeChartText, metre, log);
            log.ShowAll();
        }
        lines += Line(what);
    };
    for (const fs::path& seed : Seeds("knowledge_base")) {
        const std::vector<std::uint8_t> bytes = Bytes(seed.string());
        std::string rest(bytes.begin() + (bytes.empty() ? 0 : 1), bytes.end());
        std::string parts[4];
        for (std::string& part : parts) {
            const std::size_t cut = std::min(rest.find('\xFF'), rest.size());
            part = rest.substr(0, cut);
            rest.erase(0, std::min(cut + 1, rest.size()));
        }
        load(parts, bytes.empty() ? 0 : static_cast<std::int8_t>(bytes[0]),
             "knowledge_base/" + seed.filename().string());
    }
    for (const char* corpus : {"knowledge_text", "knowledge_files", "?missing", "?folder"}) {
        const std::vector<fs::path> seeds =
            corpus[0] == '?' ? std::vector<fs::path>{corpus} : Seeds(corpus);
        for (const fs::path& seed : seeds) {
            const std::vector<std::uint8_t> bytes = Bytes(seed.string());
            for (int i = 0; i < 4; ++i) {
                std::string texts[4] = {kSound[0], kSound[1], kSound[2], kSound[3]};
                texts[i] = corpus[0] == '?' ? corpus : std::string(bytes.begin(), bytes.end());
                load(texts, kMetre34,
                     std::string(corpus) + "/" + seed.filename().string() + " as " + kNames[i]);
            }
        }
    }
    for (const std::string& seed : {std::string("?missing"), std::string("?folder")}) {
        StartAsARun();
        if (seed == "?folder") fs::create_directory(folder_ + kChordFileName);
        LoadChordFile(*composition, folder_);
        fs::remove_all(folder_ + kChordFileName);
        AppSettings.WatermarkEnabled = 1;
        const std::string path = folder_ + (seed == "?folder" ? "" : "none.bin");
        { CAiffData aiff(path); }
        MusicData data;
        data.LoadFile(path);
        WatermarkSmfFile(path);
        EncodeMelodyMailText(path, folder_ + "mail.txt");
        ShowMelodyMailText(path);
        EditObject edited(path);
        lines += Line(seed + " chord.dat, aiff, music data, watermark, mail, mail text, edit");
    }
    for (const fs::path& seed : Seeds("edit_tune")) {
        fs::copy_file(seed, folder_ + kChordFileName, fs::copy_options::overwrite_existing);
        StartAsARun();
        LoadChordFile(*composition, folder_);
        lines += Line("edit_tune/" + seed.filename().string() + " as chord.dat");
    }
    platform::SetProgramDirectory("");
    SetFieldText(WorkingKeySetup.timeChart, savedCharts[0]);
    SetFieldText(WorkingKeySetup.cadenceTimeChart, savedCharts[1]);
    WorkingStyle = savedStyle;
    ExpectRecorded("knowledge_findings.txt", lines);
}
