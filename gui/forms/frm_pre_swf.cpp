/*
 * The preview window, a frameless top-level window whose view area shows one of three views (the
 * movie player, a thumbnail list or a read-only script editor) above a strip of player controls
 * and a group with two information tables. The Show methods switch the view, and any view other
 * than the player stops playback first. The frame label, the slider and the Play/Pause pair are
 * kept in step with the player by ShowFrame. m_sliderUpdate is set around every move of the slider
 * made by code, so only the user's moves seek the movie. While a movie plays, TimerPlay polls the
 * player every 100 ms. The fit buttons share the scale mode with the rest of the program through
 * globals::ScaleMode and the configuration.
 */
#include "gui/forms/frm_pre_swf.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWindow>
#include "gui/controls/qsci.h"

#include "gui/controls/color_edit.h"
#include "gui/controls/glyphs.h"
#include "gui/controls/qel_list_view.h"
#include "gui/controls/vyr_button.h"
#include "gui/core/fun_utils.h"
#include "gui/core/globals.h"
#include "gui/core/multi_langs.h"
#include "gui/player/movie_player.h"

namespace {

const QColor kBackground(52, 52, 51);
const QColor kTitleBar(83, 83, 83);
const QColor kTitleText(240, 202, 166);

// Child widgets do not fill their background unless autoFillBackground is set, so without it the
// palette colour would never be painted.
void Paint(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

// A read-only table with one column per entry of `widths` and at most one selected row, shown as
// whole rows with no row header and rows 18 pixels high.
QTableWidget* MakeReportList(const char* name, const QList<int>& widths, QWidget* parent) {
  auto* list = new QTableWidget(0, static_cast<int>(widths.size()), parent);
  list->setObjectName(name);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setShowGrid(true);
  list->verticalHeader()->hide();
  list->verticalHeader()->setDefaultSectionSize(18);
  list->horizontalHeader()->setHighlightSections(false);
  for (int i = 0; i < widths.size(); ++i) list->setColumnWidth(i, widths[i]);
  return list;
}

// The movie-information rows' captions, in row order.
constexpr lang::Key kMovieInfoRows[] = {
    lang::IDS_ListView_SwfInfo_Item_FileName,  lang::IDS_ListView_SwfInfo_Item_FileSize,
    lang::IDS_ListView_SwfInfo_Item_Version,   lang::IDS_ListView_SwfInfo_Item_Compressed,
    lang::IDS_ListView_SwfInfo_Item_FrameCount, lang::IDS_ListView_SwfInfo_Item_FrameRate,
    lang::IDS_ListView_SwfInfo_Item_Height,    lang::IDS_ListView_SwfInfo_Item_Width,
    lang::IDS_ListView_SwfInfo_Item_BKColor,
};

constexpr lang::Key kFrameInfoColumns[] = {
    lang::IDS_Listview_FrameInfo_Columns_Layer,    lang::IDS_Listview_FrameInfo_Columns_CharID,
    lang::IDS_Listview_FrameInfo_Columns_Name,     lang::IDS_Listview_FrameInfo_Columns_Position,
    lang::IDS_Listview_FrameInfo_Columns_Scale,    lang::IDS_Listview_FrameInfo_Columns_Spin,
    lang::IDS_Listview_FrameInfo_Columns_Color,
};

}  // namespace

// The model keeps the pointer, not a copy, so the list must outlive the model or be replaced
// first; null gives no rows. The reset makes the view ask again for every row.
void CThumbnailListModel::SetNames(const QStringList* names) {
  beginResetModel();
  m_names = names;
  endResetModel();
}

// For a list that changed in place under the same pointer: the reset alone makes the view read it
// again.
void CThumbnailListModel::Reload() {
  beginResetModel();
  endResetModel();
}

// A flat list: any valid parent has no children.
int CThumbnailListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || m_names == nullptr) return 0;
  return static_cast<int>(m_names->size());
}

