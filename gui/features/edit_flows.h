// Image and text editing: the edit step, the image edit step on the image panel of the resource page
// (pnlEditImages) and the text page (page 2).
//
// The image edit step shows the picture to replace (the thumbnail of the image chosen in the thumbnail list or the
// tree) and the picture chosen to replace it; OK replaces the image in the engine's document and exports the
// thumbnails anew, which are rebuilt when that export has ended. The image is always named by its position in
// the engine's collection, which each thumbnail keeps (a thumbnail's own position differs when an image has none).
// OK waits while any export runs: the replacement deletes the thumbnails before it exports them again.
//
// The text page lists the movie's edit texts (a row's Data is the text's position in the text collection) and
// shows the chosen one's text, font, colour and alpha. Every change the user makes replaces all four at once in
// the engine's document and previews the text again; what the program itself puts into the controls changes
// nothing.
#pragma once

#include "gui/features/main_feature.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QSpinBox;
class QString;
class QToolButton;
class TColorEdit;
class TPictureBox;
struct TextInfo;

class CEditFeature : public CMainFeature {
  Q_OBJECT
 public:
  explicit CEditFeature(TMainForm& form);

  void ApplyLanguage() override;

  // Handlers.
  void ActEditSwfExecute();
  void ActEditImageExecute();
  void ActBrowseImageExecute();
  void ActReplaceExecute();
  void ActBackTo7Execute();
  void ActEditTextExecute();
  void lsvTextListMouseDown();
  void TextMemoChange();
  void cmbTextFontChange();
  void ColorEditTextChange();
  void SpinEditChange();
  // An image node of the tree was selected; `position` is the image's position in its collection.
  void tvSwfResImageSelected(int position);
  // The thumbnail at `thumbnail` was clicked in the preview window.
  void lsvImageClick(int thumbnail, const QString& caption);

  // Controls of the image panel, under the same object names.
  QGroupBox* grbOldImage;
  TPictureBox* ImageOld;
  QGroupBox* grbNewImage;
  TPictureBox* ImageNew;
  QLabel* lblFileName;
  QLineEdit* txtImageFile;
  QToolButton* btnBrowseImg;
  // Controls of the text page.
  QListWidget* lsvTextList;
  QGroupBox* grbEditText;
  QPlainTextEdit* TextMemo;
  QLabel* lblTextFont;
  QComboBox* cmbTextFont;
  QLabel* lblTextColor;
  TColorEdit* ColorEditText;
  QLabel* lblTrans;
  QSpinBox* SpinEdit;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildImagePanel();
  void BuildTextPage();

  // Takes the image at `position` for the replacement, with `file` its thumbnail's file (empty when it has none),
  // and shows that picture as the old one.
  void SelectImage(int position, const QString& file);
  // The file of the thumbnail at `thumbnail`.
  QString ThumbnailFile(int thumbnail) const;
  // Clears the replacing picture and its file.
  void ClearNewImage();
  // OK is enabled in the image edit step while a replacing picture is chosen and no export runs.
  void UpdateReplaceEnabled();
  // Once the thumbnails of a replacement have come, the current pane shows the image as the movie now holds it.
  void ShowReplacedImage();
  // The status bar names the characters of `text` that the font `fontId` has no shapes for (they are left out of
  // the text as it shows), and says Ready again once there are none.
  void SayMissingGlyphs(const QString& text, uint32_t fontId);
  bool ExportRunning() const;

  // The edit text row the user has selected; null when none.
  QListWidgetItem* SelectedTextRow() const;
  // Puts the text's text, alpha and colour into the page's controls, without applying them.
  void ShowTextValues(const TextInfo& text);
  // Selects the font entry of `fontId`; false, with the box left as it was, when no entry has it.
  bool SelectFont(uint32_t fontId);
  // Replaces the selected row's text with what the page shows, and previews it again.
  void ApplyTextEdit();

  bool m_pressing = false;  // a mouse button is down in the text list
  int m_replacedImage = -1;  // the image replaced last, until its new thumbnail is shown
  bool m_glyphsMissingSaid = false;  // the status bar names characters a font lacks
};
