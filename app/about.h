// The About box: the program's picture, name, version, copyright and a word of caution.
#pragma once

#include "platform/forms.h"

class TAboutBox : public TForm {
 public:
  TAboutBox();

  TPanel* Panel1;
  TImage* ProgramIcon;
  TLabel* ProductName;
  TLabel* Version;
  TLabel* Copyright;
  TLabel* Comments;
  TButton* OKButton;
};

extern TAboutBox* AboutBox;