// Rows outside the list and a null list give an empty value; the image index of row i is i, so
// thumbnail i pairs with name i.
QVariant CThumbnailListModel::data(const QModelIndex& index, int role) const {
  if (m_names == nullptr || index.row() < 0 || index.row() >= m_names->size()) return {};
  if (role == Qt::DisplayRole) return m_names->at(index.row());
  if (role == TQelListView::kImageIndexRole) return index.row();
  return {};
}

// Qt::Window makes this a top-level window even with a parent, and the missing frame is replaced
// by the title strip, which handles dragging and maximising itself.
TPreSwfForm::TPreSwfForm(const PlayerFactory& makePlayer, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("PreSwfForm"));
  setWindowTitle(QStringLiteral("Preview Window"));
  resize(520, 554);
  Paint(this, kBackground);
  // The outer row holds the column and a 2-pixel right bevel. The column holds, from top to
  // bottom, the title, the view area (the only part that stretches), the controls, the info group
  // and a bottom bevel. Each Build call creates the widget that the addWidget after it adds, so it
  // must come first.
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  outer->addLayout(column, 1);
  bvlRight = new QFrame(this);
  bvlRight->setObjectName(QStringLiteral("bvlRight"));
  bvlRight->setFixedWidth(2);
  bvlRight->setFrameShape(QFrame::VLine);
  bvlRight->setFrameShadow(QFrame::Sunken);
  outer->addWidget(bvlRight);

  BuildTitle();
  column->addWidget(pnlLabel);
  BuildViewArea(makePlayer);
  column->addWidget(pnlBG, 1);
  BuildPlayerPanel();
  column->addWidget(pnlControl);
  BuildInfoGroup();
  column->addWidget(grbFileInfo);
  bvlBottom = new QFrame(this);
  bvlBottom->setObjectName(QStringLiteral("bvlBottom"));
  bvlBottom->setFixedHeight(2);
  bvlBottom->setFrameShape(QFrame::HLine);
  bvlBottom->setFrameShadow(QFrame::Sunken);
  column->addWidget(bvlBottom);

  // Runs only while the movie plays: started by Play, and stopped by pausing, stepping, seeking,
  // hiding the player or a count below two frames.
  TimerPlay.setObjectName(QStringLiteral("TimerPlay"));
  TimerPlay.setInterval(100);
  connect(&TimerPlay, &QTimer::timeout, this, &TPreSwfForm::TimerPlayTimer);

  // FormCreate: the fit buttons from the setting.
  btnExactFit->setEnabled(globals::ScaleMode == 0);
  // The button of the mode in force is the disabled one: mode 0 disables Auto Fit, and any other
  // mode disables Exact Fit.
  btnAutoFit->setEnabled(globals::ScaleMode != 0);
  FlashPlayer->SetScaleMode(globals::ScaleMode);
  // Starts with no movie: the frame controls are disabled and the label shows a count of zero.
  SetFrameCount(0);
}

TPreSwfForm::~TPreSwfForm() { TimerPlay.stop(); }

// A square, transparent button that draws no focus frame.
TVyrButton* TPreSwfForm::MakeGlyphButton(const char* name, QWidget* parent, int size) {
  auto* button = new TVyrButton(parent);
  button->setObjectName(name);
  button->setFixedSize(size, size);
  button->SetTransparent(true);
  button->SetDrawFocused(false);
  return button;
}

