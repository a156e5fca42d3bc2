// The painting and input logic of the program's push-buttons: hover and pressed states, a caption drawn with a
// font per state, a keyed or opaque picture, an optional border and focus frame, the default and cancel keys, the
// caption's mnemonic, and a signal every 100 ms while the left mouse button is held on the button.
#pragma once

#include <QPixmap>
#include <QWidget>

#include <memory>

#include "gui/controls/vyr_controls.h"

class QTimer;

class TVyrCustomButton : public QWidget {
  Q_OBJECT
 public:
  explicit TVyrCustomButton(QWidget* parent = nullptr);
  ~TVyrCustomButton() override;

  QString Caption() const { return m_caption; }
  void SetCaption(const QString& caption);
  bool Transparent() const { return m_transparent; }
  void SetTransparent(bool value);
  QColor TransparentColor() const { return m_transparentColor; }
  void SetTransparentColor(const QColor& value);
  bool EnableTransparentColor() const { return m_enableTransparentColor; }
  void SetEnableTransparentColor(bool value);
  int FocusedRectMargin() const { return m_focusedRectMargin; }
  void SetFocusedRectMargin(int value);
  TVyrTextAlign TextAlign() const { return m_textAlign; }
  void SetTextAlign(TVyrTextAlign value);
  int TextX() const { return m_textX; }
  void SetTextX(int value);
  int TextY() const { return m_textY; }
  void SetTextY(int value);
  bool MultiLines() const { return m_multiLines; }
  void SetMultiLines(bool value);
  // The caption colour of the normal state (the control's font is QWidget::font()).
  QColor FontColor() const { return m_fontColor; }
  void SetFontColor(const QColor& value);
  const TVyrFont& FontMouseHover() const { return m_fontMouseHover; }
  void SetFontMouseHover(const TVyrFont& value);
  const TVyrFont& FontMouseDown() const { return m_fontMouseDown; }
  void SetFontMouseDown(const TVyrFont& value);
  const TVyrFont& FontDisabled() const { return m_fontDisabled; }
  void SetFontDisabled(const TVyrFont& value);
  int ModalResult() const { return m_modalResult; }
  void SetModalResult(int value);
  bool Default() const { return m_default; }
  void SetDefault(bool value);
  bool Cancel() const { return m_cancel; }
  void SetCancel(bool value);
  bool DrawFocused() const { return m_drawFocused; }
  void SetDrawFocused(bool value);
  bool DrawBorder() const { return m_drawBorder; }
  void SetDrawBorder(bool value);

  bool Pressed() const { return m_pressed; }
  bool Hover() const { return m_hover; }
  bool ActiveDefault() const { return m_activeDefault; }

  // What a click does: the repeat stops, the pressed state ends, a dialog owning the button ends with
  // ModalResult when that is not 0, and clicked() is raised.
  void Click();

  QSize sizeHint() const override;
  // The room the caption takes in the widest of the state fonts (the pressed state draws it a pixel further),
  // on one line, or word-wrapped into the button's width with MultiLines.
  QSize CaptionSize() const;

 Q_SIGNALS:
  void clicked();
  void MouseEnter();
  void MouseExit();
  void MouseContinuouslyDown();

 protected:
  virtual void DrawPicture(QPainter& canvas, const QPixmap& picture);
  virtual void DrawCaption(QPainter& canvas, const QString& caption);
  virtual void DrawFocusRect(QPainter& canvas);
  virtual void PaintBorder(QPainter& canvas);
  // The picture of the current state; false when there is none.
  virtual bool GetStatePicture(QPixmap& picture);

  // Stores a property's new value and repaints, when the value changes.
  template <typename T>
  void Store(T& field, const T& value) {
    if (field == value) return;
    field = value;
    update();
  }

  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  bool CanTakeFocus() const;
  void StopRepeat();
  void WatchWindow();
  void OnFocusChanged(QWidget* now);

  QString m_caption;
  bool m_transparent = false;
  QColor m_transparentColor{255, 0, 255};
  bool m_enableTransparentColor = false;
  int m_focusedRectMargin = 2;
  TVyrTextAlign m_textAlign = taCenter;
  int m_textX = 0;
  int m_textY = 0;
  bool m_multiLines = false;
  QColor m_fontColor;
  TVyrFont m_fontMouseHover;
  TVyrFont m_fontMouseDown;
  TVyrFont m_fontDisabled;
  int m_modalResult = 0;
  bool m_default = false;
  bool m_cancel = false;
  bool m_drawFocused = true;
  bool m_drawBorder = false;

  bool m_pressed = false;   // FPressed
  bool m_hover = false;     // FHover
  bool m_activeDefault = false;  // FActiveDefault: Enter clicks this button
  bool m_mouseDown = false;  // the left button went down on the button and is not released yet
  std::unique_ptr<QTimer> m_repeatTimer;  // FRepeatTimer, made when the left button goes down
  int m_repeatInterval = 100;
  int m_shortcutId = 0;
  QWidget* m_watchedWindow = nullptr;
};
