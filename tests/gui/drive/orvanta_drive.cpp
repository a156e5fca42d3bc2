// orvanta-drive: opens one of the program's windows by name, runs a short step script on it and writes
// screenshots, so every window can be looked at under Xvfb or the offscreen platform.
//
//   orvanta-drive [--app-dir DIR] --window splash|about|player|main [--movie FILE] [--folder DIR]
//                 [--engine fake|real] [--size WxH] [--steps "STEP; STEP ..."] [--shot FILE.png]
//
// --size gives the player window's size (550x400 unless given).
//
// Steps: "wait MS", "shot FILE.png", "screen FILE.png" (the whole screen), "click OBJECTNAME", "trigger ACTION",
// "ribbon-groups" (the main window's ribbon shows its groups), "play", "pause", "expect-playing yes|no",
// "expect-hidden", "expect-docked", "expect-shown NAME" (the widget NAME shows now), "expect-on-screen" (every
// window is inside the screen), "expect-captions-fit" (no control of the open windows cuts or elides its text:
// labels, buttons, group titles, tabs, the columns of lists and trees); for the main window also "language NAME"
// (the language menu's entry NAME), the preview's frame controls "frame-back", "frame-forward", "goto-frame N"
// (the slider moved to frame N, counted from 1) and "expect-frame N" (the frame label reads N/total and the slider
// stands at N; while the movie plays, until the frame shown reaches N; paused, the picture differs from the one of
// the last other frame expected), and "open FILE" (Analyse on FILE), "wait-parse" (until
// the parse and the thumbnail export have ended, and the resource step shows), "select PATH" (selects the tree
// node whose texts from the root's child down are PATH's parts, as in "Image/Image 1"; a part matches a node's
// text or its text up to the count in brackets, so "Image" picks "Image(3)"), "check PATH" (toggles its check
// box), "expand PATH" and "dump-tree" (prints every node's text, indented, every category filled first);
// "check-root" (checks the root's box, so the whole movie is chosen), "export-res DIR" (Export Resources, then the
// export page's Export into DIR), "export-fla DIR" (Export Data into DIR), "wait-export" (until the window's
// exports have ended), "convert IN OUT" (Convert File on IN, saved as OUT) and "save-as OUT" (Save As; an .exe
// name takes the projector filter); paths without blanks; and for editing "edit-swf" (Edit Swf), "edit-image"
// (Images), "browse-image FILE" (the image edit step's browse dialog answered with FILE), "replace-image FILE"
// (browse, then OK, waiting until the thumbnails are exported again), "edit-text [TEXT]" (Dynamic Texts; with
// TEXT, the shown text replaced by TEXT as a user types it), "text-alpha N" (the text page's alpha set to N) and
// "expect-modified yes|no"; "choose PATH" (the node
// clicked as a user clicks it), "expect-preview PATH" (PATH is the chosen node, the preview's title names it, and
// within a second of the choice the player has drawn its item's movie), "close yes|no" (the window closed, its
// save question answered; prints whether it stays), "open-saving FILE" (Analyse on FILE, the question to save
// the modified movie answered yes; prints whether the other movie opened or the movie stays) and "expect-open"
// (the window still shows). In the main window
// message boxes are not shown: each prints as "message: TEXT" (a question is answered No, but for close's and open-saving's), and a
// step that brings one fails; a folder opened after an export prints as "open: FOLDER".
// The player window loads --movie and waits until the player has it before the steps run. The main window starts
// its file browser in --folder and runs over the engine (--engine real, the default: the registered engine,
// reached through COM) or over a fake engine that takes every .swf and .exe file for a movie; the preview window is
// shown docked beside it, with --movie in its player when one is given.
// Exit code 0 when every step passed, 1 when one failed (the reason on stderr), 2 for a wrong command line.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QTabBar>
#include <QTreeView>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "gui/controls/elided_label.h"
#include "gui/controls/ribbon_bar.h"
#include "gui/controls/vyr_button.h"
#include "gui/controls/shell_browser.h"
#include "gui/controls/vyr_custom_button.h"
#include "gui/core/file_dialog.h"
#include "gui/core/fun_utils.h"
#include "gui/core/globals.h"
#include "gui/core/guarded.h"
#include "gui/core/message_box.h"
#include "gui/core/program_main.h"
#include "gui/core/shell_opener.h"
#include "gui/engine/flash_main.h"
#include "gui/features/export_flows.h"
#include "gui/features/open_parse.h"
#include "gui/features/resource_views.h"
#include "gui/forms/frm_main.h"
#include "gui/forms/frm_about.h"
#include "gui/forms/frm_splash.h"
#include "gui/player/movie_stream.h"
#include "gui/player/ruffle_player.h"
#include "tests/gui/fakes/fake_engine.h"