void TPreSwfForm::BuildTitle() {
  pnlLabel = new QFrame(this);
  pnlLabel->setObjectName(QStringLiteral("pnlLabel"));
  pnlLabel->setFixedHeight(24);
  Paint(pnlLabel, kTitleBar);
  auto* row = new QHBoxLayout(pnlLabel);
  row->setContentsMargins(6, 0, 2, 0);
  row->setSpacing(2);
  lblSwfName = new QLabel(QStringLiteral("Preview Window"), pnlLabel);
  lblSwfName->setObjectName(QStringLiteral("lblSwfName"));
  lblSwfName->setFixedHeight(16);
  QPalette text = lblSwfName->palette();
  text.setColor(QPalette::WindowText, kTitleText);
  lblSwfName->setPalette(text);
  lblSwfName->setTextFormat(Qt::PlainText);
  lblSwfName->setMinimumWidth(1);
  // With the Ignored policy and a minimum width of 1, a long movie name is cut off instead of
  // widening the window.
  lblSwfName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  row->addWidget(lblSwfName, 1, Qt::AlignBottom);
  btnFullWindow = MakeGlyphButton("btnFullWindow", pnlLabel, 20);
  btnNormalSize = MakeGlyphButton("btnNormalSize", pnlLabel, 20);
  btnClose = MakeGlyphButton("btnClose", pnlLabel, 20);
  ApplyGlyph(btnFullWindow, Glyph::FullWindow);
  ApplyGlyph(btnNormalSize, Glyph::NormalSize);
  ApplyGlyph(btnClose, Glyph::Close);
  // Full Window and Normal Size take turns in the same place; SetFullWindow shows one of them at a
  // time.
  btnNormalSize->hide();
  row->addWidget(btnFullWindow);
  row->addWidget(btnNormalSize);
  row->addWidget(btnClose);
  connect(btnFullWindow, &TVyrButton::clicked, this, &TPreSwfForm::btnFullWindowClick);
  connect(btnNormalSize, &TVyrButton::clicked, this, &TPreSwfForm::btnNormalSizeClick);
  connect(btnClose, &TVyrButton::clicked, this, &TPreSwfForm::btnCloseClick);
  // Both the strip and the label are watched, so dragging and double-clicking work on the label
  // too.
  pnlLabel->installEventFilter(this);
  lblSwfName->installEventFilter(this);
}

// The three views share the area at equal stretch. One of them is shown at a time, and the
// thumbnail list and the editor start hidden.
void TPreSwfForm::BuildViewArea(const PlayerFactory& makePlayer) {
  pnlBG = new QWidget(this);
  pnlBG->setObjectName(QStringLiteral("pnlBG"));
  auto* stack = new QVBoxLayout(pnlBG);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  // The factory builds the player inside pnlBG; the widget that is laid out is its View().
  FlashPlayer = makePlayer(pnlBG);
  FlashPlayer->setObjectName(QStringLiteral("FlashPlayer"));
  FlashPlayer->SetMenu(false);
  FlashPlayer->View()->setObjectName(QStringLiteral("FlashPlayerView"));
  stack->addWidget(FlashPlayer->View(), 1);

  lsvImage = new TQelListView(pnlBG);
  lsvImage->setObjectName(QStringLiteral("lsvImage"));
  lsvImage->setViewMode(QListView::IconMode);
  lsvImage->setResizeMode(QListView::Adjust);
  lsvImage->setMovement(QListView::Static);
  lsvImage->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lsvImage->setSelectionMode(QAbstractItemView::SingleSelection);
  lsvImage->SetThumbnailWidth(100);
  lsvImage->SetThumbnailHeight(100);
  QPalette white = lsvImage->palette();
  white.setColor(QPalette::Base, Qt::white);
  lsvImage->setPalette(white);
  lsvImageModel = new CThumbnailListModel(lsvImage);
  lsvImage->setModel(lsvImageModel);
  lsvImage->hide();
  connect(lsvImage, &QListView::clicked, this, &TPreSwfForm::lsvImageClick);
  stack->addWidget(lsvImage, 1);

  EditScriptText = new QsciScintilla(pnlBG);
  EditScriptText->setObjectName(QStringLiteral("EditScriptText"));
  // The JavaScript lexer is a subclass of QsciLexerCPP, so the CPP style numbers below apply to
  // it. setFont with -1 sets the monospaced font for every style.
  auto* lexer = new QsciLexerJavaScript(EditScriptText);
  QFont mono(QStringLiteral("Courier New"));
  mono.setStyleHint(QFont::TypeWriter);
  mono.setPointSize(10);
  lexer->setDefaultFont(mono);
  lexer->setFont(mono, -1);
  const QColor grey(128, 128, 128), purple(128, 0, 128), blue(0, 0, 255), green(0, 128, 0);
  for (int style : {QsciLexerCPP::Comment, QsciLexerCPP::CommentLine, QsciLexerCPP::CommentDoc,
                    QsciLexerCPP::CommentLineDoc}) {
    lexer->setColor(grey, style);
  }
  lexer->setColor(purple, QsciLexerCPP::Identifier);
  lexer->setColor(blue, QsciLexerCPP::Keyword);
  for (int style : {QsciLexerCPP::DoubleQuotedString, QsciLexerCPP::SingleQuotedString}) lexer->setColor(green, style);
  lexer->setColor(Qt::black, QsciLexerCPP::Operator);
  EditScriptText->setLexer(lexer);
  EditScriptText->setMarginType(0, QsciScintilla::NumberMargin);
  // The margin is as wide as five digits, enough for line numbers up to 99999.
  EditScriptText->setMarginWidth(0, QStringLiteral("00000"));
  EditScriptText->setMarginsFont(mono);
  EditScriptText->setReadOnly(true);
  EditScriptText->setUtf8(true);
  EditScriptText->hide();
  stack->addWidget(EditScriptText, 1);
}

