// The thumbnail strip: the pages the main window works on, drawn as numbered thumbnails in a strip or grid.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <list>
#include <memory>
#include <vector>

#include "KxBase.h"
#include "views/KxScrollBars.h"

class QMimeData;

// One listed file. The loader writes width, height and thumbnail under the
// strip's item lock; the GUI thread writes everything else.
struct KxImgThumbItem {
  QString fileName;  // standardised
  int width = 0;     // of the file's first image, 0 until loaded
  int height = 0;
  std::unique_ptr<QImage> thumbnail;
  bool selecting = false;
};

// Lays the items out as a horizontal strip (layout 0), a vertical strip (1)
// or a grid (2), paints cells, selection, current frame, insert marker,
// rubber band and its own scroll bars, and loads the thumbnails on a thread
// of its own, which hands each picture over under the item lock and asks for
// a repaint through the queued signal updateItem. Everything else runs on
// the GUI thread. Results: 0 done, 1 refused because of the strip's state
// (busy: a bar part or the content pressed, a drag over it, a rubber band),
// 3 invalid argument.
class KxImgThumb : public QWidget {
  Q_OBJECT

 public:
  explicit KxImgThumb(QWidget* parent = nullptr);
  // Removes every item (its signals still go out), then stops and joins the loader.
  ~KxImgThumb() override;

  // Configuration; the image and size setters only while no item is listed.
  int setDefaultItemImage(const QImage* image);
  int setItemSize(int size);
  int setItemTextHeight(int height);
  int setLayoutType(int type);
  int zoomIn();
  int zoomOut();
  int setScrollSize(int size);
  int setScrollSliderMinSize(int size);
  int setHScrollImage(const QImage* image, const KxRect* centre);
  int setVScrollImage(const QImage* image, const KxRect* centre);
  int setLeftButtonImages(const QImage* normal, const QImage* hot, const QImage* push);
  int setRightButtonImages(const QImage* normal, const QImage* hot, const QImage* push);
  int setTopButtonImages(const QImage* normal, const QImage* hot, const QImage* push);
  int setBottomButtonImages(const QImage* normal, const QImage* hot, const QImage* push);
  int setHScrollSliderImages(const QImage* normal, const KxRect* normalCentre, const QImage* hot,
                             const KxRect* hotCentre, const QImage* push,
                             const KxRect* pushCentre);
  int setVScrollSliderImages(const QImage* normal, const KxRect* normalCentre, const QImage* hot,
                             const KxRect* hotCentre, const QImage* push,
                             const KxRect* pushCentre);
  int setNullScrollImage(const QImage* image);

  // The item list. Adding and inserting skip names that are no regular file
  // or have no known image extension, and ask before moving listed files.
  int addItem(const QString& fileName, bool select);
  int addItems(const QStringList& fileNames, bool select);
  int insertItem(const QString& fileName, int index, bool select);
  int insertItems(const QStringList& fileNames, int index, bool select);
  // The named items, in list order, before the item that stood at index.
  int moveItems(const QStringList& fileNames, int index);
  // The named items, in list order, starting at index.
  int moveItemsTo(const QStringList& fileNames, int index);
  // Mode 2 also deletes each removed item's file.
  int removeItem(int index, int mode);
  int removeItems(const std::vector<int>& indexes, int mode);
  int removeAllItems(int mode);
  // Even positions first, then the odd ones backwards: the pages of a stack
  // scanned front side up and then turned over come out in reading order.
  int sortPages();
  int setCurrentItem(int index);
  int setItemFileName(int index, const QString& newName, bool reload);
  int setItemFileName(const QString& oldName, const QString& newName, bool reload);
  // Loads the item's thumbnail again before anything else queued.
  int refreshItem(int index);
  int refreshItem(const QString& fileName);
  int getItemCount(int* count) const;
  int getItemFileName(int index, QString* fileName) const;
  int getItemSelecting(int index, bool* selecting) const;
  // Forgets hover, press, rubber band and drag state.
  int clearMouseState();

