// FLTK's global options, read without letting the toolkit save its preference files.
#pragma once

// Sets FLTK's options from its system and user preference files as FLTK itself would read them,
// before the toolkit reads them on its own: FLTK 1.3 does that at the first focus on a button
// and then creates and saves both files (under /etc/fltk and ~/.fltk) when they lack the
// options group. The program writes no files, so here the files are only read.
void LoadToolkitOptions();
