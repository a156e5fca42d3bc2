// What the main window shows of a parsed movie: the movie information, the resource tree with its check marks,
// the item properties and frame placements, the script text, the item previews and the image thumbnails.
//
// The tree (tvSwfRes): the root (the movie's file name), one category node per kind that has items (its Data the
// kind, 10 or 13 for scripts), the items of a category in collection order (Data: the character id; a script's
// owner id; a frame's index; an other item's position plus 1), and under each sprite its frames. A category shows
// only its first item until it is selected, expanded or checked (or the root is checked). Every node carries a
// check state (fun_utils.h); the export step reads them.
#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

#include "gui/engine/engine.h"
#include "gui/features/main_feature.h"

class QTreeWidgetItem;
class TImageList;

class CResourceViewsFeature : public CMainFeature {
  Q_OBJECT
 public:
  // The data role of a node's Data.
  static constexpr int kNodeDataRole = Qt::UserRole;
  enum NodeLevel { nlRoot = 0, nlCategory = 1, nlItem = 2, nlSpriteFrame = 3 };
  static int Level(const QTreeWidgetItem* node);
  static int Position(const QTreeWidgetItem* node);  // among its siblings
  static int NodeData(const QTreeWidgetItem* node);
  // The item an item node or a sprite's frame node stands for; nullopt for the root and the categories.
  static std::optional<ItemRef> NodeItem(const QTreeWidgetItem* node);

  explicit CResourceViewsFeature(TMainForm& form);

  // The tree and the movie information again, in the new language.
  void LanguageChanged() override;

  // The nine rows of the movie information in the preview's property list.
  void ShowMovieInfo();
  // The tree anew: the root, every category that has items, the first item of each.
  void BuildResourceTree();
  // Adds the items after the first to a category that shows only its first.
  void FillCategoryItems(QTreeWidgetItem* category);
  // The property or frame rows of an item or sprite frame node, and its preview.
  void ShowResourceProperties(QTreeWidgetItem* node);
  void ShowItemProperties(const ItemRef& item);
  // Has the item write itself as a standalone movie and plays that; shows no preview when it has no movie (an
  // other item, or one whose export wrote nothing).
  void PreviewItem(const ItemRef& item);
  // The thumbnails of the images the thumbnail export wrote, into ilThumb and the thumbnail names.
  void BuildImageThumbnails();
  // Empties the tree, the lists and the thumbnails (another movie is being opened).
  void ClearViews();
  // Whether the preview window shows the thumbnail list now.
  bool ThumbnailsShown() const;

  // A press on a node's check box toggles it (a category, or the root, is filled first); other presses do nothing.
  // True when the press hit a check box.
  bool tvSwfResMouseDown(const QPoint& position);
  void ToggleNodeChecked(QTreeWidgetItem* node);
  // Where `node`'s check box is drawn, in the tree viewport's coordinates.
  QRect CheckBoxRect(const QTreeWidgetItem* node) const;

  // Handlers.
  void tvSwfResChange(QTreeWidgetItem* node);
  void tvSwfResExpanded(QTreeWidgetItem* node);

  TImageList* ilThumb;

 Q_SIGNALS:
  // An image node was selected; `position` is the image's position in its collection.
  void ImageNodeSelected(int position);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A new node of `parent` (or a top-level node) with its text, Data and state 1.
  QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& text, int data);
  // Adds the item at `position` of the category; false when the engine has no item there.
  bool AddCategoryItem(QTreeWidgetItem* category, int position);
  void AddSpriteFrames(QTreeWidgetItem* sprite, int spriteIndex);
  // Selects the thumbnail of the image at `position`, when it has one.
  void SelectThumbnailOf(int position);
  QString Caption(std::initializer_list<QString> parts) const;
};
