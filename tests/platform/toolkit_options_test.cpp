/*
 * Puts awkward preferences files in a temporary home directory, loads the toolkit options from
 * them and compares the result with a table. Each case gets a new home, so nothing carries over on
 * disk. The file's state is taken before and after the load, because reading must neither change
 * it nor leave anything beside it. An alarm bounds the load, so a reader that waits ends the run
 * instead of hanging it.
 */
#include "platform/toolkit_options.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// A home directory of its own for the test, HOME pointing at it while the object lives.
class OwnHome {
 public:
  // Creates the directories one level at a time, since mkdir makes no parents. The old HOME is
  // copied into a string because setenv may invalidate the pointer that getenv returned.
  OwnHome() {
    char path[] = "/tmp/toolkit_options_test_XXXXXX";
    home_ = mkdtemp(path);
    mkdir((home_ + "/.fltk").c_str(), 0700);
    mkdir((home_ + "/.fltk/fltk.org").c_str(), 0700);
    const char* saved = std::getenv("HOME");
    saved_home_ = saved ? saved : "";
    setenv("HOME", home_.c_str(), 1);
  }
  ~OwnHome() {
    setenv("HOME", saved_home_.c_str(), 1);
    // Recursive, because the preferences path may hold a file, a FIFO or a directory by then.
    std::filesystem::remove_all(home_);
  }
  std::string PreferencesPath() const { return home_ + "/.fltk/fltk.org/fltk.prefs"; }
  // The names in the preferences directory.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    DIR* directory = opendir((home_ + "/.fltk/fltk.org").c_str());
    while (dirent* entry = readdir(directory))
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(directory);
    return names;
  }

 private:
  std::string home_, saved_home_;
};

