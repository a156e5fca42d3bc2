// CTimeline, the writer of the script that rebuilds one timeline in the authoring tool, and the reference-counted
// pointer it is held through.
#pragma once

#include <cstdint>

// The timeline writer. Its members and operations come with the timeline rebuild; until then it is an object that
// can be created, held and destroyed.
class CTimeline {
 public:
  CTimeline() = default;
  virtual ~CTimeline() = default;
  CTimeline(const CTimeline&) = delete;
  CTimeline& operator=(const CTimeline&) = delete;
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
