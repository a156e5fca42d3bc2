/*
 * Drives the main window's edit step, its image-replacement step and its text-editing page. The
 * constructor builds the image panel and the text page, and connects each action and control
 * signal through Guarded, so errors from any handler are dealt with by the form. To replace an
 * image, the code calls the engine's ReplaceImage, deletes the temporary thumbnails and exports
 * them again. When ExportProcess reports 100 percent, OK is re-evaluated and the replaced picture
 * is reloaded. A text edit is applied on each user change of the memo, font, colour or alpha,
 * while the program's own updates of those controls run under signal blockers so they never reach
 * ReplaceText. Shared state lives in the form's CMainState.
 */
#include "gui/features/edit_flows.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

#include "gui/controls/color_edit.h"
#include "gui/controls/picture_box.h"
#include "gui/controls/qel_list_view.h"
#include "gui/controls/vyr_button.h"
#include "gui/core/file_dialog.h"
#include "gui/core/fun_utils.h"
#include "gui/core/globals.h"
#include "gui/core/guarded.h"
#include "gui/core/multi_langs.h"
#include "gui/core/picture_file.h"
#include "gui/engine/engine.h"
#include "gui/features/open_parse.h"
#include "gui/features/resource_rows.h"
#include "gui/features/resource_views.h"
#include "gui/forms/frm_main.h"

namespace {

constexpr int kRowDataRole = Qt::UserRole;  // a text row's position in the text collection; a font entry's id
constexpr int kMaxAlpha = 255;

// Shows the picture of `file` in `box`, with its file name and size as `group`'s caption; nothing when the file
// is missing or no picture this program reads.
void ShowPicture(TPictureBox* box, QGroupBox* group, const QString& file) {
  const QImage picture = ReadPictureFile(file);
  box->SetPicture(picture);
  // A null picture clears the caption; for example, a 64 by 32 "a.png" is captioned "a.png(64 *
  // 32)".
  group->setTitle(picture.isNull() ? QString()
                                   : QStringLiteral("%1(%2 * %3)")
                                         .arg(QFileInfo(file).fileName())
                                         .arg(picture.width())
                                         .arg(picture.height()));
}

}  // namespace

CEditFeature::CEditFeature(TMainForm& form) : CMainFeature(form) {
  BuildImagePanel();
  BuildTextPage();
  // Turns a member-function pointer into a slot that runs it inside Guarded with the form, so
  // every handler connected through it gets the same error handling.
  const auto guarded = [this](void (CEditFeature::*handler)()) {
    return [this, handler] { Guarded(&m_form, [&] { (this->*handler)(); }); };
  };
  connect(form.ActEditSwf, &QAction::triggered, this, guarded(&CEditFeature::ActEditSwfExecute));
  connect(form.ActEditImage, &QAction::triggered, this, guarded(&CEditFeature::ActEditImageExecute));
  connect(form.ActBrowseImage, &QAction::triggered, this, guarded(&CEditFeature::ActBrowseImageExecute));
  connect(form.ActReplace, &QAction::triggered, this, guarded(&CEditFeature::ActReplaceExecute));
  connect(form.ActBackTo7, &QAction::triggered, this, guarded(&CEditFeature::ActBackTo7Execute));
  connect(form.ActEditText, &QAction::triggered, this, guarded(&CEditFeature::ActEditTextExecute));
  // The user's changes only: the program's own updates of these controls are made with their signals blocked.
  connect(lsvTextList, &QListWidget::itemPressed, this, guarded(&CEditFeature::lsvTextListMouseDown));
  // currentItemChanged fires for mouse presses as well as keyboard moves. During a press,
  // m_pressing (set by eventFilter on the viewport) suppresses it, so lsvTextListMouseDown runs
  // once through itemPressed, which then clears the flag.
  connect(lsvTextList, &QListWidget::currentItemChanged, this, [this] {
    // A row chosen with the keyboard is chosen as a pressed one is; a press chooses once, in itemPressed.
    if (!m_pressing) Guarded(&m_form, [&] { lsvTextListMouseDown(); });
  });
  connect(TextMemo, &QPlainTextEdit::textChanged, this, guarded(&CEditFeature::TextMemoChange));
  connect(cmbTextFont, &QComboBox::activated, this, guarded(&CEditFeature::cmbTextFontChange));
  connect(ColorEditText, &TColorEdit::UserChanged, this, guarded(&CEditFeature::ColorEditTextChange));
  connect(SpinEdit, &QSpinBox::valueChanged, this, guarded(&CEditFeature::SpinEditChange));
  connect(form.ResourceViews, &CResourceViewsFeature::ImageNodeSelected, this,
          [this](int position) { Guarded(&m_form, [&] { tvSwfResImageSelected(position); }); });
  connect(form.PreSwfForm.get(), &TPreSwfForm::ThumbnailClicked, this, [this](int thumbnail, const QString& caption) {
    Guarded(&m_form, [&] { lsvImageClick(thumbnail, caption); });
  });
  // An export that ended (or was refused) may free OK; the window's own handlers of these events ran first.
  connect(&form.SWFCom, &IEngine::ExportProcess, this, [this](int percent) {
    // Only completion at 100 percent matters. ExportRunning and ShowReplacedImage read the running
    // flags, which the window's earlier handlers have cleared by then.
    if (percent != 100) return;
    UpdateReplaceEnabled();
    Guarded(&m_form, [&] { ShowReplacedImage(); });
  });
  // An error also ends an export, so OK is re-evaluated here as well, but no picture is reloaded.
  connect(&form.SWFCom, &IEngine::ErrorEvents, this, [this] { UpdateReplaceEnabled(); });
  // Save on the text page waits for an edit.
  form.btnSave2->setEnabled(false);
}

