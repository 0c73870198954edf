// The main of every test program of the main program: the application object, resources and watches.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "modal_driver.h"
#include "resources/app_resources.h"
#include "slot_name_watch.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Offscreen unless the test asks for a display (the xcb tests under Xvfb).
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Mesa's GLX loses memory at exit under the sanitizers; no window here needs GL.
  setenv("QT_XCB_GL_INTEGRATION", "none", 0);
  apptest::installSlotNameWatch();
  QApplication application(argc, argv);
  initAppResources();
  apptest::installModalDriver();
  const int result = RUN_ALL_TESTS();
  return result != 0 || apptest::modalDriverFailed() ? 1 : 0;
}
