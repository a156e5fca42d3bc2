/*
 * Carries the image push-button's painting and input. Mouse, Space, Enter, the caption's mnemonic
 * and the window's Enter and Escape keys all end in Click, which emits clicked and closes an
 * enclosing dialog with ModalResult. The paint event fills the background unless the button is
 * transparent, asks the subclass hooks for the state picture, then draws the border, focus frame
 * and caption in that order. m_pressed and m_hover choose the caption's font and colour.
 * m_activeDefault, recomputed on every focus move in the application, decides whether this button
 * answers Enter for its window.
 */
#include "gui/controls/vyr_custom_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTimer>

namespace {

const QColor kGrey(128, 128, 128);

// Each taMiddleX and its taX twin give the same flags. taCustom takes top-left because DrawCaption
// then moves the drawing rectangle to TextX and TextY.
int AlignmentFlags(TVyrTextAlign align) {
  switch (align) {
    case taTopLeft: return Qt::AlignTop | Qt::AlignLeft;
    case taTopCenter: return Qt::AlignTop | Qt::AlignHCenter;
    case taTopRight: return Qt::AlignTop | Qt::AlignRight;
    case taMiddleLeft:
    case taLeft: return Qt::AlignVCenter | Qt::AlignLeft;
    case taMiddleCenter:
    case taCenter: return Qt::AlignVCenter | Qt::AlignHCenter;
    case taMiddleRight:
    case taRight: return Qt::AlignVCenter | Qt::AlignRight;
    case taBottomLeft: return Qt::AlignBottom | Qt::AlignLeft;
    case taBottomCenter: return Qt::AlignBottom | Qt::AlignHCenter;
    case taBottomRight: return Qt::AlignBottom | Qt::AlignRight;
    case taCustom: return Qt::AlignTop | Qt::AlignLeft;
  }
  return Qt::AlignVCenter | Qt::AlignHCenter;
}

bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

// The three state fonts start as the widget font in the palette's button-text colour. The
// focusChanged connection makes every focus move re-decide the active default.
TVyrCustomButton::TVyrCustomButton(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover, false);
  m_fontColor = palette().color(QPalette::ButtonText);
  m_fontMouseHover = m_fontMouseDown = m_fontDisabled = TVyrFont{font(), m_fontColor};
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
}

TVyrCustomButton::~TVyrCustomButton() = default;

// The caption's mnemonic, for example Alt+O for "&Open", is grabbed as this widget's shortcut. The
// previous grab is released first, so only the current caption's letter reacts.
void TVyrCustomButton::SetCaption(const QString& caption) {
  if (m_caption == caption) return;
  m_caption = caption;
  if (m_shortcutId != 0) releaseShortcut(m_shortcutId);
  m_shortcutId = 0;
  const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
  if (!mnemonic.isEmpty()) m_shortcutId = grabShortcut(mnemonic);
  update();
}

void TVyrCustomButton::SetTransparent(bool value) { Store(m_transparent, value); }
void TVyrCustomButton::SetTransparentColor(const QColor& value) { Store(m_transparentColor, value); }
void TVyrCustomButton::SetEnableTransparentColor(bool value) { Store(m_enableTransparentColor, value); }
void TVyrCustomButton::SetFocusedRectMargin(int value) { Store(m_focusedRectMargin, value); }
void TVyrCustomButton::SetTextAlign(TVyrTextAlign value) { Store(m_textAlign, value); }
void TVyrCustomButton::SetTextX(int value) { Store(m_textX, value); }
void TVyrCustomButton::SetTextY(int value) { Store(m_textY, value); }
void TVyrCustomButton::SetMultiLines(bool value) { Store(m_multiLines, value); }
void TVyrCustomButton::SetFontColor(const QColor& value) { Store(m_fontColor, value); }
void TVyrCustomButton::SetFontMouseHover(const TVyrFont& value) { Store(m_fontMouseHover, value); }
void TVyrCustomButton::SetFontMouseDown(const TVyrFont& value) { Store(m_fontMouseDown, value); }
void TVyrCustomButton::SetFontDisabled(const TVyrFont& value) { Store(m_fontDisabled, value); }
void TVyrCustomButton::SetModalResult(int value) { Store(m_modalResult, value); }
void TVyrCustomButton::SetCancel(bool value) { Store(m_cancel, value); }
void TVyrCustomButton::SetDrawFocused(bool value) { Store(m_drawFocused, value); }
void TVyrCustomButton::SetDrawBorder(bool value) { Store(m_drawBorder, value); }

