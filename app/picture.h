// The program's picture (75 x 60), shown in the About box and used as the window icon.
#pragma once

extern const char* const* const ProgramPicture;
