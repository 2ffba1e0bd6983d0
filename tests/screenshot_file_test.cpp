// Where the window's screenshot key writes: the current folder, else the pictures folder, else home.
#include "frontends/window/screenshot_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "temp_folder.h"

namespace outro {
namespace {

namespace fs = std::filesystem;

TEST(ScreenshotFile, FoldersAreTheCurrentOneThenThePicturesFolderOfTheUserDirsThenHome) {
  testing::TempFolder folder;
  const fs::path home = folder.make_folder("home");
  folder.make_folder("home/.config");
  const fs::path config = folder.make_folder("config");
  folder.write("home/.config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  folder.write("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/srv/pictures\"\n");
  const fs::path home_pictures = folder.make_folder("home-pictures");
  folder.write("home-pictures/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/\"\n");
  const fs::path current = "/usr/share/outro";
  const struct {
    const char* name;
    const char* home;
    const char* config_home;
    std::vector<fs::path> expected;
  } cases[] = {
      {"pictures under home", home.c_str(), nullptr, {current, home / "Bilder", home}},
      {"an absolute pictures folder in XDG_CONFIG_HOME",
       home.c_str(),
       config.c_str(),
       {current, "/srv/pictures", home}},
      {"no user-dirs file", home.c_str(), folder.path().c_str(), {current, home}},
      {"no home", nullptr, nullptr, {current}},
      // Each folder once, so that a failure names it once.
      {"the pictures folder the home itself", home.c_str(), home_pictures.c_str(), {current, home}},
      {"an empty home", "", nullptr, {current}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(screenshot_folders(current, c.home, c.config_home), c.expected);
  }
  EXPECT_EQ(screenshot_folders(home, home.c_str(), nullptr), std::vector<fs::path>({home, home / "Bilder"}))
      << "started from the home folder";
  EXPECT_EQ(screenshot_folders(home / "", home.c_str(), nullptr), std::vector<fs::path>({home / "", home / "Bilder"}))
      << "started from the home folder, named with a slash";
}

TEST(ScreenshotFile, GoesToTheFirstFolderThatTakesItAndSaysWhyWhenNoneDoes) {
  testing::TempFolder folder;
  const fs::path gone = folder.make_folder("gone");  // the current folder, removed meanwhile
  fs::remove(gone);
  const fs::path file = folder.write("a-file", "");  // no folder at all
  const fs::path home = folder.make_folder("home");
  const std::vector<std::uint8_t> rgb(4 * 2 * 3, 0x80);

  const HostResult<fs::path> written = write_screenshot({gone, file, home / "Pictures", home}, rgb, 4, 2);
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(written->parent_path(), home);
  EXPECT_TRUE(written->filename().string().starts_with("outro-"));
  EXPECT_EQ(testing::file_bytes(*written).substr(1, 3), "PNG");
  const HostResult<fs::path> second = write_screenshot({home}, rgb, 4, 2);
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *written) << "an earlier screenshot was replaced";

  const HostResult<fs::path> nowhere = write_screenshot({gone, file}, rgb, 4, 2);
  ASSERT_FALSE(nowhere);
  EXPECT_NE(nowhere.error().message.find(gone.string()), std::string::npos) << nowhere.error().message;
  EXPECT_NE(nowhere.error().message.find(file.string()), std::string::npos) << nowhere.error().message;
}

}  // namespace
}  // namespace outro
