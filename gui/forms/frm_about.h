// The about box: product title and version, copyright, home page and support address (both open with the
// desktop's programs), the legal notice and OK.
#pragma once

#include <QDialog>

class QLabel;
class TVyrButton;

class TAboutForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutForm(QWidget* parent = nullptr);

  // Puts the texts of the language table into the controls (also done on every show).
  void ApplyTexts();

  void lblHomePageClick();
  void lblEmailClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* m_imgAbout;
  QLabel* m_lblProductTitle;
  QLabel* m_lblCopyright;
  QLabel* m_lblHomePage;
  QLabel* m_lblEmail;
  QLabel* m_lblWarning;
  TVyrButton* m_btnOK;
};