void TPreSwfForm::BuildPlayerPanel() {
  pnlControl = new QFrame(this);
  pnlControl->setObjectName(QStringLiteral("pnlControl"));
  pnlControl->setFixedHeight(40);
  auto* row = new QHBoxLayout(pnlControl);
  row->setContentsMargins(6, 4, 6, 4);
  row->setSpacing(4);
  btnPlay = MakeGlyphButton("btnPlay", pnlControl, 26);
  btnPause = MakeGlyphButton("btnPause", pnlControl, 26);
  btnFallback = MakeGlyphButton("btnFallback", pnlControl, 26);
  btnFastforward = MakeGlyphButton("btnFastforward", pnlControl, 26);
  btnAutoFit = MakeGlyphButton("btnAutoFit", pnlControl, 26);
  btnExactFit = MakeGlyphButton("btnExactFit", pnlControl, 26);
  ApplyGlyph(btnPlay, Glyph::Play);
  ApplyGlyph(btnPause, Glyph::Pause);
  ApplyGlyph(btnFallback, Glyph::Back);
  ApplyGlyph(btnFastforward, Glyph::Forward);
  ApplyGlyph(btnAutoFit, Glyph::Fit);
  ApplyGlyph(btnExactFit, Glyph::ExactSize);
  TrackBarControl = new QSlider(Qt::Horizontal, pnlControl);
  TrackBarControl->setObjectName(QStringLiteral("TrackBarControl"));
  TrackBarControl->setSingleStep(1);
  // With a page step of 1, a click on the track moves the movie by one frame, not by a page.
  TrackBarControl->setPageStep(1);
  lblSwfFrame = new QLabel(pnlControl);
  lblSwfFrame->setObjectName(QStringLiteral("lblSwfFrame"));
  lblSwfFrame->setMinimumWidth(64);
  lblSwfFrame->setAlignment(Qt::AlignCenter);
  QPalette light = lblSwfFrame->palette();
  light.setColor(QPalette::WindowText, QColor(220, 220, 220));
  lblSwfFrame->setPalette(light);
  ColorEditBG = new TColorEdit(pnlControl);
  ColorEditBG->setObjectName(QStringLiteral("ColorEditBG"));
  // Play and Pause share one slot and one place; ShowPlayButton shows one of them at a time.
  btnPause->hide();
  for (QWidget* control : std::initializer_list<QWidget*>{btnPlay, btnPause, btnFallback}) row->addWidget(control);
  row->addWidget(TrackBarControl, 1);
  for (QWidget* control : std::initializer_list<QWidget*>{btnFastforward, lblSwfFrame, btnAutoFit, btnExactFit,
                                                          ColorEditBG}) {
    row->addWidget(control);
  }
  connect(btnPlay, &TVyrButton::clicked, this, &TPreSwfForm::btnPlayClick);
  connect(btnPause, &TVyrButton::clicked, this, &TPreSwfForm::btnPlayClick);
  connect(btnFallback, &TVyrButton::clicked, this, &TPreSwfForm::btnFallbackClick);
  // Stepping is connected to MouseContinuouslyDown as well as to the click, so a button held down
  // keeps stepping.
  connect(btnFallback, &TVyrButton::MouseContinuouslyDown, this, &TPreSwfForm::btnFallbackClick);
  connect(btnFastforward, &TVyrButton::clicked, this, &TPreSwfForm::btnFastforwardClick);
  connect(btnFastforward, &TVyrButton::MouseContinuouslyDown, this, &TPreSwfForm::btnFastforwardClick);
  connect(TrackBarControl, &QSlider::valueChanged, this, &TPreSwfForm::TrackBarControlChange);
  connect(btnAutoFit, &TVyrButton::clicked, this, &TPreSwfForm::btnAutoFitClick);
  connect(btnExactFit, &TVyrButton::clicked, this, &TPreSwfForm::btnExactFitClick);
  connect(ColorEditBG, &TColorEdit::UserChanged, this, &TPreSwfForm::ColorEditBGChange);
}

