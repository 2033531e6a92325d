// The edit object and the one owner of the current one.
#include "tuneedit/edit_object.h"

#include <algorithm>

#include "core/utilities.h"
#include "midi/smf_reader.h"

namespace {

// The function-local static owns the current edit object; replacing it destroys the previous one.
std::unique_ptr<EditObject>& CurrentOwner() {
    static std::unique_ptr<EditObject> owner;
    return owner;
}

}  // namespace

// The whole file is read into a work buffer of WorkBufferSize bytes; the count read is clamped to
// the buffer's size before the tune is built from those bytes.
EditObject::EditObject(const std::string& path) : image_(WorkBufferSize, 0), path_(path) {
    std::size_t count = 0;
    TellWholeFileRead(path, ReadWholeFile(path, image_.data(), &count, image_.size()));
    // A format-0 file is split by channel as it is read, its notes of no
    // length kept as a format-1 file's are.
    fileLength_ = std::clamp(static_cast<int>(count), 0, static_cast<int>(image_.size()));
    tune_ = std::make_unique<EditedTune>(fileLength_, image_.data());
}

// A tune built from an existing reading uses no image buffer; its length comes from the reading's
// file size.
EditObject::EditObject(const std::string& path, SmfReading& reading)
    : fileLength_(static_cast<int>(reading.fileSize)),
      path_(path),
      tune_(std::make_unique<EditedTune>(reading)) {}

// Replaces the clipboard with copies of the events up to the first null pointer; the result is the
// number copied.
int EditObject::SetClipboardEvents(const std::vector<const MidiEvent*>& events) {
    clipEvents_.clear();
    for (const MidiEvent* e : events) {
        if (!e) break;
        clipEvents_.push_back(std::make_unique<MidiEvent>(e));
    }
    return static_cast<int>(clipEvents_.size());
}

// The clipboard's length in ticks, the sum of its events' deltas.
long long EditObject::ClipboardLength() const {
    long long total = 0;
    for (const auto& e : clipEvents_)
        total += e->delta;
    return total;
}

// Only the code's first four characters are kept, and the result is always 1.
int EditObject::AddClipboardChord(std::string_view code, int length) {
    ClipChord c;
    std::copy_n(code.data(), std::min<std::size_t>(code.size(), 4), c.code.data());
    c.length = length;
    clipChords_.push_back(c);
    return 1;
}

// Null when no object is open.
EditObject* CurrentEditObject() {
    return CurrentOwner().get();
}

void SetCurrentEditObject(std::unique_ptr<EditObject> object) {
    CurrentOwner() = std::move(object);
}

// Any object open before is destroyed, and the new one becomes current.
EditObject* OpenCurrentEditObject(const std::string& path) {
    SetCurrentEditObject(std::make_unique<EditObject>(path));
    return CurrentEditObject();
}

EditObject* OpenCurrentEditObject(const std::string& path, SmfReading& reading) {
    SetCurrentEditObject(std::make_unique<EditObject>(path, reading));
    return CurrentEditObject();
}
