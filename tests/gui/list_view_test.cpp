/*
 * Tests the thumbnail side of TQelListView: how MakeThumbnail places a picture on a square, how
 * the view builds its thumbnail list from the large image list and when it rebuilds that list, and
 * how a selected thumbnail item is painted with its frames.
 */
#include "gui/controls/qel_list_view.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QStandardItemModel>
#include <QTest>

#include <memory>

namespace {

// 200 x 100: a red left half and a blue right half, a green column at x = 100.
QPixmap Source() {
  QPixmap picture(200, 100);
  QPainter painter(&picture);
  painter.fillRect(0, 0, 100, 100, QColor(255, 0, 0));
  painter.fillRect(100, 0, 100, 100, QColor(0, 0, 255));
  painter.fillRect(100, 0, 1, 100, QColor(0, 255, 0));
  return picture;
}

TEST(ThumbnailListView, ThumbnailKeepsTheMiddleOnWhite) {
  // A 200 x 100 picture is cut to a 120-wide band and centred vertically, so thumbnail x = 60 is
  // source column 40 + 60 = 100, the green column.
  const QImage thumb = TQelListView::MakeThumbnail(Source(), {120, 120}).toImage();
  ASSERT_EQ(thumb.size(), QSize(120, 120));
  // dx = 40: columns 40..159 of the source; dy = -10: the source's rows land on 10..109.
  EXPECT_EQ(thumb.pixelColor(0, 50), QColor(255, 0, 0));
  EXPECT_EQ(thumb.pixelColor(60, 50), QColor(0, 255, 0)) << "source column 100";
  EXPECT_EQ(thumb.pixelColor(119, 50), QColor(0, 0, 255));
  for (int y : {0, 9, 110, 119}) EXPECT_EQ(qAlpha(thumb.pixel(60, y)), 0) << "white, the transparent colour: " << y;
  // Rows 10 and 109 are the first and last source rows, so the band sits exactly between the empty
  // rows checked above.
  EXPECT_EQ(thumb.pixelColor(60, 10), QColor(0, 255, 0));
  EXPECT_EQ(thumb.pixelColor(60, 109), QColor(0, 255, 0));
}

TEST(ThumbnailListView, SwitchingAndRebuilding) {
  QStandardItemModel model;
  model.appendRow(new QStandardItem("image 1"));
  TQelListView view;
  view.setModel(&model);
  view.setViewMode(QListView::ListMode);
  // The source list's own 95 x 95 size does not carry over: the thumbnails come out 120 x 120.
  auto source = std::make_unique<TImageList>(QSize(95, 95));
  source->Add(Source());
  view.SetLargeImages(source.get());

  view.SetUseThumbnail(true);
  EXPECT_EQ(view.viewMode(), QListView::IconMode) << "thumbnails switch the view to icons";
  EXPECT_TRUE(view.UseThumbnail());
  EXPECT_EQ(view.LargeImages(), view.ThumbnailImages());
  EXPECT_EQ(view.ThumbnailImages()->objectName(), "ThumbnailImages");
  EXPECT_EQ(view.ThumbnailImages()->Count(), 1);
  EXPECT_EQ(view.ThumbnailImages()->Size(), QSize(120, 120));

  // Later changes of the source list wait for the next rebuild; the same size again rebuilds nothing.
  source->Add(Source());
  // A width of 120 equals the current size, so nothing is rebuilt and the second source image
  // stays out. Width 100 differs, so the list is rebuilt from both images at 100 x 120.
  view.SetThumbnailWidth(120);
  EXPECT_EQ(view.ThumbnailImages()->Count(), 1);
  view.SetThumbnailWidth(100);
  EXPECT_EQ(view.ThumbnailImages()->Count(), 2);
  EXPECT_EQ(view.ThumbnailImages()->Size(), QSize(100, 120));

  view.SetUseThumbnail(false);
  EXPECT_EQ(view.LargeImages(), source.get()) << "the former list comes back";
  EXPECT_FALSE(view.UseThumbnail());

  // Freeing the source list while thumbnails are on leaves none, without a failure.
  view.SetUseThumbnail(true);
  // The view must notice the source list being freed and clear its pointer; a rebuild after that
  // yields an empty list instead of touching freed memory.
  source.reset();
  EXPECT_EQ(view.SourceImages(), nullptr);
  view.SetThumbnailHeight(90);
  EXPECT_EQ(view.ThumbnailImages()->Count(), 0);
  view.SetUseThumbnail(false);
  EXPECT_EQ(view.LargeImages(), nullptr);
}

TEST(ThumbnailListView, DrawsFramedThumbnailsAndSelection) {
  QStandardItemModel model;
  model.appendRow(new QStandardItem("first"));
  TQelListView view;
  view.resize(300, 200);
  view.setModel(&model);
  TImageList source(QSize(95, 95));
  source.Add(Source());
  view.SetLargeImages(&source);
  view.SetUseThumbnail(true);
  view.show();
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  view.setFocus();
  view.setCurrentIndex(model.index(0, 0));
  const QRect item = view.visualRect(model.index(0, 0));
  const QImage picture = view.viewport()->grab().toImage();
  // Offsets from the item's corner: the highlight frame sits at 2, and the thumbnail starts at 5,
  // so its point (60, 50) is the green column at 5 + 60, 5 + 50.
  const QPoint box = item.topLeft() + QPoint(5, 5);  // the 3D box's top-left corner
  EXPECT_EQ(picture.pixelColor(box), QColor(132, 134, 132));
  EXPECT_EQ(picture.pixelColor(item.topLeft() + QPoint(2, 2)), view.palette().color(QPalette::Highlight))
      << "the selection frame";
  EXPECT_EQ(picture.pixelColor(item.topLeft() + QPoint(5 + 60, 5 + 50)), QColor(0, 255, 0)) << "the thumbnail";
}

}  // namespace
