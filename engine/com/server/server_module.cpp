/*
 * Holds the fixed table of the library's coclasses, each with its class factory, and writes or
 * removes their registry records together with the application id and the type library. Each
 * record is built from the coclass name and the module's own path, which is found from the address
 * of one of its functions. Registration and removal run under the system default locale and a
 * registry lock. Registration stops at the first failure, while removal goes on and keeps the
 * first failure. The lock count forwards to the comrt module.
 */
#include "engine/com/server/server_module.h"

#include <locale.h>

#include "engine/com/server/config_object.h"
#include "engine/com/server/flash_main.h"
#include "engine/com/server/item_objects.h"
#include "platform/com/class_factory.h"
#include "platform/com/registry.h"

namespace {

// One instantiation per coclass lets the table hold a plain function pointer to each class
// factory.
template <class T>
HRESULT Factory(REFIID riid, void** ppv) {
  return comrt::ClassFactory<T>::Get(riid, ppv);
}

// Registration walks this table in order, and FindCoclass returns the first entry whose CLSID
// matches.
constexpr CoclassEntry kCoclasses[] = {
    {&CLSID_FlashMain, "FlashMain", &Factory<CFlashMain>},              // script 102
    {&CLSID_FlashImage, "FlashImage", &Factory<CFlashImageObject>},     // 103
    {&CLSID_FlashSound, "FlashSound", &Factory<CFlashSoundObject>},     // 104
    {&CLSID_FlashShape, "FlashShape", &Factory<CFlashShapeObject>},     // 106
    {&CLSID_FlashVideo, "FlashVideo", &Factory<CFlashVideoObject>},     // 107
    {&CLSID_FlashMorph, "FlashMorph", &Factory<CFlashMorphObject>},     // 108
    {&CLSID_FlashFont, "FlashFont", &Factory<CFlashFontObject>},        // 109
    {&CLSID_FlashText, "FlashText", &Factory<CFlashTextObject>},        // 110
    {&CLSID_FlashButton, "FlashButton", &Factory<CFlashButtonObject>},  // 111
    {&CLSID_FlashSprite, "FlashSprite", &Factory<CFlashSpriteObject>},  // 112
    {&CLSID_FlashScript, "FlashScript", &Factory<CFlashScriptObject>},  // 113
    {&CLSID_FlashOther, "FlashOther", &Factory<CFlashOtherObject>},     // 114
    {&CLSID_FlashFrame, "FlashFrame", &Factory<CFlashFrameObject>},     // 115
    {&CLSID_Config, "Config", &Factory<CConfigObject>},                 // 117
    {&CLSID_FlashLabel, "FlashLabel", &Factory<CFlashLabelObject>},     // 118
};

comrt::reg::ClassRegistration Registration(const CoclassEntry& entry, const std::string& module) {
  const std::string name = entry.name;
  comrt::reg::ClassRegistration r;
  r.clsid = *entry.clsid;
  // For the entry named FlashShape: ProgID Tarnwick.FlashShape.1, version-independent
  // Tarnwick.FlashShape, description "FlashShape Class".
  r.progId = "Tarnwick." + name + ".1";
  r.versionIndependentProgId = "Tarnwick." + name;
  r.description = name + " Class";
  r.modulePath = module;
  r.threadingModel = "Apartment";
  r.appId = APPID_Tarnwick;  // every class names the application id
  r.typeLib = LIBID_TarnwickLib;
  return r;
}

// Runs the registration under the system's default locale, as the thread's own may differ from it.
class CSystemLocaleScope {
 public:
  // An empty name takes the locale from the environment. If newlocale fails, m_locale is null,
  // nothing is switched and the destructor does nothing.
  CSystemLocaleScope() : m_locale(newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0))) {
    if (m_locale) m_previous = uselocale(m_locale);
  }
  ~CSystemLocaleScope() {
    if (!m_locale) return;
    // The previous locale is restored before the new one is freed, because a locale still in use
    // by the thread must not be freed.
    uselocale(m_previous);
    freelocale(m_locale);
  }
  CSystemLocaleScope(const CSystemLocaleScope&) = delete;
  CSystemLocaleScope& operator=(const CSystemLocaleScope&) = delete;

 private:
  locale_t m_locale;
  locale_t m_previous = static_cast<locale_t>(0);
};

}  // namespace

