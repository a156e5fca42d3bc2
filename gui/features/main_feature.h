// A feature of the main window: the handlers of its actions, the views it fills and the texts of its own
// controls. The main window makes every feature once, after its own controls and actions, and wires them; it holds
// no logic of theirs. A feature reaches the engine only through TMainForm::SWFCom.
#pragma once

#include <QObject>

class TMainForm;

class CMainFeature : public QObject {
  Q_OBJECT
 public:
  explicit CMainFeature(TMainForm& form) : QObject(nullptr), m_form(form) {}
  ~CMainFeature() override = default;

  // Puts the language table's texts into the feature's own controls (after the window's own texts).
  virtual void ApplyLanguage() {}
  // A new language was loaded while a movie is open: the feature shows what it fills again in that language.
  virtual void LanguageChanged() {}

 protected:
  TMainForm& m_form;
};
