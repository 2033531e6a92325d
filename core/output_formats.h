// What the program knows of each output type, one row a type: its name, the
// extension and save filter of its files, the converter that writes them and
// with which MFi or SMAF type, the voices it holds, the carrier whose
// handsets play it, how the panel's Play listens to it and where it stands in
// the type lists, the sound module it is composed for and whether a compose
// run may write it. Every part of the program asks FormatOf or kFormats for
// these facts.
// The ids are kept in zaw.ini and in the handset table: they never change.
#pragma once

#include <array>

// MFi voice types: the handset classes of the MFi writers and readers.
namespace mfi_voice {
constexpr int kMelo1 = 1;
constexpr int kMelo4 = 4;
constexpr int kMelo5 = 5;
constexpr int kMulti6 = 6;
constexpr int kMulti7 = 7;
constexpr int kMulti8 = 8;
constexpr int kMulti9 = 9;
constexpr int kMulti32 = 32;
constexpr int kPmdRead = 250;  // read only: a PMD file of version "0200"
constexpr int kUnknown = 251;  // read only: neither "melo" nor "cmid"
constexpr int kMelo252 = 252;
constexpr int kFromFile = 253;
constexpr int kPmd = 254;
constexpr int kCmid = 255;

constexpr bool IsMulti(int t) {
    return (t >= kMulti6 && t <= kMulti9) || t == kMulti32;
}
constexpr bool IsTwoByteNote(int t) {
    return t == kMelo1 || t == kMelo252;
}
constexpr bool IsPmd(int t) {
    return t == kPmd || t == kPmdRead;
}
}  // namespace mfi_voice

// SMAF files: the voices of the single-track kinds, the variants of the
// multi-track kind (MA-3).
namespace smaf_voice {
constexpr int kVoices4 = 4;
constexpr int kVoices16 = 16;
constexpr int kMa3Variant32 = 32;
constexpr int kMa3Variant33 = 33;
}  // namespace smaf_voice

// How a type's file is made from a Standard MIDI File.
enum class Converter {
    SmfCopy,     // the file copied, then watermarked
    Mfi,         // the MFi driver, argument = MFi voice type
    Smaf,        // the SMAF driver, argument = voices
    Ma1,         // the MA-1 driver
    MelodyMail,  // the MFi driver into "mmail.mld", argument = MFi voice type, then the mail text
    MultiMfi,    // the multi-track MFi driver, argument = multi-track voice type
    SmafMa3,     // the SMAF MA-3 driver, argument = variant
    Mfm,         // the MFM driver
    AiffExport,  // the tune rendered to the output path
    WavExport,   // the tune rendered through the work folder's "temp.aiff"
    WrongType,   // no converter
    WavOnly,     // the ring voice, made from WAV inputs only; stays the last
};
// The converters, for the dispatcher's table of their entry points.
constexpr int kConverterCount = static_cast<int>(Converter::WavOnly) + 1;

// How the panel's Play plays a type's last result.
enum class ListenRoad {
    Smf,       // the Standard MIDI File as it is
    Mfi,       // read as the argument's MFi voice type
    MultiMfi,  // read as the argument's multi-track voice type
    Ma1,
    Mfm,
    Smaf,                // either SMAF kind, as the file says
    Wave,                // through the wave player
    NotPlayed,           // "This type of file will not be played."
    RingVoiceNotPlayed,  // "Ringtone voice can not be played!"
    Invalid,             // "Invalid file for play!"; stays the last
};
// The listen roads, for the Play action's table of their entry points.
constexpr int kListenRoadCount = static_cast<int>(ListenRoad::Invalid) + 1;

enum class FormatFamily {
    None,
    Smf,         // a Standard MIDI File
    Ringtone,    // a sequenced ringtone, played by the handset's synthesizer
    MelodyMail,  // a mail text that carries an MFi file
    Wave,        // a rendered recording
};

