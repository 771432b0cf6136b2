#include "platform/forms.h"

#include <FL/Fl.H>
#include <FL/Fl_Help_Dialog.H>
#include <FL/Fl_Tooltip.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/errors.h"
#include "platform/toolkit_options.h"

TApplication Application;

double FormScale = 1;

MessageBoxFunction ShowMessageBox = ModalMessageBox;

namespace {

constexpr int HelpViewerWidth = 800;
// Where FLTK wraps a tooltip's lines, in pixels of its own.
constexpr int TooltipWrapWidth = 400;
const char NoBreakSpace[] = "\u00A0";

// The smallest font in which a field shows a number that its font cannot hold.
constexpr int LeastNumberFontSize = 8;
constexpr int WindowGap = 8;  // between a window and the main window it is placed beside
constexpr int HelpViewerHeight = 600;

// The longest that a modal loop waits before it looks at the form's result again.
constexpr double LongestModalWait = 0.1;

// FLTK key codes and the virtual key codes that OnKeyDown handlers receive for them; letters
// and digits map to their upper-case ASCII codes, F1 to F24 to 112 to 135.
struct KeyCode {
  int fltk_key;
  unsigned short virtual_key;
};

const KeyCode VirtualKeyTable[] = {
    {FL_BackSpace,  8},
    {FL_Tab,        9},
    {FL_Enter,     13},
    {FL_KP_Enter,  13},
    {FL_Escape,    27},
    {' ',          32},
    {FL_Page_Up,   33},
    {FL_Page_Down, 34},
    {FL_End,       35},
    {FL_Home,      36},
    {FL_Left,      37},
    {FL_Up,        38},
    {FL_Right,     39},
    {FL_Down,      40},
    {FL_Insert,    45},
    {FL_Delete,    46},
};

unsigned short VirtualKey(int fltk_key) {
  if (fltk_key > FL_F && fltk_key <= FL_F + 24) return static_cast<unsigned short>(111 + (fltk_key - FL_F));
  if (fltk_key >= 'a' && fltk_key <= 'z') return static_cast<unsigned short>(fltk_key - 'a' + 'A');
  if (fltk_key >= '0' && fltk_key <= '9') return static_cast<unsigned short>(fltk_key);
  for (const KeyCode& code : VirtualKeyTable)
    if (code.fltk_key == fltk_key) return code.virtual_key;
  return 0;
}

void PressEnter(Fl_Widget* field, void*) {
  auto* edit = static_cast<TEdit*>(field);
  if (!edit->OnKeyPress) return;
  char key = 13;
  Application.HandleEvent([&] { edit->OnKeyPress(edit, key); });
}

void CloseForm(Fl_Widget* window, void*) {
  auto* form = static_cast<TForm*>(window);
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape && !form->EscapeCloses) return;
  form->Close();
}

void PressButton(Fl_Widget* button, void*) {
  Application.HandleEvent([&] { static_cast<TButton*>(button)->Click(); });
}

void ChooseMenuItem(Fl_Widget* menu, void* handler) {
  Application.HandleEvent([&] { (*static_cast<TNotifyEvent*>(handler))(menu); });
}

// Chooses the item of the form's menu bar whose shortcut the event's key is; false when none is.
bool ChooseMenuShortcut(Fl_Group* form) {
  if (!form) return false;
  for (int i = 0; i < form->children(); ++i)
    if (auto* menu = dynamic_cast<TMainMenu*>(form->child(i)))
      if (menu->test_shortcut()) return true;
  return false;
}

// Gives the focus to the first child, in creation order, that takes it.
void FocusFirstTabStop(Fl_Group* group) {
  for (int i = 0; i < group->children(); ++i)
    if (group->child(i)->take_focus()) return;
}

std::string ProgramFile() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

constexpr double DesignedDpi = 96;
constexpr double LeastScale = 1, GreatestScale = 4;

