// Keeps the shared library non-empty until the server shell exports its entry points.
extern "C" int TarnwickLibraryVersion() { return 1; }
