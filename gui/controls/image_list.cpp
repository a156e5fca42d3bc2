/*
 * Keeps pictures in insertion order, each index being its position. Every Add and Clear emits
 * Changed, including the clear inside SetSize; added pictures are not scaled to Size.
 */
#include "gui/controls/image_list.h"

TImageList::TImageList(QSize size, QObject* parent) : QObject(parent), m_size(size) {}

void TImageList::SetSize(QSize size) {
  m_size = size;
  Clear();
}

QPixmap TImageList::Image(int index) const {
  if (index < 0 || index >= Count()) return {};
  return m_images[index];
}

int TImageList::Add(const QPixmap& image) {
  m_images.push_back(image);
  Q_EMIT Changed();
  return Count() - 1;
}

void TImageList::Clear() {
  m_images.clear();
  Q_EMIT Changed();
}
