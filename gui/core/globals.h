// The program-wide settings and paths, set at start-up before any window exists. Folder names end with '/'.
#pragma once

#include <QString>

namespace globals {

extern QString AppDir;            // the program's folder (or the one given with --app-dir)
extern QString ConfigFile;        // the settings folder + "Config.ini"
extern QString TempSwfFile;       // the preview movie, in this process's private temporary folder
extern QString TempImageDir;      // the folder of the image thumbnails, in the same place
extern QString LangDir;           // the settings folder + "Langs/"
extern QString HelpFile;          // LangDir + "Help.Chm"
extern QString ReadmeFile;        // "README.md" beside the program file, installed with it
extern QString LanguageFilePath;  // LangDir + the setting LanguageFile
extern QString SkinsDir;          // "Skins/" beside the program file (also with --app-dir)
extern bool ReportView;           // the file list in report style (else list style)
extern int ScaleMode;             // the player's scale: 3 original size, 0 fitted to the window

// The product name: the application title and the caption of message boxes.
inline constexpr const char* kProductName = "Orvanta";
// Section and keys of Config.ini.
inline constexpr const char* kConfigSection = "Config";
inline constexpr const char* kKeyLanguageFile = "LanguageFile";
inline constexpr const char* kKeyReportView = "Report View";
inline constexpr const char* kKeyScaleMode = "Scale Mode";
inline constexpr const char* kKeyRebuildDir = "Rebuild Dir";
inline constexpr const char* kKeyExportRes = "Export Res";
inline constexpr const char* kDefaultLanguageFile = "English.lng";

}  // namespace globals

// Where the program's files are. An empty appDir means the folder of the program file.
struct StartupOptions {
  QString appDir;
  QString configHome;  // the per-user settings base; empty means ${XDG_CONFIG_HOME:-$HOME/.config}
};

// The program folder from the command line (--app-dir DIR) or the environment (ORVANTA_APP_DIR); empty when
// neither names one.
QString AppDirOverride(int argc, char** argv);

// Builds the paths, writes Config.ini with the defaults when it is missing, reads the settings, makes Langs/ (and
// copies into it the .lng files beside the program that it lacks), loads the language table and sets the
// application title. Config.ini and Langs/ live in the program folder, or
// in the per-user folder ${XDG_CONFIG_HOME:-$HOME/.config}/orvanta/ when the program folder is not writable.
// Returns false, with the reason in `error`, when neither place can hold them or the settings cannot be read.
bool InitializeApplicationSettings(const StartupOptions& options, QString* error);

// Writes LanguageFile = "English.lng", Report View and Scale Mode (the current ReportView and ScaleMode) into
// section Config of ConfigFile, creating the file. False when the file could not be written.
bool WriteDefaultConfig();

// Writes one key of section Config into ConfigFile at once, keeping the file's other lines; false when the file
// could not be read or written.
bool WriteConfigString(const char* key, const QString& value);
bool WriteConfigInteger(const char* key, int value);