void CEditFeature::BuildImagePanel() {
  QFrame* panel = m_form.pnlEditImages;
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(4, 0, 0, 0);
  column->setSpacing(4);
  // Fills the referenced group and picture-box members. Stretch 1 gives the old and new pictures
  // equal shares of the column's spare height.
  const auto pictureGroup = [&](QGroupBox*& group, const char* groupName, TPictureBox*& box, const char* boxName) {
    group = new QGroupBox(panel);
    group->setObjectName(groupName);
    auto* inside = new QVBoxLayout(group);
    inside->setContentsMargins(4, 4, 4, 4);
    box = new TPictureBox(group);
    box->setObjectName(boxName);
    inside->addWidget(box);
    column->addWidget(group, 1);
  };
  pictureGroup(grbOldImage, "grbOldImage", ImageOld, "ImageOld");
  pictureGroup(grbNewImage, "grbNewImage", ImageNew, "ImageNew");
  lblFileName = new QLabel(panel);
  lblFileName->setObjectName(QStringLiteral("lblFileName"));
  column->addWidget(lblFileName);
  auto* row = new QHBoxLayout;
  row->setSpacing(2);
  txtImageFile = new QLineEdit(panel);
  txtImageFile->setObjectName(QStringLiteral("txtImageFile"));
  txtImageFile->setReadOnly(true);  // a picture comes through the browse dialog, which takes existing files only
  row->addWidget(txtImageFile, 1);
  btnBrowseImg = new QToolButton(panel);
  btnBrowseImg->setObjectName(QStringLiteral("btnBrowseImg"));
  btnBrowseImg->setIcon(panel->style()->standardIcon(QStyle::SP_DirOpenIcon));
  // The button only triggers the action, so browsing runs in ActBrowseImageExecute under that
  // action's guarded connection.
  connect(btnBrowseImg, &QToolButton::clicked, m_form.ActBrowseImage, &QAction::trigger);
  row->addWidget(btnBrowseImg);
  column->addLayout(row);
}

