/*
 * Drives the making of one tune. ComposeOneTune loads the knowledge base, then repeatedly builds a
 * chord progression, fits it to the tune length and composes the melody blocks until the length
 * fits or the attempts run out. It then hands the composition to RenderComposedTune.
 * RenderComposedTune builds the header, melody, obbligato and sub-melody tracks itself and the
 * other parts through the backing-generator table. It merges all tracks into one tune, removes or
 * softens clashes, writes a Standard MIDI File and, when given a buffer, leaves a format-0 image
 * there. DeliverTune then copies or converts the working file, and a stop request is checked
 * between the stages.
 */
#include "compose/compose_tune.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "compose/chord_buffer.h"
#include "compose/chord_progression.h"
#include "compose/chord_record.h"
#include "compose/clash_removal.h"
#include "compose/compose_control.h"
#include "compose/compose_info.h"
#include "compose/compose_track.h"
#include "compose/composer_state.h"
#include "compose/composition.h"
#include "compose/knowledge_base.h"
#include "compose/length_fitting.h"
#include "compose/melody_stages.h"
#include "compose/note_list.h"
#include "compose/part_writer.h"
#include "compose/tune_header.h"
#include "core/conversion_services.h"
#include "core/output_formats.h"
#include "core/settings.h"
#include "core/shell_services.h"
#include "core/random_source.h"
#include "core/utilities.h"
#include "core/working_folder.h"
#include "midi/f0_data.h"
#include "midi/f1_data.h"
#include "platform/quit_signals.h"
#include "style/style_table.h"

namespace {

// The generator table shared by every render. Its entries stay null, and are skipped, until
// SetBackingGenerators fills them.
BackingGenerators Generators;

// Ticks per quarter note of the assembled tune.
constexpr int kDivision = 96;
constexpr int kMergeMelodySetting = 10;  // melody "dissonance" that merges channels
constexpr int kSubHarmonyClashPattern = 13;
constexpr int kSoftVolume = 80;
constexpr int kConductorLead = 384;
constexpr int kConductorMethod = 8;
constexpr int kCustomChords = 8;

// A quit asked for (a signal) stops the tune as a stop does.
bool StopRequested() {
    // Only the value 1 of the stop request counts as a stop.
    return ComposeStopRequest.load() == 1 || platform::QuitRequested();
}

void Progress(ProgressCallback progress) {
    if (progress) progress();
}

// Clash removal or softening needs the tune as one song; the tracks are
// rebuilt from it by channel afterwards.
template <typename Pass>
void ThroughSong(std::unique_ptr<MidiF1Data>& tune, Pass pass) {
    // The tracks are moved out of the tune into one song, and tune is replaced by a new object
    // built from the song. Track pointers taken from the old tune no longer refer to the tune in
    // hand.
    MidiF0Data song(static_cast<int>(WorkBufferSize));
    tune->MoveTracksInto(song);
    pass(song);
    tune = std::make_unique<MidiF1Data>(std::move(song), static_cast<int>(WorkBufferSize));
}

// Replaces the text of every meta event of the type in the track.
void ReplaceMetaTexts(MidiTrackData& track, int type, const char* text) {
    // Nothing changes when the track has no event of the type. Otherwise every such event is
    // deleted and a single one with the new text is put first.
    int found = 0;
    for (int i = 0; i < track.EventCount(); ++i)
        found += track.Event(i) && track.Event(i)->IsMeta(type);
    if (found == 0) return;
    track.DeleteMetaEvents(type);
    track.InsertMetaTextFirst(type, text);
}

bool SoftensAgainst(const MusicStyle& style, int channel, int kind) {
    // Softening applies only to a part slot in range whose voice is not 256 and whose density is
    // at most 80, and only for pattern kinds 4, 10 and 31. For example, density 81 turns it off.
    if (channel < 0 || channel >= kStylePartSlots) return false;
    if (style.voice[channel] == 256) return false;
    if (style.density[channel] > kSoftVolume) return false;
    return kind == 4 || kind == 10 || kind == 31;
}

bool Fits(int bars, int lower, int upper) {
    // The bar count plus 2 must lie within the window. With lower 30 and upper 34, bar counts
    // 28..32 fit.
    return bars + 2 >= lower && bars + 2 <= upper;
}

// Stops a composition: the run ends after this tune.
int Stopped() {
    // Returns 0 like any other failure; the cleared composing flag is what ends the run.
    ClearComposingFlag();
    return 0;
}

// Copies or converts "temp.mid" to where the tune is wanted. 1 when the
// result was written.
int DeliverTune(Composition& composition, const std::string& temp) {
    // In convert panel mode the working file is copied to the conversion output path as it is,
    // whatever the output type.
    if (PanelMode.load() == kPanelModeConvert)
        return CopyFileBytes(temp, ConversionOutputPath.Get());
    const std::string folder = FolderSetting(FolderKind::Output);
    const int type = composition.composer.outputType;
    const OutputFormat& format = FormatOf(type);
    // Standard MIDI File types are copied byte for byte. Every other type is converted to the
    // output name with its extension replaced by the format's own.
    if (format.family == FormatFamily::Smf)
        return CopyFileBytes(temp, folder + OutputFileName.Get());
    std::string target = folder + OutputFileName.Get();
    StripExtension(target);
    target += std::string(".") + (format.extension ? format.extension : "");
    ConversionRequest request = MakeConversionRequest(type, temp, target);
    request.ownTune = true;
    const ConversionOutcome outcome = ConvertToOutputFormat(request);
    // The panel's Play plays the tune converted last.
    LastOutputPath.Set(outcome.resultFile);
    // Only a written result of exactly 1 counts as delivered.
    return outcome.written == 1 ? 1 : 0;
}

}  // namespace

