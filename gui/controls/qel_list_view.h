// A list view that can show its large icons as uniform thumbnails in a framed white box. Items take their icon
// from the large-image list by the image index in their model data (kImageIndexRole, else their row). With
// thumbnails on, the view is in icon mode and the large-image list is the view's own "ThumbnailImages", built from
// the former list when thumbnails are switched on or their size changes; switching them off gives the former list
// back.
#pragma once

#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>

#include "gui/controls/image_list.h"

class TQelListView : public QListView {
  Q_OBJECT
 public:
  static constexpr int kImageIndexRole = Qt::UserRole + 1;

  explicit TQelListView(QWidget* parent = nullptr);
  ~TQelListView() override;

  TImageList* LargeImages() const { return m_largeImages; }
  void SetLargeImages(TImageList* images);

  int ThumbnailWidth() const { return m_thumbnailWidth; }
  void SetThumbnailWidth(int width);
  int ThumbnailHeight() const { return m_thumbnailHeight; }
  void SetThumbnailHeight(int height);
  // True only while thumbnails are switched on and the view is in icon mode.
  bool UseThumbnail() const;
  void SetUseThumbnail(bool use);

  // Whether a selected item looks unselected while the view has no focus.
  bool HideSelection() const { return m_hideSelection; }
  void SetHideSelection(bool hide);

  TImageList* ThumbnailImages() const { return m_thumbnailImages; }
  TImageList* SourceImages() const { return m_sourceImages; }

  // A thumbnail of `size` from `source`: white, with the source's centre copied onto it, so a larger picture is
  // cut to its middle and a smaller one lies in the middle.
  static QPixmap MakeThumbnail(const QPixmap& source, QSize size);

  // Draws one item in thumbnail form (highlight frame, framed box, centred picture, label, focus frame).
  void DrawThumbnailItem(QPainter& canvas, const QStyleOptionViewItem& option, const QModelIndex& index) const;

 private:
  void SetThumbnailSize(int width, int height);
  void SwapImageLists();
  void RebuildThumbnails();
  void UpdateGrid();

  TImageList* m_thumbnailImages;          // FThumbnailImages, owned
  QPointer<TImageList> m_sourceImages;    // FSourceImages, not owned; forgotten when it is freed
  QPointer<TImageList> m_largeImages;     // the list the items draw from now
  int m_thumbnailWidth = 120;
  int m_thumbnailHeight = 120;
  bool m_useThumbnail = false;            // FUseThumbnail
  bool m_hideSelection = true;
};

// Draws the items of a TQelListView: thumbnails when they are on, else the icon from the large-image list.
class TQelItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TQelItemDelegate(TQelListView* view);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  TQelListView* m_view;
};
