// The engine library as an in-process server, reached the way every client reaches it: registration records,
// exported entry points, activation, the library's lifetime, events and the main object's first members.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/com/TarnwickLib.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch_stub.h"
#include "platform/com/object.h"
#include "platform/com/registry.h"
#include "tests/com/server_client.h"
#include "tests/platform/com/test_support.h"
#include "tests/support/movie_builder.h"
#include "tests/support/program_run.h"

namespace {

using comrt::ComPtr;
using namespace testing_support;
using namespace server_client;

// The coclasses with their class ids, as the type library lists them.
struct ClassRow {
  // The class name, from which each row's ProgIDs and description are built.
  const char* name;
  // The class id in braces, in the form the registry keys use.
  const char* clsid;
};
// Fifteen rows; each is checked once registered and again once unregistered.
constexpr ClassRow kClasses[] = {
    {"FlashMain", "{CA5843D5-18E4-453A-B12C-1F073CE570DF}"},
    {"FlashImage", "{6E9C1B05-4AAC-439D-AE95-387A38208226}"},
    {"FlashShape", "{BE21375E-EBFA-4E1E-9385-633321F0DB59}"},
    {"FlashMorph", "{3CA9FCEA-0D9F-419E-A591-FF6A9D70884B}"},
    {"FlashSound", "{E8254598-3B16-42D4-83EE-EEBB2924C911}"},
    {"FlashVideo", "{144FE6AC-83A1-4330-9468-BD10C5856CAF}"},
    {"FlashFont", "{95B5B0A4-C372-4368-8380-C079ED5AF7B3}"},
    {"FlashText", "{5AFDC488-E341-4CB1-8672-4B6961DB76B1}"},
    {"FlashButton", "{C8389AAF-7500-41B1-A415-27B7ED877AAF}"},
    {"FlashSprite", "{8506D3DB-8D8C-47F8-9846-A285BB4114FC}"},
    {"FlashScript", "{9FE88857-2BC8-418D-A119-2A83F1878AD1}"},
    {"FlashOther", "{93F8A211-5F57-4D7C-BBCE-0F9B2A18F0ED}"},
    {"FlashFrame", "{921879A3-087D-49B8-9C78-BA335E8517F0}"},
    {"Config", "{CDA5B4C0-9144-4DC0-835E-285252FC3250}"},
    {"FlashLabel", "{71907F62-3DC9-44E0-8272-258D35D15929}"},
};
// The AppID that every class key names.
constexpr const char* kAppId = "{3F5543E0-5C5D-45E8-B005-338C8C7A2A4A}";
// The type library that every class key points at.
constexpr const char* kLibId = "{761CEF73-8BD8-4613-9E39-014F5466B530}";

// Reads a value, "@" meaning the key's default one; a missing key or value reads as "<missing>",
// so a failed comparison prints something readable.
std::string Value(const std::string& key, const std::string& name = "@") {
  return comrt::reg::GetValue(key, name).value_or("<missing>");
}

TEST(Server, RegistersEveryClassAndRemovesItAgain) {
  comrt_test::ScratchRegistry registry;
  ASSERT_EQ(comrt_test::RunRegsvr({TARNWICK_LIBRARY}), 0);
  for (const ClassRow& c : kClasses) {
    const std::string name = c.name;
    // The versioned ProgID ends in ".1" and the version-independent one drops it; CurVer below
    // leads from the second to the first.
    const std::string progId = "Tarnwick." + name + ".1", independent = "Tarnwick." + name;
    const std::string description = name + " Class", key = std::string("CLSID\\") + c.clsid;
    SCOPED_TRACE(name);
    EXPECT_EQ(Value(progId), description);
    EXPECT_EQ(Value(progId + "\\CLSID"), c.clsid);
    EXPECT_EQ(Value(independent), description);
    EXPECT_EQ(Value(independent + "\\CLSID"), c.clsid);
    EXPECT_EQ(Value(independent + "\\CurVer"), progId);
    EXPECT_EQ(Value(key), description);
    EXPECT_EQ(Value(key, "AppID"), kAppId);
    EXPECT_EQ(Value(key + "\\ProgID"), progId);
    EXPECT_EQ(Value(key + "\\VersionIndependentProgID"), independent);
    EXPECT_TRUE(comrt::reg::KeyExists(key + "\\Programmable"));
    // The server path is the library's canonical path, the form LibraryPath also gives.
    EXPECT_EQ(Value(key + "\\InprocServer32"), LibraryPath());
    EXPECT_EQ(Value(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(Value(key + "\\TypeLib"), kLibId);
  }
  EXPECT_EQ(Value(std::string("AppID\\") + kAppId), "Tarnwick");
  // A second AppID key, named after the library's file name, points back to the same AppID.
  EXPECT_EQ(Value("AppID\\libtarnwick.so", "AppID"), kAppId);
  EXPECT_EQ(Value(std::string("TypeLib\\") + kLibId + "\\1.0"), "Tarnwick 1.0 Type Library");

  // "-u" unregisters; every key written above must then be gone.
  ASSERT_EQ(comrt_test::RunRegsvr({"-u", TARNWICK_LIBRARY}), 0);
  for (const ClassRow& c : kClasses) {
    EXPECT_FALSE(comrt::reg::KeyExists(std::string("Tarnwick.") + c.name + ".1")) << c.name;
    EXPECT_FALSE(comrt::reg::KeyExists(std::string("Tarnwick.") + c.name)) << c.name;
    EXPECT_FALSE(comrt::reg::KeyExists(std::string("CLSID\\") + c.clsid)) << c.name;
  }
  EXPECT_FALSE(comrt::reg::KeyExists(std::string("AppID\\") + kAppId));
  EXPECT_FALSE(comrt::reg::KeyExists("AppID\\libtarnwick.so"));
  EXPECT_FALSE(comrt::reg::KeyExists(std::string("TypeLib\\") + kLibId));
  // Only the keys of this server are removed, never the shared parents they lived under.
  EXPECT_TRUE(comrt::reg::KeyExists("AppID"));  // the parents stay
  EXPECT_TRUE(comrt::reg::KeyExists("CLSID"));
}

TEST(Server, ExportsOnlyTheFourEntryPoints) {
  // Lists the library's dynamic symbols that it defines, leaving out those it only uses.
  ProgramRun nm = RunProgram("nm", {"-D", "--defined-only", TARNWICK_LIBRARY});
  ASSERT_EQ(nm.exitCode, 0);
  std::set<std::string> names;
  std::istringstream lines(nm.output);
  // Keeps each line's last space-separated field, the symbol name; a line with no space gives
  // npos, and npos + 1 wraps to 0, so the whole line is kept.
  for (std::string line; std::getline(lines, line);) names.insert(line.substr(line.rfind(' ') + 1));
  EXPECT_EQ(names, (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                          "DllUnregisterServer"}));
}


// Checks that the library cannot unload while any object or connection holds it, that it then can,
// and that the runtime unmaps it only when asked.
TEST_F(Activated, LibraryStaysWhileAnObjectLivesAndUnloadsAfter) {
  // Counted before any object exists, so the notification thread is seen to start and later to be
  // joined.
  const int threadsBefore = EngineThreads();
  {
    Main a;
    ASSERT_TRUE(a.main);
    ComPtr<IFlashImage> image;
    ASSERT_EQ(CoCreateInstance(CLSID_FlashImage, nullptr, CLSCTX_INPROC_SERVER, IID_IFlashImage, image.PutVoid()),
              S_OK);
    // RTLD_NOLOAD returns a handle only to a library that is already loaded; it adds a reference
    // that dlclose below drops again, so the test does not keep the library mapped.
    void* handle = dlopen(TARNWICK_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto canUnloadNow = reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllCanUnloadNow"));
    ASSERT_NE(canUnloadNow, nullptr);
    // S_FALSE while the main object and the image live.
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    EXPECT_TRUE(PumpUntil([&] { return EngineThreads() == threadsBefore + 1; }));  // it names itself when it runs
    a.main->ParseSWF();  // an event on its way while the objects go
    a.main.Reset();
    EXPECT_EQ(canUnloadNow(), S_FALSE);  // the image and the connection still hold it
    image.Reset();
    // The connection point holds the library too; unadvising and releasing it drops the last hold.
    a.point->Unadvise(a.cookie);
    a.point.Reset();
    // Lets the event queued by ParseSWF be delivered before the library is asked again whether it
    // can unload.
    PumpQuiet();
    EXPECT_EQ(canUnloadNow(), S_OK);
    EXPECT_EQ(EngineThreads(), threadsBefore);  // the notification thread was joined
    dlclose(handle);
  }
  // The library can unload now but stays mapped until the runtime is asked to free unused
  // libraries.
  EXPECT_TRUE(LibraryMapped());
  CoFreeUnusedLibraries();
  EXPECT_FALSE(LibraryMapped());

  // Activated again after the unload, it works as the first time.
  Main again;
  ASSERT_TRUE(again.main);
  // With nothing open ParseSWF answers S_FALSE and posts an error event, which reaching the sink
  // shows the reloaded library delivers events again.
  EXPECT_EQ(again.main->ParseSWF(), S_FALSE);
  EXPECT_TRUE(PumpUntil([&] { return !again.sink->m_events.empty(); }));
}

TEST_F(Activated, EventsReachTheNewestMainOnTheClientThreadInOrder) {
  Main a;
  ASSERT_TRUE(a.main);
  EXPECT_EQ(a.main->ParseSWF(), S_FALSE);
  EXPECT_EQ(a.main->ExportAllRes(nullptr), S_FALSE);
  // Events reach the sink only while the test's apartment is pumped, so the test pumps until both
  // have come.
  ASSERT_TRUE(PumpUntil([&] { return a.sink->m_events.size() == 2; }));
  // Error() expects each event on the client thread, so this also shows both ran on the thread
  // that connected the sink.
  EXPECT_EQ(a.sink->m_events, (std::vector<SeenEvent>{Error(ErrNoDocument), Error(ErrNoDocument)}));

  // Every event of the process goes to the main object made last, while it lives.
  {
    Main b;
    ASSERT_TRUE(b.main);
    comrt::Bstr missing("/nonexistent-folder/m.swf");
    BOOL isFlash = -1;
    // Called on a, yet the ErrFolderMissing it posts goes to b's sink, b being the main object
    // made last.
    EXPECT_EQ(a.main->get_IsFlashFile(missing.Get(), &isFlash), S_FALSE);
    EXPECT_EQ(isFlash, 0);
    EXPECT_EQ(b.main->ParseSWF(), S_FALSE);
    ASSERT_TRUE(PumpUntil([&] { return b.sink->m_events.size() == 2; }));
    EXPECT_EQ(b.sink->m_events, (std::vector<SeenEvent>{Error(ErrFolderMissing), Error(ErrNoDocument)}));
  }
  EXPECT_EQ(a.main->ReadHeaderInfo(nullptr), S_FALSE);  // then the earlier one gets them again
  ASSERT_TRUE(PumpUntil([&] { return a.sink->m_events.size() == 3; }));
  // Pumped until quiet and then counted once more, so no duplicate or late event came after the
  // third.
  PumpQuiet();
  EXPECT_EQ(a.sink->m_events.size(), 3u);

  // Two sinks of one object each get every event, in connection order; an unadvised one none.
  Main c;
  // A second sink on c's connection point, advised after the one Main connected.
  auto* second = new CSink;
  ComPtr<IDispatch> secondRef(second);
  DWORD secondCookie = 0;
  ASSERT_EQ(c.point->Advise(secondRef.Get(), &secondCookie), S_OK);
  for (int i = 0; i < 50; ++i) c.main->ParseSWF();
  // Waits only for the second sink; c.sink, connected first, has its fifty already by then.
  ASSERT_TRUE(PumpUntil([&] { return second->m_events.size() == 50; }));
  EXPECT_EQ(c.sink->m_events.size(), 50u);
  EXPECT_EQ(c.point->Unadvise(secondCookie), S_OK);
  c.main->ParseSWF();
  ASSERT_TRUE(PumpUntil([&] { return c.sink->m_events.size() == 51; }));
  PumpQuiet();
  // Unadvised before the fifty-first ParseSWF, the second sink got none of its events.
  EXPECT_EQ(second->m_events.size(), 50u);
}

TEST_F(Activated, MembersAnswerWithoutADocument) {
  Main a;
  ASSERT_TRUE(a.main);
  IFlashMain* m = a.main.Get();
  FLOAT version = 0;
  comrt::Bstr name, company, description, library;
  EXPECT_EQ(m->get_Version(&version), S_OK);
  EXPECT_EQ(version, 1.0f);
  EXPECT_EQ(m->get_Name(name.Put()), S_OK);
  EXPECT_EQ(name.Utf8(), "Tarnwick Component");
  EXPECT_EQ(m->get_Company(company.Put()), S_OK);
  EXPECT_EQ(company.Utf8(), "TW");
  EXPECT_EQ(m->get_Description(description.Put()), S_OK);
  EXPECT_EQ(description.Utf8(), "Tarnwick Component");
  EXPECT_EQ(m->GetPathFromDecompiler(library.Put()), S_OK);
  EXPECT_EQ(library.Utf8(), LibraryPath());

  // Out values set to something other than what each member should write, so each write is seen.
  ULONG count = 7;
  ComPtr<IFlashImage> image;
  BOOL modified = 0, ready = -1;
  EXPECT_EQ(m->get_FlashImageCount(&count), S_FALSE);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(m->get_FlashImageItem(0, image.Put()), S_FALSE);
  EXPECT_FALSE(image);
  EXPECT_EQ(m->get_IsModified(&modified), S_FALSE);
  // With no document, modified reads 1 and ready 0, both with S_FALSE.
  EXPECT_EQ(modified, 1);
  EXPECT_EQ(m->get_IsReady(&ready), S_FALSE);
  EXPECT_EQ(ready, 0);
  EXPECT_EQ(m->CloseFile(), S_OK);
  EXPECT_EQ(m->AddExport(70000, 1), S_OK);  // queued without a test
  ASSERT_TRUE(PumpUntil([&] { return a.sink->m_events.size() == 4; }));
  // Four ErrNoDocument events, as many as the members above that answered S_FALSE.
  EXPECT_EQ(a.sink->m_events, std::vector<SeenEvent>(4, Error(ErrNoDocument)));

  // Null out pointers are refused with E_POINTER.
  EXPECT_EQ(m->get_Version(nullptr), E_POINTER);
  EXPECT_EQ(m->get_FlashLabelItem(0, nullptr), E_POINTER);
  EXPECT_EQ(m->get_IsFlashFile(nullptr, nullptr), E_POINTER);
  EXPECT_EQ(m->GetPathFromDecompiler(nullptr), E_POINTER);

  // Every item class can be made by its class id; such an item has no document.
  const CLSID items[] = {CLSID_FlashImage, CLSID_FlashShape, CLSID_FlashMorph,  CLSID_FlashSound,  CLSID_FlashVideo,
                         CLSID_FlashFont,  CLSID_FlashText,  CLSID_FlashButton, CLSID_FlashSprite, CLSID_FlashScript,
                         CLSID_FlashOther, CLSID_FlashFrame, CLSID_FlashLabel};
  // Each item class is made by its class id and answers IDispatch.
  for (const CLSID& clsid : items) {
    ComPtr<IDispatch> item;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, item.PutVoid()), S_OK);
  }
  ComPtr<IFlashShape> shape;
  ASSERT_EQ(CoCreateInstance(CLSID_FlashShape, nullptr, CLSCTX_INPROC_SERVER, IID_IFlashShape, shape.PutVoid()), S_OK);
  ComPtr<IFlashImage> notAnImage;
  // A shape does not hand out the image interface.
  EXPECT_EQ(shape.As(notAnImage), E_NOINTERFACE);
  // Cleared so that only the export's event is counted.
  a.sink->m_events.clear();
  comrt::Bstr out("/tmp/never-written.swf");
  EXPECT_EQ(shape->ExportSWF(out.Get()), S_FALSE);
  ASSERT_TRUE(PumpUntil([&] { return a.sink->m_events.size() == 1; }));
  EXPECT_EQ(a.sink->m_events.front(), Error(ErrNoDocument));
  // The refused export wrote no file at the path it was given.
  EXPECT_FALSE(std::filesystem::exists("/tmp/never-written.swf"));
}

TEST_F(Activated, TellsMoviesAndReadsTheirHeaders) {
  Main a;
  ASSERT_TRUE(a.main);
  IFlashMain* m = a.main.Get();
  CTempFolder folder;
  // The two trailing arguments give the version and frame count the header checks below expect, 8
  // and 3.
  const Bytes movie = Movie({Tag(9, {0x10, 0x20, 0x30}), Tag(1, {}), Tag(0, {})}, 8, 3);
  const std::string swf = folder.Write("m.swf", movie);
  const std::string cws = folder.Write("m.cws", Compress(movie));
  const std::string exe = folder.Write("m.exe", Projector(Bytes(200, 0xCC), movie));
  const std::string text = folder.Write("t.swf", Bytes(40, 'a'));

  struct Case {
    std::string path;
    BOOL isFlash;
    HRESULT hr;
    std::vector<SeenEvent> events;
  };
  // Movies answer S_OK with -1, anything else S_FALSE with 0; a missing file in a folder that
  // exists posts nothing, while a missing folder or a path too long posts ErrFolderMissing.
  const Case cases[] = {
      {swf, -1, S_OK, {}},
      {cws, -1, S_OK, {}},
      {exe, -1, S_OK, {}},
      {text, 0, S_FALSE, {}},
      {folder.Path() + "/absent.swf", 0, S_FALSE, {}},
      {folder.Path() + "/no/such/m.swf", 0, S_FALSE, {Error(ErrFolderMissing)}},
      {std::string(5000, 'a'), 0, S_FALSE, {Error(ErrFolderMissing)}},  // a path too long is refused, not cut
  };
  for (const Case& c : cases) {
    a.sink->m_events.clear();
    // Set to 7 so each case shows the value the member wrote.
    BOOL isFlash = 7;
    EXPECT_EQ(m->get_IsFlashFile(comrt::Bstr(c.path).Get(), &isFlash), c.hr) << c.path.substr(0, 80);
    EXPECT_EQ(isFlash, c.isFlash);
    // Pumped until quiet before the events are compared, so a posted error has arrived and an
    // empty list means none was posted.
    PumpQuiet();
    EXPECT_EQ(a.sink->m_events, c.events) << c.path.substr(0, 80);
  }

  // The header of a file read without opening it; the projector's is its movie's.
  for (const std::string& path : {swf, exe}) {
    ASSERT_EQ(m->ReadHeaderInfo(comrt::Bstr(path).Get()), S_OK);
    ULONG width = 0, height = 0, size = 0;
    USHORT frames = 0;
    FLOAT rate = 0;
    OLE_COLOR color = 0;
    BOOL compressed = 7;
    BYTE version = 0;
    EXPECT_EQ(m->get_MovieWidth(&width), S_OK);
    EXPECT_EQ(m->get_MovieHeight(&height), S_OK);
    EXPECT_EQ(m->get_FrameCount(&frames), S_OK);
    EXPECT_EQ(m->get_FrameRateOrg(&rate), S_OK);
    EXPECT_EQ(m->get_BackgroundColor(&color), S_OK);
    EXPECT_EQ(m->get_IsCompressed(&compressed), S_OK);
    EXPECT_EQ(m->get_SWFVersion(&version), S_OK);
    EXPECT_EQ(m->get_SWFDataSize(&size), S_OK);
    EXPECT_EQ(width, 550u);
    EXPECT_EQ(height, 400u);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(rate, 24.0f);
    EXPECT_EQ(color, 0x302010u);  // red in the lowest byte
    EXPECT_EQ(compressed, 0);
    EXPECT_EQ(version, 8);
    EXPECT_EQ(size, movie.size());
  }
  // The compressed copy reads the same header but with the compressed flag set to -1.
  ASSERT_EQ(m->ReadHeaderInfo(comrt::Bstr(cws).Get()), S_OK);
  BOOL compressed = 0;
  EXPECT_EQ(m->get_IsCompressed(&compressed), S_OK);
  EXPECT_EQ(compressed, -1);

  // A file that is no movie leaves no header behind: the getters have nothing to read.
  a.sink->m_events.clear();
  // Refused with ErrNotSwf; the getter then answers S_FALSE, writes 0 and posts ErrNoDocument, the
  // second of the two events.
  EXPECT_EQ(m->ReadHeaderInfo(comrt::Bstr(text).Get()), S_FALSE);
  ULONG width = 9;
  EXPECT_EQ(m->get_MovieWidth(&width), S_FALSE);
  EXPECT_EQ(width, 0u);
  ASSERT_TRUE(PumpUntil([&] { return a.sink->m_events.size() == 2; }));
  EXPECT_EQ(a.sink->m_events, (std::vector<SeenEvent>{Error(ErrNotSwf), Error(ErrNoDocument)}));

  // A put needs the loaded document; refused, it leaves the header read before.
  ASSERT_EQ(m->OpenFileFromSWF(comrt::Bstr(swf).Get()), S_OK);
  ASSERT_EQ(m->ReadHeaderInfo(comrt::Bstr(exe).Get()), S_OK);
  PumpQuiet();
  a.sink->m_events.clear();
  EXPECT_EQ(m->put_MovieWidth(800), S_FALSE);
  EXPECT_EQ(m->get_MovieWidth(&width), S_OK);
  // The refused put left the projector's width of 550 that was read before.
  EXPECT_EQ(width, 550u);
  BOOL modified = -1;
  EXPECT_EQ(m->get_IsModified(&modified), S_OK);
  // Nothing changed, so the refused put left the document unmodified.
  EXPECT_EQ(modified, 0);
  ASSERT_TRUE(PumpUntil([&] { return a.sink->m_events.size() == 1; }));
  EXPECT_EQ(a.sink->m_events.front(), Error(ErrNoDocument));
  EXPECT_EQ(m->CloseFile(), S_OK);
}

// Every member of IConfig through the vtable: each kind lists its own formats and keeps its own current one.
TEST_F(Activated, ConfigAnswersForEachKind) {
  using Enum = HRESULT (STDMETHODCALLTYPE IConfig::*)(BYTE*);
  using Put = HRESULT (STDMETHODCALLTYPE IConfig::*)(BYTE);
  // Member pointers for each kind, so one loop drives every kind's lister, current-format getter
  // and setter.
  struct KindRow {
    const char* kind;
    Enum formats;
    Enum current;
    Put put;
    std::vector<BYTE> supported;
    BYTE byDefault;
  };
  // Each row gives the formats its lister returns in order and the current format it starts with.
  const KindRow kinds[] = {
      {"image", &IConfig::get_ImageExportType, &IConfig::get_ImageCurExportType, &IConfig::put_ImageCurExportType,
       {1, 2}, 2},
      {"shape", &IConfig::get_ShapeExportType, &IConfig::get_ShapeCurExportType, &IConfig::put_ShapeCurExportType,
       {1, 3}, 1},
      {"morph", &IConfig::get_MorphExportType, &IConfig::get_MorphCurExportType, &IConfig::put_MorphCurExportType,
       {1}, 1},
      {"sound", &IConfig::get_SoundExportType, &IConfig::get_SoundCurExportType, &IConfig::put_SoundCurExportType,
       {1, 4}, 4},
      {"video", &IConfig::get_VideoExportType, &IConfig::get_VideoCurExportType, &IConfig::put_VideoCurExportType,
       {1, 5}, 5},
      {"font", &IConfig::get_FontExportType, &IConfig::get_FontCurExportType, &IConfig::put_FontCurExportType, {1}, 1},
      {"text", &IConfig::get_TextExportType, &IConfig::get_TextCurExportType, &IConfig::put_TextCurExportType,
       {1, 6}, 6},
      {"button", &IConfig::get_ButtonExportType, &IConfig::get_ButtonCurExportType,
       &IConfig::put_ButtonCurExportType, {1}, 1},
      {"sprite", &IConfig::get_SpriteExportType, &IConfig::get_SpriteCurExportType,
       &IConfig::put_SpriteCurExportType, {1}, 1},
      {"script", &IConfig::get_ScriptExportType, &IConfig::get_ScriptCurExportType,
       &IConfig::put_ScriptCurExportType, {7}, 7},
      {"frame", &IConfig::get_FrameExportType, &IConfig::get_FrameCurExportType, &IConfig::put_FrameCurExportType,
       {1}, 1},
      {"label", &IConfig::get_LabelExportType, &IConfig::get_LabelCurExportType, &IConfig::put_LabelCurExportType,
       {6, 8}, 6},
  };
  ComPtr<IConfig> config;
  {
    Main a;
    ASSERT_TRUE(a.main);
    ComPtr<IConfig> again;
    ASSERT_EQ(a.main->get_Config(config.Put()), S_OK);
    ASSERT_EQ(a.main->get_Config(again.Put()), S_OK);
    EXPECT_EQ(config.Get(), again.Get());  // the main object's one configuration
    EXPECT_EQ(a.main->get_Config(nullptr), E_POINTER);
  }
  // The configuration a client kept outlives its main object.
  for (const KindRow& k : kinds) {
    SCOPED_TRACE(k.kind);
    BYTE current = 0;
    // The configuration outlived the main object it came from and still answers with each kind's
    // default.
    EXPECT_EQ((config.Get()->*k.current)(&current), S_OK);
    EXPECT_EQ(current, k.byDefault);
    for (int round = 0; round < 2; ++round) {  // after the last format the list starts again
      std::vector<BYTE> listed;
      BYTE format = 0;
      while ((config.Get()->*k.formats)(&format) == S_OK) listed.push_back(format);
      // The call that ends the list answers other than S_OK and writes 0.
      EXPECT_EQ(format, 0);
      EXPECT_EQ(listed, k.supported);
    }
    EXPECT_EQ((config.Get()->*k.put)(9), S_OK);  // any byte is kept
  }
  // Every kind now reads 9, so each put was kept.
  for (const KindRow& k : kinds) {
    BYTE current = 0;
    EXPECT_EQ((config.Get()->*k.current)(&current), S_OK);
    EXPECT_EQ(current, 9) << k.kind;
  }
  BYTE first = 0, image = 0;
  EXPECT_EQ(config->get_ImageExportType(&first), S_OK);
  EXPECT_EQ(config->get_ShapeExportType(&image), S_OK);  // another kind's cursor does not move this one's
  EXPECT_EQ(config->get_ImageExportType(&image), S_OK);
  // Each kind's list was run to its end above and starts again; the shape call in between did not
  // move the image cursor, so image reads 1 and then 2.
  EXPECT_EQ(first, 1);
  EXPECT_EQ(image, 2);
  EXPECT_EQ(config->get_ImageExportType(nullptr), E_POINTER);

  ComPtr<IConfig> made;  // a configuration made by its class id has the defaults
  ASSERT_EQ(CoCreateInstance(CLSID_Config, nullptr, CLSCTX_INPROC_SERVER, IID_IConfig, made.PutVoid()), S_OK);
  BYTE sound = 0;
  EXPECT_EQ(made->get_SoundCurExportType(&sound), S_OK);
  // A configuration made by its class id starts with the defaults, 4 for sound.
  EXPECT_EQ(sound, 4);
}

// An open document before its parse: the handle is there, the file not read.
TEST_F(Activated, OpenCloseAndTheCollectionsOfAnOpenDocument) {
  Main a;
  ASSERT_TRUE(a.main);
  IFlashMain* m = a.main.Get();
  CTempFolder folder;
  const std::string wide = folder.Write("wide.swf", Movie({Tag(9, {1, 2, 3}), Tag(1, {}), Tag(0, {})}));
  ASSERT_EQ(m->ReadHeaderInfo(comrt::Bstr(wide).Get()), S_OK);
  // The open answers S_OK although the file does not exist, since opening does not read it.
  ASSERT_EQ(m->OpenFileFromSWF(comrt::Bstr(folder.Path() + "/absent.swf").Get()), S_OK);

  // Opening drops the cached header: the properties read the open document, empty until it is parsed.
  ULONG width = 7, count = 7;
  EXPECT_EQ(m->get_MovieWidth(&width), S_OK);
  EXPECT_EQ(width, 0u);
  // A header read after the open is the one the properties show, whatever document is open.
  ASSERT_EQ(m->ReadHeaderInfo(comrt::Bstr(wide).Get()), S_OK);
  EXPECT_EQ(m->get_MovieWidth(&width), S_OK);
  EXPECT_EQ(width, 550u);

  comrt::Bstr name;
  BOOL ready = -1, modified = -1;
  // A non-null value, so the null the member writes is seen.
  BYTE* data = reinterpret_cast<BYTE*>(1);
  EXPECT_EQ(m->get_FileName(name.Put()), S_FALSE);  // not parsed: no name yet
  EXPECT_EQ(name.Utf8(), "");
  EXPECT_EQ(m->get_IsReady(&ready), S_OK);
  EXPECT_EQ(ready, 0);
  EXPECT_EQ(m->get_IsModified(&modified), S_OK);
  EXPECT_EQ(modified, 0);
  // No parsed movie, so no data address: S_FALSE and null.
  EXPECT_EQ(m->get_SWFDataAddr(&data), S_FALSE);
  EXPECT_EQ(data, nullptr);
  using Count = HRESULT (STDMETHODCALLTYPE IFlashMain::*)(ULONG*);
  // All thirteen counts answer S_OK and 0 for an open but unparsed document, and none posts an
  // event.
  for (Count c : {&IFlashMain::get_FlashImageCount, &IFlashMain::get_FlashShapeCount, &IFlashMain::get_FlashMorphCount,
                  &IFlashMain::get_FlashSoundCount, &IFlashMain::get_FlashVideoCount, &IFlashMain::get_FlashFontCount,
                  &IFlashMain::get_FlashTextCount, &IFlashMain::get_FlashButtonCount,
                  &IFlashMain::get_FlashSpriteCount, &IFlashMain::get_FlashFrameCount,
                  &IFlashMain::get_FlashScriptCount, &IFlashMain::get_FlashOtherCount,
                  &IFlashMain::get_FlashLabelCount}) {
    EXPECT_EQ((m->*c)(&count), S_OK);
    EXPECT_EQ(count, 0u);
  }
  PumpQuiet();
  EXPECT_TRUE(a.sink->m_events.empty());
  // With nothing parsed, index 0 is out of range as much as -1; each posts ErrIndexOutOfRange.
  for (LONG index : {0, -1}) {
    ComPtr<IFlashSprite> sprite;
    EXPECT_EQ(m->get_FlashSpriteItem(index, sprite.Put()), S_FALSE);
    EXPECT_FALSE(sprite);
  }

  EXPECT_EQ(m->CloseFile(), S_OK);
  // After the close the counts answer S_FALSE and post ErrNoDocument.
  EXPECT_EQ(m->get_FlashSpriteCount(&count), S_FALSE);
  EXPECT_EQ(m->OpenFileFromEXE(comrt::Bstr(std::string(5000, 'p')).Get()), S_FALSE);  // refused, not cut
  EXPECT_EQ(m->get_IsReady(&ready), S_FALSE);  // and nothing is open
  ASSERT_TRUE(PumpUntil([&] { return a.sink->m_events.size() == 5; }));
  // The five events in the order their members were called: the two sprite items, the count after
  // the close, the refused open and the ready flag.
  EXPECT_EQ(a.sink->m_events, (std::vector<SeenEvent>{Error(ErrIndexOutOfRange), Error(ErrIndexOutOfRange),
                                                      Error(ErrNoDocument), Error(ErrFolderMissing),
                                                      Error(ErrNoDocument)}));
}

// comprobe, a client built on the runtime alone, activates the registered engine and prints calls and events.
TEST_F(Activated, ComprobeDrivesTheServerAsAClient) {
  CTempFolder folder;
  const std::string movie = folder.Write("m.swf", Movie({Tag(9, {0xFF, 0x80, 0x00}), Tag(1, {}), Tag(0, {})}));
  ProgramRun header = RunProgram(TARNWICK_COMPROBE, {"header", movie, "--quiet", "50"});
  EXPECT_EQ(header.exitCode, 0);
  // The background is printed as hex digits from the tag's three bytes FF 80 00 taken in reverse,
  // 0080FF, just as 10 20 30 read as 0x302010 above.
  for (const char* line : {"call ReadHeaderInfo S_OK\n", "call MovieWidth S_OK\n", "width 550\n", "height 400\n",
                           "background 0080FF\n"}) {
    EXPECT_NE(header.output.find(line), std::string::npos) << line << header.output;
  }
  ProgramRun missing = RunProgram(TARNWICK_COMPROBE, {"header", folder.Path() + "/no/m.swf", "--quiet", "50"});
  EXPECT_EQ(missing.exitCode, 1);
  // The failed header read exits 1, and the error event it posted is printed directly after its
  // S_FALSE.
  EXPECT_NE(missing.output.find("call ReadHeaderInfo S_FALSE\nevent error 13 main\n"), std::string::npos)
      << missing.output;
  // An export of an unknown kind exits 2.
  EXPECT_EQ(RunProgram(TARNWICK_COMPROBE, {"export", "nothing", movie, folder.Path()}).exitCode, 2);
}

}  // namespace
