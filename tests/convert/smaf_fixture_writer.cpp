// Writes fixture tunes as SMAF files of the 16- and 4-voice forms and the
// 32-voice variants 32 and 33, each beside a JSON dump of the model it was
// made from; smaf_read.py decodes the files on its own and compares them
// with the dumps. With --load it reads one file through the loader and
// prints the form it found (the boxes go to stderr).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "tests/convert/smaf_test_util.h"

using namespace smaf_test;

namespace {

// Dump writes the JSON by hand in a fixed key order: form, tempo, then for each part its channel,
// drum flag as 0 or 1, program, volume and notes as [time, pitch, length, velocity]; channels[i]
// is paired with parts[i], so channels must hold at least as many entries as parts.
void Dump(const std::string& path, const std::string& form, int tempo, const std::vector<Part>& parts,
          const std::vector<int>& channels) {
    std::ofstream out(path);
    out << "{\"form\": \"" << form << "\", \"tempo\": " << tempo << ", \"parts\": [";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        out << (i ? ", " : "") << "{\"channel\": " << channels[i] << ", \"drum\": " << (p.drum ? 1 : 0)
            << ", \"program\": " << p.program << ", \"volume\": " << p.volume << ", \"notes\": [";
        for (std::size_t k = 0; k < p.notes.size(); ++k) {
            const Note& n = p.notes[k];
            out << (k ? ", " : "") << "[" << n.time << ", " << n.pitch << ", " << n.length << ", " << n.velocity
                << "]";
        }
        out << "]}";
    }
    out << "]}\n";
}

// Binary mode keeps the image byte for byte, with no newline translation of bytes that happen to
// equal a line feed.
void Save(const std::string& path, const std::vector<std::uint8_t>& image) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                static_cast<std::streamsize>(image.size()));
}

// The 4-voice form gets one to four parts and no drum part (drumAt -1); the 16-voice form gets one
// to sixteen, with the drums on a random part index.
void WriteCompactFixture(const std::string& dir, int voices, int round, std::mt19937& rng) {
    const int count = voices == 4 ? 1 + static_cast<int>(rng() % 4) : 1 + static_cast<int>(rng() % 16);
    int drumAt = voices == 4 ? -1 : static_cast<int>(rng() % static_cast<unsigned>(count));
    // Ten parts or more on sixteen voices: the drums take channel 9.
    if (voices == 16 && count > 9) drumAt = 9;
    auto parts = RandomParts(rng, count, drumAt, 0, 127);
    // Tempo is in microseconds per quarter note, drawn from 250,000 to 999,999.
    const int tempo = 250000 + static_cast<int>(rng() % 750000);
    const std::string name = dir + "/compact" + std::to_string(voices) + "_" + std::to_string(round);
    Save(name + ".mmf", WriteCompact(*mfi_test::MakeModel(parts, tempo), voices));
    // Part i is dumped as channel i, the same slot order the compact round-trip test reads back.
    std::vector<int> channels;
    for (int i = 0; i < count; ++i)
        channels.push_back(i);
    Dump(name + ".json", "compact" + std::to_string(voices), tempo, parts, channels);
}

// Each channel is kept with odds of two in three, but channel 9 is always kept and is always the
// drum part; placed feeds the writer, while parts and channels stay parallel for Dump.
void WriteMa3Fixture(const std::string& dir, int variant, int round, std::mt19937& rng) {
    std::vector<std::pair<int, Part>> placed;
    std::vector<Part> parts;
    std::vector<int> channels;
    for (int c = 0; c < 16; ++c) {
        // rng() is drawn before the channel test, so every channel uses one draw; the sequence,
        // and every later fixture, therefore does not depend on which channel is spared.
        if (rng() % 3 == 0 && c != 9) continue;
        Part p = RandomParts(rng, 1, c == 9 ? 0 : -1, 0, 127)[0];
        placed.emplace_back(c, p);
        parts.push_back(p);
        channels.push_back(c);
    }
    const int tempo = 300000 + static_cast<int>(rng() % 600000);
    const std::string name = dir + "/ma3_" + std::to_string(variant) + "_" + std::to_string(round);
    Save(name + ".mmf", WriteMa3(*MakeMultiModel(placed, tempo), variant));
    Dump(name + ".json", "ma3_" + std::to_string(variant), tempo, parts, channels);
}

// The exit status is 0 in every case, including "none"; callers tell the result from the printed
// line.
int Load(const char* path) {
    SmafFileLoader loader{std::string(path)};
    // The findings are shown before the result line, so a caller sees why a file was refused or
    // mended.
    loader.Log().ShowAll();
    if (loader.Data()) {
        std::printf("compact %d\n", loader.Data()->TrackCount());
    } else if (loader.Ma3Data()) {
        std::printf("ma3 %d\n", loader.Ma3Data()->Score() ? 1 : 0);
    } else {
        std::printf("none\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // --load is checked before the argument count, because its three arguments would otherwise
    // fail the usage test.
    if (argc == 3 && std::strcmp(argv[1], "--load") == 0) return Load(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder> | --load <file>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // The fixed seed gives the same files on every run; all four writers share one generator, so
    // changing the call order or the round count changes every fixture after it.
    std::mt19937 rng(2031);
    // Six rounds of four writers give 24 images, each with its JSON dump.
    for (int round = 0; round < 6; ++round) {
        WriteCompactFixture(dir, 16, round, rng);
        WriteCompactFixture(dir, 4, round, rng);
        WriteMa3Fixture(dir, 32, round, rng);
        WriteMa3Fixture(dir, 33, round, rng);
    }
    return 0;
}
