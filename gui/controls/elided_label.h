// A one-line label for texts that may run longer than the room it has, such as a movie's full path: a text that
// does not fit is shown with an ellipsis in its middle (the start and the file name stay), and whole as a tooltip.
#pragma once

#include <QLabel>

class TElidedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TElidedLabel(const QString& text, QWidget* parent = nullptr);

  // The text as the label shows it in its present width.
  QString ShownText() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};
