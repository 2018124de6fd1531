// TSet<E>: a set of enumeration values (ordinals 0 to 63), like [csDesigning, csLoading].
#pragma once

#include <cstdint>
#include <initializer_list>

namespace kav {

template <class E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> items) {
    for (E e : items) Include(e);
  }
  constexpr bool Has(E e) const { return (FBits >> static_cast<unsigned>(e)) & 1u; }
  constexpr void Include(E e) { FBits |= uint64_t{1} << static_cast<unsigned>(e); }
  constexpr void Exclude(E e) { FBits &= ~(uint64_t{1} << static_cast<unsigned>(e)); }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TSet operator|(TSet other) const { return FromBits(FBits | other.FBits); }
  constexpr TSet operator&(TSet other) const { return FromBits(FBits & other.FBits); }
  constexpr TSet operator|(E e) const { return *this | TSet{e}; }
  constexpr bool operator==(const TSet&) const = default;

 private:
  static constexpr TSet FromBits(uint64_t bits) {
    TSet s;
    s.FBits = bits;
    return s;
  }
  uint64_t FBits = 0;
};

}  // namespace kav
