// One recognition handle of the kit: its data folder and its two Tesseract instances.
#ifndef QUORBIT_KIT_SESSION_H
#define QUORBIT_KIT_SESSION_H

#include <tesseract/baseapi.h>

#include <memory>
#include <string>

namespace quorbit {

struct kit_session {
  std::string data_folder;
  std::string text_languages;
  std::unique_ptr<tesseract::TessBaseAPI> text;  // page text, made at the first text call
  tesseract::TessBaseAPI direction;              // orientation detection
};

// Loads the direction instance from the data folder beside this library (or
// the system's) and checks that the text languages' data is there;
// QUORBIT_ERR_INIT when something is missing.
int open_session(kit_session& session);

// The text instance, started at its first use so that a handle made only to
// judge directions stays light; null when it cannot start.
tesseract::TessBaseAPI* text_api(kit_session& session);

}  // namespace quorbit

#endif