// Replaces the whole table; renders started afterwards use the new entries.
void SetBackingGenerators(const BackingGenerators& generators) {
    Generators = generators;
}
const BackingGenerators& GetBackingGenerators() {
    return Generators;
}

int RenderComposedTune(Composition& composition, std::uint8_t* buffer, std::size_t* length,
                       const std::string& path, SongCallback song, const char* trackName,
                       const char* copyright, ProgressCallback progress) {
    // Installs the composition's random source for this call, so every draw by the builders and
    // generators below comes from it.
    ScopedRandomSource draws(composition.random);
    const MusicStyle& style = composition.style;
    TrackList tracks;
    int count = 0;
    NoteList conductor;
    // With the conductor sub-melody method, a conductor list is built for the obbligato track: a
    // lead entry, then the tune's non-zero chord codes, at most kMaxChords of them.
    if (style.subMelodyMethod == kConductorMethod) {
        conductor.AppendNote(kConductorLead, 0);
        for (int i = 0; i < std::min<int>(composition.info.chordCount, kMaxChords); ++i)
            if (composition.info.chords[i]) conductor.AppendChord(composition.info.chords[i]);
    }
    // The builders run in a fixed order and share count and tracks, with progress reported after
    // each stage.
    BuildHeaderTrack(composition, tracks, count);
    Progress(progress);
    NoteList melodyCopy;
    // The harmony generators get this copy, taken before BuildMelodyTrack is handed the melody.
    melodyCopy.CopyFrom(composition.info.melody);
    BuildMelodyTrack(composition, composition.info.melody, tracks, count);
    Progress(progress);
    if (Generators.secondMelody) Generators.secondMelody(composition, count, tracks);
    Progress(progress);
    if (Generators.harmony) Generators.harmony(composition, count, tracks, melodyCopy);
    Progress(progress);
    if (Generators.subHarmony) Generators.subHarmony(composition, count, tracks, melodyCopy);
    Progress(progress);
    melodyCopy.Clear();
    BuildObbligatoTrack(composition, conductor, tracks, count);
    Progress(progress);
    conductor.Clear();
    BuildSubMelodyTrack(composition, tracks, count);
    Progress(progress);
    if (Generators.bass) Generators.bass(composition, tracks, count);
    Progress(progress);
    if (Generators.drums) Generators.drums(composition, tracks, count);
    Progress(progress);
    if (Generators.environment) Generators.environment(composition, count, tracks);
    Progress(progress);

    // The tune is built from the collected tracks. The ComposeTrackData objects are deleted right
    // after, so nothing may use them later.
    std::vector<const MidiF1TrackData*> sources(tracks.begin(), tracks.end());
    auto tune = std::make_unique<MidiF1Data>(sources.data(), static_cast<int>(sources.size()),
                                             kDivision, static_cast<int>(WorkBufferSize));
    for (ComposeTrackData* t : tracks)
        delete t;
    tracks.clear();

    // When the melody's dissonance setting is 10, clashes are removed between the channel pairs
    // 1/6, 1/4 and 6/4, and also against channel 7 when the sub-harmony pattern is 13.
    if (style.melody[kPartMelody].dissonance == kMergeMelodySetting) {
        const bool withSub = style.subHarmonyPattern == kSubHarmonyClashPattern;
        ThroughSong(tune, [withSub](MidiF0Data& s) {
            RemoveClashes(s, 1, 6);
            RemoveClashes(s, 1, 4);
            RemoveClashes(s, 6, 4);
            if (withSub) {
                RemoveClashes(s, 1, 7);
                RemoveClashes(s, 6, 7);
                RemoveClashes(s, 4, 7);
            }
        });
    }
    // Channels 3 and 7 are softened against channels 1 and 15. Each channel is softened only when
    // SoftensAgainst allows it for the harmony or sub-harmony pattern respectively.
    const int softChannels[2] = {3, 7};
    const int softKinds[2] = {style.harmonyPattern, style.subHarmonyPattern};
    for (int k = 0; k < 2; ++k) {
        const int channel = softChannels[k];
        if (!SoftensAgainst(style, channel, softKinds[k])) continue;
        ThroughSong(tune, [channel](MidiF0Data& s) {
            SoftenClashes(s, channel, 1);
            SoftenClashes(s, channel, 15);
        });
    }
    // A result of 1 from FixInvalidNotes shows a data-check error, but the render goes on.
    if (tune->FixInvalidNotes() == 1) ShowErrorMessage(kDataCheckError);
    if (song) song(*tune);
    if (MidiF1TrackData* first = tune->Track(0)) {
        if (trackName) ReplaceMetaTexts(*first, 3, trackName);
        if (copyright) ReplaceMetaTexts(*first, 2, copyright);
    }
    // A stop asked for while the parts were written leaves nothing behind.
    if (StopRequested()) return 0;

    // System-exclusive messages go first in each track and GM System On first in the tune, before
    // lengths are turned into note-on/off pairs for writing.
    for (int i = 0; i < tune->TrackCount(); ++i)
        tune->Track(i)->MoveSysExFirst();
    tune->MoveGmSystemOnFirst();
    tune->ConvertToNoteOnOff();
    if (!tune->WriteSmf()) return 0;
    // The tune is written as a working file: it is copied or converted to
    // where it is wanted straight away, and that file is the one kept.
    if (tune->SaveFile(path, platform::Flush::kNone) != 1) return 0;
    // Without a buffer, the call succeeds once the file is saved, and length is left untouched.
    if (!buffer) return 1;
    const int size = tune->Length();
    // The image must fit the caller's buffer of WorkBufferSize bytes.
    if (size <= 0 || static_cast<std::size_t>(size) > WorkBufferSize) {
        MidiF1Data::ShowError(m1dt::kDataTooLarge);
        return 0;
    }
    std::memcpy(buffer, tune->Data(), static_cast<std::size_t>(size));
    std::size_t image = static_cast<std::size_t>(size);
    // The copy in the buffer is rewritten as format 0. A failed conversion, an empty image or one
    // larger than WorkBufferSize is a failure, and length is not set.
    if (ConvertSmfBufferToFormat0(buffer, WorkBufferSize, &image) != 1 || image == 0 ||
        image > WorkBufferSize)
        return 0;
    if (length) *length = image;
    return 1;
}

