// The image information window: a "File" and an "Image" branch of name and value rows.
#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class Dialog_ImageInfo;
}

// Lays out the rows it is given; values beyond the names are dropped, missing
// ones read "None". GUI thread only.
class Dialog_ImageInfo : public QDialog {
  Q_OBJECT

 public:
  Dialog_ImageInfo(const QStringList& fileKeys, const QStringList& fileValues, const QStringList& imageKeys,
                   const QStringList& imageValues, QWidget* parent = nullptr);
  ~Dialog_ImageInfo() override;

 private:
  std::unique_ptr<Ui::Dialog_ImageInfo> ui;
  QStringList fileKeys, fileValues, imageKeys, imageValues;
};
