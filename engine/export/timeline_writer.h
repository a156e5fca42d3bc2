// CTimeline, the writer of the script that rebuilds one timeline (the stage or a sprite) in the authoring tool,
// and the reference-counted pointer it is held through.
//
// The writer is handed a timeline's frames and removals (timeline_records.h), analyses them and builds the JSFL
// statements into its script: one layer per depth ("d3"), mask layers over the layers they clip ("d2$1"), the
// label, action and sound layers ("dlabel", "daction", "dsound"), then the blank keyframes the removals leave.
// Every statement ends with CR LF. The script is plain ASCII: every text taken from the movie goes into its string
// literal through the one JSFL escaper, so the file holds one byte a character.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/document/records/basic.h"
#include "engine/export/timeline_records.h"

struct FrameLabelTag;

// The codes of PerformFrames (and FlushToFile). What the authoring tool cannot hold (several placements at one
// depth in a frame, a label, action or sound that cannot be written, an item
// the library does not hold) is left out or merged and noted, never a failure.
enum TimelineCode : int {
  kTimelineDone = 0,
  kTimelineNoPathOrFrames = 1,  // FlushToFile only: nothing to write
  kTimelineLayer = 4,           // a depth or mask layer could not be written
  kTimelineNoFrames = 19,
  kTimelineNoPath = 20,
  kTimelineWriteFailed = 22,
};

// The 2-by-2 part of a matrix: x' = m00 x + m01 y, y' = m10 x + m11 y.
struct MatrixPart {
  double m_f00 = 1, m_f11 = 1, m_f10 = 0, m_f01 = 0;
};

class CTimeline {
 public:
  CTimeline();
  virtual ~CTimeline();
  CTimeline(const CTimeline&) = delete;
  CTimeline& operator=(const CTimeline&) = delete;

  // --- loading, in the order the callers use ------------------------------------------------------------------
  // Stores 1 whatever the level: no motion tweens are analysed. 0.
  int ResetAnalysisDeep(uint8_t level);
  // The part file the script goes to. 0; 20 for a null path (the old path stays).
  int ResetFileName(const char* szFileName);
  // The timeline's frames (not owned; the position is the frame index). 0; 19 for none (nothing changes). Starts
  // a new timeline: the layer flags, the extra mask layers, the shape-tween and break-apart records and the
  // current symbol are cleared.
  int ResetFrames(const std::vector<TimelineFrame*>& vecFrames);
  int ResetFrames(const std::vector<std::unique_ptr<TimelineFrame>>& vecFrames);
  // The timeline's removals in tag order (not owned; may be empty). 0.
  int ResetRemoveObject(const std::vector<RemovalCopy*>& vecRemoveObject);
  int ResetRemoveObject(const std::vector<std::unique_ptr<RemovalCopy>>& vecRemoveObject);
  // 0 the stage, else the id of the sprite written. Starts a new timeline as ResetFrames does. 0.
  int ResetType(int nType);
  // Which library items exist when the script runs: a placement of any other item (and the moves that follow it
  // at its depth) and a sound of any other item are left out. Without it every named item counts as held. A
  // sprite never places itself.
  void SetLibraryItems(std::function<bool(const std::string&)> held) { m_HeldItems = std::move(held); }

  // Builds the script and writes it to the part file: created anew (bNew) or appended to. The script of an
  // earlier timeline never carries over. 0 when written; 1 without a path or frames (no file touched); a
  // PerformFrames code when the analysis failed (no file touched); 22 when the file could not be written whole.
  int FlushToFile(bool bNew);
  bool HasPathAndFrames() const;

