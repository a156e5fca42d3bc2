// A list of same-size pictures that list views draw their items' icons from, by image index.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QVector>

class TImageList : public QObject {
  Q_OBJECT
 public:
  explicit TImageList(QSize size, QObject* parent = nullptr);

  QSize Size() const { return m_size; }
  void SetSize(QSize size);  // clears the list, as a change of size does
  int Count() const { return static_cast<int>(m_images.size()); }
  // The picture at `index`; a null picture when there is none.
  QPixmap Image(int index) const;
  int Add(const QPixmap& image);  // its index
  void Clear();

 Q_SIGNALS:
  void Changed();

 private:
  QSize m_size;
  QVector<QPixmap> m_images;
};