namespace {

struct Options {
  QString window;
  QString movie;
  QString folder;
  QString engine = "real";
  QString steps;
  QString shot;
  QSize size{550, 400};
};

// A failed step: main prints it and ends the drive after closing its windows (an exit from inside a step would
// tear the windows down from under the web engine).
struct DriveFailure {
  QString reason;
};

[[noreturn]] void Fail(const QString& reason) { throw DriveFailure{reason}; }

void Wait(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// Waits until `done` holds, up to `limit` milliseconds.
bool WaitFor(const std::function<bool()>& done, int limit) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limit) return false;
    Wait(50);
  }
  return true;
}

void Shot(QWidget* window, const QString& file) {
  if (window == nullptr || !window->isVisible()) Fail("no window to take a picture of for " + file);
  if (!window->grab().save(file, "PNG")) Fail("cannot write " + file);
  std::printf("wrote %s\n", qUtf8Printable(file));
}

void ScreenShot(const QString& file) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr || !screen->grabWindow(0).save(file, "PNG")) Fail("cannot take the screen into " + file);
  std::printf("wrote %s\n", qUtf8Printable(file));
}

struct Target {
  QPointer<QWidget> window;
  CRufflePlayer* player = nullptr;
  std::unique_ptr<IEngine> engine;
  TMainForm* main = nullptr;
};

int g_messages = 0;  // the main window's message boxes so far
bool g_answer = false;  // the answer to the main window's questions
QElapsedTimer g_chosen;  // since the last tree node chosen

// Loads `file` into `player` and waits until the player shows it.
void LoadMovie(CRufflePlayer* player, const QString& file) {
  QFile movie(file);
  if (!movie.open(QIODevice::ReadOnly)) Fail("cannot read " + file);
  QString error;
  if (!player->LoadMovieFromStream(movie.readAll(), 0, &error)) Fail("the player refused the movie: " + error);
  QString failure;
  QObject::connect(player, &MoviePlayer::MovieFailed, [&failure](const QString& why) { failure = why; });
  if (!WaitFor([&] { return player->Loaded() || !failure.isEmpty(); }, 60000)) Fail("the movie never loaded");
  if (!failure.isEmpty()) Fail("the player could not show the movie: " + failure);
  Wait(500);  // a few frames drawn
}

void OpenMainWindow(const Options& options, Target& target) {
  if (options.engine == "fake") {
    auto fake = std::make_unique<CFakeEngine>();
    const QString folder = options.folder.isEmpty() ? QDir::homePath() : options.folder;
    for (const QFileInfo& file : QDir(folder).entryInfoList({"*.swf", "*.exe", "*.SWF", "*.EXE"}, QDir::Files)) {
      fake->movies.insert(file.absoluteFilePath());
    }
    target.engine = std::move(fake);
  } else if (options.engine == "real") {
    target.engine = std::make_unique<TFlashMain>();
  } else {
    Fail("unknown engine '" + options.engine + "' (fake, real)");
  }
  MainFormOptions windows;
  windows.startFolder = options.folder;
  windows.makePlayer = [&target](QWidget* parent) -> MoviePlayer* {
    target.player = new CRufflePlayer(parent, QStringLiteral(ORVANTA_PLAYER_DIR));
    return target.player;
  };
  SetMessageBoxHandler([](MessageKind, const QString& text) {
    std::printf("message: %s\n", qUtf8Printable(text));
    ++g_messages;
    return g_answer;
  });
  SetUrlOpener([](const QUrl& url) {
    std::printf("open: %s\n", qUtf8Printable(url.toLocalFile()));
    return true;
  });
  target.main = new TMainForm(*target.engine, windows);
  target.window = target.main;
  target.main->show();  // where the program places it, the preview window docked at its right
  TPreSwfForm& preview = *target.main->PreSwfForm;
  preview.show();
  target.main->WMMove();
  if (!options.movie.isEmpty()) {
    LoadMovie(target.player, options.movie);
    preview.lblSwfName->setText(options.movie);
    QFile movie(options.movie);
    if (movie.open(QIODevice::ReadOnly)) {
      if (auto plain = PrepareMovie(movie.readAll(), 0, nullptr)) {
        if (auto header = ReadMovieHeader(*plain)) preview.SetFrameCount(header->frameCount);
      }
    }
    preview.ShowPlayButton(false);
    preview.TimerPlay.start();
  }
  Wait(300);  // the file list read its folder
}

