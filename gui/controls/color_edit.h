// A colour box: a swatch of the current colour that opens the colour dialog when clicked. Only a colour the user
// picks raises UserChanged; SetColor from the program changes the swatch silently.
#pragma once

#include <QColor>
#include <QToolButton>

class TColorEdit : public QToolButton {
  Q_OBJECT
 public:
  explicit TColorEdit(QWidget* parent = nullptr);

  QColor Color() const { return m_color; }
  void SetColor(const QColor& color);
  // What a choice in the dialog does: the colour is taken and UserChanged raised.
  void PickColor(const QColor& color);

 Q_SIGNALS:
  void UserChanged(const QColor& color);

 private:
  void OpenDialog();
  void Repaint();

  QColor m_color{Qt::white};
};
