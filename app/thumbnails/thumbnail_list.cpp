// The thumbnail strip's list operations: adding, inserting, moving, removing, sorting, renaming and the getters.
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSet>

#include <algorithm>

#include "KxImgFmt.h"
#include "config/app_config.h"
#include "thumbnails/KxImgThumb.h"
#include "thumbnails/kx_lock_guard.h"

namespace {

// A name the strip may list: a regular file with an image extension it knows.
bool usableFile(const QString& name) {
  uint32_t type = 0;
  return !name.isEmpty() && QFileInfo(name).isFile() &&
         KxImgFmt_GetImgFmtTypeFromFileName(toLocalStdString(name).c_str(), &type) == 0;
}

}  // namespace

// Compares names exactly, so callers pass them through standardiseFileName() first.
int KxImgThumb::findItem(const QString& fileName) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i]->fileName == fileName) return int(i);
  return -1;
}

// An index of -1 gives an empty name, so a missing current item or anchor can be saved and
// restored like a real one.
QString KxImgThumb::nameAt(int index) const {
  return index >= 0 && index < int(m_items.size()) ? m_items[size_t(index)]->fileName : QString();
}

// The indexes are in ascending order, so two results can be compared directly to detect a change.
// A selected item that merely shifts position counts as a change.
std::vector<int> KxImgThumb::selectedIndexes() const {
  std::vector<int> selected;
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i]->selecting) selected.push_back(int(i));
  return selected;
}

int KxImgThumb::addItem(const QString& fileName, bool select) {
  return insertItemsWith({fileName}, int(m_items.size()), select, true);
}

int KxImgThumb::addItems(const QStringList& fileNames, bool select) {
  return insertItemsWith(fileNames, int(m_items.size()), select, true);
}

int KxImgThumb::insertItem(const QString& fileName, int index, bool select) {
  return insertItemsWith({fileName}, index, select, false);
}

int KxImgThumb::insertItems(const QStringList& fileNames, int index, bool select) {
  return insertItemsWith(fileNames, index, select, false);
}

// Common path of the add and insert calls: filter the names, ask about those already listed, place
// them, then emit the signals. The index is the gap to insert before, so the item count itself is
// valid and appends. Returns 3 for a bad index or when no name is usable. endWording affects only
// the question's text.
int KxImgThumb::insertItemsWith(const QStringList& fileNames, int index, bool select,
                                bool endWording) {
  if (index < 0 || index > int(m_items.size())) return 3;
  QStringList accepted;
  QSet<QString> seen;
  QSet<QString> listedNames;
  for (const auto& item : m_items) listedNames.insert(item->fileName);
  bool anyListed = false;
  for (const QString& fileName : fileNames) {
    const QString name = standardiseFileName(fileName);
    // Duplicates are dropped after standardising, and the first occurrence fixes the order.
    if (seen.contains(name) || !usableFile(name)) continue;
    seen.insert(name);
    accepted << name;
    anyListed = anyListed || listedNames.contains(name);
  }
  if (accepted.isEmpty()) {
    if (!fileNames.isEmpty())
      QMessageBox::information(this, tr("tips"), tr("unsupported file format"), QMessageBox::Ok);
    return 3;
  }
  bool move = false;
  if (anyListed) {
    const int listed = accepted.size() == 1 ? findItem(accepted.front()) : -1;
    // Inserting before an item or just after it leaves it where it is: an item at 4 is already in
    // place for index 4 and for index 5. There is nothing to ask then, and move stays false.
    if (accepted.size() == 1 && (listed == index || listed == index - 1)) {
      QMessageBox::information(this, tr("tips"), tr("file have been loaded"), QMessageBox::Ok);
    } else {
      QString text;
      if (accepted.size() == 1)
        text = endWording ? tr("file have been loaded, do you want to move to end?")
                          : tr("file have been loaded, do you want to move to specified location?");
      else
        text = endWording
                   ? tr("some files have been loaded, do you want to move to end?")
                   : tr("some files have been loaded, do you want to move to specified location?");
      QMessageBox question(QMessageBox::Question, tr("Question"), text,
                           QMessageBox::Yes | QMessageBox::No, this);
      move = question.exec() == QMessageBox::Yes;
    }
  }

  resetPointerState();
  const int oldCount = int(m_items.size());
  const int oldCurrent = m_current;
  // Kept by name as well as by index, because the insertions and moves below shift the indexes.
  const QString oldCurrentName = nameAt(m_current);
  const QString anchorName = nameAt(m_anchor);
  const std::vector<int> oldSelected = selectedIndexes();
  // The old selection is dropped whatever the value of select; the accepted names become the new
  // one.
  for (auto& item : m_items) item->selecting = false;

  // i is the next place to fill and start is where the placed block begins, so i > start
  // afterwards means that something was inserted or moved.
  int i = index;
  int start = index;
  for (const QString& name : accepted) {
    // The position is looked up afresh for each name, since earlier turns of the loop may have
    // shifted it.
    const int listed = listedNames.contains(name) ? findItem(name) : -1;
    if (listed < 0) {
      auto item = std::make_unique<KxImgThumbItem>();
      item->fileName = name;
      item->selecting = true;
      {
        // The item lock covers only the change to the vector and is released before enqueue() is
        // called.
        KxLockGuard guard(m_itemLock);
        m_items.insert(m_items.begin() + i, std::move(item));
      }
      enqueue(name);
      ++i;
    } else if (move) {
      m_items[size_t(listed)]->selecting = true;
      // Taking out an item that lies before the target moves the target down by one. In A B C D
      // with index 3, moving A lowers i and start to 2 and gives B C A D; i then becomes 3.
      if (listed < i) {
        --i;
        --start;
      }
      {
        KxLockGuard guard(m_itemLock);
        auto item = std::move(m_items[size_t(listed)]);
        m_items.erase(m_items.begin() + listed);
        m_items.insert(m_items.begin() + i, std::move(item));
      }
      ++i;
    } else {
      // A listed item that is not moved is still selected and scrolled into view.
      m_items[size_t(listed)]->selecting = true;
      if (select) m_current = m_anchor = listed;
      ensureItemVisible(listed);
      clampScroll();
    }
  }
  if (i > start) {
    if (select) m_current = m_anchor = i - 1;
    // The extent must match the new count before ensureItemVisible() works out the cell's
    // position. The last placed item is the one shown.
    layoutAgain();
    ensureItemVisible(i - 1);
    clampScroll();
  }
  updateHot();
  update();
  // Without select, the current item and the anchor stay on the same files, whose indexes may have
  // changed: with the current item at 2, one new file inserted at 0 makes it 3.
  if (!select) {
    m_current = oldCurrentName.isEmpty() ? -1 : findItem(oldCurrentName);
    m_anchor = anchorName.isEmpty() ? -1 : findItem(anchorName);
  }
  if (int(m_items.size()) != oldCount) emit itemCountChanged(int(m_items.size()));
  // The index alone is not enough: inserting at the current index with select gives the same
  // number but another file.
  if (m_current != oldCurrent || nameAt(m_current) != oldCurrentName) emit currItemChanged(m_current);
  if (selectedIndexes() != oldSelected) emit itemSelectingChanged();
  return 0;
}

