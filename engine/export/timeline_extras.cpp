// The layers above the depth layers: frame labels ("dlabel"), frame scripts ("daction") and frame sounds
// ("dsound"), each made when its first content comes.
#include <algorithm>
#include <string>

#include "engine/document/records/control_tags.h"
#include "engine/document/records/sound_info.h"
#include "engine/export/jsfl_literal.h"
#include "engine/export/timeline_writer.h"

namespace {

// The level change between an envelope's two points that counts as a full fade; it is compared as
// an int, so a fall of that size matches -kFullLevel.
constexpr uint16_t kFullLevel = 32768;

}  // namespace

// Walks the frames in order and writes the labels of each labelled frame. It returns false only
// when there are no frames, and true even when labels are left out.
bool CTimeline::ProcessFrameLabel() {
  if (m_vecFrames.empty()) return false;
  for (const TimelineFrame* frame : m_vecFrames) {
    if (!frame->m_bHasLabel) continue;
    const int index = static_cast<int>(frame->m_nFrameIndex);
    const std::vector<const FrameLabelTag*>& labels = frame->m_vecLabels;
    // The first label decides for the whole frame: when it is missing or refused, the continue
    // also skips that frame's further labels.
    if (!CreateFrameLabel(index, labels.empty() ? nullptr : labels.front(), false)) {
      Note("left out the label of frame " + std::to_string(index) + ": it names no frame of its own");
      continue;
    }
    // Extra labels stop at the first one with an empty name, so a named label after it is never
    // written.
    for (size_t i = 1; i < labels.size() && !labels[i]->m_strName.empty(); ++i) {
      if (!CreateFrameLabel(index, labels[i], true)) {
        Note("left out a label of frame " + std::to_string(index) + ": it names no frame of its own");
      }
    }
  }
  return true;
}

// A layer's frame holds one name, so a further label (next) always gets a fresh "dlabel_N" layer.
// First labels share one "dlabel" layer, made on the first call and remembered in m_bLabelLayer.
bool CTimeline::CreateFrameLabel(int frame, const FrameLabelTag* label, bool next) {
  // The label's frame number counts from 1 in 16 bits.
  if (!label || label->m_nFrame != static_cast<uint16_t>(frame + 1) || label->m_strName.empty()) return false;
  // For frame 4, the check above accepts only a label whose m_nFrame is 5, and its name then goes
  // on frames[4].
  const std::string f = NumberToText(frame);
  if (next || !m_bLabelLayer) {
    Line("tl.setSelectedLayers(0);");
    Line("tl.addNewLayer();");
    Line("tl.layers[0].name='" + (next ? "dlabel_" + std::to_string(NextLabelNumber()) : std::string("dlabel")) +
         "';");
    m_bLabelLayer = true;
  }
  // Frame 0 is already a keyframe of a new layer; a later frame needs a keyframe of its own so the
  // name attaches to that frame only.
  if (frame != 0) Line("tl.convertToBlankKeyframes(" + f + ");");
  Line("tl.layers[0].frames[" + f + "].name='" + JsflLiteral(label->m_strName) + "';");
  Line("tl.layers[0].frames[" + f + "].labelType='" + (label->m_nNamedAnchor == 1 ? "anchor" : "name") + "';");
  return true;
}

// Writes the script of each frame flagged with an action. A flagged frame with empty text is only
// noted. The result is false only when there are no frames.
bool CTimeline::ProcessFrameAction() {
  if (m_vecFrames.empty()) return false;
  for (const TimelineFrame* frame : m_vecFrames) {
    if (!frame->m_bHasAction) continue;
    if (!CreateFrameAction(static_cast<int>(frame->m_nFrameIndex), frame->m_strAction)) {
      Note("left out the action of frame " + std::to_string(frame->m_nFrameIndex) + ": it has no text");
    }
  }
  return true;
}

