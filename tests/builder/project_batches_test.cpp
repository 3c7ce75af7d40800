/*
 * Checks how the [batches] table of a project becomes script texts and option flags, and which
 * message and line a wrong entry gives. Project text is parsed from memory, while scripts named by
 * 'file' are read from a temporary folder.
 */
#include <gtest/gtest.h>

#include "builder/Project.h"
#include "installer/OptionBits.h"
#include "tests/builder/BuilderFixture.h"

namespace builder {
namespace {

using builder_test::TempFolder;

// Covers the three ways to write a batch: a plain string, an inline table and a table of its own.
// The keys map to fixed places in Batches: pre_install to 0, post_install to 1 and uninstall_after
// to 4. Text from a file keeps its line ends.
TEST(ProjectBatches, InlineTextFileAndOptionsByName) {
  TempFolder folder;
  folder.Write("scripts/post.cmd", "echo from a file\r\n");
  Diagnostics diagnostics;
  Project project = ReadProjectText(folder.Join("p.toml"),
                                    "[product]\nname = \"P\"\n[options]\npost_batch_hidden = true\n"
                                    "[batches]\npre_install = \"echo pre\"\n"
                                    "post_install = { file = \"scripts/post.cmd\", hidden = false, log = true }\n"
                                    "[batches.uninstall_after]\ntext = \"echo bye\"\nhidden = true\n",
                                    diagnostics);
  ASSERT_FALSE(diagnostics.HasErrors()) << diagnostics.Items().front().Text();
  EXPECT_EQ(project.Batches[0], "echo pre");
  EXPECT_EQ(project.Batches[1], "echo from a file\r\n");
  EXPECT_EQ(project.Batches[4], "echo bye");
  // The batch's own options win over [options].
  EXPECT_FALSE(sea::HasFlag(project.ProductFlags, sea::kPostBatchHidden));
  EXPECT_TRUE(sea::HasFlag2(project.ProductFlags2, sea::kLogPostBatch));
  EXPECT_TRUE(sea::HasFlag(project.ProductFlags, sea::kUninstallBatch2Hidden));
  EXPECT_FALSE(sea::HasFlag2(project.ProductFlags2, sea::kLogPreBatch));
}

TEST(ProjectBatches, ErrorsNameTheLine) {
  const std::string product = "[product]\nname = \"P\"\n[batches]\n";
  const std::pair<std::string, std::string> cases[] = {
      {"install_exit = { text = \"x\", log = true }\n",
       ":4: error: the output of 'install_exit' cannot go into the log"},
      {"upgrade = { text = \"x\", file = \"a.cmd\" }\n", ":4: error: give either 'text' or 'file', not both"},
      {"reinstall = { file = \"missing.cmd\" }\n", ":4: error: batch file 'missing.cmd' not found"},
      {"pre_install = { txt = \"x\" }\n", ":4: error: unknown key 'txt' in [batches.pre_install]"},
      {"post_instal = \"x\"\n", ":4: error: unknown key 'post_instal' in [batches]"},
  };
  TempFolder folder;
  // The file exists so that the case with both keys cannot fail merely because its script is
  // missing.
  folder.Write("a.cmd", "a");
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    Diagnostics diagnostics;
    const std::string path = folder.Join("p.toml");
    ReadProjectText(path, product + text, diagnostics);
    ASSERT_TRUE(diagnostics.HasErrors());
    const std::string message = diagnostics.Items().front().Text();
    // Only the start of the message behind the path is compared; further text may follow it.
    EXPECT_EQ(message.substr(path.size(), expected.size()), expected) << message;
  }
}

}  // namespace
}  // namespace builder