// A scale read from text, or 0 when the text is no number within the scales the forms take.
double ScaleIn(const char* text) {
  char* end;
  const double scale = std::strtod(text, &end);
  while (*end == ' ' || *end == '\t') ++end;
  if (end == text || *end != '\0' || !std::isfinite(scale)) return 0;
  return __builtin_isless(scale, LeastScale) || __builtin_isgreater(scale, GreatestScale) ? 0 : scale;
}

// The value of Xft.dpi in X resources ("Xft.dpi:\t192" on a line of its own), or 0.
double DpiIn(const char* resources) {
  static const char Name[] = "Xft.dpi:";
  for (const char* line = resources; line && *line;) {
    const char* end = std::strchr(line, '\n');
    if (std::strncmp(line, Name, sizeof Name - 1) == 0) {
      const double dpi = std::strtod(line + sizeof Name - 1, nullptr);
      return std::isfinite(dpi) && __builtin_isgreater(dpi, 0.0) ? dpi : 0;
    }
    line = end ? end + 1 : nullptr;
  }
  return 0;
}

}  // namespace

int Scaled(int designed) { return static_cast<int>(std::lround(designed * FormScale)); }

int ScaledFont(int designed) { return static_cast<int>(designed * FormScale); }

std::string ScaledTooltip(const char* text) {
  fl_font(Fl_Tooltip::font(), Fl_Tooltip::size());
  const double wrap_width = TooltipWrapWidth * FormScale;
  std::string shown;
  const auto end_line = [&](const std::string& line) {
    for (char c : line) shown += c == ' ' ? std::string(NoBreakSpace) : std::string(1, c);
  };
  for (const char* paragraph = text;;) {
    const char* paragraph_end = std::strchr(paragraph, '\n');
    if (!paragraph_end) paragraph_end = paragraph + std::strlen(paragraph);
    std::string line;
    for (const char* word = paragraph; word <= paragraph_end;) {
      const char* word_end = std::find(word, paragraph_end, ' ');
      const std::string longer = (line.empty() ? "" : line + " ") + std::string(word, word_end);
      if (!line.empty() && fl_width(longer.c_str()) > wrap_width) {
        end_line(line);
        shown += '\n';
        line.assign(word, word_end);
      } else {
        line = longer;
      }
      word = word_end + 1;
    }
    end_line(line);
    if (*paragraph_end == '\0') return shown;
    shown += '\n';
    paragraph = paragraph_end + 1;
  }
}

double ScaleOf(const char* scale_setting, const char* x_resources) {
  const double set = scale_setting ? ScaleIn(scale_setting) : 0;
  if (set != 0) return set;
  const double dpi = x_resources ? DpiIn(x_resources) : 0;
  return std::clamp(dpi / DesignedDpi, LeastScale, GreatestScale);
}

double ScaleToFit(double scale, const ScreenArea& work_area, const FormSize& largest) {
  if (largest.width <= 0 || largest.height <= 0) return scale;
  const double across = static_cast<double>(work_area.w) / (largest.width + ClassicFrame.width);
  const double up = static_cast<double>(work_area.h) / (largest.height + ClassicFrame.height);
  return std::max(LeastScale, std::min({scale, across, up}));
}

TForm::TForm(int client_width, int client_height, const char* caption)
    : Fl_Double_Window(Scaled(client_width), Scaled(client_height)) {
  copy_label(caption);
  size_range(w(), h(), w(), h());
  callback(CloseForm);
}

int TForm::handle(int event) {
  // A key that the focused control leaves unused comes back to the form as a shortcut.
  if (event == FL_SHORTCUT && KeyPreview && OnKeyDown) {
    unsigned short key = VirtualKey(Fl::event_key());
    if (key != 0) {
      TShiftState shift = Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT);
      Application.HandleEvent([&] { OnKeyDown(Fl::focus(), key, shift); });
      if (key == 0) return 1;
    }
  }
  // A window beside the main form takes the keys of its menu (Ctrl+Q, F2, ...) as the main form
  // does; a modal one, such as the About box, keeps to its own.
  if (event == FL_SHORTCUT && !modal() && Application.MainForm && Application.MainForm != this &&
      ChooseMenuShortcut(Application.MainForm))
    return 1;
  return Fl_Double_Window::handle(event);
}