// The index is a gap in the list as it stands before the move, so the count itself is allowed.
// Moving A to 2 in A B C D gives B A C D, where moveItemsTo() gives B C A D.
int KxImgThumb::moveItems(const QStringList& fileNames, int index) {
  if (index < 0 || index > int(m_items.size())) return 3;
  return moveNamed(fileNames, index, false);
}

// Here the index is a position in the list after the items have been taken out, so it must be
// below the count.
int KxImgThumb::moveItemsTo(const QStringList& fileNames, int index) {
  if (index < 0 || index >= int(m_items.size())) return 3;
  return moveNamed(fileNames, index, true);
}

// Names that are repeated or not listed are skipped; 3 is returned if none remain. The item
// objects themselves are moved, so their selecting flags go with them.
int KxImgThumb::moveNamed(const QStringList& fileNames, int index, bool asBlock) {
  QStringList taken;
  for (const QString& fileName : fileNames) {
    const QString name = standardiseFileName(fileName);
    if (!taken.contains(name) && findItem(name) >= 0) taken << name;
  }
  if (taken.isEmpty()) return 3;
  resetPointerState();
  const int oldCurrent = m_current;
  const QString currentName = nameAt(m_current);
  const QString anchorName = nameAt(m_anchor);
  const std::vector<int> oldSelected = selectedIndexes();
  {
    KxLockGuard guard(m_itemLock);
    if (asBlock) {
      std::vector<std::unique_ptr<KxImgThumbItem>> block;
      for (const QString& name : taken) {
        const int p = findItem(name);
        block.push_back(std::move(m_items[size_t(p)]));
        // Erased at once, because the slot is now null and the next findItem() reads every slot up
        // to its match.
        m_items.erase(m_items.begin() + p);
      }
      // Fewer places may be left than the index asks for: taking 3 of 5 items with index 4 leaves
      // 2, so the block goes in at 2 and fills positions 2 to 4.
      const int at = std::min(index, int(m_items.size()));
      m_items.insert(m_items.begin() + at, std::make_move_iterator(block.begin()),
                     std::make_move_iterator(block.end()));
    } else {
      int k = index;
      for (const QString& name : taken) {
        const int p = findItem(name);
        auto item = std::move(m_items[size_t(p)]);
        m_items.erase(m_items.begin() + p);
        // Removing an item from before the gap shifts the gap down by one, so the item lands at k
        // - 1 and k already points behind it. An item from behind the gap lands at k, and k has to
        // advance. Either way the names end up in the order given.
        if (p < k) {
          m_items.insert(m_items.begin() + (k - 1), std::move(item));
        } else {
          m_items.insert(m_items.begin() + k, std::move(item));
          ++k;
        }
      }
    }
  }
  // Found again by name, as the move may have changed both indexes. The count is unchanged, so the
  // layout needs no recalculation.
  m_current = currentName.isEmpty() ? -1 : findItem(currentName);
  m_anchor = anchorName.isEmpty() ? -1 : findItem(anchorName);
  const int shown = asBlock ? index : m_current;
  if (shown >= 0) {
    ensureItemVisible(shown);
    clampScroll();
  }
  updateHot();
  update();
  if (m_current != oldCurrent) emit currItemChanged(m_current);
  if (selectedIndexes() != oldSelected) emit itemSelectingChanged();
  return 0;
}

