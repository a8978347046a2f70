#include "common/data_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace velmarin {
namespace {

// The lookup must work in the build tree, in an installed prefix and in a moved copy of that
// prefix, with nothing configured: only the executable's own folder counts.
TEST(DataFolder, FoundBesideTheProgramOrInTheInstalledPrefix) {
  QTemporaryDir root;
  const QDir base(root.path());
  ASSERT_TRUE(base.mkpath("build/data"));
  ASSERT_TRUE(base.mkpath("prefix/bin"));
  ASSERT_TRUE(base.mkpath("prefix/share/velmarin"));
  ASSERT_TRUE(base.mkpath("both/bin/data"));
  ASSERT_TRUE(base.mkpath("both/share/velmarin"));
  ASSERT_TRUE(base.mkpath("bare/bin"));

  struct Case {
    const char* exe_dir;
    const char* expected;  // relative to the root; null: not found
    DataLayout layout;
  } cases[] = {
      {"build", "build/data", DataLayout::kBesideProgram},
      {"prefix/bin", "prefix/share/velmarin", DataLayout::kInstalled},
      {"both/bin", "both/bin/data", DataLayout::kBesideProgram},  // beside the program wins
      {"bare/bin", nullptr, DataLayout::kNotFound},
      {"missing/bin", nullptr, DataLayout::kNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exe_dir);
    const DataFolder found = find_data_folder(base.filePath(c.exe_dir));
    EXPECT_EQ(found.layout, c.layout);
    EXPECT_EQ(found.path, c.expected ? QDir::cleanPath(base.filePath(c.expected)) : QString());
  }
  EXPECT_EQ(find_data_folder(QString()).layout, DataLayout::kNotFound);
}

}  // namespace
}  // namespace velmarin