// The tree node at `path` (parts joined by '/', from the root's children down); fails when there is none.
QTreeWidgetItem* FindNode(const Target& target, const QString& path) {
  if (target.main == nullptr) Fail("tree steps need the main window");
  QTreeWidgetItem* node = target.main->tvSwfRes->topLevelItem(0);
  if (node == nullptr) Fail("the resource tree is empty");
  for (const QString& part : path.split('/', Qt::SkipEmptyParts)) {
    QTreeWidgetItem* next = nullptr;
    // A category shows all its items once it is filled.
    if (CResourceViewsFeature::Level(node) == CResourceViewsFeature::nlCategory) {
      target.main->ResourceViews->FillCategoryItems(node);
    }
    for (int i = 0; i < node->childCount() && next == nullptr; ++i) {
      const QString text = node->child(i)->text(0);
      if (text == part || text.section('(', 0, 0) == part) next = node->child(i);
    }
    if (next == nullptr) Fail("no node '" + part + "' under '" + node->text(0) + "'");
    node = next;
  }
  return node;
}

TMainForm& MainWindow(const Target& target, const QString& verb) {
  if (target.main == nullptr) Fail(verb + " needs the main window");
  return *target.main;
}

// Runs `step` and fails when it brought a message box.
void WithoutMessages(const QString& verb, const std::function<void()>& step) {
  const int before = g_messages;
  step();
  if (g_messages != before) Fail(verb + " brought a message");
}

void PrintNode(QTreeWidgetItem* node, int depth) {
  std::printf("%s%s\n", QString(depth * 2, ' ').toUtf8().constData(), node->text(0).toUtf8().constData());
  for (int i = 0; i < node->childCount(); ++i) PrintNode(node->child(i), depth + 1);
}

// The main window's action `name`, triggered; fails when it is disabled.
void TriggerMain(const Target& target, const char* step, QAction* TMainForm::*action) {
  if (target.main == nullptr) Fail(QString(step) + " needs the main window");
  QAction* command = target.main->*action;
  if (!command->isEnabled()) Fail(QString(step) + ": " + command->objectName() + " is disabled");
  command->trigger();
}

// The image edit step's browse dialog, answered with `file`.
void BrowseImage(const Target& target, const QString& file) {
  if (!QFileInfo(file).isFile()) Fail("no picture " + file);
  const QString path = QFileInfo(file).absoluteFilePath();
  SetFileDialogHandler([path](FileDialogKind, const QString&) { return path; });
  TriggerMain(target, "browse-image", &TMainForm::ActBrowseImage);
  SetFileDialogHandler({});
}

// The widget named `name` in the window or, for the main window, in its preview window.
QWidget* FindWidget(const Target& target, const QString& name) {
  QWidget* found = target.window ? target.window->findChild<QWidget*>(name) : nullptr;
  if (found == nullptr && target.main != nullptr) found = target.main->PreSwfForm->findChild<QWidget*>(name);
  return found;
}

TPreSwfForm& PreviewWindow(const Target& target, const QString& verb) {
  return *MainWindow(target, verb).PreSwfForm;
}

// The frame the preview's label shows (counted from 1), and the total after the slash; 0 when it shows none.
std::pair<int, int> LabelFrame(const TPreSwfForm& preview) {
  const QStringList parts = preview.lblSwfFrame->text().split('/');
  if (parts.size() != 2) return {0, 0};
  return {parts[0].toInt(), parts[1].toInt()};
}

// The picture the player shows now, once two looks a little apart agree (the web view may be a frame behind).
QImage SettledPicture(QWidget* view) {
  QImage before = view->grab().toImage();
  for (int tries = 0; tries < 40; ++tries) {
    Wait(100);
    QImage now = view->grab().toImage();
    if (now == before) return now;
    before = std::move(now);
  }
  return before;
}

int g_lastFrame = 0;   // the frame the last paused expect-frame saw, counted from 1; 0 for none
QImage g_lastPicture;  // and its picture

void ExpectFrame(Target& target, const QString& argument) {
  TPreSwfForm& preview = PreviewWindow(target, "expect-frame");
  bool number = false;
  const int wanted = argument.toInt(&number);
  if (!number || wanted < 1) Fail("expect-frame takes a frame number from 1");
  CRufflePlayer* player = target.player;
  const auto agree = [&] {
    const auto [frame, total] = LabelFrame(preview);
    return frame >= 1 && preview.TrackBarControl->value() == frame - 1 && total == preview.TotalFrames();
  };
  if (player->Playing()) {
    // The slider follows the movie: it comes to the frame (or past it, between two looks).
    if (!WaitFor([&] { return agree() && LabelFrame(preview).first >= wanted; }, 30000)) {
      Fail("while playing, the frame shown is " + preview.lblSwfFrame->text() + " with the slider at " +
           QString::number(preview.TrackBarControl->value()) + ", never " + argument);
    }
    return;
  }
  if (!WaitFor([&] { return agree() && LabelFrame(preview).first == wanted && player->Shown(); }, 30000)) {
    Fail("the frame shown is " + preview.lblSwfFrame->text() + " with the slider at " +
         QString::number(preview.TrackBarControl->value()) + (player->Shown() ? "" : ", not drawn yet") +
         ", not frame " + argument);
  }
  QWidget* view = player->View();
  if (g_lastFrame != 0 && g_lastFrame != wanted &&
      !WaitFor([&] { return view->grab().toImage() != g_lastPicture; }, 10000)) {
    Fail(QStringLiteral("frame %1 shows the picture of frame %2").arg(wanted).arg(g_lastFrame));
  }
  g_lastFrame = wanted;
  g_lastPicture = SettledPicture(view);
}

