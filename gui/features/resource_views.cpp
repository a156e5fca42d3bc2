/*
 * Drives the resource tree and the preview window from the engine. The tree has a root named after
 * the movie, one category per kind that has items, the items themselves, and under each sprite its
 * frames. A node's depth (Level) tells which of these it is, and its data role holds the kind code
 * for a category or an id, owner or frame index for an item. Categories fill lazily: building adds
 * only each one's first item, and expanding, selecting or checking a category adds the rest.
 * Selecting a node shows its properties, plays the item exported to a temporary movie, or shows
 * thumbnails made from the image files in the temporary image folder.
 */
#include "gui/features/resource_views.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTreeWidget>

#include "gui/controls/image_list.h"
#include "gui/controls/qel_list_view.h"
#include "gui/core/fun_utils.h"
#include "gui/core/globals.h"
#include "gui/core/guarded.h"
#include "gui/core/multi_langs.h"
#include "gui/core/picture_file.h"
#include "gui/features/open_parse.h"
#include "gui/features/resource_rows.h"
#include "gui/forms/frm_main.h"

namespace {

// This size serves both as the image list's icon size and as the box every thumbnail is drawn
// into, so the thumbnails match the icons.
constexpr QSize kThumbnailBox(95, 95);

// The categories in the order the tree shows them.
constexpr ResKind kCategories[] = {rkImage, rkShape, rkMorph, rkSound,  rkVideo, rkFont,
                                   rkText,  rkButton, rkSprite, rkScript, rkFrame, rkOther};

QString Numbered(const QString& name, int64_t number) { return name + " " + QString::number(number); }

}  // namespace

// Counts the node's ancestors, which is compared with the nl levels (root, category, item, sprite
// frame); a null node gives 0, like the root.
int CResourceViewsFeature::Level(const QTreeWidgetItem* node) {
  int level = 0;
  for (const QTreeWidgetItem* up = node ? node->parent() : nullptr; up != nullptr; up = up->parent()) ++level;
  return level;
}

// Gives the index among siblings, which for an item or a sprite frame is the position the engine
// uses for it; -1 for null or for a node in no tree.
int CResourceViewsFeature::Position(const QTreeWidgetItem* node) {
  if (node == nullptr) return -1;
  if (node->parent() != nullptr) return node->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(node));
  return node->treeWidget() ? node->treeWidget()->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(node)) : -1;
}

int CResourceViewsFeature::NodeData(const QTreeWidgetItem* node) {
  return node == nullptr ? 0 : node->data(0, kNodeDataRole).toInt();
}

// An item maps to its category's kind and its own position; a sprite frame maps to its sprite's
// position and its own position within the sprite. The root and categories give no item.
std::optional<ItemRef> CResourceViewsFeature::NodeItem(const QTreeWidgetItem* node) {
  const int level = Level(node);
  if (level == nlItem) return ItemRef{static_cast<ResKind>(NodeData(node->parent())), Position(node)};
  if (level == nlSpriteFrame) return ItemRef{rkSprite, Position(node->parent()), Position(node)};
  return std::nullopt;
}

CResourceViewsFeature::CResourceViewsFeature(TMainForm& form)
    : CMainFeature(form), ilThumb(new TImageList(kThumbnailBox, this)) {
  form.PreSwfForm->lsvImage->SetLargeImages(ilThumb);
  QTreeWidget* tree = form.tvSwfRes;
  connect(tree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* node) { Guarded(&m_form, [&] { tvSwfResChange(node); }); });
  connect(tree, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem* node) { Guarded(&m_form, [&] { tvSwfResExpanded(node); }); });
  // The filter sees presses on the viewport before the tree does, which lets a press on a check
  // box be consumed instead of selecting the node.
  tree->viewport()->installEventFilter(this);
}

bool CResourceViewsFeature::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_form.tvSwfRes->viewport() && event->type() == QEvent::MouseButtonPress) {
    const auto* press = static_cast<QMouseEvent*>(event);
    // Only left presses can toggle a check box; every other event goes on to the base filter.
    if (press->button() == Qt::LeftButton) {
      bool hit = false;
      Guarded(&m_form, [&] { hit = tvSwfResMouseDown(press->position().toPoint()); });
      return hit;  // a press on a check box does not select the node as well
    }
  }
  return CMainFeature::eventFilter(watched, event);
}

// Both views hold texts from the language table, so both are rebuilt. Rebuilding clears the tree,
// so expansion, selection and check marks start over.
void CResourceViewsFeature::LanguageChanged() {
  ShowMovieInfo();
  BuildResourceTree();
}

