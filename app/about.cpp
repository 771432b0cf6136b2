/*
 * Lays out the fixed-size About form entirely in its constructor, panel contents first and the OK
 * button last; the global AboutBox starts null and is not set here.
 */
#include "app/about.h"

#include <FL/Fl_Pixmap.H>

#include <string>

#include "app/picture.h"
#include "app/version.h"

TAboutBox* AboutBox;

namespace {

// Added to each child's offset, since children take window coordinates: the icon lands at 8 + 8 =
// 16.
constexpr int PanelLeft = 8;
constexpr int PanelTop = 8;

}  // namespace

TAboutBox::TAboutBox() : TForm(298, 213, "About Quorvane") {
  Position = poOwnerFormCenter;
  EscapeCloses = true;
  // Static, so it is built once and outlives every form that shows it.
  static Fl_Pixmap picture(ProgramPicture);

  // Controls on the panel are placed relative to it; creation order is the tab order.
  Panel1 = new TPanel(PanelLeft, PanelTop, 281, 161);
  ProgramIcon = new TImage(PanelLeft + 8, PanelTop + 8, 65, 57, picture);
  ProductName = new TLabel(PanelLeft + 88, PanelTop + 16, 108, 13, "Quorvane");
  Version = new TLabel(PanelLeft + 88, PanelTop + 40, 31, 13, ("V " + std::string(ProgramVersion)).c_str());
  Copyright = new TLabel(PanelLeft + 8, PanelTop + 80, 207, 13, CopyrightNotice);
  Comments = new TLabel(PanelLeft + 8, PanelTop + 104, 263, 52,
                        "This  application is intended for experimental use only.   Some error "
                        "checking has been deliberately disabled, so make sure the integrand is "
                        "properly formed and the limits are appropriate.",
                        true);
  // Closes the panel as the current group, so that OKButton joins the form instead.
  Panel1->end();

  OKButton = new TButton(111, 180, 75, 25, "OK");
  OKButton->ModalResult = mrOK;
  OKButton->SetDefault(true);
  end();
}
