// A small set of enumeration values (at most 64 members), the counterpart of the
// original's "set of" types: TLogTypes, TCurrentProduktTypes, dialog buttons.
#pragma once

#include <cstdint>
#include <initializer_list>

// Keeps membership in one 64-bit word, where a member's numeric value is its bit position. Bit
// turns a member into its mask for the constructor, Contains, Include and Exclude, while the
// operators combine whole words through FromBits or in place.
template <typename E> class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> members)
    {
        for (E m : members)
            FBits |= Bit(m);
    }
    // Takes the word as is, so bits without a matching enumerator still count in Count, IsEmpty
    // and equality.
    static constexpr TSet FromBits(std::uint64_t bits)
    {
        TSet s;
        s.FBits = bits;
        return s;
    }

    constexpr bool Contains(E m) const { return (FBits & Bit(m)) != 0; }
    constexpr void Include(E m) { FBits |= Bit(m); }
    constexpr void Exclude(E m) { FBits &= ~Bit(m); }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr std::uint64_t Bits() const { return FBits; }
    int Count() const { return __builtin_popcountll(FBits); }

    constexpr TSet operator+(TSet o) const { return FromBits(FBits | o.FBits); }
    // Members found only in the right-hand set have no effect: 5 (values 0 and 2) minus 12 (2 and
    // 3) leaves 1.
    constexpr TSet operator-(TSet o) const { return FromBits(FBits & ~o.FBits); }
    constexpr TSet operator*(TSet o) const { return FromBits(FBits & o.FBits); }
    constexpr TSet& operator+=(TSet o)
    {
        FBits |= o.FBits;
        return *this;
    }
    constexpr TSet& operator-=(TSet o)
    {
        FBits &= ~o.FBits;
        return *this;
    }
    constexpr bool operator==(const TSet&) const = default;

private:
    // The value must lie in 0..63, since a shift outside that range is undefined. The one is
    // widened first because a plain int could not reach the upper bits; value 3 gives 8.
    static constexpr std::uint64_t Bit(E m) { return std::uint64_t(1) << static_cast<int>(m); }
    std::uint64_t FBits = 0;
};
