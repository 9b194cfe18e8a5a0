/*
 * Tests the emulated host services that plug-in code reaches through the SDK header: console
 * capture, world plug-in containers, scripted prompts and dialogs, keyboard polling, status bar,
 * timer, resource tables, bitmaps and icons, paths, allocation failure, main-thread jobs and
 * menus. Every test runs between two calls of h::Reset, so each one starts with an empty console,
 * answer queue, prompt log and host state. Answers queued with h::PushYes, h::PushFile and the
 * like are taken in queue order by the next prompt that can use them. Tests that read files first
 * build them in a fresh temporary folder and remove that folder at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <atomic>
#include <thread>
#include <unistd.h>

#include "c4d.h"
#include "kirvo_host.h"
#include "kirvo_host_open.h"

namespace h = kirvo::host;

namespace {
// Calls Reset both before and after each test, so nothing a test leaves queued or registered
// reaches the next one.
class Services : public ::testing::Test
{
protected:
  void SetUp() override { h::Reset(); }
  void TearDown() override { h::Reset(); }
};

// Returns the folder that mkdtemp created, or "/tmp" when mkdtemp fails.
std::string MakeTempDir()
{
  // Kept as a writable array because mkdtemp overwrites the trailing X characters in place.
  char tmpl[] = "/tmp/kirvo_host_XXXXXX";
  char* d = mkdtemp(tmpl);
  return d ? d : "/tmp";
}
}  // namespace

// Each GePrint gives one line. GeConsoleOut splits on newlines and does not add an empty line
// after a trailing one. An empty print still counts as a line, so the five calls give five lines.
TEST_F(Services, ConsoleCapturesLines)
{
  GePrint(String("one"));
  GeConsoleOut(String("two\nthree\n"), __FILE__, __LINE__);
  GePrint(String(""));
  GePrint(String("\xC3\xA4"));
  auto c = h::GetConsole();
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[0], "one");
  EXPECT_EQ(c[1], "two");
  EXPECT_EQ(c[2], "three");
  EXPECT_EQ(c[3], "");
  EXPECT_EQ(c[4], "\xC3\xA4");
  std::vector<std::string> echoed;
  // The echo callback sees only lines printed while it is set. Setting it to nullptr switches it
  // off again, which is why only "x" reaches it.
  h::SetConsoleEcho([&](const std::string& l) { echoed.push_back(l); });
  GePrint(String("x"));
  h::SetConsoleEcho(nullptr);
  EXPECT_EQ(echoed, std::vector<std::string>{"x"});
  h::ClearConsole();
  EXPECT_TRUE(h::GetConsole().empty());
}

// No container exists until one is set. A later set with merge true adds keys to the stored
// container. A set with merge false replaces the whole container.
TEST_F(Services, WorldContainers)
{
  EXPECT_EQ(GetWorldPluginData(1027287), nullptr);
  BaseContainer out;
  EXPECT_FALSE(GetWorldPluginDataCopy(1027287, out));
  BaseContainer bc;
  bc.SetFilename(1000, Filename("/x.KIRVO"));
  bc.SetInt32(1003, 1);
  EXPECT_TRUE(SetWorldPluginData(1027287, bc, false));
  BaseContainer* w = GetWorldPluginData(1027287);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetFilename(1000).GetUtf8(), "/x.KIRVO");
  bc.SetInt32(1003, 0);  // the host keeps its own copy
  EXPECT_EQ(GetWorldPluginData(1027287)->GetInt32(1003), 1);
  BaseContainer merge;
  merge.SetInt32(1004, 7);
  // Merging keeps 1003 at 1 and adds 1004 with the value 7.
  SetWorldPluginData(1027287, merge, true);
  EXPECT_EQ(GetWorldPluginData(1027287)->GetInt32(1003), 1);
  EXPECT_EQ(GetWorldPluginData(1027287)->GetInt32(1004), 7);
  // Replacing leaves only the keys of merge, so 1003 is gone.
  SetWorldPluginData(1027287, merge, false);
  EXPECT_FALSE(GetWorldPluginData(1027287)->HasData(1003));
  EXPECT_TRUE(GetWorldPluginDataCopy(1027287, out));
  EXPECT_EQ(out.GetInt32(1004), 7);
  h::Reset();
  EXPECT_EQ(GetWorldPluginData(1027287), nullptr);
}

// With an empty queue each box returns its default at once: YESNO gives NO, OK gives OK and
// OKCANCEL gives CANCEL. The nine calls below each add one entry to the prompt log, in call order.
TEST_F(Services, ScriptedBoxesAndQuestions)
{
  // Nothing queued: defaults at once.
  EXPECT_EQ(MessageDialog(GEMB_YESNO | GEMB_ICONQUESTION, String("q")), GEMB_R_NO);
  EXPECT_EQ(MessageDialog(GEMB_OK | GEMB_ICONSTOP, String("stop")), GEMB_R_OK);
  EXPECT_EQ(MessageDialog(GEMB_OKCANCEL, String("oc")), GEMB_R_CANCEL);
  // Confirms that the raw 36 used next is the same flag combination as in the first call.
  EXPECT_EQ(36, GEMB_YESNO | GEMB_ICONQUESTION);
  h::PushYes();
  EXPECT_EQ(MessageDialog(36, String("Cancel import?")), 6);
  h::PushNo();
  EXPECT_FALSE(QuestionDialog(String("again?")));
  // An answer that does not fit stays in the queue.
  h::PushFile("/tmp/a.KIRVO");
  // The queued file answer cannot answer a yes/no box, so the box falls back to NO and the answer
  // stays queued.
  EXPECT_EQ(MessageDialog(GEMB_YESNO, String("q2")), GEMB_R_NO);
  EXPECT_EQ(h::PendingAnswers(), 1u);
  Filename f;
  EXPECT_TRUE(f.FileSelect(FILESELECTTYPE_SCENES, FILESELECT_LOAD, String("Open")));
  EXPECT_EQ(f.GetUtf8(), "/tmp/a.KIRVO");
  // The queue is empty again, so the file selector reports failure.
  EXPECT_FALSE(f.FileSelect(FILESELECTTYPE_SCENES, FILESELECT_LOAD, String("Open")));
  h::PushCancel();
  EXPECT_FALSE(f.FileSelect(FILESELECTTYPE_SCENES, FILESELECT_LOAD, String("Open")));
  EXPECT_EQ(h::PendingAnswers(), 0u);
  auto log = h::GetPromptLog();
  // Log entries: three default boxes, the scripted box, the question, the "q2" box, and three file
  // selections, of which the first is entry 6.
  ASSERT_EQ(log.size(), 9u);
  EXPECT_EQ(log[3].kind, "question");
  EXPECT_EQ(log[3].text, "Cancel import?");
  EXPECT_EQ(log[3].answer, 6);
  EXPECT_TRUE(log[3].scripted);
  EXPECT_FALSE(log[0].scripted);
  EXPECT_EQ(log[6].kind, "fileselect");
  EXPECT_EQ(log[6].file, "/tmp/a.KIRVO");
}

// Polling with nothing queued returns false and leaves the event container empty.
TEST_F(Services, KeyboardPolling)
{
  BaseContainer ev;
  EXPECT_FALSE(GetInputEvent(BFM_INPUT_KEYBOARD, ev));
  EXPECT_EQ(ev.GetCount(), 0);
  h::PushEsc();
  h::PushNo();
  // The poll takes the queued escape and reports its key in the event container. The "no" behind
  // it stays queued.
  EXPECT_TRUE(GetInputEvent(1801812322, ev));
  EXPECT_EQ(ev.GetInt32(1768973153), 61723);
  // The question that follows takes the "no".
  EXPECT_FALSE(QuestionDialog(String("Cancel?")));
  EXPECT_FALSE(GetInputEvent(BFM_INPUT_KEYBOARD, ev));
  // A queued yes is not consumed by polling.
  h::PushYes();
  EXPECT_FALSE(GetInputEvent(BFM_INPUT_KEYBOARD, ev));
  EXPECT_EQ(h::PendingAnswers(), 1u);
  h::ClearAnswers();
  // A "nokey" answer in front makes one poll return false and is used up, so the escape behind it
  // is reported by the second poll.
  h::Answer a;
  ASSERT_TRUE(h::ParseAnswer("nokey", &a));
  h::PushAnswer(a);
  h::PushEsc();
  EXPECT_FALSE(GetInputEvent(BFM_INPUT_KEYBOARD, ev));
  EXPECT_TRUE(GetInputEvent(BFM_INPUT_KEYBOARD, ev));
}

// ParseAnswer maps a word to an answer kind. "file=" carries a path, "key=" carries a decimal key
// and "esc" sets KEY_ESC. An unknown word or a non-numeric key is refused.
TEST_F(Services, ParseAnswerWords)
{
  h::Answer a;
  EXPECT_TRUE(h::ParseAnswer("yes", &a));
  EXPECT_EQ(a.kind, h::AnswerKind::Yes);
  EXPECT_TRUE(h::ParseAnswer("file=/x/y.KIRVO", &a));
  EXPECT_EQ(a.kind, h::AnswerKind::File);
  EXPECT_EQ(a.file, "/x/y.KIRVO");
  EXPECT_TRUE(h::ParseAnswer("key=13", &a));
  EXPECT_EQ(a.key, 13);
  EXPECT_TRUE(h::ParseAnswer("esc", &a));
  EXPECT_EQ(a.key, KEY_ESC);
  EXPECT_FALSE(h::ParseAnswer("maybe", &a));
  EXPECT_FALSE(h::ParseAnswer("key=x", &a));
}

namespace {
// Counts layout and command calls and keeps the last command id. AskClose returns refuse, and the
// test below shows that refuse set to true makes Open return false even after an OK.
class CountingDialog : public GeModalDialog
{
public:
  int layouts = 0, commands = 0;
  Int32 lastCommand = 0;
  bool refuse = false;
  Bool CreateLayout() override { ++layouts; SetTitle(String("Options")); return true; }
  Bool Command(Int32 id, const BaseContainer&) override { ++commands; lastCommand = id; return true; }
  Bool AskClose() override { return refuse; }
};
}  // namespace

// Without a queued answer Open fails before CreateLayout runs. A DialogOk answer sends IDC_OK and
// makes GetResult true, and a cancel sends IDC_CANCEL.
TEST_F(Services, ModalDialogFailsAtOnceWithoutAnswer)
{
  CountingDialog d;
  EXPECT_FALSE(d.Open(-1, -1));
  EXPECT_EQ(d.layouts, 0);
  h::PushAnswer(h::Answer{h::AnswerKind::DialogOk, "", 0});
  EXPECT_TRUE(d.Open(-1, -1));
  EXPECT_EQ(d.lastCommand, IDC_OK);
  EXPECT_TRUE(d.GetResult());
  h::PushCancel();
  EXPECT_FALSE(d.Open());
  EXPECT_EQ(d.lastCommand, IDC_CANCEL);
  h::PushOk();
  d.refuse = true;
  EXPECT_FALSE(d.Open());
  auto log = h::GetPromptLog();
  // All four opens are logged, including the first one that failed. The dialog's log text is the
  // title set in CreateLayout.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[1].kind, "dialog");
  EXPECT_EQ(log[1].text, "Options");
}

// The status history records each call as a short word, with its value after a colon. After
// StatusClear and StatusSetSpin the percent reads -1 and spin is set. EventAdd and StopAllThreads
// are only counted.
TEST_F(Services, StatusBarCursorEvents)
{
  StatusSetText(String("Reading"));
  StatusSetBar(33);
  EXPECT_EQ(h::GetStatusBar().text, "Reading");
  EXPECT_EQ(h::GetStatusBar().percent, 33);
  StatusClear();
  StatusSetSpin();
  EXPECT_EQ(h::GetStatusBar().percent, -1);
  EXPECT_TRUE(h::GetStatusBar().spin);
  EXPECT_EQ(h::GetStatusHistory(), (std::vector<std::string>{"text:Reading", "bar:33", "clear", "spin"}));
  EXPECT_EQ(h::GetMouseCursor(), MOUSE_NORMAL);
  GeShowMouse(MOUSE_BUSY);
  EXPECT_EQ(h::GetMouseCursor(), MOUSE_BUSY);
  EventAdd();
  StopAllThreads();
  EXPECT_EQ(h::GetEventCount(), 1);
  EXPECT_EQ(h::GetStopThreadsCount(), 1);
}

// SetTimerSequence(start, step) returns start on the first call and adds step on each later call:
// 1000, then 1250. A timer function overrides the sequence. SetTimerReal returns to the real
// clock, which never goes backwards between two reads.
TEST_F(Services, InjectedTimer)
{
  h::SetTimerSequence(1000, 250);
  EXPECT_EQ(GeGetTimer(), 1000);
  EXPECT_EQ(GeGetTimer(), 1250);
  h::SetTimerFunction([] { return Int64(42); });
  EXPECT_EQ(GeGetTimer(), 42);
  h::SetTimerReal();
  Int32 a = GeGetTimer();
  EXPECT_GE(GeGetTimer(), a);
}

// String table lines hold an id, an optional symbol name and a quoted text. Lines starting with
// "#", blank lines and trailing "//" comments are skipped, and escaped quotes are unescaped. Each
// "#" in a text is replaced in order by the extra GeLoadString arguments, so "# of #" with "1" and
// "3" gives "1 of 3". Description files give a name, an ID and ELEMENT and DEFAULT lines.
TEST_F(Services, ResourceStrings)
{
  std::string dir = MakeTempDir();
  ::mkdir((dir + "/strings_en-US").c_str(), 0777);
  ::mkdir((dir + "/description").c_str(), 0777);
  {
    std::ofstream s(dir + "/strings_en-US/c4d_strings.str");
    s << "# Kirvo strings\n16001 IDS_IMPORTNAME \"Kirvo Import...\"\n\n15002 \"\"\n"
      << "14000 \"Cancel \\\"import\\\"?\"\n17002 IDS_X \"# of #\" // comment\n";
    std::ofstream d(dir + "/description/tkirvotag.res");
    d << "DESCRIPTION tkirvotag\nID 1027290\nELEMENT 30002 STATICTEXT \"Info\"\nELEMENT 1000 BOOL \"Keep\"\nDEFAULT 1000 1\n";
  }
  EXPECT_TRUE(g_resource.Init(Filename(dir.c_str())));
  EXPECT_EQ(GeLoadString(16001).GetUtf8(), "Kirvo Import...");
  EXPECT_EQ(GeGetStringResourceName(16001).GetUtf8(), "IDS_IMPORTNAME");
  // An empty text and an id that was never defined both load as an empty string.
  EXPECT_TRUE(GeLoadString(15002).IsEmpty());
  EXPECT_TRUE(GeLoadString(99999).IsEmpty());
  EXPECT_EQ(GeLoadString(14000).GetUtf8(), "Cancel \"import\"?");
  EXPECT_EQ(GeLoadString(17002, String("1"), String("3")).GetUtf8(), "1 of 3");
  Description desc;
  // 15002 is a string id, not a description id, so no description loads.
  EXPECT_FALSE(desc.LoadDescription(15002));
  EXPECT_TRUE(desc.LoadDescription(1027290));
  EXPECT_EQ(desc.GetName().GetUtf8(), "tkirvotag");
  ASSERT_NE(desc.GetParameterI(30002), nullptr);
  EXPECT_EQ(desc.FindElement(30002)->type, DTYPE_STATICTEXT);
  EXPECT_EQ(desc.FindElement(1000)->data.GetInt32(DESC_DEFAULT), 1);
  // GetParameterI hands out the stored element container itself, so a change made through it shows
  // in FindElement.
  desc.GetParameterI(30002)->SetString(DESC_NAME, String("Kirvo importer for Cinema4D v2.60"));
  EXPECT_EQ(desc.FindElement(30002)->data.GetString(DESC_NAME).GetUtf8(), "Kirvo importer for Cinema4D v2.60");
  Description byName;
  EXPECT_TRUE(byName.LoadDescription(String("tkirvotag")));
  // A malformed table fails with one console line and leaves the loaded strings.
  {
    std::ofstream s(dir + "/strings_en-US/c4d_strings.str");
    s << "16001 IDS_IMPORTNAME \"unterminated\n";
  }
  h::ClearConsole();
  EXPECT_FALSE(g_resource.Init(Filename(dir.c_str())));
  ASSERT_EQ(h::GetConsole().size(), 1u);
  EXPECT_EQ(h::GetConsole()[0].rfind("Resource error: ", 0), 0u);
  EXPECT_EQ(GeLoadString(16001).GetUtf8(), "Kirvo Import...");
  // Missing table, and a folder in its place: refused with one line, as a table that cannot be opened.
  EXPECT_FALSE(g_resource.Init(Filename("/nonexistent/res")));
  std::system(("rm " + dir + "/strings_en-US/c4d_strings.str").c_str());
  ::mkdir((dir + "/strings_en-US/c4d_strings.str").c_str(), 0777);
  h::ClearConsole();
  EXPECT_FALSE(g_resource.Init(Filename(dir.c_str())));
  EXPECT_EQ(h::GetConsole(), std::vector<std::string>{"Resource error: " + dir +
                                                       "/strings_en-US/c4d_strings.str:0: cannot open the string table"});
  EXPECT_EQ(GeLoadString(16001).GetUtf8(), "Kirvo Import...");
  std::system(("rm -rf " + dir).c_str());
}

// Files saved by an editor with a byte order mark and Windows line ends are read as they are meant.
TEST_F(Services, ResourcesWithByteOrderMarkAndCrLf)
{
  std::string dir = MakeTempDir();
  ::mkdir((dir + "/strings_en-US").c_str(), 0777);
  ::mkdir((dir + "/description").c_str(), 0777);
  {
    std::ofstream s(dir + "/strings_en-US/c4d_strings.str");
    // The leading mark and the carriage returns are both removed, so the id parses and the text
    // has no trailing return.
    s << "\xEF\xBB\xBF# strings\r\n15002 IDS_TAG_NOSORT \"Kirvo No Sort\"\r\n";
    std::ofstream d(dir + "/description/tsorttag.res");
    d << "\xEF\xBB\xBF" "DESCRIPTION tsorttag\r\nID 1028663\r\nELEMENT 1000 BOOL \"Sort\"\r\nDEFAULT 1000 1\r\n";
  }
  h::ClearConsole();
  ASSERT_TRUE(g_resource.Init(Filename(dir.c_str())));
  EXPECT_TRUE(h::GetConsole().empty());
  EXPECT_EQ(GeLoadString(15002).GetUtf8(), "Kirvo No Sort");
  Description desc;
  ASSERT_TRUE(desc.LoadDescription(1028663));
  EXPECT_EQ(desc.GetName().GetUtf8(), "tsorttag");
  ASSERT_NE(desc.FindElement(1000), nullptr);
  EXPECT_EQ(desc.FindElement(1000)->data.GetString(DESC_NAME).GetUtf8(), "Sort");
  EXPECT_EQ(desc.FindElement(1000)->data.GetInt32(DESC_DEFAULT), 1);
  std::system(("rm -rf " + dir).c_str());
}

// Each case holds exactly one fault: an id or default that does not fit Int32, or an infinite or
// not-a-number default. Every case must fail with exactly one "Resource error: " line.
TEST_F(Services, MalformedResourcesFailWithOneLine)
{
  struct Case
  {
    const char* what;
    const char* strings;
    const char* description;
  };
  const Case cases[] = {
    {"id with twenty digits", "99999999999999999999 IDS_X \"x\"\n", nullptr},
    {"id beyond Int32", "2147483648 IDS_X \"x\"\n", nullptr},
    {"element id with twenty digits", "1 \"x\"\n", "DESCRIPTION t\nID 1\nELEMENT 99999999999999999999 LONG\n"},
    {"integer default beyond Int32", "1 \"x\"\n", "DESCRIPTION t\nID 1\nELEMENT 1000 LONG\nDEFAULT 1000 99999999999\n"},
    {"infinite default", "1 \"x\"\n", "DESCRIPTION t\nID 1\nELEMENT 1000 LONG\nDEFAULT 1000 inf\n"},
    {"not-a-number default", "1 \"x\"\n", "DESCRIPTION t\nID 1\nELEMENT 1000 REAL\nDEFAULT 1000 nan\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = MakeTempDir();
    ::mkdir((dir + "/strings_en-US").c_str(), 0777);
    ::mkdir((dir + "/description").c_str(), 0777);
    {
      std::ofstream s(dir + "/strings_en-US/c4d_strings.str");
      s << c.strings;
      if (c.description) {
        std::ofstream d(dir + "/description/t.res");
        d << c.description;
      }
    }
    h::ClearConsole();
    EXPECT_FALSE(g_resource.Init(Filename(dir.c_str())));
    ASSERT_EQ(h::GetConsole().size(), 1u);
    EXPECT_EQ(h::GetConsole()[0].rfind("Resource error: ", 0), 0u);
    std::system(("rm -rf " + dir).c_str());
  }
  // The limits themselves are accepted.
  std::string dir = MakeTempDir();
  ::mkdir((dir + "/strings_en-US").c_str(), 0777);
  {
    std::ofstream s(dir + "/strings_en-US/c4d_strings.str");
    s << "2147483647 \"max\"\n-2147483648 \"min\"\n";
  }
  EXPECT_TRUE(g_resource.Init(Filename(dir.c_str())));
  EXPECT_EQ(GeLoadString(2147483647).GetUtf8(), "max");
  // Written as -2147483647 - 1 because the literal 2147483648 does not fit Int32 before it is
  // negated.
  EXPECT_EQ(GeLoadString(-2147483647 - 1).GetUtf8(), "min");
  std::system(("rm -rf " + dir).c_str());
}

namespace {
// A TIFF header with one IFD that claims a width and height but holds no picture data.
std::string TiffClaiming(uint32_t width, uint32_t height)
{
  // Writes a little-endian header followed by the offset 8 of the first IFD.
  std::string b("II*\0", 4);
  auto u16 = [&](uint16_t v) { b += char(v & 0xFF); b += char(v >> 8); };
  auto u32 = [&](uint32_t v) { for (int k = 0; k < 4; ++k) b += char((v >> (8 * k)) & 0xFF); };
  u32(8);
  const uint16_t tags[][2] = {{256, 4}, {257, 4}, {258, 3}, {259, 3}, {262, 3}, {273, 4}, {277, 3}, {278, 4}, {279, 4}};
  const uint32_t values[] = {width, height, 8, 1, 1, 200, 1, height, 1};
  u16(9);
  for (int i = 0; i < 9; ++i) {
    u16(tags[i][0]);
    u16(tags[i][1]);
    u32(1);
    // Type 3 values take two bytes plus two zero bytes of padding, and type 4 values fill all four
    // bytes.
    if (tags[i][1] == 3) { u16(uint16_t(values[i])); u16(0); }
    else u32(values[i]);
  }
  u32(0);
  // Pads the file to 201 bytes, so that the offset 200 in the table still lies inside the file.
  b.resize(201, '\0');
  return b;
}

// A grey TIFF of 4 x 2 pixels in two strips of one row each; the file ends after the first.
std::string TiffSecondRowMissing()
{
  std::string b("II*\0", 4);
  auto u16 = [&](uint16_t v) { b += char(v & 0xFF); b += char(v >> 8); };
  // These two shorts form the 32-bit IFD offset 8.
  u16(8);
  u16(0);
  struct Entry
  {
    uint16_t tag, count, first, second;  // SHORT values: two fit in the entry
  };
  const Entry entries[] = {{256, 1, 4, 0}, {257, 1, 2, 0}, {258, 1, 8, 0}, {259, 1, 1, 0}, {262, 1, 1, 0},
                           {273, 2, 200, 204}, {277, 1, 1, 0}, {278, 1, 1, 0}, {279, 2, 4, 4}};
  u16(9);
  for (const Entry& e : entries) {
    u16(e.tag);
    u16(3);
    u16(e.count);
    u16(0);
    u16(e.first);
    u16(e.second);
  }
  // A zero next-IFD offset ends the directory.
  b.append(4, '\0');
  b.resize(200, '\0');
  // The file ends at 204 bytes. The first strip at 200 holds four bytes, and the second strip,
  // expected at 204, is absent.
  b += std::string("\x10\x20\x30\x40", 4);
  return b;
}
}  // namespace

// The expected results: 16384 by 16384 and 4097 by 4096 report out of memory, while a width of
// 16385 or the largest uint32 size reports a wrong type.
TEST_F(Services, OversizedBitmapsAreRefusedBeforeAllocation)
{
  std::string dir = MakeTempDir();
  struct Case
  {
    uint32_t w, h;
    Int32 result;
  };
  const Case cases[] = {
    {16384, 16384, IMAGERESULT_OUTOFMEMORY},
    {4097, 4096, IMAGERESULT_OUTOFMEMORY},
    {16385, 1, IMAGERESULT_WRONGTYPE},
    {0xFFFFFFFFu, 0xFFFFFFFFu, IMAGERESULT_WRONGTYPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    const std::string path = dir + "/big.tif";
    {
      std::ofstream f(path, std::ios::binary);
      f << TiffClaiming(c.w, c.h);
    }
    BaseBitmap bmp;
    // The bitmap is set up as 2 by 2 first, so the width check shows that a failed load changed
    // nothing.
    ASSERT_EQ(bmp.Init(2, 2), IMAGERESULT_OK);
    EXPECT_EQ(bmp.Init(Filename(path.c_str())), c.result);
    EXPECT_EQ(bmp.GetBw(), 2);  // a failed load leaves the bitmap as it was
  }
  BaseBitmap bmp;
  // Direct Init refuses 16384 squared as out of memory and 65536 squared as a bad parameter, but
  // accepts 4096 squared.
  EXPECT_EQ(bmp.Init(16384, 16384), IMAGERESULT_OUTOFMEMORY);
  EXPECT_EQ(bmp.Init(65536, 65536), IMAGERESULT_PARAM);
  EXPECT_EQ(bmp.Init(4096, 4096), IMAGERESULT_OK);
  EXPECT_EQ(bmp.GetBw(), 4096);
  // An icon whose x is the lowest Int32 is refused.
  EXPECT_FALSE(RegisterIcon(1051411, &bmp, -2147483647 - 1, 0, -1, 16));
  std::system(("rm -rf " + dir).c_str());
}

TEST_F(Services, BitmapsAndIcons)
{
  std::string dir = MakeTempDir();
  ::mkdir((dir + "/res").c_str(), 0777);
  BaseBitmap bmp;
  ASSERT_EQ(bmp.Init(32, 16), IMAGERESULT_OK);
  // Red is 255 for x below 16 and 0 otherwise, green is x*8 and blue is y*16. So pixel (17,3)
  // reads 0, 136 and 48 after the round trip.
  for (Int32 y = 0; y < 16; ++y)
    for (Int32 x = 0; x < 32; ++x) bmp.SetPixel(x, y, x < 16 ? 255 : 0, x * 8, y * 16);
  bmp.SetPixel(1, 1, 200, 100, 50, 128);  // half transparent: its colour comes back as it was
  ASSERT_TRUE(bmp.Save(Filename((dir + "/res/Kirvo_type.tif").c_str())));
  h::SetPluginPath(dir);
  // AutoBitmap looks up the name in the res folder under the plug-in path set just above.
  BaseBitmap* loaded = AutoBitmap(String("Kirvo_type.tif"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetBw(), 32);
  EXPECT_EQ(loaded->GetBh(), 16);
  EXPECT_EQ(loaded->GetSourceName().GetUtf8(), "Kirvo_type.tif");
  UInt16 r, g, b;
  loaded->GetPixel(17, 3, &r, &g, &b);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(g, 136);
  EXPECT_EQ(b, 48);
  loaded->GetPixel(1, 1, &r, &g, &b);
  EXPECT_EQ(std::vector<Int32>({r, g, b, loaded->GetAlpha(1, 1)}), std::vector<Int32>({200, 100, 50, 128}));
  EXPECT_EQ(AutoBitmap(String("missing.tif")), nullptr);
  BaseBitmap* direct = BaseBitmap::Alloc();
  EXPECT_EQ(direct->Init(Filename((dir + "/res/missing.tif").c_str())), IMAGERESULT_NOTEXISTING);
  {
    std::ofstream junk(dir + "/res/junk.tif");
    junk << "not a tiff";
  }
  EXPECT_EQ(direct->Init(Filename((dir + "/res/junk.tif").c_str())), IMAGERESULT_WRONGTYPE);
  {
    // A TIFF whose second row is missing is not a picture with that row left black.
    std::ofstream cut(dir + "/res/cut.tif", std::ios::binary);
    cut << TiffSecondRowMissing();
  }
  EXPECT_EQ(direct->Init(Filename((dir + "/res/cut.tif").c_str())), IMAGERESULT_WRONGTYPE);
  EXPECT_EQ(AutoBitmap(String("cut.tif")), nullptr);
  BaseBitmap::Free(direct);
  // The icon with id 1033711 starts at x 16, so its pixel (0,0) is bitmap pixel (16,0): red 0 and
  // green 16*8 = 128.
  EXPECT_TRUE(RegisterIcon(1033710, loaded, 0, 0, 16, 16));
  EXPECT_TRUE(RegisterIcon(1033711, loaded, 16, 0, 16, 16));
  EXPECT_FALSE(RegisterIcon(1033711, loaded, 16, 0, 16, 16));  // id taken
  EXPECT_FALSE(RegisterIcon(1051411, loaded, 0, 0, 50, 50));   // outside the picture
  // RefuseIcon makes a later registration of that id fail.
  h::RefuseIcon(1051412);
  EXPECT_FALSE(RegisterIcon(1051412, loaded, 0, 0, 16, 16));
  ASSERT_NE(GetIcon(1033711), nullptr);
  GetIcon(1033711)->GetPixel(0, 0, &r, &g, &b);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(g, 128);
  BaseBitmap* part = loaded->GetClonePart(16, 0, 16, 16);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->GetBw(), 16);
  BaseBitmap::Free(part);
  // This part would reach x 36 in a 32-pixel-wide bitmap, so no clone is made.
  EXPECT_EQ(loaded->GetClonePart(20, 0, 16, 16), nullptr);
  std::system(("rm -rf " + dir).c_str());
}

// My-documents is the home folder plus "/Documents", and it exists as a folder. GeFExist with true
// checks for a folder, while the plain call fails on it.
TEST_F(Services, Paths)
{
  std::string dir = MakeTempDir();
  h::SetHomeFolder(dir);
  Filename docs = GeGetC4DPath(C4D_PATH_MYDOCUMENTS);
  EXPECT_EQ(docs.GetUtf8(), dir + "/Documents");
  EXPECT_TRUE(GeFExist(docs, true));
  EXPECT_FALSE(GeFExist(docs));
  h::SetPluginPath("/opt/plugins/Kirvo");
  EXPECT_EQ(GeGetPluginPath().GetUtf8(), "/opt/plugins/Kirvo");
  // The resource path is the plug-in path plus "/res". An unknown path id such as 77 gives an
  // empty name.
  EXPECT_EQ(GeGetC4DPath(C4D_PATH_RESOURCE).GetUtf8(), "/opt/plugins/Kirvo/res");
  EXPECT_TRUE(GeGetC4DPath(77).IsEmpty());
  EXPECT_FALSE(GeExecuteFile(Filename("/nonexistent/ArchiCAD-C4D_Manual.htm")));
  // GeExecuteFile records the path even when running the file fails.
  EXPECT_EQ(h::GetExecutedFiles(), std::vector<std::string>{"/nonexistent/ArchiCAD-C4D_Manual.htm"});
  std::system(("rm -rf " + dir).c_str());
}

// FailAllocations(1, 1) lets one allocation pass, fails the next and then lets the rest pass. (0,
// 1) fails the very next allocation. NewMemClear returns zeroed memory once it succeeds.
TEST_F(Services, AllocationFailureInjection)
{
  h::FailAllocations(1, 1);
  BaseFile* a = BaseFile::Alloc();
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(BaseFile::Alloc(), nullptr);
  BaseFile* c = BaseFile::Alloc();
  EXPECT_NE(c, nullptr);
  BaseFile::Free(a);
  BaseFile::Free(c);
  h::FailAllocations(0, 1);
  EXPECT_EQ(NewMemClear(16), nullptr);
  void* p = NewMemClear(16);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(p)[15], 0);
  DeleteMem(p);
}

// On the main thread ExecuteOnMainThread runs the job at once. From another thread with wait set
// to true, it queues the job and blocks until RunMainThreadJobs runs it. The loop polls until one
// job has run.
TEST_F(Services, MainThreadJobs)
{
  EXPECT_TRUE(GeIsMainThread());
  int ran = 0;
  EXPECT_TRUE(ExecuteOnMainThread([&] { ++ran; }));
  EXPECT_EQ(ran, 1);  // run directly on the main thread
  bool workerDone = false;
  std::thread worker([&] {
    EXPECT_FALSE(GeIsMainThread());
    ExecuteOnMainThread([&] { ran += 10; }, true);
    workerDone = true;
  });
  int runs = 0;
  while (runs == 0) {
    runs = h::RunMainThreadJobs();
    std::this_thread::yield();
  }
  worker.join();
  EXPECT_TRUE(workerDone);
  EXPECT_EQ(ran, 11);

  // A reset drops a queued job and releases the thread that waits for it.
  std::atomic<int> answer{-1};
  std::thread dropped([&] { answer = ExecuteOnMainThread([&] { ran += 100; }, true) ? 1 : 0; });
  while (h::PendingMainThreadJobs() == 0) std::this_thread::yield();
  // Reset drops the queued job, so ExecuteOnMainThread returns false and ran stays at 11.
  h::Reset();
  dropped.join();
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(ran, 11);
}

// GetMenuResource finds a menu by name. SearchPluginMenuResource finds the submenu whose subtitle
// matches, and by default that is the plug-ins submenu.
TEST_F(Services, Menus)
{
  BaseContainer* ed = GetMenuResource(String("M_EDITOR"));
  ASSERT_NE(ed, nullptr);
  EXPECT_EQ(GetMenuResource(String("M_NOPE")), nullptr);
  GeData* plugins = SearchPluginMenuResource();
  ASSERT_NE(plugins, nullptr);
  EXPECT_EQ(plugins->GetContainer()->GetString(MENURESOURCE_SUBTITLE).GetUtf8(), "IDS_EDITOR_PLUGINS");
  EXPECT_EQ(SearchPluginMenuResource(String("IDS_NOTHING")), nullptr);
  // Find the pipeline submenu and insert behind IDM_PLUGINS.
  BaseContainer* pipeline = nullptr;
  for (Int32 i = 0; i < ed->GetCount(); ++i)
    if (ed->GetIndexId(i) == MENURESOURCE_SUBMENU &&
        ed->GetIndexData(i)->GetContainer()->GetString(MENURESOURCE_SUBTITLE) == String("IDS_EDITOR_PIPELINE"))
      pipeline = ed->GetIndexData(i)->GetContainer();
  ASSERT_NE(pipeline, nullptr);
  BaseContainer sub;
  sub.InsData(MENURESOURCE_SUBTITLE, GeData(String("Kirvo")));
  // Inserting after index 1 puts the new entry at index 2, and the test expects its id there to
  // read 5.
  pipeline->InsDataAfter(MENURESOURCE_SUBMENU_INSERTED, GeData(sub), pipeline->GetIndexData(1));
  EXPECT_EQ(pipeline->GetIndexId(2), 5);
  UpdateMenus();
  EXPECT_EQ(h::GetMenuUpdateCount(), 1);
  // The rebuild before each menu message drops the insertion.
  h::RebuildMenus();
  auto dump = h::DumpMenu("M_EDITOR");
  for (const auto& l : dump) EXPECT_EQ(l.find("Kirvo"), std::string::npos);
  BaseContainer custom;
  custom.InsData(MENURESOURCE_SUBMENU, GeData(BaseContainer()));
  h::SetMenuTemplate("M_EDITOR", custom);
  h::RebuildMenus();
  EXPECT_EQ(GetMenuResource(String("M_EDITOR"))->GetCount(), 1);
}
