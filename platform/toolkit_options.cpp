#include "platform/toolkit_options.h"

#include <FL/Fl.H>
#include <FL/Fl_Preferences.H>

#include <algorithm>
#include <cstring>

namespace {

struct ToolkitOption {
  Fl::Fl_Option option;
  const char* entry;
  unsigned char fltk_default;  // when neither file sets it
};

// FLTK 1.3's options, their entries in the files' "options" group and FLTK's own defaults.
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

// Takes the options that one file sets into values. The group is opened by its index: opening
// it by name marks the file changed (FLTK then saves it), and creates the group where it is missing.
void ReadOptions(Fl_Preferences::Root root, unsigned char (&values)[Fl::OPTION_LAST]) {
  Fl_Preferences file(root, "fltk.org", "fltk");
  int group = 0;
  while (group < file.groups() && std::strcmp(file.group(group), "options") != 0) ++group;
  if (group == file.groups()) return;
  Fl_Preferences options(file, group);
  for (const ToolkitOption& option : ToolkitOptionTable) {
    int value;
    options.get(option.entry, value, -1);
    if (value >= 0) values[option.option] = value != 0;
  }
}

}  // namespace

void LoadToolkitOptions() {
  unsigned char values[Fl::OPTION_LAST];
  for (const ToolkitOption& option : ToolkitOptionTable) values[option.option] = option.fltk_default;
  ReadOptions(Fl_Preferences::SYSTEM, values);
  ReadOptions(Fl_Preferences::USER, values);  // the user's settings override the system's
  std::copy(values, values + Fl::OPTION_LAST, OptionTable());
  *OptionsRead() = 1;
}
