// Builders of the XML parts of an OFD package as this library writes them.
#pragma once

#include <tinyxml2.h>

#include <cstdint>
#include <string>

namespace kximgfmt {

// The namespace of every OFD element.
constexpr const char* kOfdNamespace = "http://www.ofdspec.org/2016";

// "%f" of the value, always with a dot whatever the process's locale.
std::string FixedText(double value);

// A page's size in millimetres from its pixels and resolution, in single
// precision as the page texts carry it.
float MillimetresOf(uint32_t pixels, uint32_t dpi);

// Each builder fills an empty document.
void BuildOfdRoot(tinyxml2::XMLDocument* doc, const std::string& docId, const std::string& date);
void BuildPublicRes(tinyxml2::XMLDocument* doc);
void BuildPageContent(tinyxml2::XMLDocument* doc, uint32_t page, float widthMm, float heightMm);
void BuildDocument(tinyxml2::XMLDocument* doc, uint32_t pageCount);
void BuildDocumentRes(tinyxml2::XMLDocument* doc, uint32_t pageCount);

}  // namespace kximgfmt
