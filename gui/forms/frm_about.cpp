#include "gui/forms/frm_about.h"

#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "gui/controls/vyr_button.h"
#include "gui/core/guarded.h"
#include "gui/core/multi_langs.h"
#include "gui/core/product.h"
#include "gui/core/shell_opener.h"

namespace {

// The picture at the left of the box: the product's colours with its initial.
QPixmap AboutPicture() {
  // The picture is 125 by 278, the same size as the label at (12, 12) that shows it, so it fills
  // that label exactly.
  QPixmap picture(125, 278);
  QPainter painter(&picture);
  // The gradient runs vertically from the top edge (y 0) to the bottom (y 278) and gets darker
  // toward the bottom.
  QLinearGradient fill(0, 0, 0, 278);
  fill.setColorAt(0, QColor(83, 83, 83));
  fill.setColorAt(1, QColor(52, 52, 51));
  painter.fillRect(picture.rect(), fill);
  QFont big(QStringLiteral("DejaVu Sans"));
  big.setPixelSize(72);
  big.setBold(true);
  painter.setFont(big);
  painter.setPen(QColor(240, 202, 166));
  painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("O"));
  return picture;
}

QLabel* MakeLabel(QWidget* parent, const char* name, QRect place) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(place);
  return label;
}

QFrame* MakeBevel(QWidget* parent, const char* name, QRect place) {
  auto* bevel = new QFrame(parent);
  bevel->setObjectName(QString::fromLatin1(name));
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  bevel->setGeometry(place);
  return bevel;
}

}  // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutForm"));
  setFixedSize(495, 317);
  // The dialog paints its own background, using the Window colour from the palette set next.
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(204, 204, 204));
  colours.setColor(QPalette::WindowText, Qt::black);
  setPalette(colours);

  m_imgAbout = MakeLabel(this, "ImgAbout", QRect(12, 12, 125, 278));
  m_imgAbout->setPixmap(AboutPicture());
  m_lblProductTitle = MakeLabel(this, "lblProductTitle", QRect(152, 16, 330, 24));
  QFont title = m_lblProductTitle->font();
  title.setBold(true);
  title.setPointSize(title.pointSize() + 3);
  m_lblProductTitle->setFont(title);
  m_lblCopyright = MakeLabel(this, "lblCopyright", QRect(152, 46, 330, 18));
  m_lblHomePage = MakeLabel(this, "lblHomePage", QRect(152, 70, 330, 18));
  m_lblEmail = MakeLabel(this, "lblEmail", QRect(152, 92, 330, 18));
  // Both links get the same look, a pointing-hand cursor and blue text. They send their mouse
  // events to this dialog's eventFilter, which is where their clicks are handled.
  for (QLabel* link : {m_lblHomePage, m_lblEmail}) {
    link->setCursor(Qt::PointingHandCursor);
    QPalette blue = link->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 192));
    link->setPalette(blue);
    link->installEventFilter(this);
  }
  MakeBevel(this, "Bevel1", QRect(152, 118, 330, 2));
  m_lblWarning = MakeLabel(this, "lblWarning", QRect(152, 128, 330, 120));
  m_lblWarning->setWordWrap(true);
  m_lblWarning->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  MakeBevel(this, "Bevel2", QRect(152, 254, 330, 2));
  m_btnOK = new TVyrButton(this);
  m_btnOK->setObjectName(QStringLiteral("btnOK"));
  m_btnOK->setGeometry(402, 270, 80, 26);
  m_btnOK->SetDrawBorder(true);
  m_btnOK->SetDefault(true);
  m_btnOK->SetCancel(true);
  m_btnOK->SetModalResult(QDialog::Accepted);
  ApplyTexts();
}

void TAboutForm::ApplyTexts() {
  setWindowTitle(Lang(lang::IDS_ABOUTFORM_Title));
  m_lblWarning->setText(Lang(lang::IDS_ABOUTFORM_LABEL_Warning));
  m_btnOK->SetCaption(Lang(lang::IDS_ABOUTFORM_BUTTON_Ok));
  m_lblCopyright->setText(FormatText(Lang(lang::IDS_ABOUTFORM_LABEL_CopyRight), {product::kMaker}));
  m_lblProductTitle->setText(QStringLiteral("%1 %2").arg(product::kTitle, product::kVersion));
  m_lblHomePage->setText(product::kHomePage);
  m_lblEmail->setText(product::kSupportEmail);
}

void TAboutForm::showEvent(QShowEvent* event) {
  ApplyTexts();
  QDialog::showEvent(event);
}

void TAboutForm::lblHomePageClick() { OpenUrl(QUrl(product::kHomePage)); }

void TAboutForm::lblEmailClick() { OpenUrl(QUrl(QStringLiteral("mailto:") + product::kSupportEmail)); }

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
  // Only a left-button release counts as a click. Presses and other buttons go on to the base
  // filter.
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == m_lblHomePage) return Guarded(this, [this] { lblHomePageClick(); });
    if (watched == m_lblEmail) return Guarded(this, [this] { lblEmailClick(); });
  }
  return QDialog::eventFilter(watched, event);
}