// All scripts share one "daction" layer, made on the first call. The text passes through
// ProcessActionScriptCode before it goes between the statement's double quotes.
bool CTimeline::CreateFrameAction(int frame, const std::string& text) {
  if (text.empty()) return false;
  if (!m_bActionLayer) {
    Line("tl.setSelectedLayers(0);");
    Line("tl.addNewLayer();");
    Line("tl.layers[0].name='daction';");
    m_bActionLayer = true;
  }
  const std::string f = NumberToText(frame);
  if (frame != 0) Line("tl.convertToBlankKeyframes(" + f + ");");
  Line("tl.layers[0].frames[" + f + "].actionScript =\"" + ProcessActionScriptCode(text.c_str()) + "\";");
  return true;
}

bool CTimeline::ProcessSound() {
  if (m_vecFrames.empty()) return false;
  for (const TimelineFrame* frame : m_vecFrames) {
    if (!frame->m_bHasSounds) continue;
    // A sound the library does not hold is left out (the caller logs it).
    CreateSound(static_cast<int>(frame->m_nFrameIndex), frame->m_vecSounds);
  }
  return true;
}

// A sound counts as held when it has a name and, if m_HeldItems is set, that filter accepts it.
// With no held sound, no layer or keyframe is made and false is returned. Otherwise each held
// sound sets the same frame's properties in turn.
bool CTimeline::CreateSound(int frame, const std::vector<std::unique_ptr<SoundCopy>>& sounds) {
  const auto held = [this](const SoundCopy& sound) {
    return !sound.m_strName.empty() && (!m_HeldItems || m_HeldItems(sound.m_strName));
  };
  if (std::none_of(sounds.begin(), sounds.end(), [&held](const auto& sound) { return held(*sound); })) return false;
  if (!m_bSoundLayer) {
    Line("tl.setSelectedLayers(0);");
    Line("tl.addNewLayer();");
    Line("tl.layers[0].name='dsound';");
    m_bSoundLayer = true;
  }
  const std::string f = NumberToText(frame);
  const std::string target = "tl.layers[0].frames[" + f + "].";
  if (frame != 0) Line("tl.convertToBlankKeyframes(" + f + ");");
  for (const auto& sound : sounds) {
    if (!held(*sound)) continue;
    const SoundInfo* info = sound->m_pInfo;
    Line(target + "soundName='" + JsflLiteral(sound->m_strName) + "';");
    // A sound that is not an event gives "stream". An event sound with info gives "stop" when its
    // stop flag is set, else "start" when its no-multiple flag is 1, else "event".
    const char* sync = "event";
    if (sound->m_bEvent != 1) {
      sync = "stream";
    } else if (info) {
      sync = info->m_bSyncStop ? "stop" : info->m_bSyncNoMultiple == 1 ? "start" : "event";
    }
    Line(target + "soundSync='" + sync + "';");
    if (info && info->m_bHasLoops) {
      Line(target + "soundLoopMode='repeat';");
      Line(target + "soundLoop=" + NumberToText(info->m_nLoopCount) + ";");
    }
    const char* effect = "none";
    // With no envelope points the effect is "custom". With exactly two points, the change per
    // channel picks the effect: left and right both rising 0→32768 give "fade in", and left
    // falling 32768→0 while right rises gives "fade left to right". Any other count keeps "none".
    if (info && info->m_bHasEnvelope) {
      const std::vector<SoundEnvelopePoint>& points = info->m_vecEnvelope;
      if (points.empty()) {
        effect = "custom";
      } else if (points.size() == 2) {
        const int left = points[1].m_nLeftLevel - points[0].m_nLeftLevel;
        const int right = points[1].m_nRightLevel - points[0].m_nRightLevel;
        effect = "custom";
        if (left == kFullLevel && right == kFullLevel) effect = "fade in";
        if (left == -kFullLevel && right == -kFullLevel) effect = "fade out";
        if (left == -kFullLevel && right == kFullLevel) effect = "fade left to right";
        if (left == kFullLevel && right == -kFullLevel) effect = "fade right to left";
      }
    }
    Line(target + "soundEffect='" + effect + "';");
  }
  return true;
}