// The button `name` of the preview window, clicked as a user clicks it; fails when it is not there to click.
void ClickPreviewButton(const Target& target, const QString& verb, TVyrButton* button) {
  PreviewWindow(target, verb);
  if (!button->isVisible() || !button->isEnabled()) Fail(verb + ": " + button->objectName() + " cannot be clicked");
  button->Click();
}

// Where the windows stand out of their screen.
QStringList OffScreenWindows() {
  QStringList outside;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible() || window->windowType() == Qt::ToolTip || window->windowType() == Qt::Popup) continue;
    const QRect frame = window->frameGeometry();
    const QScreen* screen = window->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    if (!area.contains(frame)) {
      outside.push_back(QStringLiteral("%1 at %2,%3 %4x%5 is not inside the screen's %6x%7")
                            .arg(window->objectName())
                            .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                            .arg(area.width()).arg(area.height()));
    }
  }
  return outside;
}

QString NameOf(const QWidget* widget) {
  QStringList path;
  for (const QWidget* up = widget; up != nullptr; up = up->parentWidget()) {
    if (!up->objectName().isEmpty()) {
      path.push_front(up->objectName());
      if (up->isWindow()) break;
    }
  }
  return path.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : path.join('/');
}

// The controls of `window` whose text does not fit them: each as "where: 'text' needs N px, has M".
void CollectCutCaptions(QWidget* window, QStringList& cut) {
  const auto report = [&](const QWidget* widget, const QString& text, int needs, int has) {
    if (needs > has) {
      cut.push_back(QStringLiteral("%1: '%2' needs %3 px, has %4").arg(NameOf(widget), text).arg(needs).arg(has));
    }
  };
  const auto shows = [&](const QWidget* widget) { return widget->isVisibleTo(window) && widget->width() > 0; };
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  widgets.push_front(window);
  for (QWidget* widget : widgets) {
    if (!shows(widget) || !widget->isVisible()) continue;
    if (qobject_cast<TElidedLabel*>(widget) != nullptr) {
      // Elides in its middle and shows the whole text as its tooltip.
      continue;
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      if (label->text().isEmpty() || label->textFormat() == Qt::RichText || !label->pixmap().isNull()) continue;
      if (label->wordWrap()) {
        report(label, label->text(), label->heightForWidth(label->width()), label->height());
      } else {
        const QString text = label->text();
        const int needs = label->fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft, text).width();
        report(label, text, needs, label->contentsRect().width() - 2 * label->margin());
      }
    } else if (auto* own = qobject_cast<TVyrCustomButton*>(widget)) {
      if (own->Caption().trimmed().isEmpty()) continue;
      const QSize needs = own->CaptionSize();
      report(own, own->Caption(), needs.width(), own->width());
      report(own, own->Caption() + " (height)", needs.height(), own->height());
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      if (button->text().isEmpty()) continue;
      report(button, button->text(), button->sizeHint().width(), button->width());
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      if (group->title().isEmpty()) continue;
      report(group, group->title(), group->fontMetrics().horizontalAdvance(group->title()) + 16, group->width());
    } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
      for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabVisible(i)) continue;
        report(tabs, tabs->tabText(i), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)) + 8,
               tabs->tabRect(i).width());
      }
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      report(combo, combo->currentText(), combo->sizeHint().width(), combo->width());
    } else if (auto* header = qobject_cast<QHeaderView*>(widget)) {
      if (header->orientation() != Qt::Horizontal) continue;
      auto* view = qobject_cast<QAbstractItemView*>(header->parentWidget());
      for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i)) continue;
        const QString title = header->model() ? header->model()->headerData(i, Qt::Horizontal).toString() : QString();
        int needs = header->sectionSizeHint(i);
        if (view != nullptr) needs = std::max(needs, view->sizeHintForColumn(i));
        report(header, title, needs, header->sectionSize(i));
      }
    } else if (auto* tree = qobject_cast<QTreeView*>(widget); tree != nullptr && tree->isHeaderHidden()) {
      // A tree without a header: its one column holds its rows' texts whole.
      report(tree, QStringLiteral("(rows)"), static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(0),
             tree->columnWidth(0));
    }
  }
}