// The carrier whose handsets play the type.
enum class Carrier { None, Docomo, Softbank, Au };

// The sound module a Standard MIDI File type is composed for: its reset in
// the tune's header, its drum kits and bank selects. The composer writes the
// other types a General MIDI file first, as for Gm.
enum class SoundModule { None, Xg, Gs, Gm };

// A row gives its facts by name; a fact it leaves out has the value below,
// the one of a type that has no such thing.
struct OutputFormat {
    int id = -1;
    const char* name = nullptr;
    const char* extension = nullptr;   // without the dot; nullptr keeps the caller's
    const char* saveFilter = nullptr;  // "text|*.ext|"; nullptr when there is none
    int saveRow = 0;                   // its row in the save dialog, from 1; 0 when none
    // The save row stands for its carrier's handset menu, not for a type a
    // conversion may be asked for.
    bool handsetMenu = false;
    int typeListRow = -1;              // its row in the device dialog's type list; -1 when none
    const char* typeListText = nullptr;  // its text there when the row can be chosen
    Converter converter = Converter::WrongType;
    int converterArgument = 0;  // the MFi voice type, SMAF voices or MA-3 variant
    // The pitch pre-pass's file is removed after a failed conversion too.
    bool cleanUpAfterFailure = false;
    // The voices Adjust Voice keeps; 0 when the type counts none.
    int voices = 0;
    // The voices a multi-track copy may sound at once (0 for the others),
    // and whether a copy with more is refused rather than warned about.
    int voiceCeiling = 0;
    bool refuseOverCeiling = false;
    // Four voices and no drum channel: the voices go to melodic parts.
    bool drumless = false;
    // The most rows the channel question lets the user check.
    int channelRows = 0;
    FormatFamily family = FormatFamily::None;
    Carrier carrier = Carrier::None;
    ListenRoad listen = ListenRoad::Invalid;
    int listenArgument = 0;  // the voice type the listen reads the file as
    SoundModule module = SoundModule::None;
    // A compose run writes it; the four-voice ringtones and the melody mails
    // are refused ("Can't auto compose melody mail.").
    bool composable = true;

    // A rendered recording, "converted" rather than played.
    bool RendersAudio() const { return family == FormatFamily::Wave; }
};

