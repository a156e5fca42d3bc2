// A picture shown whole: scaled down, keeping its aspect, to fit the box (never enlarged) and centred in it.
#pragma once

#include <QImage>
#include <QWidget>

class TPictureBox : public QWidget {
  Q_OBJECT
 public:
  explicit TPictureBox(QWidget* parent = nullptr);

  const QImage& Picture() const { return m_picture; }
  void SetPicture(const QImage& picture);
  void Clear() { SetPicture({}); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_picture;
};
