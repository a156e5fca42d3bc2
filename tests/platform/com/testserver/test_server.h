// The test server: two coclasses built on the runtime's server templates, as the engine builds its own.
//   Calc   (ITestCalc)                          arithmetic and text echo, to check calls and BSTRs
//   Source (ITestSource, connection point)      fires _ITestSourceEvents from worker threads
#pragma once

#include "platform/com/comrt.h"

inline constexpr CLSID CLSID_TestCalc = {0x5D1C4E20, 0x7A31, 0x4B6E, {0x9C, 0x11, 0x3E, 0x52, 0x80, 0xA4, 0x6B, 0x01}};
inline constexpr CLSID CLSID_TestSource = {0x5D1C4E21, 0x7A31, 0x4B6E,
                                           {0x9C, 0x11, 0x3E, 0x52, 0x80, 0xA4, 0x6B, 0x01}};
inline constexpr IID IID_ITestCalc = {0x5D1C4E30, 0x7A31, 0x4B6E, {0x9C, 0x11, 0x3E, 0x52, 0x80, 0xA4, 0x6B, 0x01}};
inline constexpr IID IID_ITestSource = {0x5D1C4E31, 0x7A31, 0x4B6E, {0x9C, 0x11, 0x3E, 0x52, 0x80, 0xA4, 0x6B, 0x01}};
inline constexpr IID DIID__ITestSourceEvents = {0x5D1C4E32, 0x7A31, 0x4B6E,
                                                {0x9C, 0x11, 0x3E, 0x52, 0x80, 0xA4, 0x6B, 0x01}};
inline constexpr GUID APPID_TestServer = {0x5D1C4E40, 0x7A31, 0x4B6E, {0x9C, 0x11, 0x3E, 0x52, 0x80, 0xA4, 0x6B, 0x01}};
inline constexpr GUID LIBID_TestServer = {0x5D1C4E41, 0x7A31, 0x4B6E, {0x9C, 0x11, 0x3E, 0x52, 0x80, 0xA4, 0x6B, 0x01}};

inline constexpr const char16_t* kCalcProgId = u"ComrtTest.Calc.1";
inline constexpr const char16_t* kCalcVersionIndependentProgId = u"ComrtTest.Calc";

struct ITestCalc : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, LONG* result) = 0;
  // *result = a copy of text; a null text gives an empty string.
  virtual HRESULT STDMETHODCALLTYPE Echo(BSTR text, BSTR* result) = 0;
};

struct ITestSource : IDispatch {
  // Starts `threads` worker threads; worker t fires OnValue(t, 0) ... OnValue(t, perThread - 1).
  virtual HRESULT STDMETHODCALLTYPE StartFiring(LONG threads, LONG perThread) = 0;
  // Blocks the caller until every worker has finished firing.
  virtual HRESULT STDMETHODCALLTYPE WaitFiring() = 0;
  // Fires OnText(text) from the calling thread.
  virtual HRESULT STDMETHODCALLTYPE FireText(BSTR text) = 0;
};

// _ITestSourceEvents, called through IDispatch::Invoke:
inline constexpr DISPID DISPID_OnValue = 1;  // (VT_I4 thread, VT_I4 sequence)
inline constexpr DISPID DISPID_OnText = 2;   // (VT_BSTR text)

COMRT_DECLARE_IID(ITestCalc, IID_ITestCalc);
COMRT_DECLARE_IID(ITestSource, IID_ITestSource);
