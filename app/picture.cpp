/*
 * Gives the included XPM data its program-wide name, without copying.
 */
#include "app/picture.h"

#include "app/quorvane.xpm"

const char* const* const ProgramPicture = quorvane_xpm;
