// The image information window: its tree of file and image rows.
#include "dialogs/Dialog_ImageInfo.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include "dialogs/image_info_rows.h"
#include "ui_Dialog_ImageInfo.h"

// Fills a two-column tree with a file branch and an image branch, one child row for each key. All
// work happens in the constructor: addBranch builds a branch from a key list and its value list,
// and the finished tree is then expanded.
Dialog_ImageInfo::Dialog_ImageInfo(const QStringList& fileKeys_, const QStringList& fileValues_,
                                   const QStringList& imageKeys_, const QStringList& imageValues_, QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::Dialog_ImageInfo>()),
      fileKeys(fileKeys_),
      fileValues(fileValues_),
      imageKeys(imageKeys_),
      imageValues(imageValues_) {
  ui->setupUi(this);
  resize(600, 400);
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
  QTreeWidget* tree = ui->treeWidget;
  tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tree->setColumnCount(2);
  tree->setColumnWidth(0, 180);
  tree->setAlternatingRowColors(true);
  // The rows name themselves; the columns carry no heading of their own.
  tree->setHeaderHidden(true);
  ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("ok"));
  auto addBranch = [&](const QString& title, const QStringList& keys, const QStringList& values) {
    auto* branch = new QTreeWidgetItem(tree, QStringList{title});
    // The loop indexes fitted by the key's position, so it relies on one value per key: with 3
    // keys and 2 values the third row reads "None".
    const QStringList fitted = fitValuesToKeys(keys, values, tr("None"));
    for (int i = 0; i < keys.size(); ++i) new QTreeWidgetItem(branch, QStringList{keys.at(i), fitted.at(i)});
  };
  addBranch(tr("File"), fileKeys, fileValues);
  addBranch(tr("Image"), imageKeys, imageValues);
  // Has to follow both addBranch calls, since it expands the items present at that moment.
  tree->expandAll();
}

Dialog_ImageInfo::~Dialog_ImageInfo() = default;
