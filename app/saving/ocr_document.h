// Turning a scanned file (an image stream under a document's name) into the recognised document of that name.
#pragma once

#include <string>

// Reads every page of the file (by content), recognises them through an OCR
// manager of automatic engine choice and writes the document the name's
// extension asks for (".pdf", ".ofd") beside it, renaming it over the file
// only when it is complete. Any failure (no manager, a page that cannot be
// read, a failed recognition or write) leaves the file as it was, logs why
// and answers the failing step's code. Used by one thread at a time per file.
int ocrFileToDocument(const std::string& fileName);
