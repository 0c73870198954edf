// Texts of the windows: Chinese source texts shown in the current language,
// and the font that can draw both languages.
#pragma once

#include <string>

// The current-language text of a Chinese source text.
std::string tr(const char* chinese);
// True when the current language is the default one (code page 936): the
// windows keep their Chinese texts and layout then.
bool default_language();
// Sets FLTK's normal font to one with Chinese glyphs. UI thread.
void use_dialog_font();