void CEditFeature::BuildTextPage() {
  QWidget* page = m_form.pnlTextPage;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(6, 6, 6, 6);
  lsvTextList = new QListWidget(page);
  lsvTextList->setObjectName(QStringLiteral("lsvTextList"));
  lsvTextList->setSelectionMode(QAbstractItemView::SingleSelection);
  lsvTextList->setFixedHeight(130);
  // Mouse events arrive at the viewport, not the list widget, so the filter is installed there to
  // maintain m_pressing.
  lsvTextList->viewport()->installEventFilter(this);
  column->addWidget(lsvTextList);

  grbEditText = new QGroupBox(page);
  grbEditText->setObjectName(QStringLiteral("grbEditText"));
  auto* inside = new QVBoxLayout(grbEditText);
  TextMemo = new QPlainTextEdit(grbEditText);
  TextMemo->setObjectName(QStringLiteral("TextMemo"));
  inside->addWidget(TextMemo, 1);
  auto* fields = new QGridLayout;
  lblTextFont = new QLabel(grbEditText);
  lblTextFont->setObjectName(QStringLiteral("lblTextFont"));
  cmbTextFont = new QComboBox(grbEditText);
  cmbTextFont->setObjectName(QStringLiteral("cmbTextFont"));
  lblTextColor = new QLabel(grbEditText);
  lblTextColor->setObjectName(QStringLiteral("lblTextColor"));
  ColorEditText = new TColorEdit(grbEditText);
  ColorEditText->setObjectName(QStringLiteral("ColorEditText"));
  lblTrans = new QLabel(grbEditText);
  lblTrans->setObjectName(QStringLiteral("lblTrans"));
  SpinEdit = new QSpinBox(grbEditText);
  SpinEdit->setObjectName(QStringLiteral("SpinEdit"));
  // Up to three digits may be typed; a value above 255 is set back to 255 when it comes.
  SpinEdit->setRange(0, 999);
  fields->addWidget(lblTextFont, 0, 0);
  fields->addWidget(cmbTextFont, 0, 1, 1, 3);
  fields->addWidget(lblTextColor, 1, 0);
  fields->addWidget(ColorEditText, 1, 1, Qt::AlignLeft);
  fields->addWidget(lblTrans, 1, 2, Qt::AlignRight);
  fields->addWidget(SpinEdit, 1, 3);
  fields->setColumnStretch(1, 1);
  inside->addLayout(fields);
  column->addWidget(grbEditText, 1);
}

void CEditFeature::ApplyLanguage() {
  lblFileName->setText(Lang(lang::IDS_IMGREPLACEFORM_Label_FileName));
  btnBrowseImg->setToolTip(Lang(lang::IDS_IMGREPLACEFORM_Button_Browse));
  grbEditText->setTitle(Lang(lang::IDS_DockPanel_GroupBar_Title));
  lblTextFont->setText(Lang(lang::IDS_DockPanel_GroupBar_Label_TextFont));
  lblTextColor->setText(Lang(lang::IDS_DockPanel_GroupBar_Label_TextColor));
  lblTrans->setText(Lang(lang::IDS_DockPanel_GroupBar_Label_TransColor));
}

// Only records the press state and never consumes an event; the base class decides the result.
bool CEditFeature::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lsvTextList->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) m_pressing = true;
    else if (event->type() == QEvent::MouseButtonRelease) m_pressing = false;
  }
  return CMainFeature::eventFilter(watched, event);
}

// ---- the edit step -------------------------------------------------------------------------------------------

void CEditFeature::ActEditSwfExecute() {
  IEngine& engine = m_form.SWFCom;
  CMainState& state = m_form.State;
  m_form.EnterStep(TMainForm::Step::Edit);
  const int texts = engine.ItemCount(rkText);
  // Stops at the first edit text found. HasDynamicText is never reset here, so once it is true the
  // loop does not run.
  for (int i = 0; i < texts && !state.HasDynamicText; ++i) {
    const std::optional<CharacterInfo> text = engine.Character(rkText, i);
    if (text && IsEditText(*text)) state.HasDynamicText = true;
  }
  m_form.btnConvertFile->setEnabled(state.HasDynamicText);
  // Image editing is offered only when the movie holds at least one image.
  m_form.btnParse->setEnabled(engine.ItemCount(rkImage) > 0);
}

// ---- the image edit step -------------------------------------------------------------------------------------

QString CEditFeature::ThumbnailFile(int thumbnail) const {
  // QList::value yields an empty name for an out-of-range index, leaving just the directory path,
  // which shows no picture.
  return globals::TempImageDir + kImageSubDir + m_form.State.ThumbnailNames.value(thumbnail);
}

void CEditFeature::SelectImage(int position, const QString& file) {
  CMainState& state = m_form.State;
  // The position recorded here is the one ActReplaceExecute replaces.
  state.SelectedImageIndex = position;
  state.SelectedImageFile = file;
  ShowPicture(ImageOld, grbOldImage, file);
}