void CTarnwickModule::Lock() { comrt::Module::Lock(); }
void CTarnwickModule::Unlock() { comrt::Module::Unlock(); }
LONG CTarnwickModule::GetLockCount() { return comrt::Module::LockCount(); }

const CoclassEntry* CTarnwickModule::Coclasses(size_t& count) {
  count = std::size(kCoclasses);
  return kCoclasses;
}

const CoclassEntry* CTarnwickModule::FindCoclass(REFCLSID clsid) {
  for (const CoclassEntry& entry : kCoclasses) {
    if (*entry.clsid == clsid) return &entry;
  }
  return nullptr;
}

std::string CTarnwickModule::ModulePath() {
  // Asks for the file that holds this function's own code, which is this library.
  return comrt::reg::ModulePathOf(reinterpret_cast<const void*>(&CTarnwickModule::ModulePath));
}

HRESULT CTarnwickModule::UpdateRegistryAppId(bool bRegister) {
  const std::string module = ModulePath();
  // Only the file name is recorded: /opt/lib/x.so gives x.so. With no slash, rfind gives npos, and
  // npos + 1 wraps to 0, so the whole path is kept.
  const comrt::reg::AppIdRegistration entry{APPID_Tarnwick, "Tarnwick", module.substr(module.rfind('/') + 1)};
  return bRegister ? comrt::reg::RegisterAppId(entry) : comrt::reg::UnregisterAppId(entry);
}

HRESULT CTarnwickModule::UpdateRegistryClass(const CoclassEntry& entry, bool bRegister) {
  const comrt::reg::ClassRegistration r = Registration(entry, ModulePath());
  return bRegister ? comrt::reg::RegisterServerClass(r) : comrt::reg::UnregisterServerClass(r);
}

HRESULT CTarnwickModule::UpdateRegistryTypeLib(bool bRegister) {
  const comrt::reg::TypeLibRegistration entry{LIBID_TarnwickLib, "1.0", "Tarnwick 1.0 Type Library", ModulePath()};
  return bRegister ? comrt::reg::RegisterTypeLibrary(entry) : comrt::reg::UnregisterTypeLibrary(entry);
}

HRESULT CTarnwickModule::RegisterServer() {
  // Without a known path no record could name the module, so nothing is written.
  if (ModulePath().empty()) return E_UNEXPECTED;
  CSystemLocaleScope locale;
  comrt::reg::ScopedLock lock;
  HRESULT hr = UpdateRegistryAppId(true);
  for (const CoclassEntry& entry : kCoclasses) {
    // Once one step fails, the loop keeps running but skips every later class.
    if (SUCCEEDED(hr)) hr = UpdateRegistryClass(entry, true);
  }
  if (SUCCEEDED(hr)) hr = UpdateRegistryTypeLib(true);
  return hr;
}

HRESULT CTarnwickModule::UnregisterServer() {
  if (ModulePath().empty()) return E_UNEXPECTED;
  CSystemLocaleScope locale;
  comrt::reg::ScopedLock lock;
  HRESULT hr = S_OK;
  // Records only the first failure; later steps still run, and their failures are dropped.
  auto keep = [&hr](HRESULT one) {
    if (SUCCEEDED(hr) && FAILED(one)) hr = one;
  };
  for (const CoclassEntry& entry : kCoclasses) keep(UpdateRegistryClass(entry, false));
  keep(UpdateRegistryTypeLib(false));
  keep(UpdateRegistryAppId(false));
  return hr;
}