 signals:
  void keyDeleteDown();
  void currItemChanged(int index);
  void itemDoubleClicked(int index);
  void itemCountChanged(int count);
  void itemSelectingChanged();
  void contextMenuEvent(int index);
  // pos: the insert index (0 to count), or -1 over a scroll bar.
  void drop(const QObject* source, const QStringList& fileNames, int pos);
  // Emitted by the loader thread after it stored a thumbnail.
  void updateItem();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private slots:
  void on_updateItem();

 private:
  friend struct KxImgThumbProbe;  // the tests' view of the state below

  bool busy() const;
  // T under the size lock, and the default picture scaled to it.
  void setSize(int size);
  void scaleDefaultImage();

  // Layout (thumbnail_layout.cpp).
  QSize calcContentSize();
  void layoutAgain();
  QPoint getItemPos(int index) const;
  int getColumnCount() const;
  int getRowCount() const;
  int getItemRow(int index) const;
  int getRowItemCount(int row) const;
  double visibleWidth() const;
  double visibleHeight() const;
  void clampScroll();
  void ensureRectVisible(QRect cell);
  void ensureItemVisible(int index);
  QRect itemCell(int index) const;
  int hitTest(QPoint point, int* part) const;
  void updateHot();
  KxScrollExtent hExtent() const { return {m_x0, m_x1}; }
  KxScrollExtent vExtent() const { return {m_y0, m_y1}; }
  void moveExtent(double dx, double dy);
  int zoom(bool in);

  // The loader (thumbnail_loader.cpp).
  static void threadFunc(KxThread thread, void* param);
  void loaderLoop();
  void loadThumbnail(const QString& fileName);
  void enqueue(const QString& fileName);
  void requeueAll();
  void queueToHead(const QString& fileName, const QString& remove);
  void dequeue(const QString& fileName);
  void stopLoader();

  // List helpers (thumbnail_list.cpp).
  int findItem(const QString& fileName) const;
  std::vector<int> selectedIndexes() const;
  int insertItemsWith(const QStringList& fileNames, int index, bool select, bool endWording);
  int moveNamed(const QStringList& fileNames, int index, bool asBlock);
  QString nameAt(int index) const;

  // Pointer (thumbnail_input.cpp).
  void resetPointerState();
  void leaveState();
  bool selectOnly(int index);
  bool selectRange(int from, int to);
  bool selectAll(bool select);
  bool updateBand(QPoint pointer);
  // What a drag out carries: the selected files as URLs, in list order, and
  // the current thumbnail with the count on it.
  QMimeData* dragMimeData() const;
  QPixmap dragPixmap(int count) const;
  void startDrag();
  int getInsertPos(QPoint point);
  void ensureInsertLineVisible();
  void scrollStep(KxScrollBars::Part button);

  // Items; the vector changes only on the GUI thread, under m_itemLock.
  std::vector<std::unique_ptr<KxImgThumbItem>> m_items;
  const int m_spacing = 10;
  int m_itemSize = 120;  // written under m_sizeLock
  int m_textHeight = 20;
  int m_layoutType = 2;
  QImage m_defaultImage;
  QImage m_defaultThumb;
  KxScrollBars m_bars;
  bool m_layoutValid = false;
  double m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
  int m_current = -1;
  int m_anchor = -1;
  int m_hot = -1;
  int m_pressed = -1;

  // Pointer state.
  bool m_mouseInside = false;
  int m_pressButton = 0;
  int m_pressModifiers = 0;
  int m_pressIndex = -1;
  int m_pressState = 0;  // 1 left press on the current item, 2 on empty space
  QPoint m_pressPos{-1, -1};
  bool m_dragOver = false;
  bool m_markerValid = false;
  QPoint m_marker[2];
  int m_insertPos = -1;
  bool m_bandActive = false;
  bool m_bandShown = false;
  QPoint m_bandAnchor;
  QRect m_band;  // content coordinates, from the two corners given

  // The loader. The three locks are never held together.
  std::list<QString> m_queue;  // under m_queueLock
  KxLock m_queueLock = nullptr;
  KxLock m_itemLock = nullptr;
  KxLock m_sizeLock = nullptr;
  KxEvent m_workEvent = nullptr;
  KxThread m_thread = nullptr;
  std::atomic<bool> m_stop{false};
};
