// Fuzz target of the option-text intake: the bytes go through the override
// file loader (as a whole file) and, as an option text, through
// init_settings of one scanner object. Nothing may crash or throw.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "edition.h"
#include "engine/option_override_file.h"
#include "engine/tests/fake_family.h"

namespace {

fake_family& scanner() {
  static fake_family* s = new fake_family(kx::edition::model_code::fremo, option_set::eskel_fremo);
  return *s;
}

std::string file_path() {
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/option_text_fuzz.hsc";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = file_path();
  if (FILE* f = fopen(path.c_str(), "wb")) {
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    std::string text;
    load_base64_file(path, text);
  }
  scanner().init_settings(bytes);
  return 0;
}
