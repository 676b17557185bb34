#pragma once
// The dBASE III table (version byte 3, no memo) as the writer makes it and
// the readers take it apart: the one place for its header, field descriptors,
// record and end marks. A table is
//   the 32-byte head: version, date of the last update (year - 1900 modulo
//     100, month, day), the record count, the header's and a record's length;
//   one 32-byte descriptor per field, then 0x0D;
//   the records, each a deletion flag (a space: in use, '*': deleted) and its
//     fields one after another;
//   0x1A after the last record.

#include <cstddef>
#include <cstdint>

namespace tvar_dbf {

// The head: version byte, then the date, the count and the two lengths.
inline constexpr size_t DelkaHlavy = 32;
inline constexpr char Verze = 3;                 // the low three bits of byte 0
inline constexpr size_t PolohaDatumu = 1;        // three bytes
inline constexpr size_t PolohaPoctu = 4;         // 32 bits, little-endian
inline constexpr size_t PolohaDelkyHlavicky = 8; // 16 bits
inline constexpr size_t PolohaDelkyZaznamu = 10; // 16 bits

// A field descriptor: its name (up to 10 bytes, zero-filled to 11), type,
// place in the record (after the deletion flag at 0), width and decimals.
inline constexpr size_t DelkaPopisu = 32;
inline constexpr size_t DelkaJmena = 11;
inline constexpr size_t NejdelsiJmeno = 10;
inline constexpr size_t PolohaTypu = 11;
inline constexpr size_t PolohaPole = 12; // 32 bits
inline constexpr size_t PolohaSirky = 16;
inline constexpr size_t PolohaDesetin = 17;

inline constexpr char KonecHlavicky = 0x0D;
inline constexpr char Konec = 0x1A;
inline constexpr char Platny = ' ';
inline constexpr char Smazany = '*';

// The bytes of a header of n fields, its 0x0D included, and the smallest
// header of any field.
inline constexpr size_t DelkaHlavicky(size_t poli) {
    return DelkaHlavy + DelkaPopisu * poli + 1;
}
inline constexpr size_t NejkratsiHlavicka = DelkaHlavicky(0);
inline constexpr size_t NejdelsiHlavicka = 0xFFFF; // its length has 16 bits

// Records are read and checked in blocks of about this many bytes: enough
// for a few hundred records, little enough to stay in the cache.
inline constexpr size_t Blok_B = 65536;

// Little-endian numbers of the head and the descriptors.
inline uint32_t CtiLe(const void* p, size_t bajtu) {
    const auto* b = static_cast<const unsigned char*>(p);
    uint32_t v = 0;
    for (size_t i = bajtu; i-- > 0;)
        v = (v << 8) | b[i];
    return v;
}
inline void ZapisLe(void* p, uint32_t v, size_t bajtu) {
    auto* b = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < bajtu; ++i, v >>= 8)
        b[i] = static_cast<unsigned char>(v & 0xFF);
}

} // namespace tvar_dbf
