// The program block: settings, the application, the splash window, the message loop.
#pragma once

// Runs the program; returns its exit code. When the settings cannot be kept or read, the reason goes to stderr
// and the exit code is 1. Options: --help and --version print their answer and end the program before anything
// else happens; --app-dir DIR (or ORVANTA_APP_DIR) names the folder of the settings and languages;
// --exit-after-startup ends the program once its main window has been shown after the splash. SIGTERM and SIGINT
// end its message loop: it ends as after its last window, its private temporary folder removed, with exit code 128
// plus the signal's number (a modified movie is not saved).
int ProgramMain(int argc, char** argv);

// What every Qt program of ours sets before its application object exists: the player's URL scheme and the
// shared OpenGL contexts WebEngine needs.
void PrepareApplication();