  // --- the analysis ---------------------------------------------------------------------------------------------
  // Appends the whole script of the timeline. 0, or the code of the step that failed (FailureText says why); the
  // statements built up to the failure stay in the script.
  int PerformFrames();
  // The stage's prologue (nothing for a sprite). True.
  bool InitLine();
  // The frames holding a placement at each depth, and the placement at each depth per frame. Left out (and
  // noted): placements of items not held, moves at a depth where no character stands;
  // several placements at a depth in one frame become one, the later applied to the earlier as the player does.
  bool BuildPlaceObjectsTable();
  // Whether a placement at `depth` in the listed frames is a mask (the first in frame order gives the clip
  // depth). False for no frames or a negative depth. Depth 0 has a layer of its own, the bottom one.
  bool ScanForMask(std::vector<int> frames, int depth, bool& found, int& clipDepth) const;
  // Keeps the placements at `depth`. True when exactly one is left; false (list unchanged) for an empty list or a
  // negative depth.
  static bool TrimPlaceObjects(std::vector<PlacementCopy*>& placements, int depth);
  // True when this frame of this layer was broken apart before (records it otherwise). True for an empty name.
  bool IsAlreadyBreakApart(const std::string& strLayerName, int frame);
  // The blank keyframes the removals leave. True.
  bool ProcessRemoveObject();

  // --- layers, symbols, shapes --------------------------------------------------------------------------------
  // Writes what stands at `depth` in its listed frames on the current layer: a depth layer shows it where it is
  // no mask, a mask layer where it is one. `shows`, where given, holds the frames of the timeline the layer may
  // show the depth in at all (the rest of its content goes on another layer).
  bool SetLayerSymbol(const std::string& strLayerName, int depth, const std::vector<int>& frames, bool depthLayer,
                      const std::vector<bool>* shows = nullptr);
  bool SetStageSymbol(const std::string& strLayerName, int frame, PlacementCopy* placement, bool deselect);
  // A times the inverse of B (2-by-2 parts, 16.16 values as floats); B's part when B cannot be inverted is
  // taken as A's own, so the transform written is A's absolute one.
  static MatrixPart RelativeMatrix(const MatrixRecord& a, const MatrixRecord& b);
  // The shape tween of a morph run: `run` holds the placements of `frames` (the run's first character placement,
  // its moves, then the end shape), each broken apart and the first keyframe's tween set to a shape tween.
  bool ProcessShape(const std::string& strLayerName, const std::vector<int>& frames,
                    const std::vector<PlacementCopy*>& run);
  bool ClearKeyFrames(const std::string& strLayerName, int first, int end);
  // The colour statements of a placement's transform: the channels it changes on a new instance, every channel
  // (`everyChannel`) on a keyframe that copied another's colour.
  bool ProcessColorTransform(const PlacementCopy* placement, bool everyChannel = false);
  // Where a placement's library item goes once addItemToDocument has put its centre at the origin: the element's
  // translation plus the item's centre, in pixels; as text; and as the text of its offset from an earlier
  // placement. False for a null placement.
  static bool CalcXYByOffset(const PlacementCopy* placement, double& x, double& y);
  static bool CalcXYByOffset(const PlacementCopy* placement, std::string& x, std::string& y);
  static bool CalcXYByOffset(const PlacementCopy* placement, const PlacementCopy* earlier, std::string& x,
                             std::string& y);
  // "-0" becomes "0" and "1.000000" becomes "1".
  static void NormalizeTsfmSelArgs(std::string& a, std::string& b, std::string& c, std::string& d);
  // A 16.16 angle in radians as whole degrees.
  static int FixedRadiansToDegrees(int32_t value);

  // --- elements ---------------------------------------------------------------------------------------------------
  int CreateText(const std::string& strLayerName, int frame, const PlacementCopy* placement);
  int CreateButton(const std::string& strLayerName, int frame, const PlacementCopy* placement);
  bool CreateSymbolFilter(int frame, const PlacementCopy* placement);
  // The blend mode of the selected instance (nothing for a mode the tool does not have).
  void BlendMode(uint8_t mode);

  // --- labels, actions, sounds ----------------------------------------------------------------------------------
  bool ProcessFrameLabel();
  bool ProcessFrameAction();
  bool ProcessSound();
  bool CreateFrameLabel(int frame, const FrameLabelTag* label, bool next);
  bool CreateFrameAction(int frame, const std::string& text);
  bool CreateSound(int frame, const std::vector<std::unique_ptr<SoundCopy>>& sounds);
  // Script text as the inside of a double-quoted literal, line breaks as \r and \n.
  static std::string ProcessActionScriptCode(const char* text);

