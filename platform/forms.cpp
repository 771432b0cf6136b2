#include "platform/forms.h"

#include <FL/Fl.H>
#include <FL/Fl_Help_Dialog.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <climits>
#include <unistd.h>

#include "platform/errors.h"
#include "platform/toolkit_options.h"

TApplication Application;

MessageBoxFunction ShowMessageBox = ModalMessageBox;

namespace {

constexpr int HelpViewerWidth = 800;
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
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
  static_cast<TForm*>(window)->Close();
}

void PressButton(Fl_Widget* button, void*) {
  Application.HandleEvent([&] { static_cast<TButton*>(button)->Click(); });
}

void ChooseMenuItem(Fl_Widget* menu, void* handler) {
  Application.HandleEvent([&] { (*static_cast<TNotifyEvent*>(handler))(menu); });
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

}  // namespace

TForm::TForm(int client_width, int client_height, const char* caption)
    : Fl_Double_Window(client_width, client_height) {
  copy_label(caption);
  size_range(client_width, client_height, client_width, client_height);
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
  return Fl_Double_Window::handle(event);
}

void TForm::PlaceOnScreen() {
  if (Position == poScreenCenter || (Position == poDesktopCenter && !placed_)) {
    int X, Y, W, H;
    if (Position == poScreenCenter) {
      Fl::screen_xywh(X, Y, W, H, 0);
    } else {
      X = Fl::x(), Y = Fl::y(), W = Fl::w(), H = Fl::h();
    }
    position(X + (W - w()) / 2, Y + (H - h()) / 2);
  }
  placed_ = true;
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
    : Fl_Box(FL_NO_BOX, left, top, width, height, nullptr) {
  copy_label(caption);
  align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | (word_wrap ? FL_ALIGN_WRAP : 0));
  labelfont(FL_HELVETICA);
  labelsize(FormFontSize);
}

TEdit::TEdit(int left, int top, int width, int height) : Fl_Input(left, top, width, height) {
  textfont(FL_HELVETICA);
  textsize(FormFontSize);
  // Every Enter reaches the callback, changed text or not, and stays in the field.
  when(FL_WHEN_ENTER_KEY | FL_WHEN_NOT_CHANGED);
  callback(PressEnter);
}

void TEdit::SetReadOnly(bool read_only) { readonly(read_only); }

void TEdit::SetTabStop(bool tab_stop) { tab_stop_ = tab_stop; }

int TEdit::handle(int event) {
  if (event == FL_FOCUS && !tab_stop_ && Fl::event() != FL_PUSH) return 0;
  return Fl_Input::handle(event);
}

TButton::TButton(int left, int top, int width, int height, const char* caption)
    : Fl_Button(left, top, width, height, nullptr) {
  copy_label(caption);
  labelfont(FL_HELVETICA);
  labelsize(FormFontSize);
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

TMainMenu::TMainMenu(int width, int height) : Fl_Menu_Bar(0, 0, width, height) {
  box(FL_FLAT_BOX);
  textfont(FL_HELVETICA);
  textsize(FormFontSize);
}

void TMainMenu::AddItem(const char* path, TNotifyEvent on_click) {
  handlers_.push_back(std::move(on_click));
  add(path, 0, ChooseMenuItem, &handlers_.back());
}

TPanel::TPanel(int left, int top, int width, int height) : Fl_Group(left, top, width, height) {
  box(FL_ENGRAVED_BOX);
}

TImage::TImage(int left, int top, int width, int height, Fl_Image& picture)
    : Fl_Box(FL_NO_BOX, left, top, width, height, nullptr), stretched_(picture.copy(width, height)) {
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
  std::string text = error.what();
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  ShowMessageBox(Title, text, StopIcon);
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
    dialog->resize(dialog->x(), dialog->y(), HelpViewerWidth, HelpViewerHeight);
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
