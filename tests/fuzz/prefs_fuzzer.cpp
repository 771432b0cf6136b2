// libFuzzer target: any bytes as the user's FLTK preferences file, read as the program reads it
// at start-up. The file must stay as it was, nothing may appear beside it, the bytes must set
// the options they set when taken directly, and a file without the options group sets none.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/toolkit_options.h"

namespace {

const Fl::Fl_Option Options[] = {Fl::OPTION_ARROW_FOCUS, Fl::OPTION_VISIBLE_FOCUS, Fl::OPTION_DND_TEXT,
                                 Fl::OPTION_SHOW_TOOLTIPS, Fl::OPTION_FNFC_USES_GTK};
// FLTK's defaults, in the order of Options.
const unsigned char Defaults[] = {0, 1, 1, 1, 1};

std::string directory, path;

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "violated: %s\n", what);
  std::abort();
}

std::string FileBytes() {
  std::string bytes;
  const int file = open(path.c_str(), O_RDONLY);
  char buffer[65536];
  for (ssize_t length; (length = read(file, buffer, sizeof buffer)) > 0;) bytes.append(buffer, length);
  close(file);
  return bytes;
}

int EntriesBesideTheFile() {
  int entries = 0;
  DIR* listing = opendir(directory.c_str());
  while (dirent* entry = readdir(listing)) entries += entry->d_name[0] != '.' && std::strcmp(entry->d_name, "fltk.prefs") != 0;
  closedir(listing);
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char home[] = "/tmp/prefs_fuzzer_XXXXXX";
  if (!mkdtemp(home)) std::abort();
  setenv("HOME", home, 1);
  directory = std::string(home) + "/.fltk/fltk.org";
  if (mkdir((std::string(home) + "/.fltk").c_str(), 0700) != 0 || mkdir(directory.c_str(), 0700) != 0) std::abort();
  path = directory + "/fltk.prefs";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Require(write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "the file written");
  close(file);
  LoadToolkitOptions();
  Require(FileBytes() == bytes, "the file unchanged");
  Require(EntriesBesideTheFile() == 0, "nothing created beside the file");
  unsigned char taken[Fl::OPTION_LAST];
  for (int k = 0; k < Fl::OPTION_LAST; ++k) taken[Options[k]] = Defaults[k];
  if (size <= PreferencesSizeLimit) TakeToolkitOptions(bytes.data(), bytes.size(), taken);
  const bool has_group = bytes.find("[./options") != std::string::npos;  // "]" may be left out
  for (int k = 0; k < Fl::OPTION_LAST; ++k) {
    const bool read = Fl::option(Options[k]);
    if (size <= PreferencesSizeLimit) Require(read == (taken[Options[k]] != 0), "the file's options are its bytes'");
    if (!has_group) Require(read == (Defaults[k] != 0), "no options without the options group");
  }
  return 0;
}