void CResourceViewsFeature::ShowMovieInfo() {
  IEngine& engine = m_form.SWFCom;
  const QFileInfo file(m_form.State.PreviewedFile);
  QString fileName = file.fileName();
  // When no file has been previewed, the name comes from the engine.
  if (fileName.isEmpty()) fileName = engine.FileName();
  // The header is held in a local variable, so changing its size below does not touch the engine.
  HeaderInfo header = engine.Header();
  // The file's own size: a file cut short, or compressed, is not as long as its header says.
  if (file.isFile() && file.size() <= UINT32_MAX) header.dataSize = static_cast<uint32_t>(file.size());
  m_form.PreSwfForm->SetTagInfoRows(MovieInfoRows(header, fileName), true);
}

// A null parent makes a top-level node, which is how the root is added.
QTreeWidgetItem* CResourceViewsFeature::AddNode(QTreeWidgetItem* parent, const QString& text, int data) {
  auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_form.tvSwfRes);
  node->setText(0, text);
  node->setData(0, kNodeDataRole, data);
  // The window toggles the check marks itself (ToggleNodeCheckState), so the view must not.
  node->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  SetNodeCheckState(node, ncsUnchecked);
  return node;
}

void CResourceViewsFeature::BuildResourceTree() {
  IEngine& engine = m_form.SWFCom;
  QTreeWidget* tree = m_form.tvSwfRes;
  tree->clear();
  // The root's data is 0; categories store their kind code, which AddCategoryItem and
  // FillCategoryItems read back.
  QTreeWidgetItem* root = AddNode(nullptr, engine.FileName(), 0);
  // Updates stay off while the categories are added, so the view repaints once at the end.
  tree->setUpdatesEnabled(false);
  for (ResKind code : kCategories) {
    const int count = engine.ItemCount(code);
    if (count <= 0) continue;
    // The node is added under the chosen code, so every later lookup of this category asks the
    // engine for rkAS3Script; CategoryKey names both codes the same.
    if (code == rkScript) {
      const std::optional<ScriptInfo> first = engine.Script(0);
      if (first && first->ownerType == rkAS3Script) code = rkAS3Script;
    }
    QTreeWidgetItem* category = AddNode(root, CategoryText(code, count), code);
    // Only the first item is added here; FillCategoryItems adds the rest when the category is
    // expanded, selected or checked.
    AddCategoryItem(category, 0);
  }
  tree->setUpdatesEnabled(true);
  root->setExpanded(true);
}

// Returns false when the engine has no item at the position, which stops FillCategoryItems. Frames
// and export assets are numbered by position + 1, characters by their character id. A node's data
// is a script's owner id, a frame's engine index, the asset's number or the character id.
bool CResourceViewsFeature::AddCategoryItem(QTreeWidgetItem* category, int position) {
  IEngine& engine = m_form.SWFCom;
  const auto code = static_cast<ResKind>(NodeData(category));
  QString text;
  int data = 0;
  switch (code) {
    case rkScript:
    case rkAS3Script: {
      const std::optional<ScriptInfo> script = engine.Script(position);
      if (!script) return false;
      text = script->scriptName;
      data = static_cast<int>(script->ownerId);
      break;
    }
    case rkFrame: {
      const std::optional<uint32_t> index = engine.FrameIndex({rkFrame, position});
      if (!index) return false;
      text = Numbered(CategoryName(rkFrame), position + 1);
      data = static_cast<int>(*index);
      break;
    }
    // This branch asks the engine nothing and always succeeds; the loop in FillCategoryItems ends
    // at ItemCount.
    case rkOther:
      text = Numbered(Lang(lang::IDS_TreeView_Resource_Exportassets), position + 1);
      data = position + 1;
      break;
    default: {
      const std::optional<CharacterInfo> item = engine.Character(code, position);
      if (!item) return false;
      QString name = CategoryName(code);
      if (code == rkSound) {
        const std::optional<SoundInfo> sound = engine.Sound(position);
        name = Lang(sound && sound->isStreamSound ? lang::IDS_TreeView_Resource_StreamSound
                                                  : lang::IDS_TreeView_Resource_Sound);
      } else if (code == rkText) {
        name = Lang(IsEditText(*item) ? lang::IDS_TreeView_Resource_DynamicText
                                          : lang::IDS_TreeView_Resource_StaticText);
      }
      text = Numbered(name, item->characterId);
      data = static_cast<int>(item->characterId);
    }
  }
  QTreeWidgetItem* node = AddNode(category, text, data);
  // A sprite's frames are added together with the sprite, not lazily.
  if (code == rkSprite) AddSpriteFrames(node, position);
  return true;
}

