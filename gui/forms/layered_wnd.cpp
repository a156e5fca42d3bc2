/*
 * Keeps three images: the picture as loaded, a background buffer with that picture stretched to
 * the window size, and a memory buffer that is shown. Repaint and resize run Render, which copies
 * the background into memory and lets a subclass's PaintContent draw on top. paintEvent then
 * writes memory to the window unchanged, alpha included. Setting a picture by file or resource
 * redraws the background buffer, and a resize rebuilds both buffers from the kept picture.
 */
#include "gui/forms/layered_wnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

QImage LoadGdiImageFromResource(const QString& name, const QString& type) {
  if (name.isEmpty() || type.isEmpty()) return {};
  QImage image(QStringLiteral(":/%1/%2").arg(type, name));
  return image;
}

TfrmLayered::TfrmLayered(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::Window) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  CreateBuffers();
}

bool TfrmLayered::CreateBuffers() {
  // A zero size would give a null image, so each buffer is at least 1 by 1.
  QImage memory(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  QImage background(memory.size(), QImage::Format_ARGB32_Premultiplied);
  if (memory.isNull() || background.isNull()) {
    m_memory = QImage();
    m_background = QImage();
    return false;
  }
  memory.fill(Qt::transparent);
  background.fill(Qt::transparent);
  m_memory = std::move(memory);
  m_background = std::move(background);
  // A picture set while no buffers existed is drawn here.
  if (!m_picture.isNull()) {
    QPainter painter(&m_background);
    painter.drawImage(m_background.rect(), m_picture);
  }
  return true;
}

void TfrmLayered::RestoreBackground() {
  if (m_memory.isNull() || m_background.isNull()) return;
  m_memory = m_background.copy();
}

void TfrmLayered::UsePicture(const QImage& picture) {
  m_picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // With no buffer yet, the picture is only kept for CreateBuffers to draw later.
  if (m_background.isNull()) return;
  m_background.fill(Qt::transparent);
  QPainter painter(&m_background);
  painter.drawImage(m_background.rect(), m_picture);
}

void TfrmLayered::SetBackgroundImage(const QString& fileName) {
  m_backgroundImage = fileName;
  QImage picture(fileName);
  if (!picture.isNull()) UsePicture(picture);
  Repaint();
}

void TfrmLayered::SetBackgroundResourcesName(const QString& name) {
  m_resourcesName = name;
  if (name.isEmpty() || m_resourcesType.isEmpty()) return;
  QImage picture = LoadGdiImageFromResource(name, m_resourcesType);
  if (!picture.isNull()) UsePicture(picture);
  Repaint();
}

void TfrmLayered::SetResourcesTypeName(const QString& type) {
  m_resourcesType = type;
  // Reloads with the stored name, so type and name may be set in either order; nothing loads until
  // both are non-empty.
  SetBackgroundResourcesName(m_resourcesName);
}

void TfrmLayered::SetKeyColor(const QColor& color) {
  m_keyColor = color;
  Repaint();
}

void TfrmLayered::SetBlendAlpha(int alpha) { m_blendAlpha = std::clamp(alpha, 0, 255); }

void TfrmLayered::SetTextQuality(TTextQuality quality) {
  m_textQuality = quality;
  Repaint();
}

QFont::StyleStrategy TfrmLayered::TextStrategy() const {
  switch (m_textQuality) {
    case TextQuality_SingleBitPerPixelGridFit:
    case TextQuality_SingleBitPerPixel: return QFont::NoAntialias;
    case TextQuality_SystemDefault: return QFont::PreferDefault;
    default: return QFont::PreferAntialias;
  }
}

void TfrmLayered::Render() {
  if (m_memory.isNull()) return;
  RestoreBackground();  // without a picture the background is the cleared, fully transparent buffer
  QPainter canvas(&m_memory);
  PaintContent(canvas);
}

void TfrmLayered::PaintContent(QPainter&) {}

void TfrmLayered::Repaint() {
  Render();
  // The constant alpha is applied only here, which is why SetBlendAlpha alone changes nothing
  // shown.
  setWindowOpacity(m_blendAlpha / 255.0);
  repaint();
}

void TfrmLayered::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Source mode writes the buffer's alpha to the window instead of blending it over what was
  // there.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(0, 0, m_memory);
}

void TfrmLayered::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  CreateBuffers();
  Render();
}

void TfrmLayered::mousePressEvent(QMouseEvent* event) {
  // A left press anywhere hands the move to the window system.
  if (event->button() == Qt::LeftButton && windowHandle() != nullptr) windowHandle()->startSystemMove();
  QWidget::mousePressEvent(event);
}
