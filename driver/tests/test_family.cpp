// A driver library whose devices all become test scanner objects, for the
// front-end test that loads the driver by file name.
#include "scanner_creators.h"
#include "test_scanner.h"

namespace {
__attribute__((constructor)) void use_test_objects() {
  set_scanner_creator_override(&test_scanner::create);
}
}  // namespace
