// Finding the file of a watermark font by its name.
#pragma once

#include <string>

namespace kx::ryimgproc {

struct font_file {
  std::string path;
  int face_index = 0;
};

// A name that could leave the font folders (a folder separator or "..").
bool is_unsafe_font_name(const std::string& name);

// The font "<library folder><name>.ttf" when that file exists, else the
// installed font whose family is name or whose file is "<name>.ttf". The
// default face's name (SimSun's Chinese name) stands for the installed
// Chinese font. False when there is no such font.
bool find_font(const std::string& name, font_file* found);

}  // namespace kx::ryimgproc
