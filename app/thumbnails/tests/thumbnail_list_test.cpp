// Tests of the strip's list operations: insert, move, remove, sort and rename tables with their signals, and the questions.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "modal_driver.h"
#include "qt_printers.h"
#include "thumb_probe.h"

namespace {

using P = KxImgThumbProbe;

// Every signal of the strip in the order it came.
class Recorder {
 public:
  // The recorder hears what is emitted after its construction, so tests build it once the setup
  // calls are done and their signals stay out of the log.
  explicit Recorder(KxImgThumb& thumb) {
    QObject::connect(&thumb, &KxImgThumb::itemCountChanged, &context,
                     [this](int n) { log << QString("count %1").arg(n); });
    QObject::connect(&thumb, &KxImgThumb::currItemChanged, &context,
                     [this](int i) { log << QString("current %1").arg(i); });
    QObject::connect(&thumb, &KxImgThumb::itemSelectingChanged, &context, [this] { log << "selection"; });
  }
  // std::exchange hands over the log and leaves it empty, so each expectation sees just the
  // signals since the previous take.
  QStringList take() { return std::exchange(log, {}); }
  QStringList log;
  // Declared after log and therefore destroyed before it, so no slot can write to a dead list.
  QObject context;  // ends the connections with the recorder
};

class List : public ::testing::Test {
 protected:
  // The folder carries the running test's name, which keeps two tests from sharing or removing
  // each other's files. Ten pages cover the highest index the tables use, page 8, and leave spare
  // names for renaming.
  void SetUp() override {
    folder = QDir::tempPath() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    pages = thumbtest::writePages(folder, 10);
    ASSERT_EQ(pages.size(), 10);
    thumb.resize(300, 400);
  }
  void TearDown() override { QDir(folder).removeRecursively(); }
  // The listed files by their page numbers: "page-004.jpg" is 4.
  std::vector<int> order() const {
    std::vector<int> numbers;
    // mid(5) cuts off "page-", so "page-004" becomes "004" and then 4. A base name without a
    // number there would read as 0.
    for (const QString& name : P::names(thumb)) numbers.push_back(QFileInfo(name).baseName().mid(5).toInt());
    return numbers;
  }
  std::vector<bool> selection() const {
    std::vector<bool> flags;
    int n = 0;
    thumb.getItemCount(&n);
    for (int i = 0; i < n; ++i) {
      bool selected = false;
      thumb.getItemSelecting(i, &selected);
      flags.push_back(selected);
    }
    return flags;
  }
  QString folder;
  QStringList pages;
  KxImgThumb thumb;
};

TEST_F(List, InsertingThreeAtIndexOneMakesTheLastCurrentAndSignalsInOrder) {
  ASSERT_EQ(thumb.addItems(pages.mid(0, 4), false), 0);  // the four end selected, none current
  Recorder recorder(thumb);
  // The new block fills positions 1 to 3, so its last item sits at 1 + 3 - 1 = 3 and becomes both
  // current and anchor. The selection of the four older items is dropped in favour of the block.
  ASSERT_EQ(thumb.insertItems(pages.mid(4, 3), 1, true), 0);
  EXPECT_EQ(order(), (std::vector<int>{0, 4, 5, 6, 1, 2, 3}));
  EXPECT_EQ(P::current(thumb), 3);
  EXPECT_EQ(P::anchor(thumb), 3);
  EXPECT_EQ(selection(), (std::vector<bool>{false, true, true, true, false, false, false}));
  EXPECT_EQ(recorder.take(), (QStringList{"count 7", "current 3", "selection"}));
}

TEST_F(List, AddingSkipsDuplicatesFoldersAndUnknownFilesAndSaysSoWhenNothingIsLeft) {
  Recorder recorder(thumb);
  const QString text = folder + "/notes.txt";
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // One call mixes a repeated name, a folder, a missing file, a text file and a path with a
  // doubled slash. Pages 0 and 1 remain, and the result is 0 because something could be added.
  ASSERT_EQ(thumb.addItems({pages[0], pages[0], folder, folder + "/missing.jpg", text,
                            folder + "//page-001.jpg"},
                           false),
            0);
  EXPECT_EQ(order(), (std::vector<int>{0, 1}));
  // Without select the current item stays none.
  EXPECT_EQ(recorder.take(), (QStringList{"count 2", "selection"}));
  apptest::answerNextMessageBox("tips", "unsupported file format", QMessageBox::Ok);
  EXPECT_EQ(thumb.addItems({text, folder}, true), 3);
  EXPECT_TRUE(apptest::modalsAnswered());
  EXPECT_EQ(thumb.addItems({}, true), 3);  // an empty list asks nothing
  // With two items listed, 5 lies past the end and is refused like -1. No answer is prepared for
  // these calls, and the log must stay empty.
  EXPECT_EQ(thumb.insertItems({pages[3]}, 5, true), 3);
  EXPECT_EQ(thumb.insertItems({pages[3]}, -1, true), 3);
  EXPECT_TRUE(recorder.take().isEmpty());
}

TEST_F(List, QuestionsForFilesAlreadyListed) {
  ASSERT_EQ(thumb.addItems(pages.mid(0, 4), true), 0);
  struct Case {
    QStringList files;
    int index;  // -1: addItems
    QString title, text;
    QMessageBox::StandardButton answer;
    // The order expected after the case, which is also the starting order of the next one, since
    // the list is never rebuilt in between.
    std::vector<int> order;
  } cases[] = {
      {{pages[3]}, -1, "tips", "file have been loaded", QMessageBox::Ok, {0, 1, 2, 3}},
      {{pages[2]}, 2, "tips", "file have been loaded", QMessageBox::Ok, {0, 1, 2, 3}},
      {{pages[2]}, 3, "tips", "file have been loaded", QMessageBox::Ok, {0, 1, 2, 3}},
      {{pages[0]}, -1, "Question", "file have been loaded, do you want to move to end?", QMessageBox::No,
       {0, 1, 2, 3}},
      {{pages[0]}, -1, "Question", "file have been loaded, do you want to move to end?", QMessageBox::Yes,
       {1, 2, 3, 0}},
      {{pages[0]}, 1, "Question", "file have been loaded, do you want to move to specified location?",
       QMessageBox::Yes, {1, 0, 2, 3}},
      {{pages[2], pages[5]}, -1, "Question", "some files have been loaded, do you want to move to end?",
       QMessageBox::Yes, {1, 0, 3, 2, 5}},
      {{pages[1], pages[6]}, 0, "Question",
       "some files have been loaded, do you want to move to specified location?", QMessageBox::No,
       {6, 1, 0, 3, 2, 5}},
  };
  // Cases build on each other, so moving or dropping a row changes those below it. Page 2 inserted
  // at 2 or 3 is already in place, hence the plain notice. Later, 1 2 3 0 with page 0 sent to
  // index 1 gives 1 0 2 3. In the last case No keeps page 1 where it is, but the unlisted page 6
  // still goes in at 0.
  for (const Case& c : cases) {
    apptest::answerNextMessageBox(c.title, c.text, c.answer);
    const int rc = c.index < 0 ? thumb.addItems(c.files, true) : thumb.insertItems(c.files, c.index, true);
    EXPECT_EQ(rc, 0) << qPrintable(c.text);
    EXPECT_TRUE(apptest::modalsAnswered());
    EXPECT_EQ(order(), c.order) << qPrintable(c.text);
    // The named files end selected.
    for (const QString& name : c.files) {
      bool selected = false;
      int index = P::names(thumb).indexOf(name);
      thumb.getItemSelecting(index, &selected);
      EXPECT_TRUE(selected) << qPrintable(name);
    }
  }
}

TEST_F(List, MoveTables) {
  struct Case {
    bool to;
    std::vector<int> names;
    // For moveItems this is a gap in the list as it stood: 0 and 1 moved to 3 land before old item
    // 3, giving 2 0 1 3 4 5. For moveItemsTo it counts among the items that stay: 1 and 0 moved to
    // 5 go behind the four others. The highest accepted values for six items are therefore 6 and
    // 5.
    int index;
    int rc;
    std::vector<int> order;
  } cases[] = {
      {false, {4, 5}, 1, 0, {0, 4, 5, 1, 2, 3}},
      {true, {4, 5}, 1, 0, {0, 4, 5, 1, 2, 3}},
      {true, {4, 5}, 3, 0, {0, 1, 2, 4, 5, 3}},
      {false, {0, 1}, 3, 0, {2, 0, 1, 3, 4, 5}},
      {false, {5, 0}, 6, 0, {1, 2, 3, 4, 5, 0}},
      {true, {1, 0}, 5, 0, {2, 3, 4, 5, 1, 0}},
      {false, {4, 5}, 7, 3, {0, 1, 2, 3, 4, 5}},
      {true, {4, 5}, 6, 3, {0, 1, 2, 3, 4, 5}},
      {false, {8}, 0, 3, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    // Unlike the questions above, each row starts afresh with pages 0 to 5 and page 5 current, so
    // rows can be reordered freely.
    ASSERT_EQ(thumb.removeAllItems(0), 0);
    ASSERT_EQ(thumb.addItems(pages.mid(0, 6), false), 0);
    ASSERT_EQ(thumb.setCurrentItem(5), 0);
    QStringList names;
    for (int i : c.names) names << pages[i];
    Recorder recorder(thumb);
    const int rc = c.to ? thumb.moveItemsTo(names, c.index) : thumb.moveItems(names, c.index);
    EXPECT_EQ(rc, c.rc) << c.index;
    EXPECT_EQ(order(), c.order) << c.index;
    // The current item and its selection travel with it.
    const int current = int(std::find(c.order.begin(), c.order.end(), 5) - c.order.begin());
    EXPECT_EQ(P::current(thumb), current);
    // Signals are due only if page 5 changes its position. Moving 0 and 1 to gap 3 reorders the
    // list but leaves page 5 at index 5, so the log stays empty, as it does for refused moves.
    const QStringList expected = current == 5 ? QStringList{} : QStringList{QString("current %1").arg(current), "selection"};
    EXPECT_EQ(recorder.take(), expected) << c.index;
  }
}

TEST_F(List, RemoveTablesAndModeTwoDeletesTheFiles) {
  ASSERT_EQ(thumb.addItems(pages.mid(0, 5), false), 0);
  ASSERT_EQ(thumb.setCurrentItem(3), 0);
  Recorder recorder(thumb);
  EXPECT_EQ(thumb.removeItems({9}, 0), 3);
  EXPECT_EQ(thumb.removeItems({}, 0), 3);
  // The repeated 2 counts once and the 9 is passed over, so one item goes. Page 3, the current
  // one, slides from index 3 to 2 and stays selected, which is why no selection signal is
  // expected.
  EXPECT_EQ(thumb.removeItems({2, 2, 9}, 0), 0);
  EXPECT_EQ(order(), (std::vector<int>{0, 1, 3, 4}));
  EXPECT_EQ(recorder.take(), (QStringList{"count 4", "current 2"}));
  // Removing the current item leaves none current instead of choosing a neighbour, and its lost
  // selection is signalled as well.
  EXPECT_EQ(thumb.removeItem(2, 0), 0);  // the current one
  EXPECT_EQ(recorder.take(), (QStringList{"count 3", "current -1", "selection"}));
  // Mode 0 only takes the item off the list; the file stays on disk.
  EXPECT_TRUE(QFileInfo::exists(pages[2]));
  // The given indexes name the items as they stood: items 0 and 1 go.
  EXPECT_EQ(thumb.removeItems({0, 1}, 2), 0);
  EXPECT_EQ(order(), (std::vector<int>{4}));
  EXPECT_FALSE(QFileInfo::exists(pages[0]));
  EXPECT_FALSE(QFileInfo::exists(pages[1]));
  EXPECT_TRUE(QFileInfo::exists(pages[4]));
  EXPECT_EQ(recorder.take(), (QStringList{"count 1"}));
  // Mode 2 deletes the files here too. Emptying the list also invalidates the layout, and a second
  // call on the empty list succeeds without a signal.
  EXPECT_EQ(thumb.removeAllItems(2), 0);
  EXPECT_FALSE(QFileInfo::exists(pages[4]));
  EXPECT_EQ(recorder.take(), (QStringList{"count 0"}));
  EXPECT_FALSE(P::layoutValid(thumb));
  EXPECT_EQ(thumb.removeAllItems(0), 0);
  EXPECT_TRUE(recorder.take().isEmpty());
}

TEST_F(List, SortPagesTakesEvenPositionsThenOddOnesBackwards) {
  ASSERT_EQ(thumb.addItems(pages.mid(0, 6), false), 0);
  ASSERT_EQ(thumb.setCurrentItem(1), 0);
  Recorder recorder(thumb);
  EXPECT_EQ(thumb.sortPages(), 0);
  // Positions 0, 2, 4 come first, then 5, 3, 1. The current page 1 ends at index 5 with its anchor
  // and selection, so only the current index is signalled.
  EXPECT_EQ(order(), (std::vector<int>{0, 2, 4, 5, 3, 1}));
  EXPECT_EQ(P::current(thumb), 5);
  EXPECT_EQ(P::anchor(thumb), 5);
  EXPECT_EQ(selection(), (std::vector<bool>{false, false, false, false, false, true}));
  EXPECT_EQ(recorder.take(), (QStringList{"current 5"}));
  // Dropping page 1 leaves five items, the odd count, where the backward half starts at position 3
  // instead of the last one.
  ASSERT_EQ(thumb.removeItem(5, 0), 0);
  EXPECT_EQ(thumb.sortPages(), 0);  // 0 2 4 5 3: positions 0, 2, 4, then 3 and 1
  EXPECT_EQ(order(), (std::vector<int>{0, 4, 3, 5, 2}));
}

TEST_F(List, RenameRefreshAndGetters) {
  ASSERT_EQ(thumb.addItems(pages.mid(0, 3), false), 0);
  Recorder recorder(thumb);
  // Result 1 means the new name was refused, being already listed or having no file; result 3
  // means the item to rename was not found.
  EXPECT_EQ(thumb.setItemFileName(0, pages[1], false), 1);  // another item's name
  EXPECT_EQ(thumb.setItemFileName(0, folder + "/none.jpg", false), 1);
  EXPECT_EQ(thumb.setItemFileName(3, pages[5], false), 3);
  EXPECT_EQ(thumb.setItemFileName(QString(), pages[5], false), 3);
  EXPECT_EQ(thumb.setItemFileName(pages[7], pages[5], false), 3);
  // The item can be named by its file or by its index. Both forms keep the position and emit
  // nothing, so listeners are not told of the new name.
  EXPECT_EQ(thumb.setItemFileName(pages[0], pages[5], true), 0);
  EXPECT_EQ(thumb.setItemFileName(1, pages[6], false), 0);
  EXPECT_EQ(order(), (std::vector<int>{5, 6, 2}));
  EXPECT_TRUE(recorder.take().isEmpty());
  EXPECT_EQ(thumb.refreshItem(3), 3);
  // Page 0 was renamed to page 5 above, so its old name no longer finds an item.
  EXPECT_EQ(thumb.refreshItem(pages[0]), 3);
  EXPECT_EQ(thumb.refreshItem(QString()), 3);
  EXPECT_EQ(thumb.refreshItem(pages[6]), 0);
  QString name;
  EXPECT_EQ(thumb.getItemFileName(2, &name), 0);
  EXPECT_EQ(name, pages[2]);
  EXPECT_EQ(thumb.getItemFileName(3, &name), 3);
  // A null output pointer is reported as a bad argument even when the index is valid.
  EXPECT_EQ(thumb.getItemFileName(0, nullptr), 3);
  int count = 0;
  EXPECT_EQ(thumb.getItemCount(nullptr), 3);
  EXPECT_EQ(thumb.getItemCount(&count), 0);
  EXPECT_EQ(count, 3);
  bool selected = false;
  EXPECT_EQ(thumb.getItemSelecting(-1, &selected), 3);
  EXPECT_EQ(thumb.getItemSelecting(0, nullptr), 3);
  EXPECT_EQ(thumb.setCurrentItem(3), 3);
  // The renamed items load under their new names.
  EXPECT_TRUE(thumbtest::waitFor([&] { return P::loaded(thumb, 0).width() > 0 && P::loaded(thumb, 1).width() > 0; }));
}

}  // namespace