void ExpectCaptionsFit() {
  // The layouts first take the texts last written.
  for (int round = 0; round < 3; ++round) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
  }
  QStringList cut;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && window->windowType() != Qt::ToolTip) CollectCutCaptions(window, cut);
  }
  if (!cut.isEmpty()) Fail("texts that do not fit:\n  " + cut.join("\n  "));
}

void OpenWindow(const Options& options, Target& target) {
  if (options.window == "splash") {
    target.window = ShowSplashScreen({});
  } else if (options.window == "about") {
    auto* about = new TAboutForm();
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->show();
    target.window = about;
  } else if (options.window == "main") {
    OpenMainWindow(options, target);
  } else if (options.window == "player") {
    if (options.movie.isEmpty()) Fail("the player window needs --movie FILE");
    auto* host = new QWidget();
    host->setObjectName(QStringLiteral("PlayerWindow"));
    host->setWindowTitle(QStringLiteral("Orvanta player: ") + options.movie);
    host->resize(options.size);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    target.player = new CRufflePlayer(host, QStringLiteral(ORVANTA_PLAYER_DIR));
    layout->addWidget(target.player->View());
    target.player->SetScaleMode(globals::ScaleMode);
    target.window = host;
    host->show();
    LoadMovie(target.player, options.movie);
  } else {
    Fail("unknown window '" + options.window + "' (splash, about, player, main)");
  }
}

