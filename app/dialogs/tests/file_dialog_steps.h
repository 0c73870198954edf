// Steps on a dialog that embeds Qt's file dialog as its child "fileDialog",
// taken as a user takes them, and a fresh folder for what the dialog saves.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QString>

#include "dialog_child.h"

namespace dialogtest {

inline QFileDialog* files(QWidget& dialog) { return child<QFileDialog>(dialog, "fileDialog"); }

// Chooses the filter through the file dialog's type list.
inline void chooseFilter(QWidget& dialog, int index) {
  auto* types = files(dialog)->findChild<QComboBox*>("fileTypeCombo");
  ASSERT_TRUE(types);
  types->setCurrentIndex(index);
  // Both signals a user's choice sends: the file dialog listens to each.
  QMetaObject::invokeMethod(types, "activated", Q_ARG(int, index));
  QMetaObject::invokeMethod(types, "activated", Q_ARG(QString, types->itemText(index)));
}

// An empty folder of that name in the test's temporary folder (no slash at the end).
inline QString freshFolder(const QString& name) {
  const QString path = QDir::tempPath() + "/" + name;
  QDir(path).removeRecursively();
  QDir().mkpath(path);
  return path;
}

}  // namespace dialogtest