  // Numbers as the script writes them: integers in decimal; doubles and floats in the C locale with six
  // significant digits, no trailing zeros, the exponent form below 1e-4 and from 1e6 with three exponent digits
  // (1.23457e+006). Infinities and NaN are written 0.
  static std::string NumberToText(int value);
  static std::string NumberToText(double value);
  static std::string NumberToText(uint16_t value);
  static std::string NumberToText(float value);
  static std::string NumberToText(const uint32_t* value);
  // A double as "%f" writes it in the C locale (six decimals); infinities and NaN as 0.000000.
  static std::string FixedText(double value);
  // A position or matrix term with ten significant digits and no trailing zeros; below 1e-9, infinities and NaN
  // as 0.
  static std::string PreciseText(double value);
  // A scale as FixedText writes it when its six decimals hold it whole, else as PreciseText.
  static std::string ScaleText(double value);
  // The box the item of a placement is measured by: the measured one, else the pixel bounds.
  static ItemBox BoxOf(const PlacementCopy& placement);

  // --- reading the result -----------------------------------------------------------------------------------------
  const std::string& Script() const { return m_strScript; }
  // Why the last PerformFrames failed, naming the depth and frame; empty after a success.
  const std::string& FailureText() const { return m_strFailure; }
  // What the last PerformFrames left out or merged to write the timeline, one line each ("left out the move at
  // depth 3 in frame 2: no character stands there"). Items the library does not hold are not noted here: the caller knows them.
  const std::vector<std::string>& Notes() const { return m_vecNotes; }
  // Where the stage's progress goes (by default to the notification thread as export progress).
  void SetProgressSink(std::function<void(uint32_t)> sink) { m_ProgressSink = std::move(sink); }

 private:
  void Line(std::string_view statement);
  bool Fail(std::string reason);
  void Note(std::string line) { m_vecNotes.push_back(std::move(line)); }
  // Whether the library holds the character a placement puts on the stage (edit texts are made on the stage).
  bool Holds(const PlacementCopy& placement) const;
  // A placement owned by the writer: a copy of `placement`, kept until the next analysis.
  PlacementCopy* OwnedCopy(const PlacementCopy& placement);
  // What stands at the depth of `move` once it applies: the last character placed there up to `frame` with the
  // moves after it, as a new placement; null when no character stands there.
  PlacementCopy* StateAt(int depth, int frame);
  // The same where no removal emptied the depth since that character was placed; null otherwise.
  PlacementCopy* StandingAt(int depth, int frame);
  // The frames of the timeline in which a mask stands at `depth` whose clip depth reaches `reached`.
  std::vector<bool> MaskFrames(int depth, int reached) const;
  // Selects the element of `frame` on the current layer and breaks it apart into shapes (once per frame).
  void BreakApartFrame(const std::string& strLayerName, int frame);
  void StartTimeline();
  void Progress(uint32_t percent);
  // The placements at a depth in a frame, in tag order (null for none).
  const std::vector<PlacementCopy*>* PlacementsAt(int depth, int frame) const;
  // The single placement at a depth in a frame; null (with the failure recorded) unless there is exactly one.
  PlacementCopy* SinglePlacement(int depth, int frame);
  // The latest frame before `frame` that holds a placement at the depth; -1 for none.
  int PreviousFrameAt(int depth, int frame) const;
  // One frame of a layer: a new symbol, a shape run or a move keyframe (nothing for what the frame leaves alone).
  // A move as a keyframe of its own, from `before`, the matrix of what stood at the depth.
  bool WriteMoveKeyframe(int frame, int depth, PlacementCopy* placement, const MatrixRecord& before);
  // The shape a run of ratio moves ending at frames[last] tweens to: the next character placed at the depth, in
  // its next frame or the frame after the run; null for none.
  PlacementCopy* RatioRunEnd(int depth, const std::vector<int>& frames, size_t last);
  // Shows the selected instance of `symbol`, when it is a morph, at the placement's ratio: the frame of the
  // morph's asset that holds it, held.
  void MorphFrame(const PlacementCopy& symbol, const PlacementCopy& placement);
  // `before` is the matrix of what stood at the depth before this frame.
  bool WriteLayerFrame(const std::string& strLayerName, const std::vector<int>& frames, size_t index,
                       PlacementCopy* placement, PlacementCopy* next, const MatrixRecord& before);
  // Turns the selection by the matrix's 2-by-2 part about the transformation point given (a symbol's is relative
  // to its registration point, a text field's to its top left corner).
  void Transformation(const MatrixRecord& matrix, double pointX = 0, double pointY = 0);
  uint32_t NextLabelNumber();

