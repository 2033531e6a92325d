/*
 * Checks at compile time that each row stands at its id and that each choosable type-list row has
 * exactly one text, then maps ids and dialog rows to types.
 */
#include "core/output_formats.h"

namespace {

constexpr bool IdsInOrder() {
    for (std::size_t i = 0; i < kFormats.size(); ++i)
        if (kFormats[i].id != static_cast<int>(i)) return false;
    return true;
}
static_assert(IdsInOrder(), "a type's row stands at its id");

// Each row of the type list that can be chosen shows the text of one type.
constexpr bool ChoosableRowsHaveTexts() {
    for (int row = 0; row < kChoosableTypeListRows; ++row) {
        int found = 0;
        for (const OutputFormat& format : kFormats)
            found += format.typeListRow == row && format.typeListText ? 1 : 0;
        if (found != 1) return false;
    }
    return true;
}
static_assert(ChoosableRowsHaveTexts(), "a row that can be chosen has its type's text");

// Every fact not named keeps the default of a type without it, so the unknown row has no converter
// and plays as invalid.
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