namespace {

// The shown window that a box shown now belongs to: the one with the focus, else the main form.
Fl_Window* OwnerWindow(const Fl_Window* box) {
  Fl_Window* owner = Fl::focus() ? Fl::focus()->top_window() : nullptr;
  if (!owner || owner == box || !owner->shown()) owner = Application.MainForm;
  return owner && owner != box && owner->shown() ? owner : nullptr;
}

}  // namespace

void TForm::PlaceOnScreen() {
  if (Position == poOwnerFormCenter) {
    if (Fl_Window* owner = OwnerWindow(this)) {
      int X, Y, W, H;
      Fl::screen_work_area(X, Y, W, H, owner->x() + owner->w() / 2, owner->y() + owner->h() / 2);
      position(std::clamp(owner->x() + (owner->w() - w()) / 2, X, std::max(X, X + W - w())),
               std::clamp(owner->y() + (owner->h() - h()) / 2, Y, std::max(Y, Y + H - h())));
      placed_ = true;
      return;
    }
  }
  if (Position == poScreenCenter || Position == poOwnerFormCenter || (Position == poDesktopCenter && !placed_)) {
    int X, Y, W, H;
    if (Position != poDesktopCenter) {
      Fl::screen_xywh(X, Y, W, H, 0);
    } else {
      X = Fl::x(), Y = Fl::y(), W = Fl::w(), H = Fl::h();
    }
    position(X + (W - w()) / 2, Y + (H - h()) / 2);
  }
  placed_ = true;
}