void TVyrCustomButton::SetDefault(bool value) {
  if (m_default == value) return;
  m_default = value;
  // The window's focused control decides again which button Enter clicks.
  OnFocusChanged(window()->focusWidget());
}

QSize TVyrCustomButton::sizeHint() const { return {75, 25}; }

// Measures the caption in all four state fonts and keeps the largest width and height, so it fits
// in any state. Multi-line text wraps at the button's width, while single-line text gets a width
// too large to matter. The added pixel covers the one-pixel shift of the pressed caption and of
// the disabled shadow.
QSize TVyrCustomButton::CaptionSize() const {
  QSize size;
  const int flags = Qt::TextShowMnemonic | Qt::TextExpandTabs | (m_multiLines ? Qt::TextWordWrap : Qt::TextSingleLine);
  for (const QFont& face : {font(), m_fontMouseHover.font, m_fontMouseDown.font, m_fontDisabled.font}) {
    const QRect box = QFontMetrics(face).boundingRect(QRect(0, 0, m_multiLines ? width() : 100000, 100000), flags,
                                                      m_caption);
    size = size.expandedTo(box.size());
  }
  return size + QSize(1, 1);
}

// The TabFocus bit is set by TabFocus and StrongFocus policies. A hidden, disabled or click-only
// button neither takes focus on press nor answers the window's Enter or Escape.
bool TVyrCustomButton::CanTakeFocus() const {
  return (focusPolicy() & Qt::TabFocus) != 0 && isEnabled() && isVisible();
}

void TVyrCustomButton::StopRepeat() { m_repeatTimer.reset(); }

// The press ends first, so the button shows released before clicked handlers run. A ModalResult of
// 0 closes no dialog.
void TVyrCustomButton::Click() {
  if (m_pressed) {
    StopRepeat();
    m_pressed = false;
    update();
  }
  Q_EMIT clicked();
  if (m_modalResult != 0) {
    if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->done(m_modalResult);
  }
}

// When any button, this one or another, takes focus, only that button becomes the active default.
// Focus moving to another kind of control, or to none, gives the role back to the Default button.
// For example, tabbing from an edit to another button moves Enter to that button.
void TVyrCustomButton::OnFocusChanged(QWidget* now) {
  if (now != nullptr && now->window() != window()) return;  // another window's focus
  const bool isButton = qobject_cast<QAbstractButton*>(now) != nullptr ||
                        qobject_cast<TVyrCustomButton*>(now) != nullptr;
  m_activeDefault = isButton ? now == this : m_default;
  update();
}

// Moves the key filter to the current top-level window, so the dialog keys follow a reparenting. A
// button that is itself a window watches nothing.
void TVyrCustomButton::WatchWindow() {
  QWidget* top = window();
  if (top == m_watchedWindow) return;
  if (m_watchedWindow != nullptr) m_watchedWindow->removeEventFilter(this);
  m_watchedWindow = top == this ? nullptr : top;
  if (m_watchedWindow != nullptr) m_watchedWindow->installEventFilter(this);
}

bool TVyrCustomButton::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Shortcut:
      // Only this button's own mnemonic clicks it, and only while it is enabled.
      if (static_cast<QShortcutEvent*>(event)->shortcutId() == m_shortcutId && isEnabled()) {
        Click();
        return true;
      }
      break;
    case QEvent::ParentChange:
    case QEvent::Show:
      WatchWindow();
      // On show inside a watched window, a button that is not already the active default takes its
      // Default setting.
      if (event->type() == QEvent::Show && m_watchedWindow != nullptr && !m_activeDefault) m_activeDefault = m_default;
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