int KxImgThumb::removeItem(int index, int mode) { return removeItems({index}, mode); }

// Returns 1 while busy and 3 if no index is valid; invalid and repeated indexes are dropped. Mode
// 2 also deletes the files from disk.
int KxImgThumb::removeItems(const std::vector<int>& indexes, int mode) {
  if (busy()) return 1;
  std::vector<int> remaining;
  for (int index : indexes)
    if (index >= 0 && index < int(m_items.size()) &&
        std::find(remaining.begin(), remaining.end(), index) == remaining.end())
      remaining.push_back(index);
  if (remaining.empty()) return 3;
  const int oldCurrent = m_current;
  bool selectionChanged = false;
  for (size_t k = 0; k < remaining.size(); ++k) {
    const int index = remaining[k];
    const QString name = m_items[size_t(index)]->fileName;
    selectionChanged = selectionChanged || m_items[size_t(index)]->selecting;
    dequeue(name);
    if (mode == 2) QFile::remove(name);  // the item goes whatever the deletion gives
    {
      KxLockGuard guard(m_itemLock);
      m_items.erase(m_items.begin() + index);
    }
    // Removing the current item leaves none current instead of passing to a neighbour. An index
    // behind the removed one drops by one to stay on its item.
    if (m_current == index) m_current = -1;
    else if (m_current > index) --m_current;
    if (m_anchor == index) m_anchor = -1;
    else if (m_anchor > index) --m_anchor;
    // The pending indexes refer to the list before this removal: with 1 and 3 requested, removing
    // 1 turns the 3 into 2.
    for (size_t later = k + 1; later < remaining.size(); ++later)
      if (remaining[later] > index) --remaining[later];
  }
  // Done once after the loop, since the cells depend only on the final count.
  layoutAgain();
  updateHot();
  update();
  emit itemCountChanged(int(m_items.size()));
  // Compares indexes only, so removing an item before the current one also emits this, although
  // the current file is the same.
  if (m_current != oldCurrent) emit currItemChanged(m_current);
  if (selectionChanged) emit itemSelectingChanged();
  return 0;
}

// An empty list gives 0 and emits no signals.
int KxImgThumb::removeAllItems(int mode) {
  if (m_items.empty()) return 0;
  resetPointerState();
  {
    // The queue lock has its own scope and is released before the item lock is taken below.
    KxLockGuard guard(m_queueLock);
    m_queue.clear();
  }
  // Both are noted before the list is emptied, because they decide which signals are emitted at
  // the end.
  const bool hadCurrent = m_current != -1;
  const bool hadSelection = !selectedIndexes().empty();
  while (!m_items.empty()) {
    if (mode == 2) QFile::remove(m_items.front()->fileName);
    // Locked for one item at a time and only after the file deletion, so the lock is not held
    // during disk work.
    KxLockGuard guard(m_itemLock);
    m_items.erase(m_items.begin());
  }
  m_current = m_anchor = -1;
  m_hot = m_pressed = -1;
  m_bars.hShown = m_bars.vShown = false;
  m_layoutValid = false;
  m_x0 = m_y0 = m_x1 = m_y1 = 0;
  update();
  emit itemCountChanged(0);
  if (hadCurrent) emit currItemChanged(-1);
  if (hadSelection) emit itemSelectingChanged();
  return 0;
}

