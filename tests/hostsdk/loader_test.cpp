/*
 * Tests loading plug-in libraries into the host emulation, the registration calls plug-ins make,
 * and the exit codes of the standalone host program. Every test starts and ends by unloading all
 * plug-ins and resetting the host. LoadPlugin returns a report with a result and a message, and
 * plug-ins loaded that way receive their start messages in a fixed order. Registered plug-ins are
 * then reached through FindPlugin, RunCommand, SendPluginMessage and AllocListNode.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "c4d.h"
#include "kirvo_host.h"

namespace h = kirvo::host;
namespace fs = std::filesystem;

namespace {
class Loader : public ::testing::Test
{
protected:
  void SetUp() override
  {
    h::UnloadAllPlugins();
    h::Reset();
  }
  void TearDown() override
  {
    h::UnloadAllPlugins();
    h::Reset();
  }
};

struct HostRun
{
  int code = -1;
  std::string out;
};

// Runs the host executable with the given arguments, stderr merged into stdout, and collects all
// output. The code stays -1 when popen fails or the child does not exit normally.
HostRun RunHost(const std::string& args)
{
  HostRun r;
  std::string cmd = std::string(KIRVO_HOST_EXE) + " " + args + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = ::pclose(p);
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

class Dummy : public CommandData
{
};
NodeData* AllocNode() { return new NodeData(); }
}  // namespace

TEST_F(Loader, HostOrderOfMessages)
{
  auto rep = h::LoadPlugin(KIRVO_TEST_PLUGIN_SO);
  ASSERT_EQ(rep.result, h::LoadResult::Ok) << rep.message;
  auto c = h::GetConsole();
  // The plug-in receives its messages in this order: resources, then start, then menus.
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0], "test plug-in resources");
  EXPECT_EQ(c[1], "test plug-in start");
  EXPECT_EQ(c[2], "test plug-in menus");
  Int32 version = 0;
  // Message 0 fills in the version 10100. A message id the plug-in does not handle returns false.
  EXPECT_TRUE(h::SendPluginMessage(0, &version));
  EXPECT_EQ(version, 10100);
  EXPECT_FALSE(h::SendPluginMessage(12345, nullptr));
  ASSERT_NE(h::FindPlugin(1000001), nullptr);
  EXPECT_EQ(h::FindPlugin(1000001)->type, PLUGINTYPE::COMMAND);
  h::PushYes();
  // The command uses the queued yes. An unregistered id such as 42 cannot run.
  EXPECT_TRUE(h::RunCommand(1000001));
  EXPECT_EQ(h::GetConsole().back(), "answer yes");
  EXPECT_FALSE(h::RunCommand(42));
  // Unloading sends the end message and removes the plug-in's registrations.
  h::UnloadAllPlugins();
  EXPECT_EQ(h::GetConsole().back(), "test plug-in end");
  EXPECT_EQ(h::FindPlugin(1000001), nullptr);
}

TEST_F(Loader, RefusedBelowApi21000)
{
  // An API level of 20999, below 21000, is refused before any plug-in code runs.
  auto rep = h::LoadPlugin(KIRVO_TEST_PLUGIN_SO, 20999);
  EXPECT_EQ(rep.result, h::LoadResult::Refused);
  EXPECT_TRUE(h::GetConsole().empty());  // nothing of the plug-in ran
  EXPECT_TRUE(h::GetRegisteredPlugins().empty());
}

TEST_F(Loader, MissingFile)
{
  auto rep = h::LoadPlugin("/nonexistent/plugin.so");
  EXPECT_EQ(rep.result, h::LoadResult::OpenFailed);
}

// A plug-in file that is a FIFO is refused as one that cannot be loaded: the loader's open waited for
// a writer, so that the host never started.
TEST_F(Loader, PluginFileThatIsAFifo)
{
  // The folder name includes the process id, so runs that happen at the same time use different
  // folders.
  const std::string dir = (fs::temp_directory_path() / ("kirvo_loader_fifo_" + std::to_string(::getpid()))).string();
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string fifo = dir + "/waiting.so";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The load runs asynchronously with a time limit, so a blocked open shows up as a failure
  // instead of a hang.
  auto load = std::async(std::launch::async, [&] { return h::LoadPluginFolder(dir); });
  if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the load waits for a writer";
    // If the load is stuck, non-blocking opens for writing are repeated until the waiting open
    // returns, so that the test can finish.
    while (load.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
      ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
  }
  const auto reports = load.get();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].result, h::LoadResult::OpenFailed);
  EXPECT_EQ(reports[0].message, fifo + ": not a regular file");
  fs::remove_all(dir);
}

TEST_F(Loader, RegistrationRules)
{
  // A refused id, an id already taken and a node plug-in without an allocator are all refused. The
  // list keeps only the four successful registrations, in the order they were made.
  h::RefuseRegistration(1027288);
  EXPECT_FALSE(RegisterCommandPlugin(1027288, String("Import"), PLUGINFLAG_HIDE, nullptr, String(), new Dummy()));
  EXPECT_TRUE(RegisterCommandPlugin(1027289, String("Import"), PLUGINFLAG_HIDE, nullptr, String("help"), new Dummy()));
  EXPECT_FALSE(RegisterCommandPlugin(1027289, String("Again"), 0, nullptr, String(), new Dummy()));  // taken
  EXPECT_FALSE(RegisterNodePlugin(1028632, String("n"), 0, nullptr, nullptr, 0));  // no allocator
  EXPECT_TRUE(RegisterNodePlugin(1028632, String("Kirvo AcObject Node"), 0x40000000, AllocNode, nullptr, 0));
  EXPECT_TRUE(RegisterSceneLoaderPlugin(1027287, String("Kirvo"), 0, AllocNode, String()));
  EXPECT_TRUE(RegisterMessagePlugin(1027291, String(), 1, new MessageData()));
  auto list = h::GetRegisteredPlugins();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].id, 1027289);
  // The hidden command's stored info is expected to read 0x20000000.
  EXPECT_EQ(list[0].info, 0x20000000);
  EXPECT_EQ(list[0].help, "help");
  EXPECT_EQ(list[1].type, PLUGINTYPE::NODE);
  EXPECT_STREQ(h::PluginTypeName(list[2].type), "sceneloader");
  EXPECT_STREQ(h::PluginTypeName(list[3].type), "message");
  // SpecialEventAdd posts a core message. The first delivery hands it over once, and the next
  // delivery finds nothing, but it stays in the posted list.
  SpecialEventAdd(1027291);
  EXPECT_EQ(h::DeliverCoreMessages(), 1);
  EXPECT_EQ(h::DeliverCoreMessages(), 0);
  EXPECT_EQ(h::GetPostedCoreMessages().size(), 1u);
}

// The exit codes checked here: 0 for success and for --help, 1 for an unknown option, 2 for a
// plug-in folder that does not exist, 3 for a refused API level and 5 for an unknown command.
TEST_F(Loader, HostProgramExitCodes)
{
  std::string dir = KIRVO_TEST_PLUGIN_DIR;
  HostRun ok = RunHost("--plugins " + dir + " --answer yes run 1000001");
  EXPECT_EQ(ok.code, 0) << ok.out;
  EXPECT_NE(ok.out.find("test plug-in start\n"), std::string::npos);
  EXPECT_NE(ok.out.find("answer yes\n"), std::string::npos);
  EXPECT_NE(ok.out.find("host:   command     1000001  \"Test Command\""), std::string::npos) << ok.out;
  HostRun refused = RunHost("--plugins " + dir + " --api 20000");
  EXPECT_EQ(refused.code, 3) << refused.out;
  EXPECT_EQ(refused.out.find("test plug-in start"), std::string::npos);
  HostRun unknown = RunHost("--plugins " + dir + " run 42");
  EXPECT_EQ(unknown.code, 5);
  HostRun usage = RunHost("--bogus");
  EXPECT_EQ(usage.code, 1);
  HostRun none = RunHost("--plugins /nonexistent");
  EXPECT_EQ(none.code, 2);
  HostRun help = RunHost("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("Exit codes:"), std::string::npos);
}

namespace {
// Node data that logs its life and can refuse Init.
std::vector<std::string> g_nodeLog;
// These are globals because the allocators are plain function pointers that can carry no state.
bool g_refuseInit = false;
class LoggingNode : public NodeData
{
public:
  // Logs the node type and "own" when Get() returns the node being set up. The result follows
  // g_refuseInit.
  Bool Init(GeListNode* node) override
  {
    g_nodeLog.push_back("init " + std::to_string(node->GetType()) + (Get() == node ? " own" : " other"));
    return !g_refuseInit;
  }
  void Free(GeListNode* node) override { g_nodeLog.push_back("free " + std::to_string(node->GetType())); }
};
NodeData* AllocLogging() { return new LoggingNode(); }
NodeData* AllocNothing() { return nullptr; }
}  // namespace

TEST_F(Loader, ListNodesOfRegisteredNodePlugins)
{
  g_nodeLog.clear();
  g_refuseInit = false;
  ASSERT_TRUE(RegisterNodePlugin(1028632, String("Node"), PLUGINFLAG_SMALLNODE, AllocLogging, nullptr, 0));
  ASSERT_TRUE(RegisterNodePlugin(1028633, String("Empty"), 0, AllocNothing, nullptr, 0));
  ASSERT_TRUE(RegisterTagPlugin(1028634, String("Tag"), 0, AllocLogging, String(), nullptr, 0));

  // AllocListNode creates the plug-in's NodeData and calls its Init, so each node adds one "init"
  // entry.
  GeListNode* root = AllocListNode(1028632);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetType(), 1028632);
  EXPECT_NE(dynamic_cast<LoggingNode*>(root->GetNodeData()), nullptr);
  GeListNode* child = AllocListNode(1028632);
  ASSERT_NE(child, nullptr);
  child->InsertUnderLast(root);
  EXPECT_EQ(g_nodeLog, (std::vector<std::string>{"init 1028632 own", "init 1028632 own"}));
  // Freeing the root frees the rows under it.
  FreeListNode(root);
  EXPECT_EQ(root, nullptr);
  EXPECT_EQ(g_nodeLog.size(), 4u);
  EXPECT_EQ(g_nodeLog[3], "free 1028632");

  // Not a node plug-in, no data, refused Init, failed allocation: no node.
  EXPECT_EQ(AllocListNode(1028634), nullptr);
  EXPECT_EQ(AllocListNode(424242), nullptr);
  EXPECT_EQ(AllocListNode(1028633), nullptr);
  g_refuseInit = true;
  EXPECT_EQ(AllocListNode(1028632), nullptr);
  // After a refused Init the node is still freed, so its Free is logged.
  EXPECT_EQ(g_nodeLog.back(), "free 1028632");
  g_refuseInit = false;
  h::FailAllocations(0);
  EXPECT_EQ(AllocListNode(1028632), nullptr);
  GeListNode* none = nullptr;
  // FreeListNode also accepts a null pointer.
  FreeListNode(none);
}
