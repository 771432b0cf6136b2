#include "platform/toolkit_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct ToolkitOption {
  Fl::Fl_Option option;
  const char* entry;
  unsigned char fltk_default;  // when neither file sets it
};

// FLTK 1.3's options, their entries in the files' options group and FLTK's own defaults.
const ToolkitOption ToolkitOptionTable[] = {
    {Fl::OPTION_ARROW_FOCUS,   "ArrowFocus",   0},
    {Fl::OPTION_VISIBLE_FOCUS, "VisibleFocus", 1},
    {Fl::OPTION_DND_TEXT,      "DNDText",      1},
    {Fl::OPTION_SHOW_TOOLTIPS, "ShowTooltips", 1},
    {Fl::OPTION_FNFC_USES_GTK, "FNFCUsesGTK",  1},
};
static_assert(sizeof ToolkitOptionTable / sizeof ToolkitOptionTable[0] == Fl::OPTION_LAST);

// FLTK offers no way to set an option that does not first read (and save) the files: its option
// table and the flag that it has been read are reached here through an explicit instantiation,
// which may name private members.
unsigned char* OptionTable();
unsigned char* OptionsRead();

template <unsigned char (*Table)[Fl::OPTION_LAST], unsigned char* Read>
struct PrivateOptionTable {
  friend unsigned char* OptionTable() { return *Table; }
  friend unsigned char* OptionsRead() { return Read; }
};
template struct PrivateOptionTable<&Fl::options_, &Fl::options_read_>;

// FLTK 1.3 also reads its printing preferences, $HOME/.fltk/fltk.org/printers.prefs, with its own
// reader, in an initialiser of the library that runs before main: a FIFO there would block the
// start for ever. The program never prints, so the library's initialisers run without HOME (the
// toolkit then takes the system's file), and HOME is back before the program's own initialisers.
// The preinit array runs before the C library's initialiser has set up getenv: the variable is
// taken out of the environment that the process was started with, every entry of it (getenv
// would find a second one).
const char* hidden_home;  // the first "HOME=...", the one getenv finds

void HideHomeFromToolkit(int, char**, char** environment) {
  char** kept = environment;
  for (char** entry = environment; *entry; ++entry) {
    if (std::strncmp(*entry, "HOME=", 5) != 0)
      *kept++ = *entry;
    else if (!hidden_home)
      hidden_home = *entry;
  }
  *kept = nullptr;
}

__attribute__((section(".preinit_array"), used)) void (*const hide_home_from_toolkit)(int, char**, char**) =
    HideHomeFromToolkit;

__attribute__((constructor(101))) void ShowHomeAgain() {
  if (hidden_home) setenv("HOME", hidden_home + 5, 1);
}

const char OptionsGroup[] = "./options";

// The sign of the integer that atoi reads at the start of value (blanks, a sign, digits): -1, 0
// or +1. Out of the range of int, atoi saturates on this target, so the sign is all it keeps.
int SignOfInteger(const char* value, const char* end) {
  // The blanks of the C locale: what is read must not depend on the locale the process runs in.
  while (value < end && (*value == ' ' || (*value >= '\t' && *value <= '\r'))) ++value;
  int sign = +1;
  if (value < end && (*value == '-' || *value == '+')) sign = *value++ == '-' ? -1 : +1;
  for (; value < end && *value >= '0' && *value <= '9'; ++value)
    if (*value != '0') return sign;
  return 0;
}

// One line of the file, without its end of line, within the options group or not.
void TakeLine(const char* line, const char* end, bool* in_options, unsigned char (&values)[Fl::OPTION_LAST]) {
  if (line == end || *line == ';' || *line == '#' || *line == '+') return;
  if (*line == '[') {
    const char* close = std::find(line + 1, end, ']');
    *in_options = std::equal(line + 1, close, OptionsGroup, OptionsGroup + std::strlen(OptionsGroup));
    return;
  }
  if (!*in_options) return;
  // An entry without ":" has an empty value, which reads as 0.
  const char* colon = std::find(line, end, ':');
  const std::size_t name_length = colon - line;
  for (const ToolkitOption& option : ToolkitOptionTable) {
    if (std::strlen(option.entry) != name_length || std::memcmp(line, option.entry, name_length) != 0) continue;
    const int sign = SignOfInteger(colon == end ? end : colon + 1, end);
    if (sign >= 0) values[option.option] = sign != 0;
  }
}

// The bytes of the regular file at path, at most PreferencesSizeLimit of them and then only its
// whole lines; nothing when it is not a regular file or cannot be read. Opened without waiting,
// so that a FIFO or a device there costs nothing.
std::string PreferencesFile(const std::string& path) {
  if (path.empty()) return std::string();
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) return std::string();
  struct stat status;
  std::string bytes;
  if (fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
    bytes.resize(PreferencesSizeLimit + 1);
    std::size_t length = 0;
    while (length < bytes.size()) {
      const ssize_t got = read(file, &bytes[length], bytes.size() - length);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      length += got;
    }
    bytes.resize(length);
    if (length > PreferencesSizeLimit) {
      // The line that the limit cuts is not read: its value might be cut too.
      const std::size_t line_end = bytes.find_last_of("\n\r", PreferencesSizeLimit - 1);
      bytes.resize(line_end == std::string::npos ? 0 : line_end + 1);
    }
  }
  close(file);
  return bytes;
}

// The user's file as FLTK names it; the system file alone when HOME is unset.
std::string UserPreferencesPath() {
  const char* home = std::getenv("HOME");
  if (!home) return std::string();
  std::string path = home;
  if (path.empty() || path.back() != '/') path += '/';
  return path + ".fltk/fltk.org/fltk.prefs";
}

}  // namespace

void TakeToolkitOptions(const char* bytes, std::size_t size, unsigned char (&values)[Fl::OPTION_LAST]) {
  bool in_options = false;
  const char* const end = bytes + size;
  for (const char* line = bytes; line < end;) {
    const char* line_end = std::find_if(line, end, [](char c) { return c == '\n' || c == '\r'; });
    TakeLine(line, line_end, &in_options, values);
    line = line_end == end ? end : line_end + 1;
  }
}

void LoadToolkitOptions() {
  unsigned char values[Fl::OPTION_LAST];
  for (const ToolkitOption& option : ToolkitOptionTable) values[option.option] = option.fltk_default;
  const std::string files[] = {PreferencesFile("/etc/fltk/fltk.org/fltk.prefs"),
                               PreferencesFile(UserPreferencesPath())};
  for (const std::string& bytes : files) TakeToolkitOptions(bytes.data(), bytes.size(), values);
  std::copy(values, values + Fl::OPTION_LAST, OptionTable());
  *OptionsRead() = 1;
}