// Puts the items at even positions in order at the front and those at odd positions in reverse
// order at the back. Six items 0 1 2 3 4 5 become 0 2 4 5 3 1.
int KxImgThumb::sortPages() {
  if (busy()) return 1;
  const int n = int(m_items.size());
  // Each index gets a different target, so every slot of the new vector is filled. For n = 6,
  // index 3 goes to 6 - 4 / 2 = 4.
  auto target = [n](int i) { return i % 2 == 0 ? i / 2 : n - (i + 1) / 2; };
  {
    KxLockGuard guard(m_itemLock);
    std::vector<std::unique_ptr<KxImgThumbItem>> sorted(m_items.size());
    for (int i = 0; i < n; ++i) sorted[size_t(target(i))] = std::move(m_items[size_t(i)]);
    m_items.swap(sorted);
  }
  const int oldCurrent = m_current;
  // The same mapping carries the current item and the anchor along, so no search by name is
  // needed.
  if (m_current >= 0) m_current = target(m_current);
  if (m_anchor >= 0) m_anchor = target(m_anchor);
  if (m_current >= 0) {
    ensureItemVisible(m_current);
    clampScroll();
  }
  updateHot();
  update();
  if (m_current != oldCurrent) emit currItemChanged(m_current);
  return 0;
}

// Makes the item current, the anchor and the only selected one. The signals come last, when the
// scrolling and hover state are up to date, and only for what has changed.
int KxImgThumb::setCurrentItem(int index) {
  if (busy()) return 1;
  if (index < 0 || index >= int(m_items.size())) return 3;
  const int oldCurrent = m_current;
  m_current = m_anchor = index;
  const bool changed = selectOnly(index);
  ensureItemVisible(index);
  clampScroll();
  updateHot();
  update();
  if (m_current != oldCurrent) emit currItemChanged(m_current);
  if (changed) emit itemSelectingChanged();
  return 0;
}

// Changes the name the strip holds, not the file on disk, so the new name must already be a
// regular file. Any listed name is refused with 1, including the item's own; refreshItem() serves
// for that case.
int KxImgThumb::setItemFileName(int index, const QString& newName, bool reload) {
  if (busy()) return 1;
  if (index < 0 || index >= int(m_items.size())) return 3;
  const QString name = standardiseFileName(newName);
  if (name.isEmpty() || !QFileInfo(name).isFile() || findItem(name) >= 0) return 1;
  // Copied before the name is overwritten, as the queue may still hold an entry under the old one.
  const QString oldName = m_items[size_t(index)]->fileName;
  {
    KxLockGuard guard(m_itemLock);
    m_items[size_t(index)]->fileName = name;
  }
  if (reload) {
    queueToHead(name, oldName);
  } else {
    KxLockGuard guard(m_queueLock);
    // Without reload, a waiting entry takes the new name and keeps its place in the queue. If none
    // is waiting, nothing is queued.
    auto found = std::find(m_queue.begin(), m_queue.end(), oldName);
    if (found != m_queue.end()) *found = name;
  }
  return 0;
}

// An empty or unlisted old name gives 3 even while busy, since the busy check is made by the
// overload that takes an index.
int KxImgThumb::setItemFileName(const QString& oldName, const QString& newName, bool reload) {
  if (oldName.isEmpty()) return 3;
  const int index = findItem(standardiseFileName(oldName));
  if (index < 0) return 3;
  return setItemFileName(index, newName, reload);
}

int KxImgThumb::refreshItem(int index) {
  if (busy()) return 1;
  if (index < 0 || index >= int(m_items.size())) return 3;
  const QString name = m_items[size_t(index)]->fileName;
  // The name is unchanged, so it serves as both the new and the old one.
  queueToHead(name, name);
  return 0;
}

int KxImgThumb::refreshItem(const QString& fileName) {
  // Tested before the name, so a busy strip gives 1 even for an unknown file.
  if (busy()) return 1;
  if (fileName.isEmpty()) return 3;
  const int index = findItem(standardiseFileName(fileName));
  if (index < 0) return 3;
  return refreshItem(index);
}

// Like the two getters below, returns 3 for a null pointer and writes the output only on success.
int KxImgThumb::getItemCount(int* count) const {
  if (!count) return 3;
  *count = int(m_items.size());
  return 0;
}

int KxImgThumb::getItemFileName(int index, QString* fileName) const {
  if (!fileName || index < 0 || index >= int(m_items.size())) return 3;
  *fileName = m_items[size_t(index)]->fileName;
  return 0;
}

int KxImgThumb::getItemSelecting(int index, bool* selecting) const {
  if (!selecting || index < 0 || index >= int(m_items.size())) return 3;
  *selecting = m_items[size_t(index)]->selecting;
  return 0;
}