// Frame nodes are named after the engine's frame index rather than k, and carry data 0; NodeItem
// finds them by position. A frame whose index fails ends the list there.
void CResourceViewsFeature::AddSpriteFrames(QTreeWidgetItem* sprite, int spriteIndex) {
  IEngine& engine = m_form.SWFCom;
  const QString name = CategoryName(rkFrame) + ' ';
  const int count = engine.SubFrameCount(spriteIndex);
  for (int k = 0; k < count; ++k) {
    const std::optional<uint32_t> index = engine.FrameIndex({rkSprite, spriteIndex, k});
    if (!index) return;
    AddNode(sprite, name + QString::number(*index), 0);
  }
}

void CResourceViewsFeature::FillCategoryItems(QTreeWidgetItem* category) {
  // A category with two or more children counts as filled. Starting at childCount continues after
  // the first item that BuildResourceTree added, or from 0 if that item failed.
  if (Level(category) != nlCategory || category->childCount() >= 2) return;
  const int count = m_form.SWFCom.ItemCount(static_cast<ResKind>(NodeData(category)));
  if (count < 2) return;
  m_form.tvSwfRes->setUpdatesEnabled(false);
  for (int position = category->childCount(); position < count; ++position) {
    if (!AddCategoryItem(category, position)) break;
  }
  m_form.tvSwfRes->setUpdatesEnabled(true);
  // The new items come unchecked: a category that showed its one checked item is partly checked now.
  PropagateCheckStateUp(category);
}

void CResourceViewsFeature::tvSwfResExpanded(QTreeWidgetItem* node) {
  if (Level(node) == nlCategory) FillCategoryItems(node);
}

// Builds a style option for a row with a check indicator and text inside the node's visual
// rectangle, and asks the style where it draws the indicator; a press counts as a toggle only
// inside that rectangle.
QRect CResourceViewsFeature::CheckBoxRect(const QTreeWidgetItem* node) const {
  QTreeWidget* tree = m_form.tvSwfRes;
  QStyleOptionViewItem option;
  option.initFrom(tree->viewport());
  option.rect = tree->visualItemRect(node);
  option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  option.text = node->text(0);
  return tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
}

bool CResourceViewsFeature::tvSwfResMouseDown(const QPoint& position) {
  QTreeWidgetItem* node = m_form.tvSwfRes->itemAt(position);
  if (node == nullptr || !CheckBoxRect(node).contains(position)) return false;
  ToggleNodeChecked(node);
  return true;
}

void CResourceViewsFeature::ToggleNodeChecked(QTreeWidgetItem* node) {
  if (node == nullptr) return;
  // What the check covers must be in the tree before it is toggled: every category for the root, the
  // category's own items for a category.
  if (Level(node) == nlRoot) {
    for (int i = 0; i < node->childCount(); ++i) FillCategoryItems(node->child(i));
  } else if (Level(node) == nlCategory) {
    FillCategoryItems(node);
  }
  ToggleNodeCheckState(node);
  // The viewport is repainted so the changed marks show at once.
  m_form.tvSwfRes->viewport()->update();
}

// Joins the movie's short name and the given parts with " :: ", for example a movie name, then a
// category text such as the images' name with "(3)", then an item's name.
QString CResourceViewsFeature::Caption(std::initializer_list<QString> parts) const {
  QStringList all{m_form.State.MovieShortName};
  for (const QString& part : parts) all.push_back(part);
  return all.join(QStringLiteral(" :: "));
}

