/*
 * Implements the thumbnail list view and the delegate that paints its items. The view holds three
 * image lists: its own thumbnail list, the source list a caller supplied, and m_largeImages, the
 * list items draw from now. SwapImageLists points m_largeImages at the thumbnail list while
 * UseThumbnail is true and at the source list otherwise. Thumbnails are rebuilt from the source
 * list when they are switched on or resized, and the grid and icon size follow. The delegate
 * paints thumbnail items itself; otherwise it lets QStyledItemDelegate paint, with the icon taken
 * from m_largeImages.
 */
#include "gui/controls/qel_list_view.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {

int ImageIndexOf(const QModelIndex& index) {
  const QVariant value = index.data(TQelListView::kImageIndexRole);
  // Items without the image-index role use their row, so row 3 draws image 3.
  return value.isValid() ? value.toInt() : index.row();
}

constexpr int kLabelHeight = 20;

}  // namespace

TQelListView::TQelListView(QWidget* parent)
    : QListView(parent), m_thumbnailImages(new TImageList(QSize(120, 120), this)) {
  m_thumbnailImages->setObjectName(QStringLiteral("ThumbnailImages"));
  setItemDelegate(new TQelItemDelegate(this));
}

TQelListView::~TQelListView() {
  // With thumbnails marked off, the swap points m_largeImages back at the source list.
  m_useThumbnail = false;
  SwapImageLists();
}

void TQelListView::SetLargeImages(TImageList* images) {
  if (UseThumbnail()) {
    m_sourceImages = images;  // takes effect when thumbnails are rebuilt or switched off
    return;
  }
  m_largeImages = images;
  UpdateGrid();
  viewport()->update();
}

void TQelListView::SetHideSelection(bool hide) {
  m_hideSelection = hide;
  viewport()->update();
}

bool TQelListView::UseThumbnail() const { return m_useThumbnail && viewMode() == QListView::IconMode; }

void TQelListView::SetUseThumbnail(bool use) {
  if (use == m_useThumbnail) return;
  // Switching on forces icon mode, because UseThumbnail requires it; switching off leaves the view
  // mode as it is.
  if (use) setViewMode(QListView::IconMode);
  m_useThumbnail = use;
  // The swap comes before the rebuild, so the current list is saved as the source before
  // m_largeImages becomes the thumbnail list the rebuild reads from.
  SwapImageLists();
  if (UseThumbnail()) RebuildThumbnails();
  UpdateGrid();
  viewport()->update();
}

void TQelListView::SetThumbnailWidth(int width) { SetThumbnailSize(width, m_thumbnailHeight); }

void TQelListView::SetThumbnailHeight(int height) { SetThumbnailSize(m_thumbnailWidth, height); }

void TQelListView::SetThumbnailSize(int width, int height) {
  if (width == m_thumbnailWidth && height == m_thumbnailHeight) return;
  m_thumbnailWidth = width;
  m_thumbnailHeight = height;
  // This tests m_useThumbnail rather than UseThumbnail, so the thumbnails are rebuilt even while
  // the view is outside icon mode.
  if (m_useThumbnail) RebuildThumbnails();
  UpdateGrid();
  viewport()->update();
}

void TQelListView::SwapImageLists() {
  // While m_largeImages is the thumbnail list, the stored source is kept, so the view's own list
  // is never recorded as its source.
  if (m_largeImages != m_thumbnailImages) m_sourceImages = m_largeImages;
  m_largeImages = UseThumbnail() ? QPointer<TImageList>(m_thumbnailImages) : m_sourceImages;
}

void TQelListView::RebuildThumbnails() {
  const QSize size(m_thumbnailWidth, m_thumbnailHeight);
  // SetSize also clears the list, so each rebuild starts empty and thumbnail i comes from source
  // image i.
  m_thumbnailImages->SetSize(size);
  if (m_sourceImages.isNull()) return;
  for (int i = 0; i < m_sourceImages->Count(); ++i) m_thumbnailImages->Add(MakeThumbnail(m_sourceImages->Image(i), size));
}

void TQelListView::UpdateGrid() {
  if (UseThumbnail()) {
    // Each cell is the thumbnail plus 10 pixels each way plus a label row; 120x120 thumbnails give
    // 130x150 cells.
    setGridSize(QSize(m_thumbnailWidth + 10, m_thumbnailHeight + 10 + kLabelHeight));
  } else {
    // An empty size switches the fixed grid off.
    setGridSize(QSize());
    if (!m_largeImages.isNull()) setIconSize(m_largeImages->Size());
  }
}

