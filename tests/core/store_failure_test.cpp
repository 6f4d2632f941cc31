/*
 * Tests how a failure to open the store is sorted into a StoreProblem and how each problem becomes
 * a title and body for the user. classify_store_failure gets the error together with the data
 * folder. store_failure_text builds the message from the problem, the folder and the error detail.
 */
#include "core/store_failure.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace lumara {
namespace {

// Damaged comes from "not a database" and "malformed". DiskFull comes from a full disk or no
// space, and ReadOnly from a readonly database, a read-only file system or denied permission.
// Anything else is Other. The folder is writable with free space, so each answer here follows from
// the error text.
TEST(StoreFailure, TheProblemIsToldApartFromTheErrorOpeningMet) {
  testing::ScratchDir dir;  // writable, with room to spare
  const std::pair<CoreError, StoreProblem> cases[] = {
      {CoreError::db("file is not a database"), StoreProblem::Damaged},
      {CoreError::db("database disk image is malformed"), StoreProblem::Damaged},
      {CoreError::db("database or disk is full"), StoreProblem::DiskFull},
      {CoreError::io("/d: No space left on device"), StoreProblem::DiskFull},
      {CoreError::db("attempt to write a readonly database"), StoreProblem::ReadOnly},
      {CoreError::io("/d: Read-only file system"), StoreProblem::ReadOnly},
      {CoreError::io("/d: Permission denied"), StoreProblem::ReadOnly},
      {CoreError::db("unable to open database file"), StoreProblem::Other},
  };
  for (const auto& [error, problem] : cases) {
    EXPECT_EQ(classify_store_failure(error, dir.path()), problem) << error.message();
  }
}

// Every body names the data folder, contains its problem's advice and ends with the details passed
// in. An empty detail still yields the DiskFull title.
TEST(StoreFailure, EachTextNamesTheFolderWhatToDoAndTheDetails) {
  const std::filesystem::path folder = "/home/u/.local/share/app.lumara.reader";
  const std::pair<StoreProblem, const char*> cases[] = {
      {StoreProblem::DiskFull, "Free some space on that disk"},
      {StoreProblem::ReadOnly, "writable for your user"},
      {StoreProblem::Damaged, "move the file quran.db out of that folder"},
      {StoreProblem::Other, "Check that the folder is on a working disk"},
  };
  for (const auto& [problem, advice] : cases) {
    const auto text = store_failure_text(problem, folder, "database: some detail");
    EXPECT_FALSE(text.title.empty());
    EXPECT_NE(text.body.find("Data folder: " + folder.string()), std::string::npos);
    EXPECT_NE(text.body.find(advice), std::string::npos) << text.body;
    EXPECT_TRUE(text.body.ends_with("Details: database: some detail")) << text.body;
  }
  EXPECT_EQ(store_failure_text(StoreProblem::DiskFull, folder, "").title, "The disk is full");
}

}  // namespace
}  // namespace lumara