// The two tables share the group; ShowFrameInfo chooses which is shown. The frame table's seven
// widths match the seven captions of kFrameInfoColumns.
void TPreSwfForm::BuildInfoGroup() {
  grbFileInfo = new QGroupBox(this);
  grbFileInfo->setObjectName(QStringLiteral("grbFileInfo"));
  grbFileInfo->setFixedHeight(168);
  QPalette light = grbFileInfo->palette();
  light.setColor(QPalette::WindowText, QColor(230, 230, 230));
  grbFileInfo->setPalette(light);
  auto* column = new QVBoxLayout(grbFileInfo);
  column->setContentsMargins(4, 4, 4, 4);
  lsvTagInfo = MakeReportList("lsvTagInfo", {120, 200}, grbFileInfo);
  lsvTagInfo->horizontalHeader()->setStretchLastSection(true);
  lsvFrameInfo = MakeReportList("lsvFrameInfo", {60, 100, 60, 100, 100, 120, 200}, grbFileInfo);
  lsvFrameInfo->hide();
  column->addWidget(lsvTagInfo);
  column->addWidget(lsvFrameInfo);
}

// Runs at every show. The first column is translated again only while the tag table holds the
// movie information, and only for as many rows as there are captions; rows of other tags keep
// their given text.
void TPreSwfForm::ApplyLanguage() {
  grbFileInfo->setTitle(Lang(lang::IDS_DockPanel_SWFInfo_Title));
  btnPlay->setToolTip(Lang(lang::IDS_MAINFORM_Panel_Play_Hint));
  btnPause->setToolTip(Lang(lang::IDS_MAINFORM_Panel_Stop_Hint));
  btnFallback->setToolTip(Lang(lang::IDS_MAINFORM_Panel_Fallback_Hint));
  btnFastforward->setToolTip(Lang(lang::IDS_MAINFORM_Panel_Fastforward_Hint));
  btnAutoFit->setToolTip(Lang(lang::IDS_MAINFORM_Panel_AutoFit_Hint));
  btnExactFit->setToolTip(Lang(lang::IDS_MAINFORM_Panel_NoScale_Hint));
  ColorEditBG->setToolTip(Lang(lang::IDS_StatusBar_BackgroundColor));
  lsvTagInfo->setHorizontalHeaderLabels(
      {Lang(lang::IDS_Listview_TagInfo_Columns_Properties), Lang(lang::IDS_Listview_TagInfo_Columns_Value)});
  if (m_tagInfoIsMovieInfo) {
    for (int row = 0; row < lsvTagInfo->rowCount() && row < static_cast<int>(std::size(kMovieInfoRows)); ++row) {
      if (QTableWidgetItem* caption = lsvTagInfo->item(row, 0)) caption->setText(Lang(kMovieInfoRows[row]));
    }
  }
  QStringList columns;
  for (lang::Key key : kFrameInfoColumns) columns.push_back(Lang(key));
  lsvFrameInfo->setHorizontalHeaderLabels(columns);
}

