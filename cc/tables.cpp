#include "cc/tables.h"

namespace ktr::cc {

namespace {

struct MediaRow {
    int lowByte;
    MediaTables tables;
};

// Media 7 and 8 name tables the library does not carry; loading them fails
// unless the device flags replace both curve sets and no 3-D table is used.
constexpr MediaRow kMediaRows[] = {
    {1, {102, 120, 113}}, {2, {104, 121, 114}}, {4, {106, 122, 115}},
    {5, {108, 123, 116}}, {7, {110, 124, 117}}, {8, {112, 125, 118}},
};

std::size_t ExpectedSize(TableType type) {
    switch (type) {
    case TableType::Dither: return kDitherTableSize;
    case TableType::Gamma: return kGammaTableSize;
    case TableType::Lut: return kLutTableSize;
    case TableType::Trc: return kTrcTableSize;
    case TableType::Ucabg: return kUcabgTableSize;
    }
    return 0;
}

} // namespace

bool MediaTableNumbers(int mediaLowByte, MediaTables& out) {
    for (const MediaRow& row : kMediaRows) {
        if (row.lowByte == mediaLowByte) {
            out = row.tables;
            return true;
        }
    }
    return false;
}

const std::uint8_t* FindTable(TableType type, int number) {
    for (std::size_t i = 0; i < tabledata::kDirectoryCount; ++i) {
        const TableResource& r = tabledata::kDirectory[i];
        if (r.type == type && r.number == number) return r.size == ExpectedSize(type) ? r.data : nullptr;
    }
    return nullptr;
}

} // namespace ktr::cc
