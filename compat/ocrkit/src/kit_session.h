// One recognition handle of the kit: its data folder and its two Tesseract instances.
#ifndef QUORBIT_KIT_SESSION_H
#define QUORBIT_KIT_SESSION_H

#include <tesseract/baseapi.h>

#include <string>

namespace quorbit {

struct kit_session {
  std::string data_folder;
  tesseract::TessBaseAPI text;       // page text, in the text languages
  tesseract::TessBaseAPI direction;  // orientation detection
};

// Loads both instances from the data folder beside this library (or the
// system's); QUORBIT_ERR_INIT when a language's data is missing.
int open_session(kit_session& session);

}  // namespace quorbit

#endif