// Replaces the whole content: setRowCount drops or adds rows, and setItem replaces any old item.
// With movieInfo set, the first fields must follow the order of kMovieInfoRows, because
// ApplyLanguage later overwrites them by row.
void TPreSwfForm::SetTagInfoRows(const QList<std::pair<QString, QString>>& rows, bool movieInfo) {
  lsvTagInfo->setUpdatesEnabled(false);
  lsvTagInfo->setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < rows.size(); ++row) {
    lsvTagInfo->setItem(row, 0, new QTableWidgetItem(rows[row].first));
    lsvTagInfo->setItem(row, 1, new QTableWidgetItem(rows[row].second));
  }
  // The captions are read whole: the column widens beyond its 120 pixels for a long one.
  lsvTagInfo->resizeColumnToContents(0);
  // The width is never below 120: a caption column that needs 90 pixels stays at 120, and one that
  // needs 180 gets 180.
  lsvTagInfo->setColumnWidth(0, std::max(lsvTagInfo->columnWidth(0), 120));
  lsvTagInfo->setUpdatesEnabled(true);
  m_tagInfoIsMovieInfo = movieInfo;
}

// Fields beyond the seventh column are dropped.
void TPreSwfForm::SetFrameInfoRows(const QList<QStringList>& rows) {
  lsvFrameInfo->setUpdatesEnabled(false);
  lsvFrameInfo->setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < rows.size(); ++row) {
    for (int column = 0; column < rows[row].size() && column < lsvFrameInfo->columnCount(); ++column) {
      lsvFrameInfo->setItem(row, column, new QTableWidgetItem(rows[row][column]));
    }
  }
  lsvFrameInfo->setUpdatesEnabled(true);
}

void TPreSwfForm::ShowFrameInfo(bool frames) {
  lsvTagInfo->setVisible(!frames);
  lsvFrameInfo->setVisible(frames);
}

void TPreSwfForm::showEvent(QShowEvent* event) {
  ApplyLanguage();
  QWidget::showEvent(event);
}

void TPreSwfForm::closeEvent(QCloseEvent* event) {
  // The window is only hidden: the main window keeps using it.
  event->ignore();
  hide();
}

// Only brings the player back into view; playback starts only with Play.
void TPreSwfForm::ShowPlayer() {
  lsvImage->hide();
  EditScriptText->hide();
  FlashPlayer->View()->show();
  pnlControl->show();
}

// Also resets the pair to Play, so the player comes back paused.
void TPreSwfForm::HidePlayer() {
  FlashPlayer->StopPlay();
  TimerPlay.stop();
  ShowPlayButton(true);
  FlashPlayer->View()->hide();
  pnlControl->hide();
}

void TPreSwfForm::ShowThumbnails() {
  HidePlayer();
  EditScriptText->hide();
  lsvImage->show();
}

// Scintilla refuses to replace the text of a read-only editor, so read-only is lifted just for
// setText.
void TPreSwfForm::ShowScript(const QString& text) {
  HidePlayer();
  lsvImage->hide();
  EditScriptText->setReadOnly(false);
  EditScriptText->setText(text);
  EditScriptText->setReadOnly(true);
  EditScriptText->show();
}

// All three views are hidden, which leaves the view area empty.
void TPreSwfForm::ShowNoPreview() {
  HidePlayer();
  lsvImage->hide();
  EditScriptText->hide();
}

