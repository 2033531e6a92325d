// MidiFileLoader: reads a user's MIDI file of format 0 or 1, holds it as a
// format-1 tune and converts the held tune between format 1 and format 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "midi/f0_data.h"
#include "midi/f1_data.h"
#include "midi/smf_reader.h"

// Failures of MidiFileLoader, tag "MDLD".
namespace mdld {
constexpr std::uint32_t kInternal = 0x17000001;
constexpr std::uint32_t kNotMidiFile = 0x17000002;
constexpr std::uint32_t kTooLarge = 0x17000003;
}  // namespace mdld

class MidiFileLoader {
public:
    // Largest file the loader accepts.
    static constexpr int kMaxFileLength = 0xEFFFF;
    // Capacity of the tunes it holds: room for the largest file it accepts.
    static constexpr int kTuneCapacity = kMaxFileLength + 1;

    MidiFileLoader() = default;
    ~MidiFileLoader();
    MidiFileLoader(const MidiFileLoader&) = delete;
    MidiFileLoader& operator=(const MidiFileLoader&) = delete;

    // Reads the file and tells what reading found (a refusal in one box that
    // names the file); false when nothing was loaded.
    bool Load(const std::string& path);
    // The same for the bytes of the user's file the action read once.
    bool Load(const UserFile& file);
    // Loads the bytes of a file already read, quietly (the path is only kept).
    bool LoadImage(const std::uint8_t* bytes, std::size_t length, const std::string& path = "");
    // Holds the tune of a reading the caller has told: a format-1 file gets
    // a master volume when it has none, as Load gives it.
    bool Adopt(SmfReading& reading, const std::string& path);
    // Holds a tune read before, of a file of fileLength bytes and the format.
    bool Adopt(std::unique_ptr<MidiF1Data> tune, int fileLength, int format);
    // Holds what the other loader held; the other holds nothing afterwards.
    bool Take(MidiFileLoader& other) {
        const int length = other.FileLength();
        return Adopt(other.TakeTune1(), length, other.OriginalFormat());
    }
    // How the loader reads: tunes of its capacity, files up to its limit.
    static SmfReadOptions ReadOptions();

    int ConvertToFormat0(int keepNames);
    int ToFormat0() { return ConvertToFormat0(1); }
    int ConvertToFormat1();

    int FileLength() const { return fileLength_; }
    MidiF1Data* Tune1() const { return tune1_.get(); }
    // Hands the format-1 tune over; the loader holds none afterwards.
    std::unique_ptr<MidiF1Data> TakeTune1() {
        fileLength_ = 0;
        return std::move(tune1_);
    }
    MidiF0Data* Tune0() const { return tune0_.get(); }
    int CurrentFormat() const { return currentFormat_; }
    int OriginalFormat() const { return originalFormat_; }
    const std::string& Path() const { return path_; }

    static void ShowError(std::uint32_t code);

private:
    void Reset();

    int fileLength_ = 0;
    std::unique_ptr<MidiF1Data> tune1_;
    std::unique_ptr<MidiF0Data> tune0_;
    int currentFormat_ = -1;
    int originalFormat_ = -1;
    std::string path_;
};