void CResourceViewsFeature::tvSwfResChange(QTreeWidgetItem* node) {
  if (node == nullptr) return;
  TPreSwfForm& preview = *m_form.PreSwfForm;
  CMainState& state = m_form.State;
  switch (Level(node)) {
    case nlRoot:
      preview.ShowPlayer();
      preview.ShowFrameInfo(false);
      preview.grbFileInfo->setTitle(Lang(lang::IDS_DockPanel_SWFInfo_Title));
      preview.lblSwfName->setText(state.CurrentFile);
      // The root replays the whole current file, with the main timeline's frames (no sprite
      // index).
      m_form.OpenParse->PreviewFromMemory(state.CurrentFile, MakeEngineFrames(m_form.SWFCom, std::nullopt));
      ShowMovieInfo();
      return;
    case nlCategory:
      preview.lblSwfName->setText(Caption({node->text(0)}));
      FillCategoryItems(node);
      if (NodeData(node) == rkImage) {
        preview.ShowThumbnails();
        // Thumbnails are built once: an empty image list means they are not built yet, or that
        // ClearViews emptied it.
        if (ilThumb->Count() == 0) BuildImageThumbnails();
      }
      return;
    case nlItem: {
      const int position = Position(node);
      preview.ShowFrameInfo(false);
      preview.lblSwfName->setText(Caption({node->parent()->text(0), node->text(0)}));
      preview.ShowPlayer();
      preview.grbFileInfo->setTitle(Lang(lang::IDS_DockPanel_Listview_TagInfo_Title));
      ShowResourceProperties(node);
      switch (NodeData(node->parent())) {
        case rkImage:
          // The image's position is remembered and its thumbnail selected, then ImageNodeSelected
          // lets other parts follow the selection.
          state.LastImageNodeIndex = position;
          SelectThumbnailOf(position);
          Q_EMIT ImageNodeSelected(position);
          break;
        case rkText:
          // Only an edit text becomes the selected text; selecting a static text keeps the
          // previous one.
          if (const std::optional<CharacterInfo> text = m_form.SWFCom.Character(rkText, position);
              text && IsEditText(*text)) {
            state.SelectedTextIndex = position;
          }
          break;
        case rkFrame:
          preview.grbFileInfo->setTitle(Lang(lang::IDS_DockPanel_Listview_FrameInfo_Title));
          preview.ShowFrameInfo(true);
          break;
        default: break;
      }
      return;
    }
    // This branch serves a sprite's frame, the only node deeper than an item: its placements go to
    // the frame list, and the caption names the sprite's category, the sprite and the frame.
    default:
      ShowResourceProperties(node);
      preview.ShowFrameInfo(true);
      preview.grbFileInfo->setTitle(Lang(lang::IDS_DockPanel_Listview_FrameInfo_Title));
      preview.lblSwfName->setText(
          Caption({node->parent()->parent()->text(0), node->parent()->text(0), node->text(0)}));
      return;
  }
}

void CResourceViewsFeature::ShowResourceProperties(QTreeWidgetItem* node) {
  if (const std::optional<ItemRef> item = NodeItem(node)) {
    ShowItemProperties(*item);
    return;
  }
  m_form.PreSwfForm->SetFrameInfoRows({});
  m_form.PreSwfForm->SetTagInfoRows({}, false);
}

// Both lists are cleared first, so a failed lookup leaves nothing of the previous item. A frame
// fills the frame list, leaving out placements with character id 0. A script shows its text
// instead of a movie and returns early. A character gets the shared rows plus its kind's own rows.
// found decides between playing the item and the no-preview pane.
void CResourceViewsFeature::ShowItemProperties(const ItemRef& item) {
  IEngine& engine = m_form.SWFCom;
  TPreSwfForm& preview = *m_form.PreSwfForm;
  preview.SetFrameInfoRows({});
  preview.SetTagInfoRows({}, false);
  const int i = item.index;
  PropertyRows rows;
  bool found = true;
  if (item.kind == rkFrame || item.IsSpriteFrame()) {
    QList<QStringList> placements;
    const auto list = engine.Placements(item);
    found = list.has_value();
    for (const Placement& placement : list.value_or(std::vector<Placement>{})) {
      if (placement.characterId != 0) placements.push_back(PlacementRow(placement));
    }
    preview.SetFrameInfoRows(placements);
  } else if (item.kind == rkScript || item.kind == rkAS3Script) {
    const std::optional<ScriptInfo> script = engine.Script(i);
    const std::optional<QString> text = script ? engine.ScriptText(i) : std::nullopt;
    if (!script || !text) {
      preview.SetTagInfoRows({}, false);
      preview.ShowNoPreview();
      return;
    }
    preview.SetTagInfoRows(ScriptRows(*script), false);
    preview.ShowScript(*text);
    return;
  } else if (const std::optional<CharacterInfo> character = engine.Character(item.kind, i)) {
    // The sound record is read only for sounds. A sound whose record is missing gets only the
    // shared rows, with its real id.
    const std::optional<SoundInfo> sound = item.kind == rkSound ? engine.Sound(i) : std::nullopt;
    rows = CharacterRows(item.kind, *character, sound && sound->isStreamSound);
    if (item.kind == rkImage) {
      if (const auto image = engine.Image(i)) rows += ImageRows(*image);
    } else if (sound) {
      rows += SoundRows(*sound);
    } else if (item.kind == rkFont) {
      if (const auto font = engine.Font(i)) rows += FontRows(*font);
    } else if (item.kind == rkText) {
      if (const auto text = engine.Text(i)) rows += TextRows(*text);
    }
  } else {
    found = false;
  }
  preview.SetTagInfoRows(rows, false);
  if (found) PreviewItem(item);
  else preview.ShowNoPreview();
}

