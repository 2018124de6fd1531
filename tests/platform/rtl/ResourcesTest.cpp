#include <gtest/gtest.h>

#include <kav/platform/rtl/Resources.h>

namespace kav {

void RegisterTestResources();

TEST(Resources, CompiledFilesAreFoundByName) {
  RegisterTestResources();
  const TResource& text = GetResource("TEST_TEXT");
  EXPECT_EQ(text.Bytes, "{\"hello\": \"world\"}\n");
  EXPECT_EQ(text.ContentType, "application/json");
  const TResource* gif = FindResource("TEST_GIF");
  ASSERT_NE(gif, nullptr);
  EXPECT_EQ(gif->ContentType, "image/gif");
  EXPECT_EQ(gif->Bytes.substr(0, 6), "GIF89a");
  EXPECT_EQ(gif->Bytes.size(), 43u);
  EXPECT_EQ(FindResource("test_gif"), nullptr);  // names are exact
  try {
    GetResource("MISSING");
    FAIL();
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message(), "Resource MISSING not found");
  }
}

}  // namespace kav
