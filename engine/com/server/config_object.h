// CConfigObject, the class of the coclass Config: IConfig over the engine's export configuration (CConfig). The
// main object holds one for its whole life and hands it out with a reference; each export thread holds a reference
// of its own while it reads the current formats, so a client may keep or release it at any time.
#pragma once

#include "engine/com/TarnwickLib.h"
#include "engine/com/core/config.h"
#include "engine/com/server/member_support.h"
#include "platform/com/dispatch_stub.h"
#include "platform/com/object.h"

class CConfigObject final : public comrt::ComObject<CConfigObject, comrt::DispatchStub<IConfig>> {
 public:
  // IConfig, in table order: an enumerator get per kind, then each kind's current format (get, put).
  HRESULT STDMETHODCALLTYPE get_ImageExportType(BYTE* pVal) override { return Next(ConfigImage, pVal); }
  HRESULT STDMETHODCALLTYPE get_ShapeExportType(BYTE* pVal) override { return Next(ConfigShape, pVal); }
  HRESULT STDMETHODCALLTYPE get_MorphExportType(BYTE* pVal) override { return Next(ConfigMorph, pVal); }
  HRESULT STDMETHODCALLTYPE get_SoundExportType(BYTE* pVal) override { return Next(ConfigSound, pVal); }
  HRESULT STDMETHODCALLTYPE get_VideoExportType(BYTE* pVal) override { return Next(ConfigVideo, pVal); }
  HRESULT STDMETHODCALLTYPE get_FontExportType(BYTE* pVal) override { return Next(ConfigFont, pVal); }
  HRESULT STDMETHODCALLTYPE get_TextExportType(BYTE* pVal) override { return Next(ConfigText, pVal); }
  HRESULT STDMETHODCALLTYPE get_ButtonExportType(BYTE* pVal) override { return Next(ConfigButton, pVal); }
  HRESULT STDMETHODCALLTYPE get_SpriteExportType(BYTE* pVal) override { return Next(ConfigSprite, pVal); }
  HRESULT STDMETHODCALLTYPE get_ScriptExportType(BYTE* pVal) override { return Next(ConfigScript, pVal); }
  HRESULT STDMETHODCALLTYPE get_FrameExportType(BYTE* pVal) override { return Next(ConfigFrame, pVal); }
  HRESULT STDMETHODCALLTYPE get_ImageCurExportType(BYTE* pVal) override { return Cur(ConfigImage, pVal); }
  HRESULT STDMETHODCALLTYPE put_ImageCurExportType(BYTE newVal) override { return SetCur(ConfigImage, newVal); }
  HRESULT STDMETHODCALLTYPE get_ShapeCurExportType(BYTE* pVal) override { return Cur(ConfigShape, pVal); }
  HRESULT STDMETHODCALLTYPE put_ShapeCurExportType(BYTE newVal) override { return SetCur(ConfigShape, newVal); }
  HRESULT STDMETHODCALLTYPE get_MorphCurExportType(BYTE* pVal) override { return Cur(ConfigMorph, pVal); }
  HRESULT STDMETHODCALLTYPE put_MorphCurExportType(BYTE newVal) override { return SetCur(ConfigMorph, newVal); }
  HRESULT STDMETHODCALLTYPE get_SoundCurExportType(BYTE* pVal) override { return Cur(ConfigSound, pVal); }
  HRESULT STDMETHODCALLTYPE put_SoundCurExportType(BYTE newVal) override { return SetCur(ConfigSound, newVal); }
  HRESULT STDMETHODCALLTYPE get_VideoCurExportType(BYTE* pVal) override { return Cur(ConfigVideo, pVal); }
  HRESULT STDMETHODCALLTYPE put_VideoCurExportType(BYTE newVal) override { return SetCur(ConfigVideo, newVal); }
  HRESULT STDMETHODCALLTYPE get_FontCurExportType(BYTE* pVal) override { return Cur(ConfigFont, pVal); }
  HRESULT STDMETHODCALLTYPE put_FontCurExportType(BYTE newVal) override { return SetCur(ConfigFont, newVal); }
  HRESULT STDMETHODCALLTYPE get_TextCurExportType(BYTE* pVal) override { return Cur(ConfigText, pVal); }
  HRESULT STDMETHODCALLTYPE put_TextCurExportType(BYTE newVal) override { return SetCur(ConfigText, newVal); }
  HRESULT STDMETHODCALLTYPE get_ButtonCurExportType(BYTE* pVal) override { return Cur(ConfigButton, pVal); }
  HRESULT STDMETHODCALLTYPE put_ButtonCurExportType(BYTE newVal) override { return SetCur(ConfigButton, newVal); }
  HRESULT STDMETHODCALLTYPE get_SpriteCurExportType(BYTE* pVal) override { return Cur(ConfigSprite, pVal); }
  HRESULT STDMETHODCALLTYPE put_SpriteCurExportType(BYTE newVal) override { return SetCur(ConfigSprite, newVal); }
  HRESULT STDMETHODCALLTYPE get_ScriptCurExportType(BYTE* pVal) override { return Cur(ConfigScript, pVal); }
  HRESULT STDMETHODCALLTYPE put_ScriptCurExportType(BYTE newVal) override { return SetCur(ConfigScript, newVal); }
  HRESULT STDMETHODCALLTYPE get_FrameCurExportType(BYTE* pVal) override { return Cur(ConfigFrame, pVal); }
  HRESULT STDMETHODCALLTYPE put_FrameCurExportType(BYTE newVal) override { return SetCur(ConfigFrame, newVal); }
  HRESULT STDMETHODCALLTYPE get_LabelExportType(BYTE* pVal) override { return Next(ConfigLabel, pVal); }
  HRESULT STDMETHODCALLTYPE get_LabelCurExportType(BYTE* pVal) override { return Cur(ConfigLabel, pVal); }
  HRESULT STDMETHODCALLTYPE put_LabelCurExportType(BYTE newVal) override { return SetCur(ConfigLabel, newVal); }

  // The configuration the export threads read.
  CConfig& Config() { return m_Config; }

 private:
  // The kind's next supported format, S_FALSE with 0 after the last (the next read starts again).
  HRESULT Next(int kind, BYTE* pVal) {
    if (!pVal) return E_POINTER;
    uint8_t format = 0;
    const bool more = m_Config.NextExportType(kind, format);
    *pVal = format;
    return more ? S_OK : S_FALSE;
  }
  HRESULT Cur(int kind, BYTE* pVal) { return GetValue(pVal, m_Config.GetCurExportType(kind)); }
  // Any byte is stored; what an exporter does with a format it cannot write is its own business.
  HRESULT SetCur(int kind, BYTE format) {
    m_Config.SetCurExportType(kind, format);
    return S_OK;
  }

  CConfig m_Config;
};