namespace {

// The strips of the work area beyond each side of area, gap pixels off it, in the order they are
// tried: right, left, below, above.
struct Side {
  ScreenArea strip;
  bool across;      // to the right or left: a window there keeps its top at the area's top
  bool after_area;  // right of or below: a window there keeps to the strip's near edge
};

void SidesOf(const ScreenArea& area, const ScreenArea& work_area, int gap, Side (&sides)[4]) {
  const int area_right = area.x + area.w + gap, area_bottom = area.y + area.h + gap;
  const int right = work_area.x + work_area.w, bottom = work_area.y + work_area.h;
  sides[0] = {{area_right,  work_area.y, right - area_right,         work_area.h},                true,  true};
  sides[1] = {{work_area.x, work_area.y, area.x - gap - work_area.x, work_area.h},                true,  false};
  sides[2] = {{work_area.x, area_bottom, work_area.w,                bottom - area_bottom},       false, true};
  sides[3] = {{work_area.x, work_area.y, work_area.w,                area.y - gap - work_area.y}, false, false};
}

ScreenArea Intersection(const ScreenArea& a, const ScreenArea& b) {
  const int x = std::max(a.x, b.x), y = std::max(a.y, b.y);
  return {x, y, std::min(a.x + a.w, b.x + b.w) - x, std::min(a.y + a.h, b.y + b.h) - y};
}

bool Overlap(const ScreenArea& a, const ScreenArea& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// A room on a side of main that keeps off the other window too, and how a window sits in it.
struct Room {
  ScreenArea area;
  Side side;  // the side of main
};

ScreenArea Fitted(const ScreenArea& room, int width, int height) {
  return {0, 0, std::max(0, std::min(width, room.w)), std::max(0, std::min(height, room.h))};
}

ScreenArea PlaceIn(const Room& room, const ScreenArea& main, int width, int height) {
  ScreenArea place = Fitted(room.area, width, height);
  const ScreenArea& a = room.area;
  const int near_x = room.side.after_area ? a.x : a.x + a.w - place.w;
  const int near_y = room.side.after_area ? a.y : a.y + a.h - place.h;
  place.x = room.side.across ? near_x : std::clamp(main.x, a.x, a.x + a.w - place.w);
  place.y = room.side.across ? std::clamp(main.y, a.y, a.y + a.h - place.h) : near_y;
  return place;
}

// The first room of rooms with space for the whole window, else the one that holds most of it.
ScreenArea PlaceInRooms(const std::vector<Room>& rooms, const ScreenArea& main, int width, int height) {
  for (const Room& room : rooms)
    if (room.area.w >= width && room.area.h >= height) return PlaceIn(room, main, width, height);
  const Room* largest = &rooms[0];
  for (const Room& room : rooms) {
    const ScreenArea size = Fitted(room.area, width, height), largest_size = Fitted(largest->area, width, height);
    if (static_cast<long>(size.w) * size.h > static_cast<long>(largest_size.w) * largest_size.h) largest = &room;
  }
  return PlaceIn(*largest, main, width, height);
}

}  // namespace

ScreenArea PlaceBeside(const ScreenArea& main, const ScreenArea& work_area, int width, int height, int gap,
                       const OtherWindow& other) {
  Side main_sides[4], other_sides[4];
  SidesOf(main, work_area, gap, main_sides);
  std::vector<Room> rooms;
  for (const Side& side : main_sides) rooms.push_back({side.strip, side});
  if (other.area.w <= 0 || other.area.h <= 0) return PlaceInRooms(rooms, main, width, height);
  // Each side of main where the other window is not, and where it is, the parts of that side
  // beyond each side of the other window.
  SidesOf(other.area, work_area, gap, other_sides);
  std::vector<Room> clear;
  for (const Side& side : main_sides) {
    const ScreenArea other_with_gap{other.area.x - gap, other.area.y - gap, other.area.w + 2 * gap, other.area.h + 2 * gap};
    if (!Overlap(side.strip, other_with_gap)) {
      clear.push_back({side.strip, side});
      continue;
    }
    for (const Side& beyond : other_sides) clear.push_back({Intersection(side.strip, beyond.strip), side});
  }
  const ScreenArea place = PlaceInRooms(clear, main, width, height);
  if (place.w >= std::min(width, other.least_width) && place.h >= std::min(height, other.least_height)) return place;
  return PlaceInRooms(rooms, main, width, height);
}

ScreenArea TForm::PlaceBesideWindow(Fl_Window& main, Fl_Window* other, int least_width, int least_height) {
  const int frame_w = main.decorated_w() - main.w(), frame_h = main.decorated_h() - main.h();
  const int border = frame_w / 2, title = frame_h - border;
  int X, Y, W, H;
  Fl::screen_work_area(X, Y, W, H, main.x(), main.y());
  OtherWindow keep_off{{0, 0, 0, 0}, least_width + frame_w, least_height + frame_h};
  if (other && other->shown())
    keep_off.area = {other->x() - border, other->y() - title, other->decorated_w(), other->decorated_h()};
  const ScreenArea place = PlaceBeside({main.x() - border, main.y() - title, main.decorated_w(), main.decorated_h()},
                                       {X, Y, W, H}, w() + frame_w, h() + frame_h, Scaled(WindowGap), keep_off);
  return {place.x + border, place.y + title, place.w - frame_w, place.h - frame_h};
}

void TForm::Show() {
  PlaceOnScreen();
  show();
}

int TForm::ShowModal() {
  ModalResult = mrNone;
  PlaceOnScreen();
  set_modal();
  show();
  FocusFirstTabStop(this);
  // A result set by a timer's callback comes with no event after it (and a timer run late has the
  // timers it adds run at once), so a wait for the next event could last for ever. Hiding a
  // window, by contrast, brings the display's events.
  while (shown() && ModalResult == mrNone) Fl::wait(LongestModalWait);
  hide();
  return ModalResult;
}

void TForm::Close() {
  if (modal() && ModalResult == mrNone) ModalResult = mrCancel;
  hide();
}

TLabel::TLabel(int left, int top, int width, int height, const char* caption, bool word_wrap)
    : Fl_Box(FL_NO_BOX, Scaled(left), Scaled(top), Scaled(width), Scaled(height), nullptr) {
  copy_label(caption);
  align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | (word_wrap ? FL_ALIGN_WRAP : 0));
  labelfont(FL_HELVETICA);
  labelsize(ScaledFont(FormFontSize));
  if (word_wrap || !fl_display) return;  // the fonts are measured on the display
  int caption_width = 0, caption_height = 0;
  measure_label(caption_width, caption_height);
  // FLTK draws a left-aligned caption this far inside each side.
  constexpr int CaptionInset = 3;
  size(std::max(w(), caption_width + 2 * CaptionInset), h());
}