void CEditFeature::ClearNewImage() {
  // Emptying the file field also disables OK, because UpdateReplaceEnabled requires a path.
  ImageNew->Clear();
  grbNewImage->setTitle({});
  txtImageFile->clear();
  UpdateReplaceEnabled();
}

bool CEditFeature::ExportRunning() const {
  const CMainState& state = m_form.State;
  return state.ThumbnailExportRunning || state.ResExportRunning || state.FlaExportRunning;
}

void CEditFeature::UpdateReplaceEnabled() {
  // btnParse serves several steps and is touched only while bound to the Replace action; in other
  // steps its enabled state belongs to other code.
  if (m_form.BoundAction(m_form.btnParse) != m_form.ActReplace) return;
  // For example, a file chosen while the thumbnail export runs leaves OK disabled until the
  // export's 100 percent signal.
  m_form.btnParse->setEnabled(!txtImageFile->text().isEmpty() && !ExportRunning());
}

void CEditFeature::ActEditImageExecute() {
  IEngine& engine = m_form.SWFCom;
  CMainState& state = m_form.State;
  TPreSwfForm& preview = *m_form.PreSwfForm;
  preview.ShowThumbnails();
  m_form.EnterStep(TMainForm::Step::ImageEdit);
  UpdateReplaceEnabled();
  m_form.btnConvertFile->setEnabled(false);

  // The image to replace: the thumbnail chosen in the list, else the first; without thumbnails yet, the image
  // last selected in the tree.
  const auto chooseThumbnail = [&](int thumbnail) {
    // ThumbnailPositions maps a thumbnail's row to the image's position in the image collection; a
    // row beyond that list selects nothing.
    if (thumbnail < state.ThumbnailPositions.size()) SelectImage(state.ThumbnailPositions[thumbnail], ThumbnailFile(thumbnail));
  };
  if (!state.ThumbnailNames.isEmpty()) {
    const QModelIndexList chosen = preview.lsvImage->selectionModel()->selectedIndexes();
    chooseThumbnail(chosen.isEmpty() ? 0 : chosen.front().row());
  } else {
    // ThumbnailNames is checked again after the build, and only when no tree node is current.
    m_form.ResourceViews->BuildImageThumbnails();
    if (m_form.tvSwfRes->currentItem() != nullptr) {
      const int position = state.LastImageNodeIndex;
      const std::optional<CharacterInfo> item = engine.Character(rkImage, position);
      const std::optional<ImageInfo> image = engine.Image(position);
      // The file name is built from the image's format and character id, as the thumbnail files
      // are named. If either lookup fails, an empty path clears the old picture.
      SelectImage(position, item && image ? globals::TempImageDir + kImageSubDir +
                                                ThumbnailFileName(image->format, item->characterId)
                                          : QString());
    } else if (!state.ThumbnailNames.isEmpty()) {
      chooseThumbnail(0);
    }
  }
  m_form.grbResources->setTitle(Lang(lang::IDS_IMGREPLACEFORM_Title));
  m_form.pnlEditImages->show();
}

void CEditFeature::tvSwfResImageSelected(int position) {
  // The new picture is cleared even when the panel is hidden, so a file chosen for one image never
  // carries over to another.
  ClearNewImage();
  if (!m_form.pnlEditImages->isVisibleTo(&m_form)) return;
  // The tree has selected this image's thumbnail, when it has one.
  const auto thumbnail = static_cast<int>(m_form.State.ThumbnailPositions.indexOf(position));
  SelectImage(position, thumbnail >= 0 ? ThumbnailFile(thumbnail) : QString());
}

void CEditFeature::lsvImageClick(int thumbnail, const QString& caption) {
  ClearNewImage();
  const CMainState& state = m_form.State;
  // Out-of-range thumbnails are ignored once the new picture is cleared.
  if (thumbnail < 0 || thumbnail >= state.ThumbnailPositions.size()) return;
  SelectImage(state.ThumbnailPositions[thumbnail], globals::TempImageDir + kImageSubDir + caption);
}

