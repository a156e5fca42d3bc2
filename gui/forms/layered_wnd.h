// A borderless window whose whole surface is a 32-bit picture with per-pixel alpha: a background picture
// stretched over the window, shown with a constant alpha on top of the pixels' own. Dragging anywhere moves it.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

enum TTextQuality : int {
  TextQuality_SystemDefault,
  TextQuality_SingleBitPerPixelGridFit,
  TextQuality_SingleBitPerPixel,
  TextQuality_AntiAliasGridFit,
  TextQuality_AntiAlias,
  TextQuality_ClearTypeGridFit
};

// The picture of a resource of the program (Qt's resource system: ":/type/name"); a null image when there is none.
QImage LoadGdiImageFromResource(const QString& name, const QString& type);

class TfrmLayered : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmLayered(QWidget* parent = nullptr);

  QString BackgroundImage() const { return m_backgroundImage; }
  void SetBackgroundImage(const QString& fileName);
  QString BackgroundResourcesName() const { return m_resourcesName; }
  void SetBackgroundResourcesName(const QString& name);
  QString ResourcesTypeName() const { return m_resourcesType; }
  void SetResourcesTypeName(const QString& type);
  // The colour key of the window; with per-pixel alpha the pixels' own alpha decides, so it changes nothing shown.
  QColor KeyColor() const { return m_keyColor; }
  void SetKeyColor(const QColor& color);
  // The constant alpha of the whole window, applied at the next repaint.
  int BlendAlpha() const { return m_blendAlpha; }
  void SetBlendAlpha(int alpha);
  TTextQuality TextQuality() const { return m_textQuality; }
  void SetTextQuality(TTextQuality quality);

  // The window's pixels as they are pushed to the screen.
  const QImage& Surface() const { return m_memory; }

  // Makes the two buffers of the window's size; false, keeping none, when they cannot be made.
  virtual bool CreateBuffers();
  // Copies the background buffer onto the memory buffer.
  virtual void RestoreBackground();
  // Paints at once.
  void Repaint();

 protected:
  // Draws what the window shows over the background (nothing here).
  virtual void PaintContent(QPainter& canvas);
  QFont::StyleStrategy TextStrategy() const;

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void UsePicture(const QImage& picture);
  void Render();

  QString m_backgroundImage;
  QString m_resourcesName;
  QString m_resourcesType;
  QColor m_keyColor{255, 0, 255};
  int m_blendAlpha = 255;
  TTextQuality m_textQuality = TextQuality_AntiAlias;
  QImage m_picture;     // the current background picture
  QImage m_background;  // the picture stretched over the window
  QImage m_memory;      // what is shown
};