std::string FileBytes(const std::string& path) {
  std::string bytes;
  // O_NONBLOCK keeps open from waiting for a writer if the path is a FIFO.
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  char buffer[65536];
  for (ssize_t length; (length = read(file, buffer, sizeof buffer)) > 0;) bytes.append(buffer, length);
  close(file);
  return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_EQ(write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(file);
}

const char Header[] = "; FLTK preferences file format 1.0\n; vendor: fltk.org\n; application: fltk\n\n[.]\n\n";

std::string Garbage() {
  // The fixed seed gives the same bytes on every run, so the expected options hold each time.
  std::mt19937 random(18);
  std::string bytes(20000, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// Beyond the size limit, in a sparse file of 16 MiB: an entry that the limit cuts, then one
// past it; neither is read.
void MakeHugeFile(const std::string& path) {
  std::string start = std::string(Header) + "[./options]\nArrowFocus:1\n";
  // The filler is sized so that the limit falls inside the next entry. The comment line ends 5
  // bytes before the limit, its newline takes one more, and the last 4 bytes within the limit are
  // "Show", which names no option. ShowTooltips thus keeps its default of 1.
  start += "#" + std::string(PreferencesSizeLimit - start.size() - 6, 'x') + "\nShowTooltips:0\n";
  WriteFile(path, start);
  // Opened without O_TRUNC to keep the start. Writing at 16 MiB leaves a hole between, which takes
  // no disk space, and the leading newline puts the entry on a line of its own.
  const int file = open(path.c_str(), O_WRONLY);
  const std::string far = "\nVisibleFocus:0\n";
  ASSERT_EQ(pwrite(file, far.data(), far.size(), 16 << 20), static_cast<ssize_t>(far.size()));
  close(file);
}

struct HostileFile {
  const char* name;
  std::string bytes;  // written as a regular file unless make is set
  void (*make)(const std::string& path);
  // ArrowFocus, VisibleFocus, DNDText, ShowTooltips, FNFCUsesGTK as read; FLTK's defaults are
  // 0, 1, 1, 1, 1.
  unsigned char options[Fl::OPTION_LAST];
};

// Start-up reads the user's file, whatever it holds, without changing it, waiting, or failing:
// FLTK's own reader crashes on the first, saves the second, and blocks on the FIFO.
TEST(ToolkitOptions, AnyUserPreferencesFileIsReadWithoutChangeOrWait) {
  // In these rows the last entry of a name wins, and -1 leaves the default: ArrowFocus 1, 0, -1
  // ends at 0, while VisibleFocus -1 stays 1. A name without a colon, like DNDText, reads as 0. A
  // line ends at its first NUL, so "Arrow\0Focus:1" sets nothing but "ArrowFocus:1\0x" counts;
  // that string needs its length of 42 because the constructor would otherwise stop at the first
  // NUL.
  const HostileFile files[] = {
      {"a group line without ./",      std::string(Header) + "[options]\nArrowFocus:1\nVisibleFocus:0\n", nullptr,
       {0, 1, 1, 1, 1}},
      {"continuation lines",           std::string(Header) + "[./options]\nArrowFocus:1\n+2\nShowTooltips:0\n+"
                                       + std::string(3000, 'x') + "\n",                          nullptr,
       {1, 1, 1, 0, 1}},
      {"FLTK's own file",              std::string(Header) + "[./options]\nArrowFocus:1\nVisibleFocus:0\n"
                                       "DNDText:0\nShowTooltips:0\nFNFCUsesGTK:0\n",             nullptr,
       {1, 0, 0, 0, 0}},
      {"other groups and comments",    "[./optionsx]\nArrowFocus:1\n[./options]\n#ArrowFocus:1\n;DNDText:0\n"
                                       "[./options/more]\nVisibleFocus:0\n",                     nullptr,
       {0, 1, 1, 1, 1}},
      {"atoi's integers",              "[./options]junk\r\nArrowFocus: \t+7x\r\nVisibleFocus:-1\nDNDText\n"
                                       "ShowTooltips:00\nFNFCUsesGTK:99999999999999999999\n",     nullptr,
       {1, 1, 0, 0, 1}},
      {"no header",                    "[./options]\nArrowFocus:1\n",                            nullptr,
       {1, 1, 1, 1, 1}},
      {"the last entry of a name",     "[./options]\nArrowFocus:1\nArrowFocus:0\nArrowFocus:-1\n", nullptr,
       {0, 1, 1, 1, 1}},
      {"NUL bytes",                    std::string("[./options]\0\nArrow\0Focus:1\nArrowFocus:1\0x\n", 42), nullptr,
       {1, 1, 1, 1, 1}},
      {"binary garbage",               Garbage(),                                                nullptr,
       {0, 1, 1, 1, 1}},
      {"a huge sparse file",           "",                                                       MakeHugeFile,
       {1, 1, 1, 1, 1}},
      {"a FIFO",                       "",  [](const std::string& path) { mkfifo(path.c_str(), 0600); },
       {0, 1, 1, 1, 1}},
      {"a directory",                  "",  [](const std::string& path) { mkdir(path.c_str(), 0700); },
       {0, 1, 1, 1, 1}},
  };
  // Gives the columns of the table their FLTK option; the loop below uses one index for both, so
  // the two orders must agree.
  const Fl::Fl_Option order[] = {Fl::OPTION_ARROW_FOCUS, Fl::OPTION_VISIBLE_FOCUS, Fl::OPTION_DND_TEXT,
                                 Fl::OPTION_SHOW_TOOLTIPS, Fl::OPTION_FNFC_USES_GTK};
  for (const HostileFile& hostile : files) {
    SCOPED_TRACE(hostile.name);
    OwnHome home;
    const std::string path = home.PreferencesPath();
    if (hostile.make)
      hostile.make(path);
    else
      WriteFile(path, hostile.bytes);
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    // Only a regular file has contents to compare; for the FIFO and the directory the mode and
    // time must do.
    const std::string bytes = S_ISREG(before.st_mode) ? FileBytes(path) : "";
    alarm(20);  // a read that waits would hang here: end the test instead
    LoadToolkitOptions();
    alarm(0);
    for (int k = 0; k < Fl::OPTION_LAST; ++k) EXPECT_EQ(Fl::option(order[k]), hostile.options[k] != 0) << k;
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    // st_mtime counts whole seconds, and a rewrite within the same second would not show in it;
    // the bytes are compared as well.
    EXPECT_EQ(after.st_mtime, before.st_mtime);
    if (S_ISREG(before.st_mode)) {
      EXPECT_EQ(FileBytes(path), bytes);
    }
    // A lock or temporary file left beside the preferences would appear here as a second name.
    EXPECT_EQ(home.Entries(), std::vector<std::string>{"fltk.prefs"});
  }
}

}  // namespace