int ComposeOneTune(Composition& composition, std::uint8_t* buffer, std::size_t* length) {
    ScopedRandomSource draws(composition.random);
    if (length) *length = 0;
    ShowComposingStatus();
    MusicStyle& style = composition.style;
    if (LoadKnowledgeBase(style) != 1) return 0;
    ComposeProgressText.Clear();
    // The slow dots of the 4/4 fitting steps count from the tune's start, as
    // its dots do.
    unsigned slowDotCalls = 0;

    const int target = style.tuneLength;
    // Example: tune length 32 and tolerance 4 give upper 34 and lower 30; lower never goes below
    // 5.
    int upper = target + composition.lengthFit.tolerance / 2;
    int lower = std::max(target - composition.lengthFit.tolerance / 2, 5);
    const bool custom = style.chordGenerationMethod == kCustomChords;
    int retries = 0;
    // Each attempt rebuilds the chords and melody from a reset info. The loop ends at a break once
    // a tune is kept, or at the last attempt whatever its length.
    for (int attempt = 0;; ++attempt) {
        if (StopRequested()) return Stopped();
        // Past the bound the composition in hand is taken whatever its length.
        const bool last = attempt + 1 >= kMaxCompositionAttempts;
        composition.info.Reset();
        if (custom)
            LoadChordBufferFromStyle(composition);
        else
            GenerateChordProgression(composition);
        composition.keyChanges.mark[0] = composition.keyChanges.mark[1] = 0;
        // The callback adds a progress dot for each fitting step and returns false on a stop; a
        // negative bar count is then treated as a stop.
        const int bars = FitToTuneLength(composition, [&slowDotCalls](bool common) {
            if (StopRequested()) return false;
            if (common)
                AddProgressDotSlow(slowDotCalls);
            else
                AddProgressDot();
            return true;
        });
        if (bars < 0) return Stopped();
        // For metres other than 4/4 and 3/4, upper grows by 10 on each such attempt and lower
        // drops to 5.
        if (style.timeSignature != kMetre44 && style.timeSignature != kMetre34) {
            upper += 10;
            lower = 5;
        }
        composition.info.barCount = bars;
        // Custom chords, a chordsInBlock of 1 and a block length of 4 are accepted whatever the
        // bar count.
        const bool accepted = Fits(bars, lower, upper) || custom || style.chordsInBlock == 1 ||
                              style.blockLength == 4;
        if (!accepted && !last) continue;

        // A failed melody counts as a stop only if a stop was asked for; otherwise it returns 0
        // and the composing flag stays set.
        if (!ComposeMelodyBlocks(composition, kPartMelody, composition.info.blockMelodies))
            return StopRequested() ? Stopped() : 0;
        const bool second = style.melody[kPartMelody].voicing != 0;
        if (second && !ComposeSecondMelodyBlocks(composition, kPartMelody)) return Stopped();
        // The pitch returned by the join is passed to the ending, so the ending continues from the
        // last joined note.
        const int lastPitch = JoinBlockNoteLists(composition, 1, composition.info.blockMelodies,
                                                 composition.info.melody);
        NoteList ending;
        ComposeMelodyEnding(style, kPartMelody, ending, lastPitch);
        composition.info.melody.AppendList(ending);
        if (second) {
            const int lastSecond =
                JoinBlockNoteLists(composition, 6, composition.info.blockSecondMelodies,
                                   composition.info.secondMelody);
            NoteList secondEnding;
            DeriveSecondMelodyEnding(style, composition.composer, ending, secondEnding, lastSecond,
                                     kPartMelody);
            composition.info.secondMelody.AppendList(secondEnding);
        }
        if (Generators.blockLabels) Generators.blockLabels(composition.style, composition.info);
        ApplyKeyChanges(composition, composition.info.melody, true);

        if (last) break;
        // Only without custom chords, and while retries has not passed retryLimit (limit 3 allows
        // four retries), a tune with chordsInBlock 0 whose bars miss the window is composed again.
        if (retries++ <= composition.lengthFit.retryLimit && !custom) {
            if (StopRequested()) return Stopped();
            if (style.chordsInBlock == 0 && !Fits(bars, lower, upper)) continue;
        }
        break;
    }

    if (style.fixedBass == kFixedBassSetting) composition.fixedBassPitch = kDefaultFixedBassPitch;
    // The render is written to temp.mid in the working folder and delivered from there.
    const std::string temp = WorkingFolder() + "temp.mid";
    const int rendered =
        RenderComposedTune(composition, buffer, length, temp, nullptr, nullptr, nullptr, nullptr);
    // A stop that came while "temp.mid" was being written takes the file back:
    // a stopped tune leaves no file of its own. Read once, so the file is
    // either delivered or removed.
    const bool stopped = StopRequested();
    if (stopped && rendered == 1) std::remove(temp.c_str());
    // A tune that was not delivered is not passed on as if it had been.
    if (stopped || rendered != 1 || DeliverTune(composition, temp) != 1) {
        if (length) *length = 0;
        // A stop seen at either check clears the composing flag; a plain failure returns 0 without
        // clearing it.
        return stopped || StopRequested() ? Stopped() : 0;
    }
    ShowResultStatus();
    ShowSavedStyleStatus();
    return 1;
}
