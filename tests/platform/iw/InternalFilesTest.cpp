// The internal files table on the paths every form creation and every rendered tree item take.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

#include <kav/platform/iw/IWServerInternalFiles.h>
#include <kav/platform/iw/Iw.h>
#include <kav/platform/rtl/Resources.h>

// AddressSanitizer has operator new and delete of its own, which a count here would mix with.
#if defined(__SANITIZE_ADDRESS__)
#define KAV_TEST_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAV_TEST_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef KAV_TEST_COUNTS_ALLOCATIONS
#define KAV_TEST_COUNTS_ALLOCATIONS 1
#endif

namespace {
std::atomic<bool> gCounting{false};
std::atomic<int> gAllocations{0};
}  // namespace

#if KAV_TEST_COUNTS_ALLOCATIONS
// Counts the allocations of this test executable while a test asks.
void* operator new(std::size_t size) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#endif

namespace kav {

void RegisterIwTestResources();  // generated from the fixtures

namespace {
// The path is longer than a short string holds in place, so a copy of it would allocate.
constexpr const char* kImagePath = "/test/an-image-with-a-long-path.gif";

int AllocationsOf(const std::function<void()>& work) {
  gAllocations = 0;
  gCounting = true;
  work();
  gCounting = false;
  return gAllocations;
}
}  // namespace

TEST(InternalFiles, WhatIsAlreadyRegisteredIsFoundWithoutAllocating) {
  if (!KAV_TEST_COUNTS_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted here";
  RegisterIw();
  RegisterIwTestResources();
  TIWServerInternalFiles::Add("TEST_DOT_GIF", kImagePath);
  const TResource* resource = TIWServerInternalFiles::Find(kImagePath);
  ASSERT_NE(resource, nullptr);
  const String imageClass = TIWServerInternalFiles::ImageClass(kImagePath);
  ASSERT_FALSE(imageClass.empty());
  const struct {
    const char* Case;
    std::function<void()> Work;
  } cases[] = {
      {"the image registered again",
       [] { TIWServerInternalFiles::Add("TEST_DOT_GIF", kImagePath); }},
      {"a file registered again",
       [] { TIWServerInternalFiles::Add("IW_CLIENT_CSS", "/iw/client.css"); }},
      {"the image's class for a render",
       [&] { EXPECT_EQ(TIWServerInternalFiles::ImageClasses().Of(kImagePath), imageClass); }},
      {"the resource found",
       [&] { EXPECT_EQ(TIWServerInternalFiles::Find(kImagePath), resource); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    EXPECT_EQ(AllocationsOf(c.Work), 0);
  }
  // The fixtures registered again leave what the table serves valid.
  RegisterIwTestResources();
  EXPECT_EQ(FindResource("TEST_DOT_GIF"), resource);
  EXPECT_EQ(TIWServerInternalFiles::Find(kImagePath), resource);
  EXPECT_EQ(resource->ContentType, "image/gif");
}

}  // namespace kav
