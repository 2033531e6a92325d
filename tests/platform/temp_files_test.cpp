// A run killed while it writes leaves its temporary files; the next start
// removes exactly those, wherever they were written, and nothing else.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/paths.h"
#include "platform/temp_files.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::WriteFileText;

// The temporary file a writer to target left in folder; empty when none.
std::string LeftOver(const std::string& folder, const std::string& target) {
    for (const std::string& name : testing_support::FolderNames(folder))
        if (name.starts_with(target + ".zaw-") && name.ends_with(".tmp"))
            return folder + "/" + name;
    return {};
}

// What the user does to a leftover before the next start: writes the same
// bytes over it, or deletes it and writes a file of its name (which may get
// the freed inode), until its change time has moved on.
void Rewrite(const std::string& path, bool anew) {
    struct stat before {}, now {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    for (int i = 0; i < 500; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (anew) fs::remove(path);
        WriteFileText(path, "MThd");
        ASSERT_EQ(::stat(path.c_str(), &now), 0);
        if (now.st_ctim.tv_sec != before.st_ctim.tv_sec ||
            now.st_ctim.tv_nsec != before.st_ctim.tv_nsec)
            return;
    }
    FAIL() << "the change time stays";
}

// The ledger line that notes the file as it now is.
std::string NoteOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return "+2 " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " +
           std::to_string(st.st_ctim.tv_sec) + " " + std::to_string(st.st_ctim.tv_nsec) + " " +
           std::to_string(st.st_size) + " " + path + "\n";
}