void CResourceViewsFeature::PreviewItem(const ItemRef& item) {
  // Other items have no movie of their own; an item whose export writes nothing shows nothing, rather than the
  // movie of the item shown before.
  DeleteFileIfExists(globals::TempSwfFile);
  // A sprite plays as its own timeline, whose frames the engine makes too.
  std::shared_ptr<FrameSource> frames;
  if (item.kind == rkSprite && !item.IsSpriteFrame()) frames = MakeEngineFrames(m_form.SWFCom, item.index);
  // The order matters: export assets never export, a failed export or a missing file skips the
  // player, and only then is the movie played; any of these failures shows the no-preview pane.
  if (item.kind == rkOther || !m_form.SWFCom.ExportSWF(item, globals::TempSwfFile) ||
      !QFileInfo::exists(globals::TempSwfFile) ||
      !m_form.OpenParse->PreviewFromMemory(globals::TempSwfFile, std::move(frames))) {
    m_form.PreSwfForm->ShowNoPreview();
  }
}

bool CResourceViewsFeature::ThumbnailsShown() const { return m_form.PreSwfForm->lsvImage->isVisible(); }

void CResourceViewsFeature::BuildImageThumbnails() {
  const QString folder = globals::TempImageDir + kImageSubDir;
  // Without the image folder nothing is built and the list stays empty, so the next selection of
  // the category tries again.
  if (!QFileInfo(folder).isDir()) return;
  IEngine& engine = m_form.SWFCom;
  CMainState& state = m_form.State;
  ilThumb->Clear();
  state.ThumbnailNames.clear();
  state.ThumbnailPositions.clear();
  const int count = engine.ItemCount(rkImage);
  QProgressBar* gauge = m_form.ProgressBar;
  // max(count, 1) keeps the maximum positive for a movie without images; 100 is put back
  // afterwards.
  gauge->setMaximum(std::max(count, 1));
  gauge->show();
  const QColor background = ColorRefToColor(engine.BackgroundColor());
  for (int i = 0; i < count; ++i) {
    gauge->setValue(i);
    const std::optional<CharacterInfo> item = engine.Character(rkImage, i);
    const std::optional<ImageInfo> image = engine.Image(i);
    if (!item || !image) continue;
    const QString name = ThumbnailFileName(image->format, item->characterId);
    const QImage picture = ReadPictureFile(folder + name);
    if (picture.isNull()) continue;  // missing, or a kind of picture this program cannot read
    // Names and positions grow in step with the image list, so thumbnail row r shows the image at
    // ThumbnailPositions[r]; a skipped image leaves no row.
    state.ThumbnailNames.push_back(name);
    state.ThumbnailPositions.push_back(i);
    ilThumb->Add(QPixmap::fromImage(MakeThumbnail(picture, kThumbnailBox, background)));
  }
  gauge->setMaximum(100);
  gauge->hide();
  m_form.PreSwfForm->lsvImageModel->Reload();
}

// Maps an image position to its thumbnail row; an image without a thumbnail, or a row the model
// does not have, selects nothing.
void CResourceViewsFeature::SelectThumbnailOf(int position) {
  const int thumbnail = static_cast<int>(m_form.State.ThumbnailPositions.indexOf(position));
  TQelListView* list = m_form.PreSwfForm->lsvImage;
  if (thumbnail < 0 || thumbnail >= list->model()->rowCount()) return;
  list->setCurrentIndex(list->model()->index(thumbnail, 0));
}

// The image list is emptied together with its two parallel lists, keeping them in step, and the
// model is reloaded so the list view drops its rows.
void CResourceViewsFeature::ClearViews() {
  CMainState& state = m_form.State;
  m_form.tvSwfRes->clear();
  ilThumb->Clear();
  state.ThumbnailNames.clear();
  state.ThumbnailPositions.clear();
  m_form.PreSwfForm->lsvImageModel->Reload();
  m_form.PreSwfForm->SetTagInfoRows({}, false);
  m_form.PreSwfForm->SetFrameInfoRows({});
}