TEdit::TEdit(int left, int top, int width, int height)
    : Fl_Input(Scaled(left), Scaled(top), Scaled(width), Scaled(height)) {
  textfont(FL_HELVETICA);
  textsize(ScaledFont(FormFontSize));
  // Every Enter reaches the callback, changed text or not, and stays in the field.
  when(FL_WHEN_ENTER_KEY | FL_WHEN_NOT_CHANGED);
  callback(PressEnter);
}

void TEdit::SetReadOnly(bool read_only) { readonly(read_only); }

void TEdit::SetTabStop(bool tab_stop) { tab_stop_ = tab_stop; }

void TEdit::SetShowsNumber(bool shows_number) {
  shows_number_ = shows_number;
  redraw();
}

int TEdit::NumberFontSize() {
  // Fl_Input draws its text 3 pixels inside the box on either side, and 1 more from the left.
  const int room = w() - Fl::box_dw(box()) - 7;
  // In fixed notation the zeros at the end are decimals past the last significant digit; in
  // exponent notation they are digits of the exponent.
  std::string significant = value();
  if (significant.find('E') == std::string::npos)
    significant.erase(significant.find_last_not_of('0') + 1);
  int size = ScaledFont(FormFontSize);
  for (; size > ScaledFont(LeastNumberFontSize); --size) {
    fl_font(textfont(), size);
    if (fl_width(significant.c_str()) <= room) break;
  }
  return size;
}

void TEdit::draw() {
  if (shows_number_) textsize(NumberFontSize());
  Fl_Input::draw();
}

int TEdit::handle(int event) {
  if (event == FL_FOCUS && !tab_stop_ && Fl::event() != FL_PUSH) return 0;
  // The toolkit takes the tooltip of the widget the mouse entered only when none is pending for
  // it yet: this one is then the one it shows.
  if (event == FL_ENTER && FormScale != 1 && tooltip() && *tooltip()) {
    shown_tooltip_ = ScaledTooltip(tooltip());
    Fl_Tooltip::enter_area(this, 0, 0, w(), h(), shown_tooltip_.c_str());
  }
  // A menu's Ctrl shortcut wins over the field's own keys, which take Ctrl+H as a backspace and
  // Ctrl+Shift+C as a copy of the field's text.
  if (event == FL_KEYBOARD && (Fl::event_state() & FL_CTRL) && ChooseMenuShortcut(window())) return 1;
  return Fl_Input::handle(event);
}

TButton::TButton(int left, int top, int width, int height, const char* caption)
    : Fl_Button(Scaled(left), Scaled(top), Scaled(width), Scaled(height), nullptr) {
  copy_label(caption);
  labelfont(FL_HELVETICA);
  labelsize(ScaledFont(FormFontSize));
  callback(PressButton);
}

void TButton::SetDefault(bool is_default) {
  default_ = is_default;
  redraw();
}

