// Script items: one for the main timeline, one per button or sprite with actions, one per AS3 class.
#include "engine/document/catalogue.h"
#include "engine/document/catalogue_facts.h"
#include "engine/document/document.h"
#include "engine/document/tag_codes.h"

CFlashScript* AddScriptItem(CInputScript& doc, uint32_t owner, uint16_t code, const void* record,
                            CAbcModel* model, const char* name) {
  std::vector<CItemPtr<CFlashScript>>& scripts = doc.m_Items.m_vecScripts;
  // An AS3 class item's owner is its number within its ABC block, not a character or the main timeline: it
  // takes no actions in and goes after the items before it.
  constexpr uint8_t kAbcClass = 13;
  if (code != TagDoABC) {
    for (const auto& script : scripts) {
      if (script->m_nOwnerID == owner && script->m_nOwnerType != kAbcClass) {
        script->m_nActionOwnerID = owner;
        return script.get();
      }
    }
  }
  CItemPtr<CFlashScript> script(new CFlashScript);
  script->m_pDocument = doc.m_pOwner;
  script->m_nOwnerID = owner;
  script->m_nOwnerType = static_cast<uint8_t>(code);
  script->m_pActionRecord = record;
  script->m_pAbcModel = model;
  if ((code == TagDoAction || code == TagDoInitAction) && record) {
    uint16_t spriteId = 0;
    ReadInitActionSprite(doc, *static_cast<const TagRecord*>(record), spriteId);
    script->m_nActionOwnerID = code == TagDoInitAction ? spriteId : 0;
    script->m_nOwnerType = 9;
  }
  if (code == TagDoABC) {
    script->SetName(name);
    script->m_nOwnerType = kAbcClass;
  }
  CFlashScript* made = script.get();
  if (code != TagDoABC && script->m_nOwnerID == 0 && script->m_nActionOwnerID == 0) {
    scripts.insert(scripts.begin(), std::move(script));
  } else {
    scripts.push_back(std::move(script));
  }
  return made;
}