bool TVyrCustomButton::eventFilter(QObject* watched, QEvent* event) {
  // The window's dialog keys: Enter for the active default button, Escape for the cancel button.
  if (watched == m_watchedWindow && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Keypad Enter carries KeypadModifier, which is masked off so it counts as unshifted; with
    // Shift, Ctrl or Alt the key passes on. The key is consumed after a click.
    const bool noShift = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool wanted = (IsEnterKey(key->key()) && m_activeDefault) || (key->key() == Qt::Key_Escape && m_cancel);
    if (noShift && wanted && CanTakeFocus()) {
      Click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TVyrCustomButton::enterEvent(QEnterEvent* event) {
  m_hover = true;
  update();
  Q_EMIT MouseEnter();
  QWidget::enterEvent(event);
}

// Leaving drops a press, so a later release outside does not click, and the repeat timer stops.
void TVyrCustomButton::leaveEvent(QEvent* event) {
  m_hover = false;
  m_pressed = false;
  StopRepeat();
  update();
  Q_EMIT MouseExit();
  QWidget::leaveEvent(event);
}

void TVyrCustomButton::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Without mouse tracking, moves arrive only with a button held. Dragging outside clears hover
  // and press so the button shows released.
  if (at.x() < 0 || at.x() > width() || at.y() < 0 || at.y() > height()) {
    m_hover = false;
    m_pressed = false;
    update();
  }
  QWidget::mouseMoveEvent(event);
}

void TVyrCustomButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  // m_pressed drives painting and can be cleared by leaving. m_mouseDown records that the left
  // press began here, so only such a release is handled.
  m_pressed = true;
  m_mouseDown = true;
  // Created only when none runs, the timer emits MouseContinuouslyDown every m_repeatInterval
  // milliseconds, with a negative value taken as 0. It runs until StopRepeat destroys it at a
  // click, a release outside or a leave.
  if (!m_repeatTimer) {
    m_repeatTimer = std::make_unique<QTimer>();
    m_repeatTimer->setTimerType(Qt::PreciseTimer);
    m_repeatTimer->setInterval(std::max(m_repeatInterval, 0));
    connect(m_repeatTimer.get(), &QTimer::timeout, this, &TVyrCustomButton::MouseContinuouslyDown);
    m_repeatTimer->start();
  }
  if (CanTakeFocus()) setFocus(Qt::MouseFocusReason);
  update();
  event->accept();
}

void TVyrCustomButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_mouseDown) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  m_mouseDown = false;
  // A release inside clicks, and Click also stops the repeat; a release outside only shows the
  // button released.
  if (rect().contains(event->position().toPoint())) {
    Click();
  } else {
    StopRepeat();
    m_pressed = false;
    update();
  }
  event->accept();
}

// A second quick click is a click, not a double-click.
void TVyrCustomButton::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

// Space or Enter on the focused button only shows it pressed, and the click comes on release.
// Auto-repeated presses change nothing but are still consumed.
void TVyrCustomButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Space || IsEnterKey(event->key())) && hasFocus() && isEnabled()) {
    if (!event->isAutoRepeat()) {
      m_pressed = true;
      update();
    }
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TVyrCustomButton::keyReleaseEvent(QKeyEvent* event) {
  // Clicks only while the button still shows pressed, so a key released after the press was
  // dropped does nothing.
  if ((event->key() == Qt::Key_Space || IsEnterKey(event->key())) && !event->isAutoRepeat() && hasFocus() &&
      m_pressed && isEnabled()) {
    m_pressed = false;
    update();
    Click();
    event->accept();
    return;
  }
  QWidget::keyReleaseEvent(event);
}

void TVyrCustomButton::focusInEvent(QFocusEvent* event) {
  update();
  QWidget::focusInEvent(event);
}

void TVyrCustomButton::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

void TVyrCustomButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(event);
}

