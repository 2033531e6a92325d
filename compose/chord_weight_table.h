// The chord weight table of the knowledge base: its layout and the builder
// of its entries from the chord letters. The functions are defined with the
// chord letters they walk, in chord_record.cpp.
#pragma once

#include <cstddef>

constexpr std::size_t kChordWeightTableSize = 16384;
constexpr int kChordTableEntries = 648;
constexpr int kChordTableEntrySize = 19;  // code, 12 digits, "|\r\n"

// The 16 characters of a code's entry: the code, then '9' at the root, third
// and fifth, '5' for a sixth or minor seventh, '4' for a ninth or major
// seventh, '0' elsewhere. Letters without a tone ('o' third, 'C' fifth, 'd'
// and 'o' seventh, or letters outside the code table) add nothing.
void BuildChordWeightEntry(const char code[4], char out[16]);
// Clears the table and writes the 648 entries in code order.
void BuildChordCodeTable(char (&table)[kChordWeightTableSize]);
// Position of a code in the table, or -1 for a code the table does not hold.
int ChordTableIndex(const char code[4]);