int TButton::handle(int event) {
  if (default_ && event == FL_SHORTCUT &&
      (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
    simulate_key_action();
    do_callback();
    return 1;
  }
  return Fl_Button::handle(event);
}

void TButton::Click() {
  if (ModalResult != mrNone)
    if (auto* form = dynamic_cast<TForm*>(window())) form->ModalResult = ModalResult;
  if (OnClick) OnClick(this);
}

void TButton::draw() {
  Fl_Button::draw();
  if (default_) {
    fl_color(FL_BLACK);
    fl_rect(x(), y(), w(), h());
  }
}

TMainMenu::TMainMenu(int width, int height) : Fl_Menu_Bar(0, 0, Scaled(width), Scaled(height)) {
  box(FL_FLAT_BOX);
  textfont(FL_HELVETICA);
  textsize(ScaledFont(FormFontSize));
}

void TMainMenu::AddItem(const char* path, TNotifyEvent on_click, int shortcut) {
  handlers_.push_back(std::move(on_click));
  add(path, shortcut, ChooseMenuItem, &handlers_.back());
}

TPanel::TPanel(int left, int top, int width, int height)
    : Fl_Group(Scaled(left), Scaled(top), Scaled(width), Scaled(height)) {
  box(FL_ENGRAVED_BOX);
}

TImage::TImage(int left, int top, int width, int height, Fl_Image& picture)
    : Fl_Box(FL_NO_BOX, Scaled(left), Scaled(top), Scaled(width), Scaled(height), nullptr),
      stretched_(picture.copy(w(), h())) {
  image(stretched_.get());
}

void TApplication::Initialize() {
  // FLTK asks for a generic sans face; Helvetica itself (or its metric twin) keeps the captions
  // within the widths they were laid out for.
  Fl::set_font(FL_HELVETICA, " Helvetica");
  Fl::set_font(FL_HELVETICA_BOLD, "BHelvetica");
  Fl::set_font(FL_HELVETICA_ITALIC, "IHelvetica");
  Fl::set_font(FL_HELVETICA_BOLD_ITALIC, "PHelvetica");
  LoadToolkitOptions();
  // The forms are built to the scale, so it is known before the first: the display's resources
  // are read as the display opens.
  fl_open_display();
  int X, Y, W, H;
  Fl::screen_work_area(X, Y, W, H, 0);
  FormScale = ScaleToFit(ScaleOf(std::getenv("QUORVANE_SCALE"), XResourceManagerString(fl_display)), {X, Y, W, H},
                         LargestForm);
  if (FormScale != 1) Fl_Tooltip::size(ScaledFont(Fl_Tooltip::size()));
  Title = BaseNameOf(ProgramFile());
  Fl_Window::default_xclass(Title.c_str());
}

void TApplication::Adopt(TForm* form) {
  forms_.push_back(form);
  if (!MainForm) MainForm = form;
  if (form->OnCreate) HandleEvent([&] { form->OnCreate(form); });
}

void TApplication::Run() {
  if (!MainForm) return;
  MainForm->Show();
  while (MainForm->shown()) Fl::wait();
  while (Fl_Window* window = Fl::first_window()) window->hide();
}

void TApplication::ShowException(const std::exception& error) {
  ShowMessageBox(Title, ErrorBoxText(error.what()), StopIcon);
}

void TApplication::HelpCommand(int command, long) {
  if (command != HELP_CONTENTS) return;
  TForm* active = Fl::focus() ? dynamic_cast<TForm*>(Fl::focus()->top_window()) : nullptr;
  if (!active) active = MainForm;
  std::string file = active && !active->HelpFile.empty() ? active->HelpFile : HelpFile;
  std::string path = LocateHelpFile(file);
  if (path.empty()) throw Exception("Cannot find the help file " + file);
  static Fl_Help_Dialog* viewer = [] {
    auto* dialog = new Fl_Help_Dialog;
    // Wide enough for the help's widest table; FLTK's own size would clip it.
    dialog->resize(dialog->x(), dialog->y(), Scaled(HelpViewerWidth), Scaled(HelpViewerHeight));
    dialog->textsize(ScaledFont(dialog->textsize()));
    return dialog;
  }();
  viewer->load(path.c_str());
  viewer->show();
}

TApplication::~TApplication() {
  for (auto form = forms_.rbegin(); form != forms_.rend(); ++form) delete *form;
}

std::string LocateHelpFile(const std::string& name) {
  std::vector<std::string> directories;
  const std::string program_directory = DirectoryOf(ProgramFile());
  if (!program_directory.empty()) {
    directories.push_back(program_directory);
    directories.push_back(program_directory + "/" + QUORVANE_HELP_DIR_FROM_PROGRAM);
  }
  directories.push_back(QUORVANE_HELP_DIR);
  for (const std::string& directory : directories) {
    std::string path = directory + "/" + name;
    if (access(path.c_str(), R_OK) == 0) return path;
  }
  return "";
}

void ShowMessage(const std::string& text) { ShowMessageBox(Application.Title, text, NoIcon); }