void CEditFeature::ActBrowseImageExecute() {
  const QString file = GetOpenFileName(&m_form, Lang(lang::IDS_Dialog_ImageFilter) +
                                                    "|*.jpg; *.bmp; *.png; *.gif; *.pcx");
  // A cancelled dialog gives an empty name; isFile also rejects folders and paths that no longer
  // exist.
  if (file.isEmpty() || !QFileInfo(file).isFile()) return;
  txtImageFile->setText(file);
  ShowPicture(ImageNew, grbNewImage, file);
  UpdateReplaceEnabled();
  // Save becomes available with the chosen picture, but only while the convert button is bound to
  // ActSave.
  if (m_form.BoundAction(m_form.btnConvertFile) == m_form.ActSave) m_form.btnConvertFile->setEnabled(true);
}

void CEditFeature::ActReplaceExecute() {
  // While an export runs, the thumbnails deleted here would not come back: the engine refuses a second export.
  if (txtImageFile->text().isEmpty() || ExportRunning()) return;
  // A refused replacement leaves the thumbnails and the chosen picture as they are.
  if (!m_form.SWFCom.ReplaceImage(m_form.State.SelectedImageIndex, txtImageFile->text())) return;
  // Remembered so that ShowReplacedImage, run at the export's 100 percent, reloads only this
  // image.
  m_replacedImage = m_form.State.SelectedImageIndex;
  // The whole temporary image folder goes, so the export rewrites every thumbnail from the
  // modified movie.
  DeleteFolder(globals::TempImageDir);
  // At the export's end the movie is modified, and the thumbnails are rebuilt from the new files.
  m_form.OpenParse->ExportThumbnails();
  UpdateReplaceEnabled();
}

void CEditFeature::ShowReplacedImage() {
  // Below zero means no replacement is pending. While the thumbnail export still runs, the
  // position is kept for a later 100 percent signal.
  if (m_replacedImage < 0 || m_form.State.ThumbnailExportRunning) return;
  const int position = m_replacedImage;
  // Cleared before the checks below, so a replacement is shown at most once. It is dropped if the
  // user has chosen another image or left the panel.
  m_replacedImage = -1;
  // The image as the movie holds it now, from its new thumbnail file (with its alpha when the picture had one).
  if (position != m_form.State.SelectedImageIndex || !m_form.pnlEditImages->isVisibleTo(&m_form)) return;
  const auto thumbnail = static_cast<int>(m_form.State.ThumbnailPositions.indexOf(position));
  SelectImage(position, thumbnail >= 0 ? ThumbnailFile(thumbnail) : QString());
}

void CEditFeature::ActBackTo7Execute() {
  ClearNewImage();
  m_form.grbResources->setTitle(Lang(lang::IDS_DockPanel_Resources_Title));
  m_form.pnlEditImages->hide();
  m_form.EnterStep(TMainForm::Step::Edit,
                   {TMainForm::ssPreview, TMainForm::ssParse, TMainForm::ssConvertFile});
  // Convert is offered on the same condition ActEditSwfExecute computed, using the HasDynamicText
  // it stored.
  m_form.btnConvertFile->setEnabled(m_form.State.HasDynamicText);
}

// ---- the text page -------------------------------------------------------------------------------------------

QListWidgetItem* CEditFeature::SelectedTextRow() const {
  QListWidgetItem* row = lsvTextList->currentItem();
  // currentItem can stay set after the selection is cleared, so a row counts only while it is also
  // selected.
  return row != nullptr && row->isSelected() ? row : nullptr;
}

void CEditFeature::ShowTextValues(const TextInfo& text) {
  // Both blockers last until return, so loading the memo and alpha triggers neither TextMemoChange
  // nor SpinEditChange, and so no ReplaceText. setModified(false) marks the loaded text as
  // unedited for TextMemoChange.
  const QSignalBlocker memo(TextMemo), alpha(SpinEdit);
  TextMemo->setPlainText(text.textString);
  TextMemo->document()->setModified(false);
  SpinEdit->setValue(text.colorA);
  ColorEditText->SetColor(QColor(text.colorR, text.colorG, text.colorB));
}

bool CEditFeature::SelectFont(uint32_t fontId) {
  // Matches the character id stored in each entry. With no match the box is left as it is and
  // false is returned.
  const int entry = cmbTextFont->findData(fontId, kRowDataRole);
  if (entry < 0) return false;
  const QSignalBlocker blocked(cmbTextFont);
  cmbTextFont->setCurrentIndex(entry);
  return true;
}

