// FLTK's global options, read from its preference files by a reader of the program's own.
#pragma once

#include <FL/Fl.H>

#include <cstddef>

// Sets FLTK's options from its system and user preference files (/etc/fltk/fltk.org/fltk.prefs,
// then $HOME/.fltk/fltk.org/fltk.prefs, whose settings override the system's) before the toolkit
// reads them on its own. FLTK 1.3's reader crashes on a group line without "./", saves a file
// that has "+" continuation lines, and creates both files when they lack the options group; the
// program writes no files. Here a file is only read: its first PreferencesSizeLimit bytes, and
// only when it is a regular file, opened without waiting.
void LoadToolkitOptions();

constexpr std::size_t PreferencesSizeLimit = 65536;

// Takes into values the options that the bytes of a preference file set, as FLTK reads them:
// entries "name:value" after the group line "[./options]", the value's integer as atoi takes it,
// a negative one leaving the option as it was, any other making it on when not 0. Every other
// line (other groups, comments after ";" or "#", "+" continuations, which only long values
// have) is ignored, and so is every byte that does not make such a line: any bytes are accepted.
// Lines end at "\n" or "\r"; the first three count too (FLTK skips them as the file's header).
void TakeToolkitOptions(const char* bytes, std::size_t size, unsigned char (&values)[Fl::OPTION_LAST]);
