// The frame files of the main timeline: frame n as a movie of one frame that shows what the display list shows
// after n frames, without the tags that led there.
//
// A run that writes many frame files keeps one CMainFrameFiles. Asked for ascending frames, it carries from one
// frame to the next what each depth's placements have left, takes in the tags of every frame once, and writes
// each file on the same scratch document: the files of n frames cost time in proportion to n and to what the
// files hold. An earlier frame costs what its depths' histories up to it cost; another document, or a timeline
// that has grown, starts it afresh. The caller holds the handle's DocLock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/export/export_status.h"

class CInputScript;
class CScratchMovie;
class CTimelineModel;
struct DisplayEntry;
struct PlaceObject3Tag;
struct TagRecord;

class CMainFrameFiles {
 public:
  CMainFrameFiles();
  ~CMainFrameFiles();
  CMainFrameFiles(const CMainFrameFiles&) = delete;
  CMainFrameFiles& operator=(const CMainFrameFiles&) = delete;

  // Frame `frame` (1-based) of the main timeline of `doc` to the output path the document gives for it. For each
  // depth that shows an object after the first `frame` frames (beyond the last shown frame, after all of them and
  // the tags that follow), in depth order, what its character needs and the character; then the tags of those
  // frames that belong to characters or to the movie (imports, exports, scaling grids, class links, ABC and init
  // scripts, metadata), each once; then one placement a depth. Sounds, frame scripts and labels stay out. The
  // background is the one in force at the frame: the latest SetBackgroundColor of its frames, the movie's first
  // before any. Frame 0 gives the movie's first background and the file attributes alone.
  ExportStatus Export(CInputScript& doc, uint32_t frame);

 private:
  // What the events of one depth's history up to a point have left: the latest object placed there, and the
  // latest of the events since that set each of the PlaceObject3 fields.
  struct DepthState {
    size_t m_nTaken = 0;                 // history entries taken in
    size_t m_nPlaced = SIZE_MAX;         // the latest Place among them; SIZE_MAX for none
    const PlaceObject3Tag* m_pFilters = nullptr;
    const PlaceObject3Tag* m_pBlendMode = nullptr;
    const PlaceObject3Tag* m_pBitmapCache = nullptr;
    const PlaceObject3Tag* m_pVisible = nullptr;
    const PlaceObject3Tag* m_pBackground = nullptr;
  };
  // A tag a frame file takes from the frames it shows, with the 0-based frame it stands in.
  struct FrameTag {
    uint32_t m_nFrame = 0;
    const TagRecord* m_pRecord = nullptr;
  };

  // Starts afresh unless the state is the one of this document's main timeline as it stands.
  void Follow(const CInputScript& doc, const CTimelineModel* main);
  // The depth's state with its first `count` history entries taken in.
  const DepthState& StateOf(const CTimelineModel& main, uint16_t depth, size_t count);
  // The tags of the first `frames` frames that frame files take, in tag order, and their backgrounds.
  void TakeFrameTags(const CTimelineModel& main, uint32_t frames);
  // The placement of a shown object, from its depth's state; `last` is the number of history entries at its
  // depth in the frames shown, `alone` whether no other object shares the depth.
  static void AddPlacement(CScratchMovie& movie, const CTimelineModel& main, const DisplayEntry& entry,
                           const DepthState& state, bool alone, size_t last);

  const CInputScript* m_pDoc = nullptr;
  const CTimelineModel* m_pMain = nullptr;
  uint32_t m_nTagCount = 0;
  size_t m_nEventCount = 0;
  std::map<uint16_t, DepthState> m_mapDepths;
  std::vector<FrameTag> m_vecFrameTags;
  std::vector<FrameTag> m_vecBackgrounds;  // the SetBackgroundColor tags of the frames taken in
  uint32_t m_nFramesTaken = 0;
  std::unique_ptr<CInputScript> m_pScratch;  // the scratch document, kept between files
};