  std::string m_strFileName;
  std::string m_strScript;
  std::vector<TimelineFrame*> m_vecFrames;
  std::map<int, std::vector<int>> m_mapTlContainer;
  std::vector<RemovalCopy*> m_vecRemoveObject;
  int m_nType = 0;
  int m_nAnalysisDeep = 1;
  bool m_bSoundLayer = false;
  bool m_bLabelLayer = false;
  bool m_bActionLayer = false;
  std::map<std::string, std::set<int>> m_mapShapeTween;
  PlacementCopy* m_pCurSymbol = nullptr;
  std::map<std::string, std::set<int>> m_mapBreakApart;
  int m_nExtraLayer = 0;
  std::vector<std::string> m_vecExtraLayer;

  // depth -> (frame, the placements at that depth in that frame in tag order), by frame
  using DepthFrames = std::vector<std::pair<int, std::vector<PlacementCopy*>>>;
  std::map<int, DepthFrames> m_mapDepthFrames;
  std::string m_strFailure;
  std::vector<std::string> m_vecNotes;
  std::function<bool(const std::string&)> m_HeldItems;
  std::vector<std::unique_ptr<PlacementCopy>> m_vecOwned;  // merged placements and mask states
  uint32_t m_nLabelSeed = 1;
  // The run of ratio moves last looked at: its depth, its first and last index in the layer's frames, its end.
  int m_nRatioRunDepth = -1;
  size_t m_nRatioRunFirst = 0, m_nRatioRunLast = 0;
  PlacementCopy* m_pRatioRunEnd = nullptr;
  std::function<void(uint32_t)> m_ProgressSink;
};

// A pointer with a count block {object, count}. It is never copied: each pointer is the only holder of its block.
// Release drops one reference; at 0 it deletes the object and the block. In every case the pointer then holds
// nothing. The count is a plain integer: a pointer is used by one thread.
template <class T>
class CRefCountPtr {
 public:
  CRefCountPtr() = default;
  explicit CRefCountPtr(T* object) {
    if (object) m_pBlock = new Block{object, 1};
  }
  // Releases through this class's own Release, never an override.
  virtual ~CRefCountPtr() { CRefCountPtr::Release(); }
  CRefCountPtr(const CRefCountPtr&) = delete;
  CRefCountPtr& operator=(const CRefCountPtr&) = delete;

  virtual void Release() {
    if (!m_pBlock) return;
    if (--m_pBlock->m_nCount == 0) {
      delete m_pBlock->m_pObject;
      delete m_pBlock;
    }
    m_pBlock = nullptr;
  }

  T* Get() const { return m_pBlock ? m_pBlock->m_pObject : nullptr; }
  T* operator->() const { return Get(); }
  uint32_t Count() const { return m_pBlock ? m_pBlock->m_nCount : 0; }
  explicit operator bool() const { return m_pBlock != nullptr; }

 protected:
  struct Block {
    T* m_pObject;
    uint32_t m_nCount;
  };
  // Drops the reference held (base release) and holds `object` with count 1 instead.
  void Reset(T* object) {
    CRefCountPtr::Release();
    if (object) m_pBlock = new Block{object, 1};
  }

  Block* m_pBlock = nullptr;
};

// The timeline writer's pointer. It traces its construction and its Release to the debug output; its Release only
// traces (the count and the block stay), so the reference goes when the pointer is destroyed.
class CTimelinePtr : public CRefCountPtr<CTimeline> {
 public:
  CTimelinePtr() = default;
  explicit CTimelinePtr(CTimeline* object);
  void Release() override;

  // Holds `object` with count 1 after dropping what was held (base release); traces like the constructor.
  void Attach(CTimeline* object);
};

// Makes a new CTimeline and holds it in `pointer` (which lets go of what it held first).
void CreateTimeline(CTimelinePtr& pointer);

// Where the engine's debug lines go: standard error when TARNWICK_DEBUG_OUTPUT is set in the environment, else
// nowhere.
void DebugOutput(const char* line);