void TVyrCustomButton::paintEvent(QPaintEvent*) {
  // Qt paints into a back buffer and shows it in one step; a transparent button leaves the parent's background
  // (which Qt has already drawn beneath it) as it is.
  QPainter canvas(this);
  if (!m_transparent) canvas.fillRect(rect(), palette().color(QPalette::Button));
  // The base GetStatePicture returns false, so a plain TVyrCustomButton draws no picture.
  QPixmap picture;
  if (GetStatePicture(picture) && !picture.isNull()) {
    // Pixels exactly of the transparent colour are masked out of the picture before it is drawn.
    if (m_enableTransparentColor) picture.setMask(picture.createMaskFromColor(m_transparentColor));
    DrawPicture(canvas, picture);
  }
  // The drawing order sets the layers: border over the picture, focus frame over the border,
  // caption on top. A caption of only white space is not drawn.
  if (m_drawBorder) PaintBorder(canvas);
  if (m_drawFocused && hasFocus() && (focusPolicy() & Qt::TabFocus) != 0) DrawFocusRect(canvas);
  if (!m_caption.trimmed().isEmpty()) DrawCaption(canvas, m_caption);
}

void TVyrCustomButton::DrawPicture(QPainter& canvas, const QPixmap& picture) {
  canvas.drawPixmap(0, 0, picture);
}

void TVyrCustomButton::DrawCaption(QPainter& canvas, const QString& caption) {
  int flags = AlignmentFlags(m_textAlign) | Qt::TextExpandTabs | Qt::TextShowMnemonic;
  if (m_multiLines) {
    // Word-wrapped text starts at the top: vertical centring applies to single lines only.
    flags = (flags & ~(Qt::AlignVCenter | Qt::AlignBottom)) | Qt::AlignTop | Qt::TextWordWrap;
  } else {
    flags |= Qt::TextSingleLine;
  }
  QRect area = rect();
  // A custom caption gets a rectangle from (TextX, TextY) to the bottom-right corner; for example,
  // TextX 10 on a 75-wide button gives a 65-wide area.
  if (m_textAlign == taCustom) area = QRect(m_textX, m_textY, width() - m_textX, height() - m_textY);
  canvas.save();
  // Disabled text is drawn twice: first in the disabled font's colour, then in grey one pixel down
  // and right.
  if (!isEnabled()) {
    canvas.setFont(m_fontDisabled.font);
    canvas.setPen(m_fontDisabled.color);
    canvas.drawText(area, flags, caption);
    canvas.setPen(kGrey);
    canvas.drawText(area.translated(1, 1), flags, caption);
  } else if (m_pressed) {
    canvas.setFont(m_fontMouseDown.font);
    canvas.setPen(m_fontMouseDown.color);
    // Pressed text moves one pixel down and right, except at a custom position.
    canvas.drawText(m_textAlign == taCustom ? area : area.translated(1, 1), flags, caption);
  } else if (m_hover) {
    canvas.setFont(m_fontMouseHover.font);
    canvas.setPen(m_fontMouseHover.color);
    canvas.drawText(area, flags, caption);
  } else {
    canvas.setFont(font());
    canvas.setPen(m_fontColor);
    canvas.drawText(area, flags, caption);
  }
  canvas.restore();
}

// The frame is inset by FocusedRectMargin on each side; margin 3 on a 75x25 button gives a 69x19
// frame at (3, 3).
void TVyrCustomButton::DrawFocusRect(QPainter& canvas) {
  QStyleOptionFocusRect option;
  option.initFrom(this);
  const int m = m_focusedRectMargin;
  option.rect = rect().adjusted(m, m, -m, -m);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &canvas, this);
}

void TVyrCustomButton::PaintBorder(QPainter& canvas) {
  canvas.save();
  canvas.setPen(isEnabled() ? QColor(Qt::black) : kGrey);
  canvas.setBrush(Qt::NoBrush);
  // The rectangle is shrunk by one pixel so the one-pixel outline stays inside the widget on the
  // right and bottom.
  canvas.drawRect(rect().adjusted(0, 0, -1, -1));
  canvas.restore();
}

// The base hook supplies no picture, so subclasses provide one.
bool TVyrCustomButton::GetStatePicture(QPixmap&) { return false; }
