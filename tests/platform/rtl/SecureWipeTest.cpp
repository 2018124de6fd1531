#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include <kav/platform/rtl/SecureWipe.h>

namespace kav {

// The characters are zeroed where they were, not only dropped, also when leaving by an exception.
TEST(SecureWipe, ZeroesTheStorageAndLeavesTheStringEmpty) {
  String secret = "a password longer than the small buffer";
  const char* storage = secret.data();
  const size_t size = secret.size();
  try {
    TWipeAtExit wipe(secret);
    throw std::runtime_error("leaving early");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(secret, "");
  EXPECT_EQ(secret.data(), storage);
  EXPECT_TRUE(std::all_of(storage, storage + size, [](char c) { return c == '\0'; }));

  String shortOne = "pin";  // kept inside the string itself
  const char* inside = shortOne.data();
  SecureWipe(shortOne);
  EXPECT_EQ(String(inside, 3), String(3, '\0'));
}

}  // namespace kav