void RunStep(Target& target, const QString& step) {
  const QStringList words = step.split(' ', Qt::SkipEmptyParts);
  if (words.isEmpty()) return;
  const QString verb = words[0];
  const QString argument = words.size() > 1 ? words.mid(1).join(' ') : QString();
  if (verb == "wait") {
    Wait(argument.toInt());
  } else if (verb == "shot") {
    Shot(target.window, argument);
  } else if (verb == "screen") {
    ScreenShot(argument);
  } else if (verb == "trigger") {
    QAction* action = target.window ? target.window->findChild<QAction*>(argument) : nullptr;
    if (action == nullptr) Fail("no action named " + argument);
    action->trigger();
  } else if (verb == "open") {
    if (target.main == nullptr) Fail("open needs the main window");
    target.main->OpenParse->OpenAndParseFile(QFileInfo(argument).absoluteFilePath());
  } else if (verb == "open-saving") {
    // Analyse on FILE with the question to save the modified movie answered yes; waits until FILE is the movie
    // or the window has said why the movie stays (a save that failed), and prints which.
    TMainForm& main = MainWindow(target, verb);
    const QString file = QFileInfo(argument).absoluteFilePath();
    g_answer = true;
    const int before = g_messages;
    main.OpenParse->OpenAndParseFile(file);
    const bool asked = g_messages > before;
    WaitFor([&] { return main.State.CurrentFile == file || g_messages > before + (asked ? 1 : 0); }, 60000);
    g_answer = false;
    std::printf("%s\n", main.State.CurrentFile == file ? "the other movie opened" : "the movie stays");
  } else if (verb == "select-file") {
    // The file chosen in the file list, as a user clicks it.
    TMainForm& main = MainWindow(target, verb);
    const QFileInfo file(argument);
    main.ShellFileList->SetRootPath(file.absolutePath());
    if (!WaitFor([&] { return main.ShellFileList->ListedPaths().contains(file.absoluteFilePath()); }, 30000)) {
      Fail("the file list does not list " + argument);
    }
    main.ShellFileList->Select(file.absoluteFilePath());
    if (main.ShellFileList->SelectedPath() != file.absoluteFilePath()) Fail("the file list did not select " + argument);
    main.activateWindow();
    main.ShellFileList->currentWidget()->setFocus(Qt::MouseFocusReason);  // as the click gives it
  } else if (verb == "wait-parse") {
    if (target.main == nullptr) Fail("wait-parse needs the main window");
    TMainForm& main = *target.main;
    if (!WaitFor([&] { return !main.OpenParse->Parsing() && !main.State.ThumbnailExportRunning; }, 120000)) {
      Fail("the parse did not end");
    }
    if (main.tvSwfRes->topLevelItemCount() == 0) Fail("the parse ended without a resource tree");
  } else if (verb == "select") {
    QTreeWidgetItem* node = FindNode(target, argument);
    target.main->tvSwfRes->setCurrentItem(node);
    g_chosen.start();
    Wait(300);  // the preview takes the item's movie
  } else if (verb == "choose") {
    // The node clicked as a user clicks it: the tree takes the focus first, as a click gives it.
    TMainForm& main = MainWindow(target, verb);
    QTreeWidgetItem* node = FindNode(target, argument);
    main.tvSwfRes->scrollToItem(node);
    const QRect place = main.tvSwfRes->visualItemRect(node);
    if (place.isEmpty()) Fail(argument + " is not on the screen to click");
    main.activateWindow();
    QTest::mouseClick(main.tvSwfRes->viewport(), Qt::LeftButton, {}, place.center());
    g_chosen.start();
    if (main.tvSwfRes->currentItem() != node) Fail("the click did not choose " + argument);
  } else if (verb == "expect-preview") {
    // The chosen node's item in the preview: its title, and within a second of the choice the player has drawn
    // the item's own movie (the page's movie has that movie's frame count and stage size).
    TMainForm& main = MainWindow(target, verb);
    QTreeWidgetItem* node = FindNode(target, argument);
    if (main.tvSwfRes->currentItem() != node) Fail(argument + " is not the chosen node");
    const QString title = main.PreSwfForm->lblSwfName->text();
    if (!title.endsWith(":: " + node->text(0))) Fail("the preview's title is " + title);
    if (!g_chosen.isValid()) g_chosen.start();
    // Waited for longer than the second, so a late picture says how late it came.
    const bool shown = WaitFor([&] { return target.player->ShowsLatestMovie(); }, 10000);
    const qint64 after = g_chosen.elapsed();
    if (!shown || after > 1000) {
      Fail(QStringLiteral("a second after the choice the player does not show %1's movie (%2)")
               .arg(argument, shown              ? QStringLiteral("it came after %1 ms").arg(after)
                              : target.player->Shown() ? QStringLiteral("it shows another")
                                                       : QStringLiteral("nothing drawn yet")));
    }
    std::printf("shown after %lld ms\n", static_cast<long long>(after));
  } else if (verb == "close") {
    // The main window closed as a user closes it, the save question answered yes or no; waits until it has gone
    // or has said why it stays (a save that failed), and prints which.
    TMainForm& main = MainWindow(target, verb);
    if (argument != "yes" && argument != "no") Fail("close takes yes or no");
    g_answer = argument == "yes";
    const int before = g_messages;
    main.close();
    const bool asked = g_messages > before;
    WaitFor([&] { return !main.isVisible() || g_messages > before + (asked ? 1 : 0); }, 60000);
    g_answer = false;
    std::printf("%s\n", main.isVisible() ? "the window stays" : "the window closed");
  } else if (verb == "expect-open") {
    if (target.window.isNull() || !target.window->isVisible()) Fail("the window has closed");
  } else if (verb == "dump-tree") {
    QTreeWidgetItem* root = FindNode(target, QString());
    for (int i = 0; i < root->childCount(); ++i) target.main->ResourceViews->FillCategoryItems(root->child(i));
    PrintNode(root, 0);
  } else if (verb == "expand") {
    FindNode(target, argument)->setExpanded(true);
  } else if (verb == "check") {
    target.main->ResourceViews->ToggleNodeChecked(FindNode(target, argument));
  } else if (verb == "check-root") {
    QTreeWidgetItem* root = FindNode(target, QString());
    if (NodeCheckState(root) != ncsChecked) target.main->ResourceViews->ToggleNodeChecked(root);
  } else if (verb == "export-res") {
    TMainForm& main = MainWindow(target, verb);
    WithoutMessages(verb, [&] {
      main.ActExportRes->trigger();
      main.Export->txtFilepath->setText(QFileInfo(argument).absoluteFilePath());
      main.ActExportResTo->trigger();
    });
    if (!main.State.ResExportRunning) Fail("the export did not start");
  } else if (verb == "export-fla") {
    TMainForm& main = MainWindow(target, verb);
    WithoutMessages(verb, [&] {
      main.ActExportFLAPanel->trigger();
      main.edtFLAFile->SetText(QFileInfo(argument).absoluteFilePath());
      main.ActExporting->trigger();
    });
    if (!main.State.FlaExportRunning) Fail("the FLA export did not start");
  } else if (verb == "wait-export") {
    TMainForm& main = MainWindow(target, verb);
    if (!WaitFor([&] { return !main.Export->ExportRunning(); }, 120000)) Fail("the export did not end");
  } else if (verb == "convert" || verb == "save-as") {
    TMainForm& main = MainWindow(target, verb);
    const QStringList paths = argument.split(' ', Qt::SkipEmptyParts);
    if (paths.size() != (verb == "convert" ? 2 : 1)) Fail(verb + " takes " + (verb == "convert" ? "IN OUT" : "OUT"));
    const QString out = QFileInfo(paths.back()).absoluteFilePath();
    SetSaveDialogHandler([out](const QString&, const QString&, const QString&) {
      return SaveFileChoice{out, out.endsWith(".exe", Qt::CaseInsensitive) ? 2 : 1};
    });
    WithoutMessages(verb, [&] {
      if (verb == "convert") {
        main.edtFlashFile->SetText(QFileInfo(paths.front()).absoluteFilePath());
        main.ActConvert->trigger();
      } else {
        // The save runs on the engine's thread: its file, or the message of its failure, comes later.
        const int before = g_messages;
        main.ActSaveAs->trigger();
        if (!WaitFor([&] { return QFileInfo::exists(out) || g_messages != before; }, 60000)) {
          Fail("the save wrote nothing");
        }
      }
    });
    SetSaveDialogHandler({});
  } else if (verb == "edit-swf") {
    TriggerMain(target, "edit-swf", &TMainForm::ActEditSwf);
  } else if (verb == "edit-image") {
    TriggerMain(target, "edit-image", &TMainForm::ActEditImage);
  } else if (verb == "browse-image") {
    BrowseImage(target, argument);
  } else if (verb == "replace-image") {
    BrowseImage(target, argument);
    TMainForm& main = *target.main;
    // OK waits for a running export, as a user would.
    if (!WaitFor([&] { return main.btnParse->isEnabled() || main.BoundAction(main.btnParse) != main.ActReplace; },
                 120000)) {
      Fail("OK stayed disabled");
    }
    if (main.BoundAction(main.btnParse) != main.ActReplace) Fail("replace-image needs the image edit step");
    main.btnParse->Click();
    if (!WaitFor([&] { return !main.State.ThumbnailExportRunning; }, 120000)) Fail("the thumbnails never came");
  } else if (verb == "edit-text") {
    TriggerMain(target, "edit-text", &TMainForm::ActEditText);
    if (!argument.isEmpty()) {
      auto* memo = target.main->findChild<QPlainTextEdit*>(QStringLiteral("TextMemo"));
      QTextCursor typing(memo->document());
      typing.select(QTextCursor::Document);
      typing.insertText(argument);
    }
  } else if (verb == "text-alpha") {
    // The text page's alpha box set to N, as a user types it.
    TMainForm& main = MainWindow(target, verb);
    auto* alpha = main.findChild<QSpinBox*>(QStringLiteral("SpinEdit"));
    bool number = false;
    const int value = argument.toInt(&number);
    if (alpha == nullptr || !alpha->isVisible()) Fail("text-alpha needs the text page");
    if (!number) Fail("text-alpha takes a number");
    alpha->setValue(value);
  } else if (verb == "expect-modified") {
    if (target.main == nullptr) Fail("expect-modified needs the main window");
    const bool modified = target.main->SWFCom.IsModified();
    if (modified != (argument == "yes")) Fail(QString("the movie is ") + (modified ? "" : "not ") + "modified");
  } else if (verb == "ribbon-groups") {
    if (target.main == nullptr) Fail("ribbon-groups needs the main window");
    target.main->Ribbon->SetGroupsVisible(true);
  } else if (verb == "expect-docked") {
    if (target.main == nullptr) Fail("expect-docked needs the main window");
    const QRect frame = target.main->frameGeometry();
    const QPoint expected(frame.x() + frame.width(), frame.y());
    if (!WaitFor([&] { return target.main->PreSwfForm->pos() == expected; }, 5000)) {
      Fail(QStringLiteral("the preview window is at %1,%2, not at the main window's right edge %3,%4")
               .arg(target.main->PreSwfForm->x()).arg(target.main->PreSwfForm->y()).arg(expected.x()).arg(expected.y()));
    }
  } else if (verb == "frame-back") {
    ClickPreviewButton(target, verb, PreviewWindow(target, verb).btnFallback);
  } else if (verb == "frame-forward") {
    ClickPreviewButton(target, verb, PreviewWindow(target, verb).btnFastforward);
  } else if (verb == "goto-frame") {
    TPreSwfForm& preview = PreviewWindow(target, verb);
    bool number = false;
    const int frame = argument.toInt(&number);
    if (!number || frame < 1 || frame - 1 > preview.TrackBarControl->maximum()) Fail("no frame " + argument);
    if (!preview.TrackBarControl->isVisible() || !preview.TrackBarControl->isEnabled()) {
      Fail("goto-frame: the slider cannot be moved");
    }
    preview.TrackBarControl->setValue(frame - 1);  // as a user drags it
  } else if (verb == "expect-frame") {
    ExpectFrame(target, argument);
  } else if (verb == "expect-shown") {
    QWidget* found = FindWidget(target, argument);
    if (found == nullptr) Fail("no widget named " + argument);
    // Shown now and, while the player's movie is not drawn yet, on every look until it is.
    bool hidden = false;
    WaitFor([&] {
      hidden = hidden || !found->isVisible();
      return hidden || target.player == nullptr || target.player->Shown();
    }, 30000);
    if (hidden || !found->isVisible()) Fail(argument + " does not show");
  } else if (verb == "expect-on-screen") {
    if (const QStringList outside = OffScreenWindows(); !outside.isEmpty()) Fail(outside.join("; "));
  } else if (verb == "expect-captions-fit") {
    ExpectCaptionsFit();
  } else if (verb == "language") {
    TMainForm& main = MainWindow(target, verb);
    QAction* entry = main.subItemLangsMenu->findChild<QAction*>("lang_" + argument);
    if (entry == nullptr) {
      for (QAction* action : main.subItemLangsMenu->actions()) {
        if (action->data().toString() == argument) entry = action;
      }
    }
    if (entry == nullptr) Fail("no language " + argument + " in the menu");
    entry->trigger();
  } else if (verb == "click") {
    QWidget* found = FindWidget(target, argument);
    if (auto* own = qobject_cast<TVyrCustomButton*>(found)) own->Click();
    else if (auto* button = qobject_cast<QAbstractButton*>(found)) button->click();
    else Fail("no button named " + argument);
  } else if (verb == "play" || verb == "pause") {
    if (target.player == nullptr) Fail(verb + " needs the player window");
    if (verb == "play") target.player->Play();
    else target.player->StopPlay();
  } else if (verb == "expect-playing") {
    if (target.player == nullptr) Fail("expect-playing needs the player window");
    const bool wanted = argument == "yes";
    if (!WaitFor([&] { return target.player->Playing() == wanted; }, 5000)) Fail("playing is not " + argument);
  } else if (verb == "expect-hidden") {
    if (!WaitFor([&] { return target.window.isNull() || !target.window->isVisible(); }, 5000)) {
      Fail("the window is still shown");
    }
  } else {
    Fail("unknown step '" + step + "'");
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--window") == 0 && hasValue) options.window = argv[++i];
    else if (std::strcmp(argv[i], "--movie") == 0 && hasValue) options.movie = argv[++i];
    else if (std::strcmp(argv[i], "--steps") == 0 && hasValue) options.steps = argv[++i];
    else if (std::strcmp(argv[i], "--shot") == 0 && hasValue) options.shot = argv[++i];
    else if (std::strcmp(argv[i], "--folder") == 0 && hasValue) options.folder = argv[++i];
    else if (std::strcmp(argv[i], "--engine") == 0 && hasValue) options.engine = argv[++i];
    else if (std::strcmp(argv[i], "--size") == 0 && hasValue) {
      const QStringList parts = QString::fromLocal8Bit(argv[++i]).split('x');
      options.size = parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
      if (options.size.width() <= 0 || options.size.height() <= 0) {
        std::fprintf(stderr, "orvanta-drive: --size takes WIDTHxHEIGHT\n");
        return 2;
      }
    }
    else if (std::strcmp(argv[i], "--app-dir") == 0 && hasValue) ++i;
    else {
      // Asked for, the usage is the answer; otherwise it says what was wrong.
      const bool asked = std::strcmp(argv[i], "--help") == 0;
      std::fprintf(asked ? stdout : stderr,
                   "usage: orvanta-drive [--app-dir DIR] --window splash|about|player|main [--movie FILE] "
                   "[--folder DIR] [--engine fake|real] [--size WxH] [--steps \"STEP; ...\"] [--shot FILE.png]\n");
      return asked ? 0 : 2;
    }
  }
  if (options.window.isEmpty()) {
    std::fprintf(stderr, "orvanta-drive: --window is needed\n");
    return 2;
  }
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);  // WebEngine refuses root otherwise
  StartupOptions startup;
  startup.appDir = AppDirOverride(argc, argv);
  QString error;
  if (!InitializeApplicationSettings(startup, &error)) {
    std::fprintf(stderr, "orvanta-drive: %s\n", qUtf8Printable(error));
    return 1;
  }
  PrepareApplication();
  COrvantaApplication application(argc, argv);
  AllowSoftwareWebGl();  // as the program does
  Target target;
  int code = 0;
  try {
    OpenWindow(options, target);
    for (const QString& step : options.steps.split(';', Qt::SkipEmptyParts)) RunStep(target, step.trimmed());
    if (!options.shot.isEmpty()) Shot(target.window, options.shot);
  } catch (const DriveFailure& failure) {
    std::fprintf(stderr, "orvanta-drive: %s\n", qUtf8Printable(failure.reason));
    code = 1;
  }
  delete target.window;
  target.engine.reset();
  return code;
}
