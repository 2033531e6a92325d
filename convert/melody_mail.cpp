/*
 * Reads the MFi file whole into a buffer of kMelodyMailReadLimit bytes, encodes only the bytes
 * actually read as Base64 text, warns once that text reaches kMelodyMailWarnLength characters, and
 * writes it anyway.
 */
#include "convert/melody_mail.h"

#include <vector>

#include "core/reporters.h"
#include "core/utilities.h"

int EncodeMelodyMailText(const std::string& mfiPath, const std::string& textPath) {
    std::vector<std::uint8_t> bytes(kMelodyMailReadLimit);
    std::size_t count = 0;
    const FileRead read = ReadWholeFile(mfiPath, bytes.data(), &count, bytes.size());
    TellWholeFileRead(mfiPath, read);
    if (read != FileRead::kRead) return 0;
    std::string text;
    Base64Encode(bytes.data(), count, text);
    if (text.size() >= kMelodyMailWarnLength) ShowErrorMessage(kMelodyMailTooBig);
    return WriteFileBytes(textPath, text.data(), text.size());
}
