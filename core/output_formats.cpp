#include "core/output_formats.h"

#include <array>

namespace {

// One row a type, in the order of the ids, its facts named in the order of
// OutputFormat and left out where they keep their default: first the name
// and where the type stands in the dialogs, then how it is converted, the
// voices it holds, and how it is played.
// clang-format off
constexpr std::array<OutputFormat, 29> kFormats = {{
    {.id = 0, .name = "XG Standard MIDI File", .extension = "mid", .saveFilter = "midi files|*.mid|", .typeListRow = 2,
     .converter = Converter::SmfCopy,
     .family = FormatFamily::Smf, .listen = ListenRoad::Smf},
    {.id = 1, .name = "GS Standard MIDI File", .extension = "mid", .saveFilter = "midi files|*.mid|", .typeListRow = 1,
     .converter = Converter::SmfCopy,
     .family = FormatFamily::Smf, .listen = ListenRoad::Smf},
    {.id = 2, .name = "GM Standard MIDI File", .extension = "mid", .saveFilter = "midi files|*.mid|", .typeListRow = 0,
     .converter = Converter::SmfCopy,
     .family = FormatFamily::Smf, .listen = ListenRoad::Smf},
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
     .family = FormatFamily::Ringtone, .carrier = Carrier::Softbank, .listen = ListenRoad::Smaf},
    {.id = 8, .name = "MA-1", .extension = "ma1", .saveFilter = "MA1 files|*.ma1|", .saveRow = 11,
     .converter = Converter::Ma1, .cleanUpAfterFailure = true,
     .channelRows = 4,
     .family = FormatFamily::Ringtone, .listen = ListenRoad::Ma1},
    {.id = 9, .name = "MFi, 4 voices", .extension = "mld", .typeListRow = 3,
     .converter = Converter::Mfi, .converterArgument = mfi_voice::kMelo1,
     .voices = 4, .drumless = true, .channelRows = 4,
     .family = FormatFamily::Ringtone, .carrier = Carrier::Docomo, .listen = ListenRoad::Mfi, .listenArgument = mfi_voice::kMelo1},
    {.id = 10, .name = "melody mail, 16 voices", .extension = "txt", .saveFilter = "DOCOMO 16 Voice Melody Mail files|*.txt|", .saveRow = 9,
     .converter = Converter::MelodyMail, .converterArgument = mfi_voice::kMelo4,
     .channelRows = 16,
     .family = FormatFamily::MelodyMail, .listen = ListenRoad::Mfi, .listenArgument = mfi_voice::kMelo4},
    {.id = 11, .name = "MFi, 4 voices", .extension = "mld", .typeListRow = 4,
     .converter = Converter::Mfi, .converterArgument = mfi_voice::kMelo252,
     .voices = 4, .drumless = true, .channelRows = 4,
     .family = FormatFamily::Ringtone, .carrier = Carrier::Docomo, .listen = ListenRoad::Mfi, .listenArgument = mfi_voice::kMelo252},
    {.id = 12, .name = "melody mail, 4 voices", .extension = "txt", .saveFilter = "DOCOMO 4 Voice Melody Mail files|*.txt|", .saveRow = 10,
     .converter = Converter::MelodyMail, .converterArgument = mfi_voice::kMelo1,
     .drumless = true, .channelRows = 4,
     .family = FormatFamily::MelodyMail, .listen = ListenRoad::Mfi, .listenArgument = mfi_voice::kMelo1},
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
    {.id = 26, .name = "DOCOMO handset menu", .saveFilter = "DOCOMO Ringtone|*.mld|", .saveRow = 4,
     .cleanUpAfterFailure = true},
    {.id = 27, .name = "Softbank handset menu", .saveFilter = "Softbank Ringtone|*.mmf|", .saveRow = 5,
     .cleanUpAfterFailure = true},
    {.id = 28, .name = "au handset menu", .saveFilter = "au Ringtone|*.mmf|", .saveRow = 7,
     .cleanUpAfterFailure = true},
}};
// clang-format on


constexpr bool IdsInOrder() {
    for (std::size_t i = 0; i < kFormats.size(); ++i)
        if (kFormats[i].id != static_cast<int>(i)) return false;
    return true;
}
static_assert(IdsInOrder(), "a type's row stands at its id");

constexpr OutputFormat kUnknownFormat = {.id = -1, .name = "unknown", .cleanUpAfterFailure = true};

}  // namespace

const OutputFormat& FormatOf(int id) {
    return id >= 0 && id < static_cast<int>(kFormats.size())
               ? kFormats[static_cast<std::size_t>(id)]
               : kUnknownFormat;
}

int TypeOfSaveRow(int row) {
    for (const OutputFormat& format : kFormats)
        if (row > 0 && format.saveRow == row) return format.id;
    return -1;
}

int TypeOfTypeListRow(int row) {
    for (const OutputFormat& format : kFormats)
        if (row >= 0 && row < kChoosableTypeListRows && format.typeListRow == row) return format.id;
    return -1;
}