// One row a type, in the order of the ids, its facts named in the order of
// OutputFormat and left out where they keep their default: first the name
// and where the type stands in the dialogs, then how it is converted, the
// voices it holds, and how it is played.
// clang-format off
inline constexpr auto kFormats = std::to_array<OutputFormat>({
    {.id = 0, .name = "XG Standard MIDI File", .extension = "mid", .saveFilter = "midi files|*.mid|", .typeListRow = 2, .typeListText = "MIDI XG (.mid)",
     .converter = Converter::SmfCopy,
     .family = FormatFamily::Smf, .listen = ListenRoad::Smf,
     .module = SoundModule::Xg},
    {.id = 1, .name = "GS Standard MIDI File", .extension = "mid", .saveFilter = "midi files|*.mid|", .typeListRow = 1, .typeListText = "MIDI GS (.mid)",
     .converter = Converter::SmfCopy,
     .family = FormatFamily::Smf, .listen = ListenRoad::Smf,
     .module = SoundModule::Gs},
    {.id = 2, .name = "GM Standard MIDI File", .extension = "mid", .saveFilter = "midi files|*.mid|", .typeListRow = 0, .typeListText = "MIDI GM (.mid)",
     .converter = Converter::SmfCopy,
     .family = FormatFamily::Smf, .listen = ListenRoad::Smf,
     .module = SoundModule::Gm},
    {.id = 3, .name = "MFi, 16 voices", .extension = "mld", .typeListRow = 5,
     .converter = Converter::Mfi, .converterArgument = mfi_voice::kMelo4,
     .voices = 16, .channelRows = 16,
     .family = FormatFamily::Ringtone, .carrier = Carrier::Docomo, .listen = ListenRoad::Mfi, .listenArgument = mfi_voice::kMelo4},
    {.id = 4, .name = "SMAF, 16 voices", .extension = "mmf", .typeListRow = 13,
     .converter = Converter::Smaf, .converterArgument = smaf_voice::kVoices16,
     .voices = 16, .channelRows = 16,
     .family = FormatFamily::Ringtone, .carrier = Carrier::Softbank, .listen = ListenRoad::Smaf},
    {.id = 5, .name = "PMD, 16 voices", .extension = "pmd", .saveFilter = "au 16 Voice files (pmd)|*.pmd|", .saveRow = 6, .typeListRow = 15,
     .converter = Converter::Mfi, .converterArgument = mfi_voice::kPmd,
     .voices = 16, .channelRows = 16,
     .family = FormatFamily::Ringtone, .listen = ListenRoad::Mfi, .listenArgument = mfi_voice::kPmd},
    {.id = 6, .name = "SMAF, 16 voices", .extension = "mmf", .typeListRow = 16,
     .converter = Converter::Smaf, .converterArgument = smaf_voice::kVoices16,
     .voices = 16, .channelRows = 16,
     .family = FormatFamily::Ringtone, .carrier = Carrier::Au, .listen = ListenRoad::Smaf},
    {.id = 7, .name = "SMAF, 4 voices", .extension = "mmf", .typeListRow = 12,
     .converter = Converter::Smaf, .converterArgument = smaf_voice::kVoices4,
     .voices = 4, .drumless = true, .channelRows = 4,
     .family = FormatFamily::Ringtone, .carrier = Carrier::Softbank, .listen = ListenRoad::Smaf,
     .composable = false},
    {.id = 8, .name = "MA-1", .extension = "ma1", .saveFilter = "MA1 files|*.ma1|", .saveRow = 11,
     .converter = Converter::Ma1, .cleanUpAfterFailure = true,
     .channelRows = 4,
     .family = FormatFamily::Ringtone, .listen = ListenRoad::Ma1},
    {.id = 9, .name = "MFi, 4 voices", .extension = "mld", .typeListRow = 3,
     .converter = Converter::Mfi, .converterArgument = mfi_voice::kMelo1,
     .voices = 4, .drumless = true, .channelRows = 4,
     .family = FormatFamily::Ringtone, .carrier = Carrier::Docomo, .listen = ListenRoad::Mfi, .listenArgument = mfi_voice::kMelo1,
     .composable = false},
    {.id = 10, .name = "melody mail, 16 voices", .extension = "txt", .saveFilter = "DOCOMO 16 Voice Melody Mail files|*.txt|", .saveRow = 9,
     .converter = Converter::MelodyMail, .converterArgument = mfi_voice::kMelo4,
     .channelRows = 16,
     .family = FormatFamily::MelodyMail, .listen = ListenRoad::Mfi, .listenArgument = mfi_voice::kMelo4,
     .composable = false},
    {.id = 11, .name = "MFi, 4 voices", .extension = "mld", .typeListRow = 4,
     .converter = Converter::Mfi, .converterArgument = mfi_voice::kMelo252,
     .voices = 4, .drumless = true, .channelRows = 4,
     .family = FormatFamily::Ringtone, .carrier = Carrier::Docomo, .listen = ListenRoad::Mfi, .listenArgument = mfi_voice::kMelo252,
     .composable = false},
    {.id = 12, .name = "melody mail, 4 voices", .extension = "txt", .saveFilter = "DOCOMO 4 Voice Melody Mail files|*.txt|", .saveRow = 10,
     .converter = Converter::MelodyMail, .converterArgument = mfi_voice::kMelo1,
     .drumless = true, .channelRows = 4,
     .family = FormatFamily::MelodyMail, .listen = ListenRoad::Mfi, .listenArgument = mfi_voice::kMelo1,
     .composable = false},
    {.id = 13, .name = "MFi, 16 voices", .extension = "mld", .typeListRow = 6,
     .converter = Converter::Mfi, .converterArgument = mfi_voice::kMelo5,
     .voices = 16, .channelRows = 16,
     .family = FormatFamily::Ringtone, .carrier = Carrier::Docomo, .listen = ListenRoad::Mfi, .listenArgument = mfi_voice::kMelo4},
    {.id = 14, .name = "multi-track MFi, 32 voices", .extension = "mld", .typeListRow = 7,
     .converter = Converter::MultiMfi, .converterArgument = mfi_voice::kMulti6,
     .voices = 32, .voiceCeiling = 32, .refuseOverCeiling = true, .channelRows = 32,
     .family = FormatFamily::Ringtone, .carrier = Carrier::Docomo, .listen = ListenRoad::MultiMfi, .listenArgument = mfi_voice::kMulti6},
    {.id = 15, .name = "multi-track MFi, 32 voices", .extension = "mld", .typeListRow = 8,
     .converter = Converter::MultiMfi, .converterArgument = mfi_voice::kMulti7,
     .voices = 32, .voiceCeiling = 32, .refuseOverCeiling = true, .channelRows = 32,
     .family = FormatFamily::Ringtone, .carrier = Carrier::Docomo, .listen = ListenRoad::MultiMfi, .listenArgument = mfi_voice::kMulti7},
    {.id = 16, .name = "multi-track MFi, 32 voices", .extension = "mld", .typeListRow = 9,
     .converter = Converter::MultiMfi, .converterArgument = mfi_voice::kMulti8,
     .voices = 32, .voiceCeiling = 32, .refuseOverCeiling = true, .channelRows = 32,
     .family = FormatFamily::Ringtone, .carrier = Carrier::Docomo, .listen = ListenRoad::MultiMfi, .listenArgument = mfi_voice::kMulti8},
    {.id = 17, .name = "SMAF MA-3, 40 voices", .extension = "mmf", .typeListRow = 14,
     .converter = Converter::SmafMa3, .converterArgument = smaf_voice::kMa3Variant32,
     .voices = 40, .voiceCeiling = 40, .channelRows = 16,
     .family = FormatFamily::Ringtone, .carrier = Carrier::Softbank, .listen = ListenRoad::Smaf},
    {.id = 18, .name = "multi-track MFi, 64 voices", .extension = "mld", .typeListRow = 11,
     .converter = Converter::MultiMfi, .converterArgument = mfi_voice::kMulti32,
     .voices = 64, .voiceCeiling = 64, .refuseOverCeiling = true, .channelRows = 32,
     .family = FormatFamily::Ringtone, .carrier = Carrier::Docomo, .listen = ListenRoad::MultiMfi, .listenArgument = mfi_voice::kMulti32},
    {.id = 19, .name = "SMAF MA-3, 40 voices", .extension = "mmf", .typeListRow = 19,
     .converter = Converter::SmafMa3, .converterArgument = smaf_voice::kMa3Variant33,
     .voices = 40, .voiceCeiling = 40, .channelRows = 16,
     .family = FormatFamily::Ringtone, .carrier = Carrier::Au, .listen = ListenRoad::Smaf},
    {.id = 20, .name = "MFM", .extension = "mfm", .saveFilter = "MFM files|*.mfm|", .saveRow = 8,
     .converter = Converter::Mfm,
     .voiceCeiling = 24, .channelRows = 16,
     .family = FormatFamily::Ringtone, .listen = ListenRoad::Mfm},
    {.id = 21, .name = "rendered tune, AIFF", .extension = "aiff", .saveFilter = "aiff files|*.aiff|", .saveRow = 3, .typeListRow = 17,
     .converter = Converter::AiffExport, .cleanUpAfterFailure = true,
     .family = FormatFamily::Wave, .listen = ListenRoad::NotPlayed},
    {.id = 22, .name = "rendered tune, WAV", .extension = "wav", .saveFilter = "wave files|*.wav|", .saveRow = 2, .typeListRow = 18,
     .converter = Converter::WavExport, .cleanUpAfterFailure = true,
     .family = FormatFamily::Wave, .listen = ListenRoad::Wave},
    {.id = 23, .name = "PMD without a converter", .extension = "pmd",
     .cleanUpAfterFailure = true},
    {.id = 24, .name = "multi-track MFi, 16 voices", .extension = "mld", .typeListRow = 10,
     .converter = Converter::MultiMfi, .converterArgument = mfi_voice::kMulti9,
     .voices = 16, .voiceCeiling = 16, .refuseOverCeiling = true, .channelRows = 16,
     .family = FormatFamily::Ringtone, .carrier = Carrier::Docomo, .listen = ListenRoad::MultiMfi, .listenArgument = mfi_voice::kMulti9},
    {.id = 25, .name = "ring voice", .saveFilter = "DOCOMO ringtone voice files|*.mld|", .saveRow = 12,
     .converter = Converter::WavOnly,
     .listen = ListenRoad::RingVoiceNotPlayed},
    {.id = 26, .name = "DOCOMO handset menu", .saveFilter = "DOCOMO Ringtone|*.mld|", .saveRow = 4, .handsetMenu = true,
     .cleanUpAfterFailure = true},
    {.id = 27, .name = "Softbank handset menu", .saveFilter = "Softbank Ringtone|*.mmf|", .saveRow = 5, .handsetMenu = true,
     .cleanUpAfterFailure = true},
    {.id = 28, .name = "au handset menu", .saveFilter = "au Ringtone|*.mmf|", .saveRow = 7, .handsetMenu = true,
     .cleanUpAfterFailure = true},
});
// clang-format on