void TPreSwfForm::ShowPlayButton(bool play) {
  btnPlay->setVisible(play);
  btnPause->setVisible(!play);
}

// A movie needs two frames to play or step. For 10 frames the slider runs 0 to 9; for 0 or 1 frame
// it gets 0 to 1, but stays disabled. The flag keeps setValue(0) from seeking.
void TPreSwfForm::SetFrameCount(int frameCount) {
  m_frameCount = frameCount;
  const bool frames = frameCount >= 2;
  if (!frames) TimerPlay.stop();
  m_sliderUpdate = true;
  TrackBarControl->setRange(0, frames ? frameCount - 1 : 1);
  TrackBarControl->setValue(0);
  m_sliderUpdate = false;
  UpdateFrameControls();
}

// Each control needs the count of at least two frames and the player capabilities it uses. The
// flag is saved and restored instead of cleared, so a caller that has set it keeps it set.
void TPreSwfForm::UpdateFrameControls() {
  const PlayerCapabilities can = FlashPlayer->Capabilities();
  const bool frames = m_frameCount >= 2;
  btnPlay->setEnabled(frames);
  btnPause->setEnabled(frames);
  btnFallback->setEnabled(frames && can.frameStep && can.currentFrame);
  btnFastforward->setEnabled(frames && can.frameStep && can.currentFrame);
  TrackBarControl->setEnabled(frames && can.gotoFrame && can.currentFrame);
  const bool update = m_sliderUpdate;
  m_sliderUpdate = true;  // showing the frame moves the slider, which must not seek
  ShowFrame();
  m_sliderUpdate = update;
}

// The larger of the count given to SetFrameCount and the player's own, so a player that reports 0
// before loading still shows the given count.
int TPreSwfForm::TotalFrames() const { return std::max(m_frameCount, FlashPlayer->TotalFrames()); }

// Callers set m_sliderUpdate first, because the setValue here would otherwise seek. A player that
// cannot tell its frame shows "-/12" and leaves the slider alone; frame 0 of 12 shows "1/12" and
// puts the slider at 0.
void TPreSwfForm::ShowFrame() {
  const int total = TotalFrames();
  if (!FlashPlayer->Capabilities().currentFrame) {
    lblSwfFrame->setText(QStringLiteral("-/%1").arg(total));
    return;
  }
  const int frame = FlashPlayer->FrameNum();
  // No movie has no frame to count.
  lblSwfFrame->setText(total == 0 ? QStringLiteral("0/0") : QStringLiteral("%1/%2").arg(frame + 1).arg(total));
  TrackBarControl->setValue(frame);
}

void TPreSwfForm::btnCloseClick() { hide(); }

// Toggles on the player's own state. On pause the frame is shown once, since the timer no longer
// polls.
void TPreSwfForm::btnPlayClick() {
  if (FlashPlayer->Playing()) {
    ShowPlayButton(true);
    FlashPlayer->StopPlay();
    TimerPlay.stop();
    m_sliderUpdate = true;
    ShowFrame();
    m_sliderUpdate = false;
  } else {
    ShowPlayButton(false);
    FlashPlayer->Play();
    TimerPlay.start();
  }
}

void TPreSwfForm::btnFallbackClick() {
  // The timer is stopped before the checks, so a step refused at the first frame still ends the
  // polling.
  TimerPlay.stop();
  if (!FlashPlayer->Capabilities().frameStep) return;
  if (FlashPlayer->FrameNum() <= 0) return;
  FlashPlayer->Back();
  ShowPlayButton(true);
  m_sliderUpdate = true;
  ShowFrame();
  m_sliderUpdate = false;
}

void TPreSwfForm::btnFastforwardClick() {
  TimerPlay.stop();
  if (!FlashPlayer->Capabilities().frameStep) return;
  // The last frame is TotalFrames() - 1: with 12 frames, frame 11 goes no further.
  if (FlashPlayer->FrameNum() >= TotalFrames() - 1) return;
  FlashPlayer->Forward();
  ShowPlayButton(true);
  m_sliderUpdate = true;
  ShowFrame();
  m_sliderUpdate = false;
}