void CEditFeature::ActEditTextExecute() {
  IEngine& engine = m_form.SWFCom;
  const CMainState& state = m_form.State;
  TPreSwfForm& preview = *m_form.PreSwfForm;
  m_form.PageControl->setCurrentWidget(m_form.TabSheet3);
  // The blockers last for the whole method, so rebuilding the list and font box and setting the
  // current row run neither lsvTextListMouseDown nor cmbTextFontChange.
  const QSignalBlocker rows(lsvTextList), fonts(cmbTextFont);
  lsvTextList->clear();
  cmbTextFont->clear();

  const int textCount = engine.ItemCount(rkText);
  QList<int> editTexts;
  for (int i = 0; i < textCount; ++i) {
    const std::optional<CharacterInfo> text = engine.Character(rkText, i);
    if (!text || !IsEditText(*text)) continue;
    auto* row = new QListWidgetItem(Lang(lang::IDS_TreeView_Resource_DynamicText) + " " +
                                    QString::number(text->characterId));
    // The row stores the position within the text collection, not the character id, because Text
    // and ReplaceText take positions.
    row->setData(kRowDataRole, i);
    lsvTextList->addItem(row);
    editTexts.push_back(i);
  }
  if (editTexts.isEmpty()) return;
  // The edit text selected in the tree; the first when the tree chose none (or a static one).
  const bool chosenInTree = state.SelectedTextIndex != 0 && editTexts.contains(state.SelectedTextIndex);
  const int index = editTexts.contains(state.SelectedTextIndex) ? state.SelectedTextIndex : editTexts.front();
  if (!chosenInTree) {
    if (const std::optional<CharacterInfo> text = engine.Character(rkText, index)) {
      m_form.ResourceViews->PreviewItem({rkText, index});
      // Shows the movie's short name, the size of the text collection and the chosen edit text's
      // character id.
      preview.lblSwfName->setText(QStringLiteral("%1 :: %2(%3) :: %4 %5")
                                      .arg(state.MovieShortName, Lang(lang::IDS_TreeView_Resource_Text))
                                      .arg(textCount)
                                      .arg(Lang(lang::IDS_TreeView_Resource_DynamicText))
                                      .arg(text->characterId));
    }
  }

  const std::optional<TextInfo> text = engine.Text(index);
  const int fontCount = engine.ItemCount(rkFont);
  for (int j = 0; j < fontCount; ++j) {
    const std::optional<CharacterInfo> font = engine.Character(rkFont, j);
    if (!font) continue;
    // Each entry's data is the font's character id, which findData, SelectFont and ReplaceText all
    // use.
    cmbTextFont->addItem(Lang(lang::IDS_TreeView_Resource_Font) + " " + QString::number(font->characterId),
                         font->characterId);
  }
  // No entry is chosen unless one is the text's font (a box that was empty chose none).
  cmbTextFont->setCurrentIndex(text ? cmbTextFont->findData(text->usingFontId, kRowDataRole) : -1);
  for (int r = 0; r < lsvTextList->count(); ++r) {
    // Runs under the blocker; it makes the chosen text's row current so that SelectedTextRow finds
    // it.
    if (lsvTextList->item(r)->data(kRowDataRole).toInt() == index) lsvTextList->setCurrentRow(r);
  }
  if (text) ShowTextValues(*text);
}

void CEditFeature::lsvTextListMouseDown() {
  // The press has now been handled, so later keyboard moves again go through currentItemChanged.
  m_pressing = false;
  QListWidgetItem* row = SelectedTextRow();
  if (row == nullptr) return;
  IEngine& engine = m_form.SWFCom;
  TPreSwfForm& preview = *m_form.PreSwfForm;
  const int index = row->data(kRowDataRole).toInt();
  // The text's property rows and its movie, as the tree shows a text.
  preview.ShowFrameInfo(false);
  preview.grbFileInfo->setTitle(Lang(lang::IDS_DockPanel_Listview_TagInfo_Title));
  m_form.ResourceViews->ShowItemProperties({rkText, index});
  preview.lblSwfName->setText(QStringLiteral("%1 :: %2(%3) :: %4")
                                  .arg(m_form.State.MovieShortName, Lang(lang::IDS_TreeView_Resource_Text))
                                  .arg(engine.ItemCount(rkText))
                                  .arg(row->text()));
  // The values are read back from the engine, so the controls show what the movie holds, including
  // earlier edits.
  const std::optional<TextInfo> text = engine.Text(index);
  if (!text) return;
  SelectFont(text->usingFontId);  // no entry of its font: the box keeps what it shows
  ShowTextValues(*text);
}

