// Texts through the language library; the font of every window.
#include "dialog_texts.h"

#include <FL/Fl.H>

#include "lang.h"

std::string tr(const char* chinese) {
  const char* shown = from_default_language(chinese, nullptr);
  return shown ? shown : chinese;
}

bool default_language() { return lang_get_cur_code_page() == LANG_CP_CHINESE; }

void use_dialog_font() {
  Fl::set_font(FL_HELVETICA, " WenQuanYi Micro Hei");
  Fl::set_font(FL_HELVETICA_BOLD, "BWenQuanYi Micro Hei");
  // The 8-point dialog font at 96 dpi; the light window colour of the
  // platform the layouts were made for, so that grey drawings stand out.
  FL_NORMAL_SIZE = 11;
  Fl::background(240, 240, 240);
}
