// Where Tesseract's trained data is found for a library, and which languages recognise text.
#ifndef KX_TESSDATA_H
#define KX_TESSDATA_H

#include <omp.h>
#include <sys/stat.h>

#include <string>

namespace kx::tessdata {

// Debian's tesseract-ocr data packages install here.
inline const char* const system_folder = "/usr/share/tesseract-ocr/5/tessdata/";

inline bool is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "tessdata" beside the library when present (even empty: then nothing
// loads), else the system's folder. Ends with '/'.
inline std::string folder_for(const std::string& library_folder) {
  const std::string own = library_folder + "tessdata/";
  return is_folder(own) ? own : std::string(system_folder);
}

inline bool has_language(const std::string& folder, const std::string& language) {
  struct stat st {};
  return ::stat((folder + language + ".traineddata").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Text is read as simplified Chinese and English when the Chinese data is
// there, else English alone.
inline std::string text_languages(const std::string& folder) {
  return has_language(folder, "chi_sim") ? "chi_sim+eng" : "eng";
}

// Orientation detection needs "osd"; a text language beside it keeps
// Tesseract from misreading the page's text as it judges it.
inline const char* const direction_languages = "osd+eng";

// Tesseract runs its networks on OpenMP threads, which spin while they wait:
// on a busy machine a page then takes minutes instead of seconds. Called on
// the recognising thread before each call, it lets the runtime use only the
// processors the machine's load leaves free.
inline void fit_threads_to_load() { omp_set_dynamic(1); }

}  // namespace kx::tessdata

#endif
