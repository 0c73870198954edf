// The fixture of the editing commands' tests: the main window shown in English over a fresh folder, its actions and shown page.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QString>

#include <cstdlib>
#include <vector>

#include "mainwindow/MainWindow.h"
#include "startup/language.h"
#include "thumbnails/KxImgThumb.h"
#include "views/KxImgView.h"

class EditCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = QString::fromLocal8Bit(std::getenv("KX_TEST_ROOT")) + "/edit/";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    window.show();
    thumb = window.findChild<KxImgThumb*>("m_thumb");
    view = window.findChild<KxImgView*>("m_view");
    ASSERT_NE(thumb, nullptr);
    ASSERT_NE(view, nullptr);
  }
  // Takes every thumbnail off the strip; the files stay.
  void clearStrip() {
    int count = 0;
    thumb->getItemCount(&count);
    std::vector<int> all;
    for (int i = 0; i < count; ++i) all.push_back(i);
    if (count) thumb->removeItems(all, 0);
  }
  QAction* action(const char* name) { return window.findChild<QAction*>(name); }
  void trigger(const char* name) {
    ASSERT_TRUE(action(name)->isEnabled()) << name;
    action(name)->trigger();
  }
  KxImage shownImage() {
    KxImage image = nullptr;
    view->getImage(&image);
    return image;
  }
  QSize shownSize() {
    KxImageInfo info{};
    if (KxImage image = shownImage()) KxBase_GetImageInfo(image, &info);
    return {int(info.width), int(info.height)};
  }

  const Translators translators{"english"};
  QString folder;
  MainWindow window{"english"};
  KxImgThumb* thumb = nullptr;
  KxImgView* view = nullptr;
};