void CEditFeature::ApplyTextEdit() {
  QListWidgetItem* row = SelectedTextRow();
  // An edit needs a selected row and a chosen font; otherwise it stays only in the controls.
  if (row == nullptr || cmbTextFont->currentIndex() < 0) return;
  const int index = row->data(kRowDataRole).toInt();
  // All four values are sent each time, so a change to any one control rewrites the text with the
  // current memo, font, colour and alpha.
  if (!m_form.SWFCom.ReplaceText(index, TextMemo->toPlainText(), cmbTextFont->currentData(kRowDataRole).toUInt(),
                                 ColorToColorRef(ColorEditText->Color()), SpinEdit->value())) {
    return;
  }
  m_form.ResourceViews->PreviewItem({rkText, index});
  m_form.PreSwfForm->lblSwfName->setText(m_form.State.MovieShortName + " :: " + row->text());
  // Save is enabled only after the engine has accepted an edit.
  m_form.btnSave2->setEnabled(true);
  // Checked against the font the edit was just applied with.
  SayMissingGlyphs(TextMemo->toPlainText(), cmbTextFont->currentData(kRowDataRole).toUInt());
}

void CEditFeature::SayMissingGlyphs(const QString& text, uint32_t fontId) {
  IEngine& engine = m_form.SWFCom;
  QString missing;
  for (int j = 0; j < engine.ItemCount(rkFont); ++j) {
    const std::optional<CharacterInfo> font = engine.Character(rkFont, j);
    // Fonts are matched by character id, and the first match decides because the loop always
    // breaks after it.
    if (!font || font->characterId != fontId) continue;
    const std::optional<FontInfo> info = engine.Font(j);
    // A font without shapes of its own is drawn with the computer's font, which has them all.
    if (!info || info->codeTable.isEmpty()) break;
    for (const QChar c : text) {
      // Line breaks are skipped, and each missing character is listed once in the order first met;
      // for example, "abca" with a table lacking a and c gives "ac".
      if (c != '\n' && c != '\r' && !info->codeTable.contains(c) && !missing.contains(c)) missing += c;
    }
    break;
  }
  if (!missing.isEmpty()) {
    // Quoted, so a blank among them shows.
    m_form.SetStatusText(FormatText(Lang(lang::IDS_StatusBar_GlyphsMissing), {'"' + missing + '"'}));
    m_glyphsMissingSaid = true;
  } else if (m_glyphsMissingSaid) {
    m_form.SetStatusText(Lang(lang::IDS_StatusBar_Status_Ready));
    m_glyphsMissingSaid = false;
  }
}

void CEditFeature::TextMemoChange() {
  // Only text the user has changed since ShowTextValues reset the modified flag is sent to the
  // engine.
  if (TextMemo->document()->isModified()) ApplyTextEdit();
}

void CEditFeature::cmbTextFontChange() { ApplyTextEdit(); }

void CEditFeature::ColorEditTextChange() { ApplyTextEdit(); }

void CEditFeature::SpinEditChange() {
  // For example, typing 300 sets the box to 255 without emitting valueChanged again, and the
  // method goes on with 255.
  if (SpinEdit->value() > kMaxAlpha) {
    const QSignalBlocker blocked(SpinEdit);
    SpinEdit->setValue(kMaxAlpha);
  }
  QListWidgetItem* row = SelectedTextRow();
  if (row == nullptr) return;
  const std::optional<TextInfo> text = m_form.SWFCom.Text(row->data(kRowDataRole).toInt());
  // Skips the engine call when the alpha already equals the engine's value, such as the one just
  // loaded or a clamp back to an existing 255.
  if (!text || SpinEdit->value() == text->colorA) return;
  ApplyTextEdit();
}