QPixmap TQelListView::MakeThumbnail(const QPixmap& source, QSize size) {
  QPixmap thumbnail(size);
  thumbnail.fill(Qt::white);
  if (source.isNull()) return thumbnail;
  // Offsets truncate toward zero; a negative offset places a smaller picture inside the thumbnail.
  const int dx = (source.width() - size.width()) / 2;
  const int dy = (source.height() - size.height()) / 2;
  QPainter painter(&thumbnail);
  // A thumbnail-sized window at (dx, dy) is copied 1:1. A 200x100 source into 120x120 gives dx 40
  // and dy -10, taking the middle 120 columns and leaving white above and below.
  painter.drawPixmap(QRect(QPoint(0, 0), size), source, QRect(dx, dy, size.width(), size.height()));
  painter.end();
  thumbnail.setMask(thumbnail.createMaskFromColor(Qt::white));  // white is the thumbnail's transparent colour
  return thumbnail;
}

void TQelListView::DrawThumbnailItem(QPainter& canvas, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  const bool focused = hasFocus();
  const QPalette& colours = option.palette;
  QRect box = option.rect.adjusted(0, 0, 0, -kLabelHeight);  // the icon rectangle
  // The label is the kLabelHeight strip below the icon box, across the full cell width.
  const QRect label(option.rect.left(), box.bottom() + 1, option.rect.width(), kLabelHeight);
  canvas.save();
  // The highlight frame shows when focused; without focus it shows only if HideSelection is off.
  if (selected && (focused || !m_hideSelection)) {
    canvas.setPen(QPen(colours.color(QPalette::Highlight), 3));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(box.adjusted(1, 1, -1, 0));
  }
  // The picture box is inset 5 pixels, with grey top and left lines and, on the bottom and right,
  // a light inner line and a palette-shadow outer line.
  const QRect r5 = box.adjusted(5, 5, -5, -5);
  canvas.fillRect(r5, Qt::white);
  canvas.setPen(QPen(QColor(132, 134, 132), 1));
  canvas.drawLine(r5.topLeft(), r5.bottomLeft());
  canvas.drawLine(r5.topLeft(), r5.topRight());
  canvas.setPen(QColor(198, 199, 198));
  canvas.drawLine(r5.left(), r5.bottom() - 1, r5.right(), r5.bottom() - 1);
  canvas.drawLine(r5.right() - 1, r5.top(), r5.right() - 1, r5.bottom());
  canvas.setPen(colours.color(QPalette::Shadow).lighter(150));  // the button-shadow colour
  canvas.drawLine(r5.left(), r5.bottom(), r5.right(), r5.bottom());
  canvas.setPen(colours.color(QPalette::Shadow));  // the dark 3D-shadow colour
  canvas.drawLine(r5.right(), r5.top(), r5.right(), r5.bottom());
  if (!m_largeImages.isNull()) {
    const QPixmap image = m_largeImages->Image(ImageIndexOf(index));
    if (!image.isNull()) {
      // The picture is centred in the whole icon box at its own size, without scaling.
      canvas.drawPixmap(box.left() + (box.width() - image.width()) / 2, box.top() + (box.height() - image.height()) / 2,
                        image);
    }
  }
  QColor text = colours.color(QPalette::Text);
  QBrush back = colours.brush(QPalette::Base);
  // Selected and focused uses the highlight colours. Selected without focus uses the button
  // background, unless HideSelection is set, and keeps the normal text colour.
  if (selected) {
    if (focused) {
      back = colours.brush(QPalette::Highlight);
      text = colours.color(QPalette::HighlightedText);
    } else if (!m_hideSelection) {
      back = colours.brush(QPalette::Button);
    }
  }
  canvas.fillRect(label, back);
  canvas.setPen(text);
  canvas.drawText(label, Qt::AlignTop | Qt::AlignLeft | Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
  // The style's focus frame goes around the label only, not the picture.
  if ((option.state & QStyle::State_HasFocus) != 0) {
    QStyleOptionFocusRect frame;
    frame.rect = label;
    frame.palette = colours;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &canvas, this);
  }
  canvas.restore();
}

TQelItemDelegate::TQelItemDelegate(TQelListView* view) : QStyledItemDelegate(view), m_view(view) {}

void TQelItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (m_view->UseThumbnail()) {
    m_view->DrawThumbnailItem(*painter, option, index);
    return;
  }
  QStyledItemDelegate::paint(painter, option, index);
}

QSize TQelItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // This matches the grid cell that UpdateGrid sets for thumbnails.
  if (m_view->UseThumbnail()) return {m_view->ThumbnailWidth() + 10, m_view->ThumbnailHeight() + 10 + kLabelHeight};
  return QStyledItemDelegate::sizeHint(option, index);
}

void TQelItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  // Outside thumbnail mode, this gives the standard painting the large-image picture as the icon,
  // at the list's size. A missing list or picture leaves the model's own decoration.
  TImageList* images = m_view->LargeImages();
  if (images == nullptr) return;
  const QPixmap image = images->Image(ImageIndexOf(index));
  if (image.isNull()) return;
  option->icon = QIcon(image);
  option->features |= QStyleOptionViewItem::HasDecoration;
  option->decorationSize = images->Size();
}
