// Helpers of the OFD tests.
#include "ofd_test_util.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>
#include <zip.h>

#include <sstream>

// Builds packages through libzip and takes finished ones apart through zipinfo, unzip and djpeg,
// so that what the writer made is judged by other programs. Paths and entry names go to the shell
// between single quotes and so must not contain one themselves. XmlValue works on text that the
// caller has already extracted, for instance with ZipEntry. A failed ASSERT in MakeZip leaves only
// MakeZip, and the caller runs on.
void MakeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries, bool stored) {
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  for (const auto& e : entries) {
    if (!e.first.empty() && e.first.back() == '/') {
      ASSERT_GE(zip_dir_add(z, e.first.substr(0, e.first.size() - 1).c_str(), 0), 0);
      continue;
    }
    // The source only refers to the string's bytes, and the last argument 0 means that libzip does
    // not free them. They are read in zip_close, so entries must stay alive until then.
    zip_source_t* s = zip_source_buffer(z, e.second.data(), e.second.size(), 0);
    ASSERT_NE(s, nullptr);
    const zip_int64_t index = zip_file_add(z, e.first.c_str(), s, ZIP_FL_OVERWRITE);
    ASSERT_GE(index, 0);
    if (stored) zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0);
  }
  ASSERT_EQ(zip_close(z), 0);
}

std::vector<std::string> ZipEntries(const std::string& ofd) {
  std::istringstream lines(Shell("zipinfo -1 '" + ofd + "'"));
  std::vector<std::string> names;
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  return names;
}

std::string ZipEntry(const std::string& ofd, const std::string& name) {
  return Shell("unzip -p '" + ofd + "' '" + name + "'");
}

std::vector<uint8_t> DjpegRgba(const std::string& ofd, const std::string& name) {
  // djpeg writes a binary gray map (P5) or pixel map (P6) with maxval 255.
  std::istringstream pnm(Shell("unzip -p '" + ofd + "' '" + name + "' | djpeg -pnm"));
  std::string magic;
  size_t width = 0, height = 0, maxval = 0;
  pnm >> magic >> width >> height >> maxval;
  // Formatted reads stop right after maxval. The one whitespace byte that follows must be dropped,
  // or it would become the first sample and shift all the others.
  pnm.get();
  const size_t channels = magic == "P6" ? 3 : 1;
  EXPECT_TRUE((magic == "P5" || magic == "P6") && maxval == 255) << magic << " " << maxval;
  std::string samples(width * height * channels, '\0');
  pnm.read(&samples[0], std::streamsize(samples.size()));
  std::vector<uint8_t> rgba;
  rgba.reserve(width * height * 4);
  for (size_t i = 0; i < samples.size(); i += channels) {
    // A gray sample is repeated into red, green and blue, so gray and colour entries compare in
    // the same layout.
    for (size_t c = 0; c < 3; ++c) rgba.push_back(uint8_t(samples[i + (channels == 3 ? c : 0)]));
    rgba.push_back(255);
  }
  return rgba;
}

std::string XmlValue(const std::string& xml, const char* element, const char* attribute) {
  tinyxml2::XMLDocument doc;
  if (doc.Parse(xml.c_str()) != tinyxml2::XML_SUCCESS) return "<unparsable>";
  // Depth-first search for the first element of the name.
  const tinyxml2::XMLElement* found = nullptr;
  std::vector<const tinyxml2::XMLElement*> stack{doc.RootElement()};
  while (!stack.empty() && found == nullptr) {
    const tinyxml2::XMLElement* e = stack.back();
    stack.pop_back();
    if (e == nullptr) continue;
    if (std::string(e->Name()) == element) {
      found = e;
      break;
    }
    std::vector<const tinyxml2::XMLElement*> children;
    for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) children.push_back(c);
    // Reversed, so that the first child ends on top of the stack and the search follows document
    // order.
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  if (found == nullptr) return "<missing>";
  const char* v = attribute ? found->Attribute(attribute) : found->GetText();
  // An absent attribute or an element without text gives an empty string, which callers can tell
  // from "<missing>" for an absent element.
  return v ? v : "";
}

std::string JpegBytes(KxImage image, const KxJpegSaveInfo* info) {
  const std::string path = TempPath("reference.jpg");
  EXPECT_EQ(KxImgFmt_SaveJpegImage(image, info, path.c_str()), 0);
  return ReadFile(path);
}

std::string TestData(const std::string& name) { return std::string(IMGFMT_TEST_DATA) + "/" + name; }