void TPreSwfForm::TimerPlayTimer() {
  m_sliderUpdate = true;
  ShowFrame();
  // At the last frame, and whenever the player is not playing (a movie that stopped by itself or failed), the
  // button offers Play; a movie still loading to play counts as playing.
  const bool atEnd = FlashPlayer->Capabilities().currentFrame && TrackBarControl->value() == TrackBarControl->maximum();
  ShowPlayButton(atEnd || !FlashPlayer->Playing());
  m_sliderUpdate = false;
}

// Moves made by code are dropped by the flag; moves by the user seek, stop the polling and show
// Play.
void TPreSwfForm::TrackBarControlChange(int value) {
  if (m_sliderUpdate) return;
  if (!FlashPlayer->Capabilities().gotoFrame) return;
  TimerPlay.stop();
  FlashPlayer->GotoFrame(value);
  ShowPlayButton(true);
  m_sliderUpdate = true;
  ShowFrame();
  m_sliderUpdate = false;
}

void TPreSwfForm::btnAutoFitClick() {
  FlashPlayer->SetScaleMode(0);
  btnAutoFit->setEnabled(false);
  btnExactFit->setEnabled(true);
  globals::ScaleMode = 0;
  // Stored in the global and the configuration, so the next preview starts in this mode.
  WriteConfigInteger(globals::kKeyScaleMode, 0);
}

void TPreSwfForm::btnExactFitClick() {
  FlashPlayer->SetScaleMode(3);
  btnExactFit->setEnabled(false);
  btnAutoFit->setEnabled(true);
  globals::ScaleMode = 3;
  WriteConfigInteger(globals::kKeyScaleMode, 3);
}

void TPreSwfForm::ColorEditBGChange(const QColor& color) {
  // The chosen colour goes to the player as an RGB value and to the listeners as the colour
  // reference.
  const uint32_t colorRef = ColorToColorRef(color);
  FlashPlayer->SetBackgroundColor(ColorToRgbValue(colorRef));
  Q_EMIT BackgroundColorChosen(colorRef);
}

// Maximised, the window drops the info group and both bevels so the view area takes the space, and
// Normal Size replaces Full Window.
void TPreSwfForm::SetFullWindow(bool full) {
  if (full) {
    showMaximized();
  } else {
    showNormal();
  }
  btnNormalSize->setVisible(full);
  btnFullWindow->setVisible(!full);
  grbFileInfo->setVisible(!full);
  bvlBottom->setVisible(!full);
  bvlRight->setVisible(!full);
  m_fullWindow = full;
}

void TPreSwfForm::btnFullWindowClick() { SetFullWindow(true); }
void TPreSwfForm::btnNormalSizeClick() { SetFullWindow(false); }
void TPreSwfForm::pnlLabelDblClick() { SetFullWindow(!m_fullWindow); }

void TPreSwfForm::pnlLabelMouseDown() {
  // A maximised window is not dragged; otherwise the window system moves the window while the
  // button is held.
  if (m_fullWindow) return;
  if (QWindow* window = windowHandle()) window->startSystemMove();
}

// A double click or a left press on the strip or its label is consumed here; other events and
// other buttons pass on.
bool TPreSwfForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pnlLabel || watched == lblSwfName) {
    if (event->type() == QEvent::MouseButtonDblClick) {
      pnlLabelDblClick();
      return true;
    }
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      pnlLabelMouseDown();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Emits the row and its name, which CThumbnailListModel gives as the display text.
void TPreSwfForm::lsvImageClick(const QModelIndex& index) {
  if (!index.isValid()) return;
  Q_EMIT ThumbnailClicked(index.row(), index.data(Qt::DisplayRole).toString());
}
