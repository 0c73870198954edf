// A dialog's child by its form name, failing the test when it is missing.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>

namespace dialogtest {

template <typename T>
T* child(QWidget& dialog, const char* name) {
  T* found = dialog.findChild<T*>(name);
  if (!found) ADD_FAILURE() << "no " << name;
  return found;
}

}  // namespace dialogtest
