// Output types against the tables in data/, the MIDI file reader and names.
#include "core/app_utilities.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/output_formats.h"
#include "core/shell_services.h"
#include "core/user_file.h"
#include "core/utilities.h"
#include "tests/support/test_support.h"

using testing_support::Chooser;
using testing_support::ScratchDir;
using testing_support::Sink;
using testing_support::WriteFileText;

namespace {

// Reads a file from the test data folder, skipping empty lines and lines that start with '#'. A
// missing file gives an empty vector, so the size assertions that follow fail.
std::vector<std::string> DataLines(const std::string& name) {
    std::ifstream in(std::string(ZAW_TEST_DATA_DIR) + "/" + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

}  // namespace

// Each row of output_types.txt holds a type id, its extension ("-" for none) and its voice count,
// then one 0/1 column for each entry of flags, in the same order as that array.
TEST(OutputTypeTables, EveryTypeMatchesTheTables) {
    // The columns after the voices: the families, then the carriers.
    const auto family = [](FormatFamily f) {
        return [f](int t) { return FormatOf(t).family == f; };
    };
    const auto carrier = [](Carrier c) { return [c](int t) { return FormatOf(t).carrier == c; }; };
    const std::function<bool(int)> flags[] = {
        family(FormatFamily::Wave), family(FormatFamily::MelodyMail),
        family(FormatFamily::Smf),  family(FormatFamily::Ringtone),
        carrier(Carrier::Docomo),   carrier(Carrier::Softbank),
        carrier(Carrier::Au)};
    const auto rows = DataLines("output_types.txt");
    ASSERT_EQ(rows.size(), kFormats.size());
    for (const std::string& line : rows) {
        std::istringstream in(line);
        int type = 0, voices = 0;
        std::string extension;
        in >> type >> extension >> voices;
        const char* text = FormatOf(type).extension;
        EXPECT_EQ(text ? text : "-", extension) << line;
        EXPECT_EQ(FormatOf(type).voices, voices) << line;
        for (const auto& flag : flags) {
            // The value starts at -1 so that a missing column fails the check instead of passing
            // as 0.
            int expected = -1;
            in >> expected;
            EXPECT_EQ(flag(type) ? 1 : 0, expected) << line;
        }
    }

    std::map<int, std::string> filters;
    for (const std::string& line : DataLines("save_filters.txt"))
        filters.emplace(std::stoi(line), line.substr(line.find('\t') + 1));
    ASSERT_EQ(filters.size(), 14u);
    // The range -2..40 also covers ids that have no row, and those ids must have a null
    // saveFilter.
    for (int type = -2; type <= 40; ++type) {
        const char* text = FormatOf(type).saveFilter;
        EXPECT_EQ(text ? text : "unchanged", filters.count(type) ? filters[type] : "unchanged")
            << type;
    }
    // An id outside the table names no file, voices, family or carrier.
    for (int type : {-1, static_cast<int>(kFormats.size())}) {
        const OutputFormat& f = FormatOf(type);
        EXPECT_TRUE(!f.extension && f.voices == 0 && f.family == FormatFamily::None &&
                    f.carrier == Carrier::None)
            << type;
    }
}

TEST(FileNames, MidiNamesAndTheLastPathPart) {
    EXPECT_EQ(IsMidiFileName("a.MiD"), 1);
    // Only a ".mid" ending, in any letter case, after a non-empty stem counts, so ".mid" on its
    // own is refused.
    for (const char* name : {"a.midi", "id", "", ".mid", "a.mi", "amid", "a.mdi"})
        EXPECT_EQ(IsMidiFileName(name), 0) << '"' << name << '"';
    EXPECT_EQ(FileNameOfPath("/home/user/tune.mid"), "tune.mid");
    EXPECT_EQ(FileNameOfPath("tune.mid"), "tune.mid");
    EXPECT_EQ(FileNameOfPath("/in/c:a\\b.mid"), "c:a\\b.mid");  // ordinary characters
}

// A user's file is read once up to a limit: a longer one keeps its size to
// be refused by; a missing one keeps why; a pipe gives no wait.
TEST(UserFile, ReadsUpToTheLimitAndKeepsTheSize) {
    const std::string dir = ScratchDir();
    WriteFileText(dir + "/ten.mid", "0123456789");
    const UserFile whole = ReadUserFile(dir + "/ten.mid", 10),
                   cut = ReadUserFile(dir + "/ten.mid", 4);
    EXPECT_TRUE(whole.Whole() && whole.bytes.size() == 10 && whole.size == 10);
    EXPECT_TRUE(!cut.Whole() && cut.bytes.size() == 4 && cut.size == 10);
    EXPECT_EQ(ReadUserFile(dir + "/none.mid", 10).error, ENOENT);
    // With no writer on the FIFO, the read must still return, and it returns no bytes.
    ASSERT_EQ(mkfifo((dir + "/pipe.mid").c_str(), 0600), 0);
    EXPECT_TRUE(ReadUserFile(dir + "/pipe.mid", 10).bytes.empty());
}

TEST(ProgressDots, TheSlowDotsComeOnEveryThirdCall) {
    ComposeProgressText.Clear();
    std::string added;
    unsigned calls = 0;
    for (int call = 1; call <= 10; ++call) {
        const std::size_t before = ComposeProgressText.Length();
        AddProgressDotSlow(calls);
        // 'x' marks a call that lengthened the progress text and '.' marks a call that did not.
        added += ComposeProgressText.Length() > before ? 'x' : '.';
    }
    EXPECT_EQ(added, "x..x..x..x");  // calls 1, 4, 7, 10
}
