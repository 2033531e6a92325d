// Builds a built-in style from its row: the defaults of a fresh record, then
// the row's values, then the grid presets and the fixed riff, then the
// derived data.
#include "style/presets.h"

#include <cstring>
#include <string>
#include <string_view>

#include "core/output_formats.h"
#include "core/settings.h"
#include "core/utilities.h"
#include "style/grid_presets.h"
#include "style/preset_data.h"

using namespace preset_data;

namespace {

// Scans every row in order and returns the first whose category and slot both match, or nullptr,
// which BuildPresetStyle turns into false.
const PresetRow* FindPresetRow(int category, int slot) {
    for (const PresetRow& row : PresetRows()) {
        if (row.category == category && row.slot == slot) return &row;
    }
    return nullptr;
}

// The settings bit the presets read now: the sound module (0 XG, 1 GS, and
// 2, the General MIDI default, for any other type) and the "Use Group
// Inst." switch.
SettingsMask CurrentSettings() {
    const SoundModule module = FormatOf(AppSettings.ComposeOutputType).module;
    const int moduleBit = module == SoundModule::Xg ? 0 : module == SoundModule::Gs ? 1 : 2;
    // BuildFromRow runs an extra write only when its when-mask shares at least one bit with this
    // mask, so a write can be limited to the settings whose bits it carries.
    return SettingsBit(moduleBit, AppSettings.UseGroupInstruments != 0);
}

// Writes into the record's bytes; a write that would leave the record is
// dropped.
void PutBytes(MusicStyle& style, std::size_t offset, const void* bytes, std::size_t count) {
    // Testing offset first keeps sizeof(MusicStyle) - offset from wrapping; with a 100-byte
    // record, offset 98 and count 4 give 4 > 2, so nothing is written.
    if (offset > sizeof(MusicStyle) || count > sizeof(MusicStyle) - offset) return;
    std::memcpy(reinterpret_cast<unsigned char*>(&style) + offset, bytes, count);
}

// Performs one extra write of a row: the raw ops store host-order integers at a byte offset, and
// the others look up a table by number and do nothing when the number names none.
void ApplyFieldWrite(MusicStyle& style, const FieldWrite& write) {
    switch (write.op) {
        case WriteOp::kInt32: {
            std::int32_t value = write.value;
            PutBytes(style, write.offset, &value, sizeof(value));
            break;
        }
        case WriteOp::kInt16: {
            // Only the low 16 bits of the value are kept.
            auto value = static_cast<std::uint16_t>(write.value);
            PutBytes(style, write.offset, &value, sizeof(value));
            break;
        }
        case WriteOp::kByte: {
            auto value = static_cast<std::uint8_t>(write.value);
            PutBytes(style, write.offset, &value, sizeof(value));
            break;
        }
        case WriteOp::kMixTriple: {
            // Stores the value's three low bytes, lowest first: 0x203040 becomes 0x40, 0x30 and
            // 0x20 at offset, offset + 1 and offset + 2.
            const std::uint8_t values[3] = {static_cast<std::uint8_t>(write.value & 0xFF),
                                            static_cast<std::uint8_t>(write.value >> 8 & 0xFF),
                                            static_cast<std::uint8_t>(write.value >> 16 & 0xFF)};
            PutBytes(style, write.offset, values, sizeof(values));
            break;
        }
        case WriteOp::kZero: {
            // Here the value is a byte count, bounded the same way as in PutBytes.
            std::size_t count = static_cast<std::size_t>(write.value);
            if (write.offset <= sizeof(MusicStyle) && count <= sizeof(MusicStyle) - write.offset) {
                std::memset(reinterpret_cast<unsigned char*>(&style) + write.offset, 0, count);
            }
            break;
        }
        case WriteOp::kTempoBpm:
            // The row gives beats per minute, and BpmToTempo turns them into the value kept in
            // tempo.
            style.tempo = BpmToTempo(write.value);
            break;
        case WriteOp::kMelodyTable:
            if (const MelodyTableRows* table = MelodyTableByNumber(write.value)) {
                std::memcpy(style.melodyTableInterval, table->interval, sizeof(table->interval));
                std::memcpy(style.melodyTableDirection, table->direction, sizeof(table->direction));
            }
            break;
        case WriteOp::kObbligatoLine:
            if (const MelodySettings* line = ObbligatoLineByNumber(write.value)) {
                // Replaces the whole obbligato line, not just some of its fields.
                style.melody[kPartObbligato] = *line;
            }
            break;
        case WriteOp::kScaleNotes:
            if (const char* text = ScaleNotesText(write.value)) {
                SetFieldText(style.scaleNotes, text);
            }
            break;
        case WriteOp::kGrid:
            if (GridPresetFunction grid = GridPresetByNumber(write.value)) {
                grid(style.customHarmony);
            }
            break;
        case WriteOp::kFixedRiff:
            SetFixedRiff(style.riff);
            break;
    }
}

// Grid and fixed-riff writes run in BuildFromRow's second pass, after every other extra.
bool IsFinishingWrite(const FieldWrite& write) {
    return write.op == WriteOp::kGrid || write.op == WriteOp::kFixedRiff;
}

void SetVoice(MusicStyle& style, int part, PresetVoice voice, bool useGroup) {
    // A negative code leaves the voice InitMusicStyle set, so a row can change a part under only
    // one position of the group switch.
    int code = useGroup ? voice.on : voice.off;
    if (code >= 0) style.voice[part] = code;
}

void SetMix(MixBlock& mix, const PresetMix& values) {
    mix.volume = values.volume;
    mix.chorus = values.chorus;
    mix.reverb = values.reverb;
}

// Picks the knowledge-base file suffix: kDb2 gives PATTERN.DB2 and RESOLUT.DB2, kDbb the B files,
// and kDb the bare PATTERN.DB.
const char* KnowledgeBaseSuffix(KnowledgeBase base) {
    switch (base) {
        case KnowledgeBase::kDb2:
            return "2";
        case KnowledgeBase::kDbb:
            return "B";
        case KnowledgeBase::kDb:
            break;
    }
    return "";
}

void BuildFromRow(const PresetRow& row, MusicStyle& style) {
    // Nothing of what the record held before may survive into the style.
    std::memset(&style, 0, sizeof(style));
    // Defaults go in after the zeroing, so every field the row leaves alone holds its fresh-record
    // value.
    InitMusicStyle(style);

    SetStyleTitle(style, row.title);
    if (row.description) {
        std::string_view text = row.description;
        // The description is cut to at most kDescriptionSize - 1 characters before it is stored.
        SetFieldText(style.description, text.substr(0, kDescriptionSize - 1));
    }
    std::string suffix = KnowledgeBaseSuffix(row.knowledgeBase);
    SetFieldText(style.knowledgeBase, "PATTERN.DB" + suffix);
    SetFieldText(style.resolutionKnowledgeBase, "RESOLUT.DB" + suffix);

    const SettingsMask settings = CurrentSettings();
    const bool useGroup = (settings & kGroupOn) != 0;

    style.tempo = row.tempo;
    style.timeSignature = row.metre;
    style.key = row.key;
    style.basicBeat = row.basicBeat;
    style.tuneLength = row.bars;
    style.scale = row.scale;

    SetVoice(style, kPartMelody, row.melody, useGroup);
    SetVoice(style, kPartBass, row.bass, useGroup);
    SetVoice(style, kPartHarmony, row.harmony, useGroup);
    SetVoice(style, kPartSubHarmony, row.subHarmony, useGroup);
    SetVoice(style, kPartObbligato, row.obbligato, useGroup);
    // The drum voice has no on/off pair and is set unconditionally.
    style.voice[kPartDrum] = row.drum;

    style.harmonyPattern = row.harmonyPattern;
    style.subHarmonyPattern = row.subHarmonyPattern;
    style.rhythmPattern = row.rhythmPattern;
    style.bassPattern = row.bassPattern;
    style.chordProgression = row.chordProgression;
    // A zero in the row keeps the default setting60.
    if (row.setting60 != 0) style.setting60 = row.setting60;

    // row.mix is laid out in this part order; parts not listed, such as the Sub Harmony, keep
    // their default mix.
    const int mixParts[] = {kPartMelody, kPartBass, kPartHarmony, kPartObbligato, kPartDrum};
    for (std::size_t i = 0; i < std::size(mixParts); ++i) {
        SetMix(style.mix[mixParts[i]], row.mix[i]);
    }

    // Only these six fields of the melody line come from the row; ornament, effect and the rest
    // stay at their defaults unless an extra write sets them.
    MelodySettings& melody = style.melody[kPartMelody];
    melody.dissonance = row.line.dissonance;
    melody.noteLength = row.line.noteLength;
    melody.syncopation = row.line.syncopation;
    melody.upperLimit = row.line.upperLimit;
    melody.lowerLimit = row.line.lowerLimit;
    melody.algorithm = row.line.algorithm;
    style.density[kPartMelody] = row.melodyDensity;

    // First pass: every extra that is neither a grid nor the fixed riff, in the row's order, so a
    // later write to the same bytes wins.
    for (const FieldWrite& write : row.extras) {
        if ((write.when & settings) != 0 && !IsFinishingWrite(write)) {
            ApplyFieldWrite(style, write);
        }
    }
    // Grid presets and the fixed riff go last, in the row's order.
    for (const FieldWrite& write : row.extras) {
        if ((write.when & settings) != 0 && IsFinishingWrite(write)) {
            ApplyFieldWrite(style, write);
        }
    }

    // Computes the derived data from the finished fields, so it must stay after both passes.
    FinishMusicStyle(style);
}

}  // namespace

// Returns false and leaves entry untouched when no row matches; otherwise entry is rebuilt from
// scratch.
bool BuildPresetStyle(int category, int slot, MusicStyle& entry) {
    const PresetRow* row = FindPresetRow(category, slot);
    if (!row) return false;
    BuildFromRow(*row, entry);
    return true;
}