// The types a conversion may be asked for run from 0 to kOutputTypeCount - 1,
// the rows before the save dialog's handset menus of the three carriers.
constexpr int CountConversionTypes() {
    int count = 0;
    for (const OutputFormat& format : kFormats) count += format.handsetMenu ? 0 : 1;
    return count;
}
constexpr int kOutputTypeCount = CountConversionTypes();
constexpr int kDocomoMenuType = 26;
constexpr int kSoftbankMenuType = 27;
constexpr int kAuMenuType = 28;
constexpr bool HandsetMenusLast() {
    for (std::size_t i = 0; i < kFormats.size(); ++i)
        if (kFormats[i].handsetMenu != (static_cast<int>(i) >= kOutputTypeCount)) return false;
    return true;
}
static_assert(HandsetMenusLast(), "the handset menus stand after every type");
static_assert(kFormats[kDocomoMenuType].handsetMenu && kFormats[kSoftbankMenuType].handsetMenu &&
              kFormats[kAuMenuType].handsetMenu);
// The General MIDI file: the composer's default and what an edited tune is.
constexpr int kGmSmfType = 2;
static_assert(kFormats[kGmSmfType].module == SoundModule::Gm);

// The last save dialog row a type names.
constexpr int LastTypeSaveRow() {
    int last = 0;
    for (const OutputFormat& format : kFormats) last = format.saveRow > last ? format.saveRow : last;
    return last;
}

// The row of the type; an unknown id has a row that converts, counts and
// plays nothing.
const OutputFormat& FormatOf(int id);
// The type of a save dialog row (from 1), -1 when no type has it.
int TypeOfSaveRow(int row);
// The device dialog lets only the first rows of its type list, the Standard
// MIDI Files, be chosen; the others show types the composer cannot write
// directly.
constexpr int CountChoosableTypeListRows() {
    int count = 0;
    for (const OutputFormat& format : kFormats) count += format.typeListText ? 1 : 0;
    return count;
}
constexpr int kChoosableTypeListRows = CountChoosableTypeListRows();
// The type of a row that can be chosen, -1 for any other row.
int TypeOfTypeListRow(int row);
