/*
 * Runs the picker that sets both the output type of composed tunes and the MIDI out device.
 * SelectMidiDevice fills the first list from the choosable type-list rows and the second from the
 * mapper followed by each device the platform names. It then runs the picker in mode 2 and writes
 * the chosen device to the compose worker and the chosen type to the settings and
 * ComposeOutputType. MidiDeviceErrorText gives the text of the error box for a failed name query.
 */
#include "app/midi_device_selection.h"

#include <algorithm>
#include "app/device_selection_dialog.h"

#include "app/main_dlg.h"
#include "app/shell_seams.h"
#include "compose/compose_control.h"
#include "core/output_formats.h"
#include "core/reporters.h"
#include "core/settings.h"

using platform::MidiOutResult;

namespace {

struct DeviceResultText {
    MidiOutResult result;
    const char* text;
};

// Only these four results have a text; MidiDeviceErrorText returns an empty string for any other.
constexpr DeviceResultText kDeviceResultTexts[] = {
    {MidiOutResult::BadDeviceId, "指定されたデバイス識別子は範囲外です。"},
    {MidiOutResult::NoDriver, "ドライバがインストールされていません。"},
    {MidiOutResult::NoMemory, "システムはマッパー文字列記述をロードできません。"},
    {MidiOutResult::InvalidParam, "指定されたポインタまたは構造体は無効です。"},
};

// Devices listed at most (a system that reports more is cut).
constexpr int kMaxListedDevices = 256;

void FillDeviceList(PickerLists& lists) {
    // The mapper is always the first entry, ahead of every numbered device.
    lists.secondTexts = {platform::kMidiMapperName};
    lists.secondValues = {platform::kMidiMapper};
    const int count = std::min(platform::MidiOutGetNumDevs(), kMaxListedDevices);
    for (int id = 0; id < count; ++id) {
        std::string name;
        const MidiOutResult result = platform::MidiOutGetDevName(id, &name);
        // A failed name on device 0 is still listed, with whatever name was left. A failure on a
        // later device shows one box and ends the list, keeping the devices already read.
        if (result != MidiOutResult::Ok && id != 0) {
            ShowErrorBox(MidiDeviceErrorText(result));
            break;
        }
        lists.secondTexts.push_back(name);
        lists.secondValues.push_back(id);
    }
    lists.secondCount = static_cast<int>(lists.secondTexts.size());
}

}  // namespace

const char* MidiDeviceErrorText(MidiOutResult result) {
    for (const DeviceResultText& row : kDeviceResultTexts)
        if (row.result == result) return row.text;
    return "";
}

void SelectMidiDevice(platform::ui::Window* owner) {
    DeviceSelection picker(owner);
    PickerLists& lists = picker.lists;
    lists.title = "Device Selection";
    for (int row = 0; row < kChoosableTypeListRows; ++row)
        lists.firstTexts.push_back(FormatOf(TypeOfTypeListRow(row)).typeListText);
    lists.firstCount = kChoosableTypeListRows;
    // A type the picker cannot show starts on "MIDI GM (.mid)".
    const int listIndex = FormatOf(AppSettings.ComposeOutputType).typeListRow;
    // A stored type with no picker row gives a row of -1, which starts the list on row 0.
    lists.firstIndex = listIndex >= 0 && listIndex < kChoosableTypeListRows ? listIndex : 0;
    FillDeviceList(lists);
    lists.secondValue = TheComposeWorker.midiOutDeviceId.load() + 1;

    picker.mode = 2;
    picker.DoModal();

    TheComposeWorker.midiOutDeviceId = lists.secondValue;
    const int outputType = TypeOfTypeListRow(lists.firstIndex);
    // A row that maps to no type leaves both the settings and ComposeOutputType as they were.
    if (outputType >= 0) {
        AppSettings.ComposeOutputType = outputType;
        ComposeOutputType = outputType;
    }
}
