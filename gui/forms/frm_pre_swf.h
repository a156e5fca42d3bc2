// The preview window: a borderless window docked at the main window's right edge that shows, in one area, the movie
// player, the image thumbnails or a decompiled script, with the player's panel beneath and the information lists at
// its foot. The main window decides what is shown and fills the lists; this window handles its own buttons, the
// slider, the fit and background-colour choices, the full-window switch and dragging by its title.
//
// The player may lack frame controls (MoviePlayer::Capabilities): then the frame buttons and the slider stay
// disabled, and without a current frame the frame label shows only the frame count. The timer keeps the play and
// pause buttons in step with what the player does.
#pragma once

#include <QAbstractListModel>
#include <QGroupBox>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <utility>

class MoviePlayer;
class QFrame;
class QLabel;
class QSlider;
class QTableWidget;
class QsciScintilla;
class TColorEdit;
class TQelListView;
class TVyrButton;

// The thumbnail list's rows: one per name of the main window's thumbnail names, each drawing the picture of its
// own position.
class CThumbnailListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;
  // `names` stays the caller's and must outlive the model (or be replaced).
  void SetNames(const QStringList* names);
  // The names changed: the list is read again.
  void Reload();
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  const QStringList* m_names = nullptr;
};

class TPreSwfForm : public QWidget {
  Q_OBJECT
 public:
  using PlayerFactory = std::function<MoviePlayer*(QWidget* parent)>;
  // `makePlayer` makes the movie player shown in the view area (the window owns it).
  explicit TPreSwfForm(const PlayerFactory& makePlayer, QWidget* parent = nullptr);
  ~TPreSwfForm() override;

  // Puts the language table's texts into the window (also done on every show).
  void ApplyLanguage();

  MoviePlayer* Player() const { return FlashPlayer; }

  // What the view area shows.
  void ShowPlayer();      // the player and its panel
  void ShowThumbnails();  // the thumbnail list; the player stopped and hidden with its panel
  void ShowScript(const QString& text);  // the script viewer; the player stopped and hidden with its panel
  void ShowNoPreview();  // nothing: the player stopped and hidden with its panel (an item that has no movie)
  // The frame list (frames true) or the property list in the information group.
  void ShowFrameInfo(bool frames);

  // The frame controls for a movie of `frameCount` frames: below 2 frames the play, pause and frame buttons and
  // the slider are disabled and the timer stopped; otherwise they are enabled as far as the player has them, and
  // the slider runs from 0 to frameCount - 1.
  void SetFrameCount(int frameCount);
  // Enables the frame controls the player has now (its frame source may have come after the movie) and shows the
  // frame.
  void UpdateFrameControls();
  // The movie's frame count: the header's, or the player's when it knows more.
  int TotalFrames() const;
  // Shows the current frame: "N/M" in the frame label and the slider at the frame.
  void ShowFrame();
  // btnPlay shown and btnPause hidden (true), or the reverse.
  void ShowPlayButton(bool play);

  // The rows of the property list; `movieInfo` says they are the movie information, whose nine row captions the
  // language table gives.
  void SetTagInfoRows(const QList<std::pair<QString, QString>>& rows, bool movieInfo);
  bool TagInfoIsMovieInfo() const { return m_tagInfoIsMovieInfo; }
  // The rows of the frame list, seven columns each.
  void SetFrameInfoRows(const QList<QStringList>& rows);

  bool FullWindow() const { return m_fullWindow; }

  // Handlers.
  void btnCloseClick();
  void btnPlayClick();  // also btnPause's
  void btnFallbackClick();
  void btnFastforwardClick();
  void TimerPlayTimer();
  void TrackBarControlChange(int value);
  void btnAutoFitClick();
  void btnExactFitClick();
  void ColorEditBGChange(const QColor& color);
  void btnFullWindowClick();
  void btnNormalSizeClick();
  void pnlLabelDblClick();
  void pnlLabelMouseDown();
  void lsvImageClick(const QModelIndex& index);

  // Controls, under the same object names.
  QFrame* pnlLabel;
  QLabel* lblSwfName;
  TVyrButton* btnFullWindow;
  TVyrButton* btnNormalSize;
  TVyrButton* btnClose;
  QWidget* pnlBG;
  MoviePlayer* FlashPlayer;
  TQelListView* lsvImage;
  CThumbnailListModel* lsvImageModel;
  QsciScintilla* EditScriptText;
  QFrame* pnlControl;
  TVyrButton* btnPlay;
  TVyrButton* btnPause;
  TVyrButton* btnFallback;
  QSlider* TrackBarControl;
  TVyrButton* btnFastforward;
  QLabel* lblSwfFrame;
  TVyrButton* btnAutoFit;
  TVyrButton* btnExactFit;
  TColorEdit* ColorEditBG;
  QGroupBox* grbFileInfo;
  QTableWidget* lsvTagInfo;
  QTableWidget* lsvFrameInfo;
  QFrame* bvlBottom;
  QFrame* bvlRight;
  QTimer TimerPlay;

 Q_SIGNALS:
  // The user picked a background colour (a COLORREF); the player has it already.
  void BackgroundColorChosen(uint32_t color);
  // The user chose the thumbnail at `position`.
  void ThumbnailClicked(int position, const QString& caption);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTitle();
  void BuildViewArea(const PlayerFactory& makePlayer);
  void BuildPlayerPanel();
  void BuildInfoGroup();
  void SetFullWindow(bool full);
  // Stops the player and hides it with its panel.
  void HidePlayer();
  TVyrButton* MakeGlyphButton(const char* name, QWidget* parent, int size);

  bool m_sliderUpdate = false;  // set while the timer moves the slider
  bool m_fullWindow = false;
  bool m_tagInfoIsMovieInfo = false;
  int m_frameCount = 0;
};
