// The preview window's own handlers, over a fake player with the frame controls a case chooses.
#include <QLabel>
#include <QSlider>
#include <QTableWidget>
#include "gui/controls/qsci.h"

#include "gui/controls/color_edit.h"
#include "gui/controls/qel_list_view.h"
#include "gui/controls/vyr_button.h"
#include "gui/core/ini_file.h"
#include "tests/gui/support/main_form_fixture.h"

namespace {

constexpr PlayerCapabilities kFramePlayer{true, true, true, true};

// Each case builds the main form through MainFormTest with a fake player, m_player, which records
// the commands it gets; the preview's buttons are driven against that fake.
class PreviewFormTest : public MainFormTest {
 protected:
  // Sets the frame count both on the fake player and on the preview, so the slider, the label and
  // the player agree on the movie's length.
  TPreSwfForm& Open(PlayerCapabilities capabilities, int frames) {
    Form(capabilities);
    TPreSwfForm& preview = Preview();
    m_player->totalFrames = frames;
    preview.SetFrameCount(frames);
    return preview;
  }
  // Play and Pause swap places, so "Play shown" needs both halves: Play visible and Pause hidden.
  bool PlayShown() { return !Preview().btnPlay->isHidden() && Preview().btnPause->isHidden(); }
  // Reads the configuration back from disk, not from memory. "?" means the key is missing and
  // "unreadable" means the load failed, so neither can be taken for a stored "0" or "3".
  QString StoredScaleMode() {
    CIniFile config(globals::ConfigFile);
    return config.Load() ? config.ReadString("Config", "Scale Mode", "?") : "unreadable";
  }
};

// An empty capability set and ten frames, checked before anything is clicked: the fixed sizes, the
// hidden views, and a play timer that is set up but not yet running.
TEST_F(PreviewFormTest, Layout) {
  TPreSwfForm& preview = Open({}, 10);
  EXPECT_EQ(preview.size(), QSize(520, 554));
  EXPECT_TRUE(preview.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(preview.pnlLabel->height(), 24);
  EXPECT_EQ(preview.pnlControl->height(), 40);
  EXPECT_EQ(preview.grbFileInfo->height(), 168);
  EXPECT_EQ(preview.lblSwfName->text(), "Preview Window");
  EXPECT_TRUE(preview.lsvImage->isHidden());
  EXPECT_TRUE(preview.EditScriptText->isHidden());
  EXPECT_TRUE(preview.EditScriptText->isReadOnly());
  EXPECT_TRUE(preview.lsvFrameInfo->isHidden());
  EXPECT_EQ(preview.lsvFrameInfo->columnCount(), 7);
  EXPECT_EQ(preview.TimerPlay.interval(), 100);
  EXPECT_FALSE(preview.TimerPlay.isActive());
}

// Only the commands from the first "Play" on are compared, so commands sent while the form was
// being built do not count.
TEST_F(PreviewFormTest, PlayAndPauseToggle) {
  TPreSwfForm& preview = Open(kFramePlayer, 10);
  preview.btnPlay->Click();
  EXPECT_TRUE(m_player->playing);
  EXPECT_TRUE(preview.TimerPlay.isActive());
  EXPECT_FALSE(PlayShown());
  preview.btnPause->Click();
  EXPECT_FALSE(m_player->playing);
  EXPECT_FALSE(preview.TimerPlay.isActive());
  EXPECT_TRUE(PlayShown());
  EXPECT_EQ(m_player->commands.mid(m_player->commands.indexOf("Play")), QStringList({"Play", "StopPlay"}));
}

// The player's frames count from 0 and the label from 1. Frame 4 stepped back is frame 3, shown as
// "4/10"; stepped forward it is frame 5, shown as "6/10". The empty labels of the end cases are
// never compared.
TEST_F(PreviewFormTest, FrameStepsStopAtTheEnds) {
  struct Case {
    const char* name;
    int frame;
    bool forward;
    int after;
    const char* label;
  };
  const Case kCases[] = {
      {"back at the first frame", 0, false, 0, ""},
      {"forward at the last frame", 9, true, 9, ""},
      {"back in the middle", 4, false, 3, "4/10"},
      {"forward in the middle", 4, true, 5, "6/10"},
  };
  for (const Case& c : kCases) {
    // A fresh form and fake player for each case, so one case's frame and commands cannot leak
    // into the next.
    m_form.reset();
    TPreSwfForm& preview = Open(kFramePlayer, 10);
    // Starting playback first lets each case check that a frame step also stops the timer.
    preview.btnPlay->Click();  // playing, timer on
    m_player->commands.clear();
    m_player->frame = c.frame;
    const QString before = preview.lblSwfFrame->text();
    (c.forward ? preview.btnFastforward : preview.btnFallback)->Click();
    EXPECT_EQ(m_player->frame, c.after) << c.name;
    EXPECT_FALSE(preview.TimerPlay.isActive()) << c.name;
    // A step at either end must send no command and must leave the label as it was.
    if (c.after == c.frame) {
      EXPECT_TRUE(m_player->commands.isEmpty()) << c.name;
      EXPECT_EQ(preview.lblSwfFrame->text(), before) << c.name;
    } else {
      EXPECT_EQ(preview.lblSwfFrame->text(), c.label) << c.name;
      EXPECT_EQ(preview.TrackBarControl->value(), c.after) << c.name;
      EXPECT_TRUE(PlayShown()) << c.name;
    }
  }
}

// The timer only reflects the player's frame. At frame 4 of 10 the slider reads 4 and the label
// "5/10". At frame 9, the last, Play comes back. Neither tick may send a command; only a slider
// move from outside the timer makes the preview seek.
TEST_F(PreviewFormTest, TheTimerMovesTheSliderWithoutSeeking) {
  TPreSwfForm& preview = Open(kFramePlayer, 10);
  preview.btnPlay->Click();
  m_player->commands.clear();
  m_player->frame = 4;
  preview.TimerPlayTimer();
  EXPECT_EQ(preview.TrackBarControl->value(), 4);
  EXPECT_EQ(preview.lblSwfFrame->text(), "5/10");
  EXPECT_FALSE(PlayShown());
  m_player->frame = 9;
  preview.TimerPlayTimer();
  EXPECT_TRUE(PlayShown()) << "at the slider's end the play button comes back";
  EXPECT_TRUE(m_player->commands.isEmpty()) << m_player->commands.join(", ").toStdString();

  preview.TrackBarControl->setValue(2);  // the user moves the slider
  EXPECT_EQ(m_player->commands, QStringList({"GotoFrame(2)"}));
}

// With no capabilities the current frame is unknown, so the label shows "-" over the total. Only
// Play and Pause stay enabled, and the timer brings Play back once the fake reports that it is no
// longer playing.
TEST_F(PreviewFormTest, WithoutFrameControlsOnlyWhatWorksIsEnabled) {
  TPreSwfForm& preview = Open({}, 10);
  EXPECT_TRUE(preview.btnPlay->isEnabled());
  EXPECT_TRUE(preview.btnPause->isEnabled());
  EXPECT_FALSE(preview.btnFallback->isEnabled());
  EXPECT_FALSE(preview.btnFastforward->isEnabled());
  EXPECT_FALSE(preview.TrackBarControl->isEnabled());
  EXPECT_EQ(preview.lblSwfFrame->text(), "-/10");
  preview.btnPlay->Click();
  preview.TimerPlayTimer();
  EXPECT_FALSE(PlayShown());
  m_player->playing = false;  // the movie stopped by itself
  preview.TimerPlayTimer();
  EXPECT_TRUE(PlayShown());
}

// With a single frame every control is disabled, even Play, and the slider's maximum is 1.
TEST_F(PreviewFormTest, AMovieOfOneFrameDisablesThePlayerButtons) {
  TPreSwfForm& preview = Open(kFramePlayer, 1);
  for (QWidget* control : std::initializer_list<QWidget*>{preview.btnPlay, preview.btnPause, preview.btnFallback,
                                                          preview.btnFastforward, preview.TrackBarControl}) {
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  }
  EXPECT_EQ(preview.TrackBarControl->maximum(), 1);
  EXPECT_FALSE(preview.TimerPlay.isActive());
}

// Exactly one fit button is enabled at a time: the one that switches to the other mode. Each click
// sets the player and also writes "Scale Mode" to the configuration file.
TEST_F(PreviewFormTest, FitButtonsSetThePlayerAndTheSetting) {
  TPreSwfForm& preview = Open({}, 10);
  EXPECT_TRUE(preview.btnAutoFit->isEnabled()) << "Scale Mode 3 at start";
  EXPECT_FALSE(preview.btnExactFit->isEnabled());
  preview.btnAutoFit->Click();
  EXPECT_EQ(m_player->scaleMode, 0);
  EXPECT_FALSE(preview.btnAutoFit->isEnabled());
  EXPECT_TRUE(preview.btnExactFit->isEnabled());
  EXPECT_EQ(StoredScaleMode(), "0");
  preview.btnExactFit->Click();
  EXPECT_EQ(m_player->scaleMode, 3);
  EXPECT_EQ(StoredScaleMode(), "3");

  // Started with Scale Mode 0: fitted, and the other button offered.
  m_form.reset();
  // The global is set before Open so that the new form starts in mode 0.
  globals::ScaleMode = 0;
  TPreSwfForm& fitted = Open({}, 10);
  EXPECT_EQ(m_player->scaleMode, 0);
  EXPECT_FALSE(fitted.btnAutoFit->isEnabled());
  EXPECT_TRUE(fitted.btnExactFit->isEnabled());
}

// Full window hides the information panel, the bevels and its own button, and shows the
// normal-size button in their place.
TEST_F(PreviewFormTest, FullWindowAndBack) {
  TPreSwfForm& preview = Open({}, 10);
  preview.show();
  preview.btnFullWindow->Click();
  EXPECT_TRUE(preview.FullWindow());
  for (QWidget* hidden : std::initializer_list<QWidget*>{preview.grbFileInfo, preview.bvlBottom, preview.bvlRight,
                                                         preview.btnFullWindow}) {
    EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
  }
  EXPECT_FALSE(preview.btnNormalSize->isHidden());
  preview.pnlLabelDblClick();  // a double click on the title restores it
  EXPECT_FALSE(preview.FullWindow());
  EXPECT_FALSE(preview.grbFileInfo->isHidden());
  EXPECT_FALSE(preview.btnFullWindow->isHidden());
  EXPECT_TRUE(preview.btnNormalSize->isHidden());
}

// The QPointer would become null if the form were deleted; staying non-null after both btnClose
// and close() shows that the window was only hidden.
TEST_F(PreviewFormTest, ClosingOnlyHides) {
  TPreSwfForm& preview = Open({}, 10);
  QPointer<TPreSwfForm> alive(&preview);
  preview.show();
  preview.btnClose->Click();
  EXPECT_FALSE(preview.isVisible());
  preview.show();
  preview.close();
  EXPECT_FALSE(preview.isVisible());
  EXPECT_TRUE(alive);
}

// Only one of player, script and thumbnails is shown at a time. The script's two newlines give
// three lines in the editor, the last one empty.
TEST_F(PreviewFormTest, ViewAreaShowsOneThingAtATime) {
  TPreSwfForm& preview = Open(kFramePlayer, 10);
  preview.btnPlay->Click();
  preview.ShowScript("function f() {}\n// done\n");
  EXPECT_FALSE(m_player->playing) << "the player stops when it is hidden";
  EXPECT_TRUE(preview.FlashPlayer->View()->isHidden());
  EXPECT_TRUE(preview.pnlControl->isHidden());
  EXPECT_FALSE(preview.EditScriptText->isHidden());
  EXPECT_EQ(preview.EditScriptText->lines(), 3);
  EXPECT_TRUE(preview.EditScriptText->isReadOnly());

  // The model is reloaded from the new names before the thumbnails are shown; the second row
  // carries position 1 in kImageIndexRole.
  Form().State.ThumbnailNames = {"image1.png", "image5.jpg"};
  preview.lsvImageModel->Reload();
  preview.ShowThumbnails();
  EXPECT_TRUE(preview.EditScriptText->isHidden());
  EXPECT_FALSE(preview.lsvImage->isHidden());
  ASSERT_EQ(preview.lsvImage->model()->rowCount(), 2);
  const QModelIndex second = preview.lsvImage->model()->index(1, 0);
  EXPECT_EQ(second.data().toString(), "image5.jpg");
  EXPECT_EQ(second.data(TQelListView::kImageIndexRole).toInt(), 1);
  int clicked = -1;
  QString caption;
  QObject::connect(&preview, &TPreSwfForm::ThumbnailClicked, [&](int position, const QString& name) {
    clicked = position;
    caption = name;
  });
  // Emitting clicked directly stands in for a mouse click on the second thumbnail.
  Q_EMIT preview.lsvImage->clicked(second);
  EXPECT_EQ(clicked, 1);
  EXPECT_EQ(caption, "image5.jpg");

  preview.ShowPlayer();
  EXPECT_FALSE(preview.FlashPlayer->View()->isHidden());
  EXPECT_FALSE(preview.pnlControl->isHidden());
  EXPECT_TRUE(preview.lsvImage->isHidden());
}

// The translations are set after the rows and take effect only on show. "File Size" and the frame
// box title have no translation set, so they stay in English.
TEST_F(PreviewFormTest, TextsAndTheMovieInformationCaptions) {
  TPreSwfForm& preview = Open({}, 10);
  preview.SetTagInfoRows({{"File Name", "a.swf"}, {"File Size", "10 Bytes"}}, true);
  LanguageTable().SetText(lang::IDS_ListView_SwfInfo_Item_FileName, "Dateiname");
  LanguageTable().SetText(lang::IDS_MAINFORM_Panel_Play_Hint, "Abspielen");
  LanguageTable().SetText(lang::IDS_Listview_FrameInfo_Columns_Color, "Farbe");
  preview.show();  // the texts are applied on every show
  EXPECT_EQ(preview.lsvTagInfo->item(0, 0)->text(), "Dateiname");
  EXPECT_EQ(preview.lsvTagInfo->item(0, 1)->text(), "a.swf");
  EXPECT_EQ(preview.lsvTagInfo->item(1, 0)->text(), "File Size");
  EXPECT_EQ(preview.btnPlay->toolTip(), "Abspielen");
  EXPECT_EQ(preview.grbFileInfo->title(), "Movie Information");
  EXPECT_EQ(preview.lsvFrameInfo->horizontalHeaderItem(6)->text(), "Farbe");
  EXPECT_EQ(preview.lsvTagInfo->horizontalHeaderItem(0)->text(), "Properties");

  // Rows of an item's properties keep their captions.
  preview.hide();
  // With false, the rows are given as they are and their first column keeps the caption it was
  // passed, even after the next show.
  preview.SetTagInfoRows({{"Tag Type", "DefineShape(2)"}}, false);
  preview.show();
  EXPECT_EQ(preview.lsvTagInfo->item(0, 0)->text(), "Tag Type");
}

}  // namespace