pid_t DeadPid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST(TempFileLedger, TheNextStartRemovesWhatAKilledRunLeftAndNothingElse) {
    const std::string work = testing_support::ScratchDir() + "/work";
    const std::string away = testing_support::ScratchDir() + "/away";  // a user's folder
    fs::create_directories(work);
    fs::create_directories(away);
    const std::string user = away + "/song.mid.tmp";  // not the program's
    const struct {
        const char* target;
        int after;  // 0 left as it was, 1 written over (cp), 2 deleted and written anew
    } rows[] = {{"MYMIDI03.MID", 0}, {"MYMIDI04.MID", 1}, {"take.wav", 2}};
    // The killed run: writes under way, one finished, one kept intermediate,
    // and one killed part way through a write by the file size limit's
    // signal, so no destructor runs.
    ASSERT_EQ(testing_support::KilledRun([&] {
        platform::OpenTempFileLedger(work);
        // A file put at this run's ledger path, naming a file of the user's:
        // the run writes a ledger of its own, not after it.
        WriteFileText(away + "/planted.mid", "mine");
        WriteFileText(work + "/zaw-" + std::to_string(::getpid()) + ".tmplist",
                      NoteOf(away + "/planted.mid"));
        for (const auto& row : rows)
            (new platform::AtomicFileWriter(away + "/" + row.target))->Write("MThd", 4);
        platform::ReplaceFileContents(work + "/temp.mid", "MThd", 4);
        platform::ReplaceFileContents(work + "/temp.aiff", "FORM", 4);
        platform::NoteTempFile(work + "/temp.aiff");
        testing_support::FileSizeLimit limit(1 << 16);
        std::signal(SIGXFSZ, SIG_DFL);
        const std::string big(1 << 17, 'n');
        (new platform::AtomicFileWriter(away + "/cut.mid"))->Write(big.data(), big.size());
    }), SIGXFSZ);
    ASSERT_TRUE(fs::exists(work + "/temp.aiff"));
    ASSERT_FALSE(LeftOver(away, "cut.mid").empty());
    std::string leftovers[std::size(rows)];
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        leftovers[i] = LeftOver(away, rows[i].target);
        ASSERT_FALSE(leftovers[i].empty()) << rows[i].target;
        if (rows[i].after != 0) Rewrite(leftovers[i], rows[i].after == 2);
    }
    // Ledgers of dead runs that name the user's files truly but are not
    // believed: an older format that told only the inode, one with a number
    // out of range, and a file about to be made long before the user's was.
    // A file made when a ledger said it would be is the run's own.
    WriteFileText(user, "mine");
    WriteFileText(away + "/made.tmp", "");
    struct stat st {}, made {};
    ASSERT_EQ(::stat(user.c_str(), &st), 0);
    ASSERT_EQ(::stat((away + "/made.tmp").c_str(), &made), 0);
    const auto n = [](auto v) { return std::to_string(v) + " "; };
    const auto ledger = [&](const std::string& text) {
        WriteFileText(work + "/zaw-" + std::to_string(DeadPid()) + ".tmplist", text);
    };
    ledger("+ " + n(st.st_ino) + user + "\n");
    ledger("+2 " + n(st.st_dev) + n(st.st_ino) + n(st.st_ctim.tv_sec) + n(st.st_ctim.tv_nsec) +
           n(st.st_size) + user + "\n+2 1 99999999999999999999 1 1 1 /x\n");
    // One of another user's (only root can make it), naming the file truly.
    const std::string foreign = work + "/zaw-" + std::to_string(DeadPid()) + ".tmplist";
    if (::geteuid() == 0) {
        WriteFileText(foreign, NoteOf(user));
        ASSERT_EQ(::chown(foreign.c_str(), 4242, static_cast<gid_t>(-1)), 0);
    }
    // A ledger swapped for a pipe after the start looked at it.
    static std::string swapped;
    swapped = work + "/zaw-" + std::to_string(DeadPid()) + ".tmplist";
    WriteFileText(swapped, NoteOf(user));
    platform::SetLedgerCheckedHook([](const std::string& ledger) {
        if (ledger == swapped && fs::remove(ledger)) ::mkfifo(ledger.c_str(), 0600);
    });
    ledger("+1 0 0 " + n(st.st_ctim.tv_sec - 60) + "0 " + user + "\n+1 0 0 " +
           n(made.st_ctim.tv_sec) + n(made.st_ctim.tv_nsec) + away + "/made.tmp\n");
    // Whatever else is named like a ledger is left as it is, and the start
    // does not wait on it.
    const std::string pipe = work + "/zaw-" + std::to_string(DeadPid()) + ".tmplist";
    const std::string folder = work + "/zaw-" + std::to_string(DeadPid()) + ".tmplist";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directory(folder);
    alarm(20);
    EXPECT_EQ(platform::OpenTempFileLedger(work), 4);
    alarm(0);
    platform::SetLedgerCheckedHook(nullptr);
    fs::remove(swapped);
    fs::remove(foreign);
    EXPECT_TRUE(fs::exists(away + "/planted.mid"));
    EXPECT_TRUE(LeftOver(away, "cut.mid").empty());
    EXPECT_FALSE(fs::exists(away + "/made.tmp"));
    EXPECT_TRUE(fs::exists(pipe));
    EXPECT_TRUE(fs::is_directory(folder));
    fs::remove(pipe);
    fs::remove(folder);
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(fs::exists(leftovers[i]), rows[i].after != 0) << rows[i].target;
    EXPECT_FALSE(fs::exists(work + "/temp.aiff"));
    EXPECT_TRUE(fs::exists(work + "/temp.mid"));
    EXPECT_TRUE(fs::exists(user));

    // A writer's temporary is noted as it is the moment it is opened.
    {
        platform::AtomicFileWriter opened(away + "/opened.mid");
        const std::string noted = testing_support::ReadFileText(
            work + "/zaw-" + std::to_string(::getpid()) + ".tmplist");
        EXPECT_NE(noted.find(NoteOf(opened.TemporaryPath())), std::string::npos) << noted;
    }

    // This run's own: a kept intermediate goes at the end, with the ledger.
    ASSERT_TRUE(platform::ReplaceFileContents(work + "/temp.aiff", "FORM", 4));
    platform::NoteTempFile(work + "/temp.aiff");
    platform::CloseTempFileLedger();
    EXPECT_FALSE(fs::exists(work + "/temp.aiff"));
    for (const auto& entry : fs::directory_iterator(work))
        EXPECT_EQ(entry.path().filename(), "temp.mid");
}

// A second copy started beside a running one leaves that run's files alone;
// once the run is gone they are swept.
TEST(TempFileLedger, ALiveRunsFilesStay) {
    const std::string work = testing_support::ScratchDir() + "/work";
    fs::create_directories(work);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::OpenTempFileLedger(work);
        platform::ReplaceFileContents(work + "/temp.aiff", "FORM", 4);
        platform::NoteTempFile(work + "/temp.aiff");
        (void)!write(ready[1], "r", 1);
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(platform::OpenTempFileLedger(work), 0);
    EXPECT_TRUE(fs::exists(work + "/temp.aiff"));
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_EQ(platform::OpenTempFileLedger(work), 1);
    EXPECT_FALSE(fs::exists(work + "/temp.aiff"));
    platform::CloseTempFileLedger();
    close(ready[0]);
    close(ready[1]);
}

}  // namespace
