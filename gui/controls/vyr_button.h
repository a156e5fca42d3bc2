// The program's image push-button: a picture for each state (normal, mouse over, pressed, disabled) placed by
// one of thirteen alignments or stretched, over the painting and input logic of TVyrCustomButton.
#pragma once

#include "gui/controls/vyr_custom_button.h"

class TVyrButton : public TVyrCustomButton {
  Q_OBJECT
 public:
  explicit TVyrButton(QWidget* parent = nullptr);

  const QPixmap& PicNormal() const { return m_picNormal; }
  void SetPicNormal(const QPixmap& picture);
  const QPixmap& PicMouseHover() const { return m_picMouseHover; }
  void SetPicMouseHover(const QPixmap& picture);
  const QPixmap& PicMouseDown() const { return m_picMouseDown; }
  void SetPicMouseDown(const QPixmap& picture);
  const QPixmap& PicDisabled() const { return m_picDisabled; }
  void SetPicDisabled(const QPixmap& picture);
  TVyrPicAlign PictureAlign() const { return m_pictureAlign; }
  void SetPictureAlign(TVyrPicAlign value);
  int PictureX() const { return m_pictureX; }
  void SetPictureX(int value);
  int PictureY() const { return m_pictureY; }
  void SetPictureY(int value);
  bool Stretch() const { return m_stretch; }
  void SetStretch(bool value);

  // Where a picture of `picture` size goes in a button of `button` size.
  static QPoint PicturePosition(TVyrPicAlign align, QSize button, QSize picture, QPoint custom);

 protected:
  void DrawPicture(QPainter& canvas, const QPixmap& picture) override;
  void DrawCaption(QPainter& canvas, const QString& caption) override;
  void DrawFocusRect(QPainter& canvas) override;
  // Disabled: PicDisabled; pressed: PicMouseDown; hovered: PicMouseHover; PicNormal when that is empty or in the
  // normal state; no picture when PicNormal is empty too.
  bool GetStatePicture(QPixmap& picture) override;

 private:
  void SetPicture(QPixmap& field, const QPixmap& picture);

  QPixmap m_picNormal;
  QPixmap m_picMouseHover;
  QPixmap m_picMouseDown;
  QPixmap m_picDisabled;
  TVyrPicAlign m_pictureAlign = paTopLeft;
  int m_pictureX = 0;
  int m_pictureY = 0;
  bool m_stretch = false;
};
